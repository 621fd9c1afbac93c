// The open orders of every OKX market against the stand-in: each market asks with the type OKX gives its orders,
// and a record of the answer that does not read is named in a WARN and left out, the others kept.

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/okx/client_fixture.h"
#include "ri_vevizidav/okx/inverse/rest/client.h"
#include "ri_vevizidav/okx/linear/rest/client.h"
#include "ri_vevizidav/okx/option/rest/client.h"
#include "ri_vevizidav/okx/spot/rest/client.h"
#include "ri_vevizidav/okx/spotmargin/rest/client.h"
#include "support/request_parts.h"
#include "zq_core/domain/unified_order.h"

namespace okx_open_orders_test {
namespace {

using namespace zq_core::domain;
namespace okx = ri_vevizidav::okx;
namespace json = platform::json;
using support::OkxFailure;

constexpr const char* pending = "/api/v5/trade/orders-pending";

class OkxOpenOrdersTest : public OkxClientTest<okx::spot::rest::Client> {
protected:
    // The recorded pending order, of this instrument and type, under this id; without "pnl" when `short_record`.
    json::Value record(const std::string& inst_id, const std::string& inst_type, const std::string& id,
                       bool short_record = false) {
        const json::Value recorded = support::fixture_json("okx/v5/trade/orders-pending.response.json");
        json::Value order = (*recorded.find("data")->if_array())[0];
        auto& object = *order.if_object();
        object["instId"] = json::Value(inst_id);
        object["instType"] = json::Value(inst_type);
        object["ordId"] = json::Value(id);
        if (short_record) object.erase("pnl");
        return order;
    }

    // The next pending-orders answer: these records.
    void answer_next(json::Value::Array records) {
        OkxFailure page;
        page.data_json = json::to_string(json::Value(std::move(records)));
        okx.fail_next(pending, page);
    }

    // The ids of the open orders a client of `Built` lists, or its error.
    template <class Built>
    std::expected<std::vector<std::string>, std::string> listed() {
        auto client = build<Built>();
        if (!client) return std::unexpected(client.error().message());
        auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
        if (!open) return std::unexpected(open.error().message());
        std::vector<std::string> ids;
        for (const auto& order : *open) ids.push_back(order.exchange_order_id.value);
        return ids;
    }
};

TEST_F(OkxOpenOrdersTest, EveryMarketAsksForItsOrdersTypeAndKeepsTheRecordsThatRead) {
    struct Row {
        const char* market;
        std::string inst_id;
        std::string inst_type;  // asked, and the records' own
        std::string client_id;
        std::string target;
        std::function<std::expected<std::vector<std::string>, std::string>()> list;
    };
    const std::vector<Row> rows = {
        {"spot", "BTC-USDT", "SPOT", "okx-spot", "ri_vevizidav::okx::spot::rest::client",
         [&] { return listed<okx::spot::rest::Client>(); }},
        {"spot margin", "BTC-USDT", "MARGIN", "okx-spot", "ri_vevizidav::okx::spotmargin::rest::client",
         [&] { return listed<okx::spotmargin::rest::Client>(); }},
        {"linear swaps", "BTC-USDT-SWAP", "SWAP", "okx-linear_contract", "ri_vevizidav::okx::linear::rest::client",
         [&] { return listed<okx::linear::rest::Client>(); }},
        {"inverse swaps", "BTC-USD-SWAP", "SWAP", "okx-inverse_contract", "ri_vevizidav::okx::inverse::rest::client",
         [&] { return listed<okx::inverse::rest::Client>(); }},
        {"options", "BTC-USD-240628-60000-C", "OPTION", "okx-option", "ri_vevizidav::okx::option::rest::client",
         [&] { return listed<okx::option::rest::Client>(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.market);
        platform::log::ScopedCapture capture;
        answer_next({record(row.inst_id, row.inst_type, "1001", true), record(row.inst_id, row.inst_type, "1002")});
        const auto ids = row.list();
        ASSERT_TRUE(ids) << ids.error();
        EXPECT_EQ(*ids, std::vector<std::string>{"1002"});
        EXPECT_NE(okx.requests(pending).back().target.find("instType=" + row.inst_type), std::string::npos)
            << okx.requests(pending).back().target;
        EXPECT_EQ(capture->count({.level = platform::log::Level::Warn,
                                  .target = row.target,
                                  .message = "[" + row.client_id +
                                             "]: An open order record (1001) of the list was not read: missing "
                                             "field `pnl`"}),
                  1u)
            << capture->report();
    }
}

// A full page whose last record does not read is followed by the orders older than that record.
TEST_F(OkxOpenOrdersTest, AFullPageEndingInARecordThatDoesNotReadIsFollowedAfterIt) {
    json::Value::Array first;
    for (int id = 2099; id > 2000; --id) first.push_back(record("BTC-USDT", "SPOT", std::to_string(id)));
    first.push_back(record("BTC-USDT", "SPOT", "1999", true));
    answer_next(std::move(first));
    answer_next({record("BTC-USDT", "SPOT", "1998")});
    const auto ids = listed<okx::spot::rest::Client>();
    ASSERT_TRUE(ids) << ids.error();
    ASSERT_EQ(ids->size(), 100u);
    EXPECT_EQ(ids->back(), "1998");
    const auto asked = okx.requests(pending);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_NE(asked.back().target.find("after=1999"), std::string::npos) << asked.back().target;
}

}  // namespace
}  // namespace okx_open_orders_test
