// Every venue's lists read page after page (through the factory, against the venues' stand-ins), as a server that
// answers a page twice leaves them: the second page answered with the first's records ends the reading at once, with
// the error that says so, after those two requests and no more. One row per list, each named: a list that takes the
// repeat for its end, reads on, or asks further fails by its name; a market of the registry with a REST client and
// neither a row nor a reason why it has none (market_rows.h) fails by its name.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/market_rows.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "ri_vevizidav/client/paradigm_stand_ins.h"
#include "ri_vevizidav/client/rest_client_factory.h"
#include "ri_vevizidav/client/zoomex_stand_ins.h"
#include "zq_core/domain/exchange.h"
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

namespace list_paging_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

// The reason every list gives (in "<list> not read whole: <reason>", Paradigm's in its parse failure).
constexpr std::string_view repeated = "a page repeats one read before";

// A list of more than one page: `holds` makes the venue hold it and answer its second page as its first; `read`
// reads it (building the client where the list is the construction's), its error the text it gives.
struct PagedList {
    Exchange market;
    std::string name;
    std::function<std::size_t()> requests;  // the list's requests so far
    std::function<void()> holds;
    std::function<std::optional<std::string>()> read;  // the error; none: read as whole
};

// The error of a list read on a client of `exchange` (built before its list is made to repeat), or of the client's
// construction when the list is its own.
template <class Read>
std::optional<std::string> list_error(Exchange exchange, const std::function<void()>& repeat, Read read) {
    // The client comes first because building it can send requests of its own, such as those for
    // instruments or strategies; a repeat armed earlier would be open to them.
    auto client = run([&] { return create_rest_client(factory_stand_ins::account(exchange), new_string_cache(100)); });
    // A failed construction comes back as an error text as well. It lacks the expected reason, so
    // the row fails on the text and shows why there was no client, instead of passing for a list
    // that was refused.
    if (!client) return "no client: " + client.error().message();
    repeat();
    auto listed = run([&] { return read(**client); });
    // Success turns into nullopt, which the loop reports as "read as whole": for these rows a
    // complete list is the failure.
    if (listed) return std::nullopt;
    return listed.error().to_string();
}

// For lists that are read while the client is built. The repeat has to be armed before this is
// called, and the new cache keeps out whatever an earlier client stored.
std::optional<std::string> construction_error(Exchange exchange) {
    auto client = run([&] { return create_rest_client(factory_stand_ins::account(exchange), new_string_cache(100)); });
    if (client) return std::nullopt;
    return client.error().message();
}

// Returns the reading as a function, to be run once the client exists. The pair and the extras are
// captured by value, because the arguments are gone by then; list_error holds the closure in
// `read` while the request runs.
auto open_orders(std::optional<CurrencyPair> pair = std::nullopt, std::optional<ExtraParams> extras = std::nullopt) {
    return [pair, extras](const UnifiedRestClient& client) { return client.get_open_orders(pair, extras); };
}
auto positions() {
    return [](const UnifiedRestClient& client) { return client.get_open_positions(std::nullopt, std::nullopt); };
}

TEST(ListPaging, APageAnsweredAgainEndsEveryListAtOnce) {
    auto& bybit = bybit_stand_ins().bybit;
    auto& okx = okx_stand_ins().okx;
    auto& gateio = gateio_stand_ins().gateio;
    auto& kucoin = kucoin_stand_ins().kucoin;
    auto& zoomex = zoomex_stand_ins().zoomex;
    auto& paradigm = paradigm_stand_ins().paradigm;
    // An ASSERT, because the Zoomex row below depends on these bodies being served.
    ASSERT_TRUE(zoomex.serve_recorded_bodies());

    // The cursor "p2" announces a further page, which makes the reader ask again; with no cursor
    // the list would end after one request. The same body answers both requests, so the BTCUSDT
    // position comes twice.
    const std::string bybit_position_page =
        R"({"category":"linear","nextPageCursor":"p2","list":[{"positionIdx":0,"tradeMode":0,"riskId":1,)"
        R"("riskLimitValue":"2000000","symbol":"BTCUSDT","side":"Buy","size":"0.5","avgPrice":"30000",)"
        R"("positionValue":"15000","autoAddMargin":0,"positionStatus":"Normal","leverage":"10",)"
        R"("markPrice":"30100","liqPrice":"","bustPrice":"0.00","positionIM":"1500","positionMM":"75",)"
        R"("tpslMode":"Full","takeProfit":"0.00","stopLoss":"0.00","trailingStop":"0.00",)"
        R"("unrealisedPnl":"50","cumRealisedPnl":"0","createdTime":"1676538056258","updatedTime":"1697673600012"}]})";
    const auto kucoin_orders = [&](bool stops) {
        kucoin.set_page_size(2);
        for (int i = 0; i < 5; ++i) {
            const std::string id = (stops ? "stop-" : "order-") + std::to_string(i);
            kucoin.add_futures_order({.id = id,
                                      .symbol = "XBTUSDTM",
                                      .side = "buy",
                                      .type = "limit",
                                      .price = "10",
                                      .size = "1",
                                      .stop = stops ? "up" : "",
                                      .stop_price = stops ? "20" : ""});
        }
    };

    // The amounts have to stay above one page, or there would be no second page to answer with the
    // first. An amount lowered below the venue's page size would make its row fail without a
    // change in the reader.
    const std::vector<PagedList> lists = {
        {exchanges::BybitLinear, "Bybit linear open orders",
         [&] { return bybit.requests("/v5/order/realtime").size(); }, [&] { bybit.add_open_orders("BTCUSDT", 45); },
         [&] {
             // The limit of 20 sets the page size: 45 orders make pages of 20, 20 and 5, so a
             // third page is left unread when the repeat is noticed.
             return list_error(
                 exchanges::BybitLinear, [&] { bybit.answer_again_next("/v5/order/realtime"); },
                 open_orders(std::nullopt, ExtraParams{{"limit", "20"}}));
         }},
        {exchanges::BybitLinear, "Bybit linear positions", [&] { return bybit.requests("/v5/position/list").size(); },
         [&] { bybit.set_result("/v5/position/list", bybit_position_page); },
         [&] {
             return list_error(
                 exchanges::BybitLinear, [&] { bybit.answer_again_next("/v5/position/list"); }, positions());
         }},
        {exchanges::BybitLinear, "Bybit instruments",
         [&] { return bybit.requests("/v5/market/instruments-info").size(); },
         [&] {
             bybit.set_instruments(support::BybitStandIn::default_instruments(), 1);
             // Armed in `holds` and not in `read`, because the construction itself reads this
             // list: once there is a client, the reading is over. The strategies row at the end of
             // the table does the same.
             bybit.answer_again_next("/v5/market/instruments-info");
         },
         [&] { return construction_error(exchanges::BybitLinear); }},
        {exchanges::OkxLinear, "OKX linear open orders",
         [&] { return okx.requests("/api/v5/trade/orders-pending").size(); },
         [&] { okx.add_open_orders("BTC-USDT-SWAP", 105); },
         [&] {
             return list_error(
                 exchanges::OkxLinear, [&] { okx.answer_again_next("/api/v5/trade/orders-pending"); }, open_orders());
         }},
        {exchanges::GateIoLinear, "Gate.io linear open orders",
         [&] { return gateio.requests("/api/v4/futures/usdt/orders").size(); },
         [&] { gateio.add_open_orders("BTC_USDT", 150); },
         [&] {
             return list_error(
                 exchanges::GateIoLinear, [&] { gateio.answer_again_next("/api/v4/futures/usdt/orders"); },
                 open_orders(CurrencyPair("BTC", "USDT")));
         }},
        {exchanges::GateIoLinear, "Gate.io linear positions",
         [&] { return gateio.requests("/api/v4/futures/usdt/positions").size(); },
         [&] { gateio.add_positions("BTC_USDT", 150); },
         [&] {
             return list_error(
                 exchanges::GateIoLinear, [&] { gateio.answer_again_next("/api/v4/futures/usdt/positions"); },
                 positions());
         }},
        {exchanges::GateIoSpot, "Gate.io spot open orders",
         [&] { return gateio.requests("/api/v4/spot/orders").size(); },
         [&] { gateio.add_open_orders("BTC_USDT", 150, true); },
         [&] {
             return list_error(
                 exchanges::GateIoSpot, [&] { gateio.answer_again_next("/api/v4/spot/orders"); },
                 open_orders(CurrencyPair("BTC", "USDT")));
         }},
        {exchanges::KucoinSpot, "KuCoin spot open orders", [&] { return kucoin.requests("/api/v1/orders").size(); },
         [&] {
             kucoin.set_page_size(2);
             for (int i = 0; i < 5; ++i) {
                 kucoin.add_order({.id = "spot-" + std::to_string(i),
                                   .symbol = "BTC-USDT",
                                   .side = "buy",
                                   .type = "limit",
                                   .price = "10",
                                   .size = "1",
                                   .trade_type = "TRADE"});
             }
         },
         [&] {
             return list_error(
                 exchanges::KucoinSpot, [&] { kucoin.answer_again_next("/api/v1/orders"); }, open_orders());
         }},
        {exchanges::KucoinLinear, "KuCoin linear open orders",
         [&] { return kucoin.futures_requests("/api/v1/orders").size(); }, [&] { kucoin_orders(false); },
         [&] {
             return list_error(
                 exchanges::KucoinLinear, [&] { kucoin.answer_futures_again_next("/api/v1/orders"); }, open_orders());
         }},
        {exchanges::KucoinLinear, "KuCoin linear stop orders",
         [&] { return kucoin.futures_requests("/api/v1/stopOrders").size(); }, [&] { kucoin_orders(true); },
         [&] {
             // The same call as in the row above, with the other path made to repeat: open orders
             // on this market are gathered from /api/v1/orders and /api/v1/stopOrders. The plain
             // orders that row added are no hindrance, as requests are counted by path.
             return list_error(
                 exchanges::KucoinLinear, [&] { kucoin.answer_futures_again_next("/api/v1/stopOrders"); },
                 open_orders());
         }},
        {exchanges::ZoomexLinear, "Zoomex linear open orders",
         [&] { return zoomex.requests("/private/v1/order/list/usdt").size(); },
         [&] { zoomex.list_more_orders("GET /private/v1/order/list/usdt", 120); },
         [&] {
             return list_error(
                 exchanges::ZoomexLinear, [&] { zoomex.answer_again_next("/private/v1/order/list/usdt"); },
                 open_orders(CurrencyPair("BTC", "USDT")));
         }},
        {exchanges::ParadigmFutureSpreadDashboard, "Paradigm open orders",
         [&] { return paradigm.requests("/v1/fs/orders").size(); }, [] {},
         [&] {
             return list_error(
                 exchanges::ParadigmFutureSpreadDashboard, [&] { paradigm.answer_again_next("/v1/fs/orders"); },
                 open_orders());
         }},
        {exchanges::ParadigmFutureSpreadDashboard, "Paradigm strategies",
         [&] { return paradigm.requests("/v1/fs/strategies").size(); },
         [&] { paradigm.answer_again_next("/v1/fs/strategies"); },
         [&] { return construction_error(exchanges::ParadigmFutureSpreadDashboard); }},
    };
    // The markets whose lists no row of their own reads, and why.
    const std::vector<factory_test::WithoutRow> without = {
        {{exchanges::BybitInverse, exchanges::BybitOption, exchanges::BybitSpot, exchanges::BybitSpotMargin},
         "their lists are read by the readers of BybitLinear's rows (bybit/rest/operations.cpp, "
         "bybit/rest/account_operations.cpp, bybit/rest/detail/instruments_impl.h)"},
        {{exchanges::BybitCopyTrade},
         "its open orders, positions and copy-trading symbols each come whole in one answer"},
        {{exchanges::OkxSpot, exchanges::OkxInverse, exchanges::OkxOption, exchanges::OkxSpotMargin},
         "OKX pages its open orders alone, read for every market by OkxLinear's reader "
         "(okx/rest/account_operations.cpp)"},
        {{exchanges::GateIoInverse}, "read by GateIoLinear's readers (gateio/rest/operations.h, operations.cpp)"},
        {{exchanges::GateIoSpotMargin}, "read by GateIoSpot's reader (gateio/rest/spot_operations.cpp)"},
        {{exchanges::GateIoOption},
         "its open orders and positions are each one request, unpaged (gateio/option/rest/orders.cpp)"},
        {{exchanges::KucoinSpotMargin}, "read by KucoinSpot's reader (kucoin/rest/order_pages.h)"},
        {{exchanges::KucoinInverse}, "read by KucoinLinear's readers (kucoin/rest/futures_operations.cpp)"},
        {{exchanges::ZoomexInverse}, "read by ZoomexLinear's reader (zoomex/rest/operations.h)"},
        {{exchanges::BinanceSpot, exchanges::BinanceLinear, exchanges::BinanceInverse, exchanges::BinanceOption,
          exchanges::BinanceSpotMargin, exchanges::MexcSpot, exchanges::MexcLinear, exchanges::MexcInverse,
          exchanges::BitmartSpot, exchanges::BitmartLinear, exchanges::BitmartInverse},
         "Binance's request form: every list comes whole in one answer, none is read page after page"},
        {{exchanges::GmexSpot}, "Gmex answers the one page of open orders it is asked for (gmex/spot/rest/client.h)"},
    };
    // Compares the registry with the markets of the rows and those excused in `without`. A new
    // market with a REST client needs one or the other: BybitLinear is covered by its three rows,
    // BybitInverse by the entry that names the shared readers.
    factory_test::expect_a_row_for_every_market(factory_test::rest_client_road("ListPaging"),
                                                factory_test::markets_of(lists), without);

    for (const PagedList& list : lists) {
        SCOPED_TRACE(list.name);
        list.holds();
        // Request counts keep growing from row to row, so the row is judged by the difference.
        // `read` also builds the client, so a request for this path during the construction is
        // counted too.
        const auto before = list.requests();
        const auto error = list.read();
        // An ASSERT, since the next line dereferences the error. It ends the whole test at the
        // first list that was read as whole, while the EXPECTs below let the remaining rows run.
        ASSERT_TRUE(error) << list.name << ": read as whole";
        // Looks for the reason anywhere in the text, because the lists wrap it in wording of their
        // own.
        EXPECT_NE(error->find(repeated), std::string::npos) << list.name << ": " << *error;
        // The two pages and no more: the first, and the one answered as it was.
        const auto asked = list.requests() - before;
        // One request would mean that the reader stopped after the first page and failed for
        // another reason; three or more, that it went on after the repeat.
        EXPECT_EQ(asked, 2u) << list.name;
    }
}

}  // namespace
}  // namespace list_paging_test
