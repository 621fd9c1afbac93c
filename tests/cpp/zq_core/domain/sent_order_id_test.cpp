/*
 * Pins which order ids may go into a request and how a refusal reads. checked_order_id passes an
 * accepted id on unchanged, order_id_segment percent-encodes it for use as one URL path segment,
 * and check_order_ids applies the check to a whole cancel or amend request. A refused id comes
 * back in an error message that quotes it after a label, which is "order id" unless the caller
 * gives another.
 */
#include "zq_core/domain/sent_order_id.h"

#include <gtest/gtest.h>

namespace zq_core::domain {
namespace sent_order_id_test {
namespace {

TEST(SentOrderId, AnIdThatNamesNoSingleOrderIsRefused) {
    EXPECT_EQ(checked_order_id("123").value(), "123");
    EXPECT_EQ(checked_order_id(".").value(), ".");  // a query or body value names what it says
    EXPECT_EQ(checked_order_id("").error().message(), "Invalid order id: \"\"");
    EXPECT_EQ(checked_order_id("", "client order id").error().message(), "Invalid client order id: \"\"");

    EXPECT_EQ(order_id_segment("a&b=c/d e").value(), "a%26b%3Dc%2Fd%20e");
    // As path segments "." and ".." mean the current and the parent level, and an empty one names
    // nothing, so no escaping could make them point at an order.
    for (const std::string_view id : {"", ".", ".."}) {
        EXPECT_EQ(order_id_segment(id).error().message(), "Invalid order id: \"" + std::string(id) + "\"");
    }
    EXPECT_EQ(order_id_segment("..", "strategy id").error().message(), "Invalid strategy id: \"..\"");
}

TEST(SentOrderId, CancellationsAndAmendmentsNameTheirOrderByAnId) {
    struct Case {
        const char* what;
        OrderId order_id;
        std::optional<ClientOrderId> amendment_client_id;
        const char* refusal;  // none: accepted
    };
    const Case cases[] = {
        {"exchange id", ExchangeOrderId("8389765"), std::nullopt, nullptr},
        {"client id", ClientOrderId("kn-1"), std::nullopt, nullptr},
        {"empty exchange id", ExchangeOrderId(""), std::nullopt, "Invalid order id: \"\""},
        {"empty client id", ClientOrderId(""), std::nullopt, "Invalid order id: \"\""},
        {"amendment's empty client id", ExchangeOrderId("8389765"), ClientOrderId(""), "Invalid client order id: \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceOrderRequest amend;
        amend.order_id = c.order_id;
        amend.client_order_id = c.amendment_client_id;
        const auto amended = check_order_ids(amend);
        EXPECT_EQ(amended.has_value(), c.refusal == nullptr);
        if (c.refusal != nullptr) {
            EXPECT_EQ(amended.error().message(), c.refusal);
        }
        // This row's order id is valid and only its new client id is refused, so cancelling by the
        // same order id would not give the refusal expected here.
        if (c.amendment_client_id) continue;
        const auto cancelled = check_order_ids(CancelOrderRequest{std::nullopt, c.order_id, std::nullopt});
        EXPECT_EQ(cancelled.has_value(), c.refusal == nullptr);
        if (c.refusal != nullptr) {
            EXPECT_EQ(cancelled.error().message(), c.refusal);
        }
    }
}

}  // namespace
}  // namespace sent_order_id_test
}  // namespace zq_core::domain
