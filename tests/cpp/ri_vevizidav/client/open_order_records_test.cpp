// A record of an open-order list that does not read costs only itself, on every venue's list the kit reads page after
// page (zq_core/client/rest/list_pages.h): the record is named in a WARN, the list's other orders are returned, and
// the list hands the record back among those it could not read (`UnifiedOpenOrders::unread`), for what must know
// every open order. A row per venue's list road, through the factory against the venue's stand-in: its documented
// answer with its first record copied under another id, then the first without a member the record needs. A market
// of the registry with a REST client and neither a row nor a reason why it has none (market_rows.h) fails by its name.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/market_rows.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "ri_vevizidav/client/paradigm_stand_ins.h"
#include "ri_vevizidav/client/zoomex_stand_ins.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace open_order_records_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
namespace json = platform::json;
using factory_test::run;
using platform::log::Level;

// A list road: the market, the fixture its stand-in answers the list's first page with (on `path`), where the
// records are in it, the member that names one and the member a record cannot go without, the pair asked for, and how
// the stand-in is made to answer `body` once.
struct ListRoad {
    Exchange market;
    std::string path;
    std::string fixture;
    std::vector<std::string> records;  // object keys down to the array of records
    std::string id_key;
    std::string needed;
    std::optional<CurrencyPair> pair;
    std::function<void(const std::string& path, const std::string& body)> answer;
    // Members the records are given first (a contract the stand-in lists), as JSON texts.
    std::vector<std::pair<std::string, std::string>> given = {};
};

// The id of a record as its list names it (a text or a whole number) and the same id made another.
std::string id_text(const json::Value& id) {
    if (const auto* text = id.if_string()) return *text;
    return json::to_string(id);
}
json::Value other_id(const json::Value& id) {
    if (const auto* text = id.if_string()) return json::Value(*text + "7");
    return json::Value(id.if_number()->as_u64() + 7);
}

struct Answer {
    std::string body;
    std::string unread_id;  // the first record's, without `needed`
    std::string kept_id;    // its copy's, whole
};

Answer two_records(const ListRoad& road) {
    Answer out;
    const auto recorded = support::read_fixture(road.fixture);
    EXPECT_TRUE(recorded.has_value()) << road.fixture;
    auto root = json::from_str<json::Value>(recorded.value_or("null"));
    EXPECT_TRUE(root.has_value()) << road.fixture;
    if (!root) return out;
    json::Value* at = &*root;
    for (const std::string& key : road.records) at = &at->if_object()->find(key)->second;
    auto* records = at->if_array();
    EXPECT_TRUE(records != nullptr && !records->empty()) << road.fixture;
    if (records == nullptr || records->empty()) return out;
    for (const auto& [member, value] : road.given) {
        records->front().if_object()->insert_or_assign(member, *json::from_str<json::Value>(value));
    }
    json::Value copy = records->front();
    auto* copied = copy.if_object();
    const json::Value id = copied->find(road.id_key)->second;
    copied->insert_or_assign(road.id_key, other_id(id));
    out.unread_id = id_text(id);
    out.kept_id = id_text(other_id(id));
    EXPECT_EQ(records->front().if_object()->erase(road.needed), 1u) << road.fixture << " has no " << road.needed;
    records->resize(1);
    records->push_back(std::move(copy));
    out.body = json::to_string(*root);
    return out;
}

template <class StandIn>
std::function<void(const std::string&, const std::string&)> answered_by(StandIn& stand_in) {
    return [&stand_in](const std::string& path, const std::string& body) {
        stand_in.answer_next(path, support::ScriptedResponse{.body = body});
    };
}

TEST(OpenOrderRecords, ARecordThatDoesNotReadIsNamedAndLeftOutOnEveryVenuesListTheOthersKept) {
    auto& bybit = bybit_stand_ins().bybit;
    auto& okx = okx_stand_ins().okx;
    auto& gate = gateio_stand_ins().gateio;
    auto& kucoin = kucoin_stand_ins().kucoin;
    auto& paradigm = paradigm_stand_ins().paradigm;
    auto& zoomex = zoomex_stand_ins().zoomex;
    ASSERT_TRUE(zoomex.serve_recorded_bodies());
    const CurrencyPair btc("BTC", "USDT");
    const auto kucoin_answer = [&kucoin](const std::string& path, const std::string& body) {
        kucoin.fail_next(path, support::KucoinFailure{.body = body});
    };
    const std::vector<ListRoad> roads = {
        {exchanges::BybitLinear,
         "/v5/order/realtime",
         "bybit/v5/order/realtime.response.json",
         {"result", "list"},
         "orderId",
         "side",
         std::nullopt,
         answered_by(bybit)},
        {exchanges::OkxSpot,
         "/api/v5/trade/orders-pending",
         "okx/v5/trade/orders-pending.response.json",
         {"data"},
         "ordId",
         "side",
         std::nullopt,
         answered_by(okx)},
        {exchanges::GateIoLinear,
         "/api/v4/futures/usdt/orders",
         "gateio/futures/orders.list.response.json",
         {},
         "id",
         "size",
         btc,
         answered_by(gate)},
        {exchanges::GateIoSpot,
         "/api/v4/spot/orders",
         "gateio/spot/orders.list.response.json",
         {},
         "id",
         "side",
         btc,
         answered_by(gate)},
        {exchanges::GateIoOption,
         "/api/v4/options/orders",
         "gateio/options/orders.list.response.json",
         {},
         "id",
         "size",
         btc,
         answered_by(gate),
         {{"contract", R"("BTC_USDT-20211130-65000-C")"}}},
        {exchanges::KucoinSpot,
         "/api/v1/orders",
         "kucoin/classic/orders-page.response.json",
         {"data", "items"},
         "id",
         "side",
         std::nullopt,
         kucoin_answer},
        {exchanges::KucoinLinear,
         "/api/v1/orders",
         "kucoin/futures/order/order-list.response.json",
         {"data", "items"},
         "id",
         "side",
         std::nullopt,
         kucoin_answer,
         {{"symbol", R"("XBTUSDTM")"}}},
        {exchanges::ParadigmFutureSpreadDashboard,
         "/v1/fs/orders",
         "paradigm/orders.page-1.response.json",
         {"results"},
         "id",
         "side",
         std::nullopt,
         answered_by(paradigm)},
        {exchanges::ZoomexLinear,
         "/private/v1/order/list/usdt",
         "zoomex/order/list.usdt.response.json",
         {"result", "data"},
         "order_id",
         "side",
         std::nullopt,
         answered_by(zoomex)},
        {exchanges::ZoomexInverse,
         "/private/v1/order/list/inverse",
         "zoomex/order/list.inverse.response.json",
         {"result", "data"},
         "order_id",
         "side",
         std::nullopt,
         answered_by(zoomex)},
    };
    // The markets whose lists no row of their own reads, and why.
    const std::vector<factory_test::WithoutRow> without = {
        {{exchanges::BybitInverse, exchanges::BybitOption, exchanges::BybitSpot, exchanges::BybitSpotMargin},
         "read by BybitLinear's reader (bybit/rest/operations.cpp)"},
        {{exchanges::OkxLinear, exchanges::OkxInverse, exchanges::OkxOption, exchanges::OkxSpotMargin},
         "read by OkxSpot's reader (okx/rest/account_operations.cpp)"},
        {{exchanges::GateIoInverse}, "read by GateIoLinear's reader (gateio/rest/operations.h)"},
        {{exchanges::GateIoSpotMargin}, "read by GateIoSpot's reader (gateio/rest/spot_operations.cpp)"},
        {{exchanges::KucoinSpotMargin, exchanges::KucoinInverse},
         "read by KucoinSpot's and KucoinLinear's readers (kucoin/rest/order_pages.h)"},
        {{exchanges::BybitCopyTrade, exchanges::BinanceSpot, exchanges::BinanceLinear, exchanges::BinanceInverse,
          exchanges::BinanceOption, exchanges::BinanceSpotMargin, exchanges::MexcSpot, exchanges::MexcLinear,
          exchanges::MexcInverse, exchanges::BitmartSpot, exchanges::BitmartLinear, exchanges::BitmartInverse,
          exchanges::GmexSpot},
         "its open orders come whole in one answer, not read page after page: a record of it that does not read "
         "fails the list (record_figures_test.cpp, answer tests)"},
    };
    factory_test::expect_a_row_for_every_market(factory_test::rest_client_road("OpenOrderRecords"),
                                                factory_test::markets_of(roads), without);

    // Each row on its own: a failed one does not end the others.
    const auto check = [](const ListRoad& road) {
        SCOPED_TRACE(platform::text::debug(road.market) + " " + road.path);
        platform::log::ScopedCapture capture;
        const Answer answer = two_records(road);
        ASSERT_FALSE(answer.body.empty());
        auto client =
            run([&] { return create_rest_client(factory_stand_ins::account(road.market), new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        road.answer(road.path, answer.body);
        auto listed = run([&] { return (*client)->get_open_orders(road.pair, std::nullopt); });
        ASSERT_TRUE(listed) << listed.error().to_string();
        std::vector<std::string> ids;
        for (const UnifiedGetOrder& order : *listed) ids.push_back(order.exchange_order_id.value);
        EXPECT_NE(std::ranges::find(ids, answer.kept_id), ids.end()) << answer.kept_id << " not listed";
        EXPECT_EQ(std::ranges::find(ids, answer.unread_id), ids.end()) << answer.unread_id << " listed";
        ASSERT_EQ(listed->unread.size(), 1u);
        EXPECT_EQ(listed->unread[0].order_id, answer.unread_id);
        EXPECT_NE(listed->unread[0].reason.find("`" + road.needed + "`"), std::string::npos)
            << listed->unread[0].reason;
        EXPECT_EQ(capture->count({.level = Level::Warn,
                                  .contains = "record (" + answer.unread_id + ") of the list was not read: "}),
                  1u)
            << capture->report();
    };
    for (const ListRoad& road : roads) check(road);
}

}  // namespace
}  // namespace open_order_records_test
