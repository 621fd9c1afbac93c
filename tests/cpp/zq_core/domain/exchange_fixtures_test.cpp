// Real exchange bodies (Bybit v5 documentation examples) read through the core vocabulary and signed with the
// core HMAC helper.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/uri_query_builder.h"

namespace zq_core {
namespace exchange_fixtures_test {
namespace {

namespace json = platform::json;
using namespace zq_core::domain;

// Fixtures of this file lie below bybit/v5.
#define LOAD_FIXTURE(var, relative) KN_LOAD_FIXTURE(var, std::string("bybit/v5/") + (relative))

// The order fields of an exchange order record that the core vocabulary reads.
struct OrderFields {
    OrderSide side = OrderSide::Buy;
    OrderType order_type;
    OrderStatus order_status = OrderStatus::Created;
    TimeInForce time_in_force = TimeInForce::GTC;
};

// Together with RealtimeResult this mirrors the nesting of the reply, where the orders sit under
// `result.list`.
struct OrderList {
    std::vector<OrderFields> list;
};

struct RealtimeResult {
    OrderList result;
};

// The push message holds its orders directly in `data`, one level less deep than the reply to a
// query.
struct OrderPush {
    std::vector<OrderFields> data;
};

// The same fields as OrderFields without the status, so a create request can be read although it
// has none to give.
struct RequestFields {
    OrderSide side = OrderSide::Buy;
    OrderType order_type;
    TimeInForce time_in_force = TimeInForce::GTC;
};

// One signing example: the text to sign and the hex digest it must produce. The name serves to
// identify a failing vector.
struct SignVector {
    std::string name;
    std::string string_to_sign;
    std::string hmac_sha256_hex;
};

// One secret applies to all the vectors in the fixture.
struct SignVectors {
    std::string api_secret;
    std::vector<SignVector> vectors;
};

}  // namespace
}  // namespace exchange_fixtures_test
}  // namespace zq_core

// A specialization has to be declared in a namespace enclosing the template, so the test
// namespaces are closed above and reopened below. It must also come before the first read that
// uses it. The types sit in an unnamed namespace, yet the qualified name reaches them within this
// translation unit.
template <>
struct platform::json::Describe<zq_core::exchange_fixtures_test::OrderFields> {
    using T = zq_core::exchange_fixtures_test::OrderFields;
    // The keys are the exchange's camelCase names, so `orderType` fills order_type. A renamed
    // member needs no change to its key string.
    static constexpr auto description =
        json::record<T>("OrderFields", json::field(&T::side, "side"), json::field(&T::order_type, "orderType"),
                        json::field(&T::order_status, "orderStatus"), json::field(&T::time_in_force, "timeInForce"));
};
template <>
struct platform::json::Describe<zq_core::exchange_fixtures_test::OrderList> {
    static constexpr auto description = json::record<zq_core::exchange_fixtures_test::OrderList>(
        "OrderList", json::field(&zq_core::exchange_fixtures_test::OrderList::list, "list"));
};
template <>
struct platform::json::Describe<zq_core::exchange_fixtures_test::RealtimeResult> {
    using T = zq_core::exchange_fixtures_test::RealtimeResult;
    static constexpr auto description = json::record<T>("RealtimeResult", json::field(&T::result, "result"));
};
template <>
struct platform::json::Describe<zq_core::exchange_fixtures_test::OrderPush> {
    using T = zq_core::exchange_fixtures_test::OrderPush;
    static constexpr auto description = json::record<T>("OrderPush", json::field(&T::data, "data"));
};
template <>
struct platform::json::Describe<zq_core::exchange_fixtures_test::RequestFields> {
    using T = zq_core::exchange_fixtures_test::RequestFields;
    static constexpr auto description =
        json::record<T>("RequestFields", json::field(&T::side, "side"), json::field(&T::order_type, "orderType"),
                        json::field(&T::time_in_force, "timeInForce"));
};
template <>
struct platform::json::Describe<zq_core::exchange_fixtures_test::SignVector> {
    using T = zq_core::exchange_fixtures_test::SignVector;
    // These keys follow the fixture's own snake_case and so equal the member names.
    static constexpr auto description =
        json::record<T>("SignVector", json::field(&T::name, "name"), json::field(&T::string_to_sign, "string_to_sign"),
                        json::field(&T::hmac_sha256_hex, "hmac_sha256_hex"));
};
template <>
struct platform::json::Describe<zq_core::exchange_fixtures_test::SignVectors> {
    using T = zq_core::exchange_fixtures_test::SignVectors;
    static constexpr auto description =
        json::record<T>("SignVectors", json::field(&T::api_secret, "api_secret"), json::field(&T::vectors, "vectors"));
};

namespace zq_core {
namespace exchange_fixtures_test {
namespace {

// The exchange's word `New` maps onto the core status Created, so the test covers translation as
// well as plain reading.
TEST(BybitFixtures, OpenOrderListReadsIntoTheVocabulary) {
    LOAD_FIXTURE(body, "order/realtime.response.json");
    auto read = json::from_str<RealtimeResult>(*body);
    // Stops before the dereference below and prints the reader's error, which tells where in the
    // body reading failed.
    ASSERT_TRUE(read.has_value()) << read.error().display();
    // The size is asserted before element 0 is touched, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(read->result.list.size(), 1u);
    const OrderFields& order = read->result.list[0];
    EXPECT_EQ(order.side, OrderSide::Buy);
    EXPECT_EQ(order.order_type, OrderType::limit());
    EXPECT_EQ(order.order_status, OrderStatus::Created);  // "New"
    EXPECT_EQ(order.time_in_force, TimeInForce::GTC);
}

// Expects the opposite side, another order type, another status and another time in force than the
// list test, so a reader stuck on the struct defaults cannot pass both.
TEST(BybitFixtures, OrderPushReadsIntoTheVocabulary) {
    LOAD_FIXTURE(body, "ws/private/order.push.json");
    auto read = json::from_str<OrderPush>(*body);
    ASSERT_TRUE(read.has_value()) << read.error().display();
    ASSERT_EQ(read->data.size(), 1u);
    EXPECT_EQ(read->data[0].side, OrderSide::Sell);
    EXPECT_EQ(read->data[0].order_type, OrderType::market());
    EXPECT_EQ(read->data[0].order_status, OrderStatus::Filled);
    EXPECT_EQ(read->data[0].time_in_force, TimeInForce::IOC);
}

// Each body is checked in two directions: its fields must read as the expected values, and the
// strings the core would write for that side and type must occur in the body. Post-only is carried
// by the time in force here, so that order still reads as a plain limit order.
TEST(BybitFixtures, CreateOrderBodies) {
    struct Case {
        const char* file;
        OrderSide side;
        OrderType type;
        TimeInForce tif;
    };
    const Case cases[] = {
        {"order/create.linear-open-long.request.json", OrderSide::Buy, OrderType::limit(), TimeInForce::GTC},
        {"order/create.linear-close-long.request.json", OrderSide::Sell, OrderType::limit(), TimeInForce::GTC},
        {"order/create.spot-postonly.request.json", OrderSide::Buy, OrderType::limit(), TimeInForce::PostOnly},
        {"order/create.spot-market-buy.request.json", OrderSide::Buy, OrderType::market(), TimeInForce::IOC},
    };
    for (const Case& c : cases) {
        // Expands inside the loop, so `body` is a new variable for each file.
        LOAD_FIXTURE(body, c.file);
        auto read = json::from_str<RequestFields>(*body);
        ASSERT_TRUE(read.has_value()) << c.file << ": " << read.error().display();
        EXPECT_EQ(read->side, c.side) << c.file;
        EXPECT_EQ(read->order_type, c.type) << c.file;
        EXPECT_EQ(read->time_in_force, c.tif) << c.file;
        // What the core writes for Bybit is what the exchange documents.
        EXPECT_NE(body->find("\"" + to_exchange_string(c.side, exchanges::BybitSpot) + "\""), std::string::npos);
        // The quotation marks make the search match a complete JSON string, so `Limit` is not
        // found inside a longer word such as `LimitMaker`. The search covers the entire body and
        // does not look at which key the value belongs to.
        EXPECT_NE(body->find("\"" + to_exchange_string(c.type, exchanges::BybitLinear) + "\""), std::string::npos);
    }

    // The documentation's TP/SL example sends "Limit" as the time in force, which is no time in force.
    LOAD_FIXTURE(tpsl, "order/create.spot-tpsl-order.request.json");
    // Refusal is the expected outcome: an unknown word fails the whole read instead of falling
    // back to UNKNOWN or to the default GTC.
    auto refused = json::from_str<RequestFields>(*tpsl);
    ASSERT_FALSE(refused.has_value());
    // message() leaves out the position that display() adds, so the comparison does not depend on
    // the fixture's layout.
    EXPECT_EQ(refused.error().message(),
              "unknown variant `Limit`, expected one of `GTC`, `IOC`, `FOK`, `PostOnly`, `UNKNOWN`");
}

TEST(BybitFixtures, HmacVectors) {
    LOAD_FIXTURE(body, "auth/sign.derived-vectors.json");
    auto read = json::from_str<SignVectors>(*body);
    ASSERT_TRUE(read.has_value()) << read.error().display();
    // Without this check an empty list would skip the loop and the test would pass with nothing
    // verified.
    ASSERT_FALSE(read->vectors.empty());
    for (const SignVector& v : read->vectors) {
        // The secret comes first and the text second; swapping them would compile, since both are
        // strings, but give another digest.
        EXPECT_EQ(utils::hmac_sha256_hex(read->api_secret, v.string_to_sign), v.hmac_sha256_hex) << v.name;
    }
}

}  // namespace
}  // namespace exchange_fixtures_test
}  // namespace zq_core

// Ends with this file: the files compiled after it in the same unit do not see it.
#undef LOAD_FIXTURE
