// An order's extras reach the exchange in its own fields, or the order is refused before anything is sent, naming
// the extra, on every venue's placement road (zq_core/domain/placement_extras.h): a row per venue and extra, through
// the unified client each market's factory builds. docs/live-runs.md's take-profit and stop-loss ("takeProfitPrice",
// "stopLossPrice") and the strategies' ("takeProfit", "stopLoss"), a stop given by extras, the venues' own fields,
// and one extra no table names. Bybit, whose placement takes every extra it documents, is the control. The extra no
// table names has a row on every market of the registry that places orders, beside the same order sent without it;
// a market with a REST client and neither a road nor a reason why it has none (market_rows.h) fails by its name.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/write.h"
#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bitmart_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/gmex_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/every_market_stand_ins.h"
#include "ri_vevizidav/client/market_rows.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/mexc_stand_ins.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "ri_vevizidav/client/paradigm_stand_ins.h"
#include "ri_vevizidav/client/zoomex_stand_ins.h"
#include "support/request_parts.h"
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

namespace placement_extras_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;
using support::RecordedRequest;

// One market's placement road: an order it places as it is, and the stand-in's order requests (plain and stop).
struct Road {
    OrderRequest order;
    std::function<std::vector<RecordedRequest>()> orders;
};

OrderRequest limit_order(CurrencyPair pair, double quantity, double price, ExtraParams extra = {}) {
    OrderRequest order = factory_test::limit_order(std::move(pair), quantity, price);
    order.extra_params = std::move(extra);
    return order;
}

template <class StandIn>
std::vector<RecordedRequest> on_paths(StandIn& stand_in, std::initializer_list<const char*> paths) {
    std::vector<RecordedRequest> all;
    for (const char* path : paths) {
        auto some = stand_in.requests(path);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

// Every request any venue's stand-in has had: a refused order sends nothing anywhere.
std::size_t sent_anywhere() {
    auto& kucoin = kucoin_stand_ins().kucoin;
    return binance_stand_ins().binance.requests().size() + bybit_stand_ins().bybit.requests().size() +
           okx_stand_ins().okx.requests().size() + gateio_stand_ins().gateio.requests().size() +
           kucoin.requests().size() + kucoin.futures_requests().size() + zoomex_stand_ins().zoomex.requests().size() +
           mexc_stand_ins().mexc.requests().size() + bitmart_stand_ins().bitmart.requests().size() +
           gmex_stand_ins().gmex.requests().size() + paradigm_stand_ins().paradigm.requests().size();
}

// The markets' roads, a row per market of the registry that places orders (checked in the case against the
// registry), each market's stand-in serving what its construction and placement read.
const std::map<Exchange, Road>& roads() {
    static const std::map<Exchange, Road> all = [] {
        using namespace zq_core::domain::exchanges;
        auto& binance = binance_stand_ins().binance;
        auto& bybit = bybit_stand_ins().bybit;
        auto& okx = okx_stand_ins().okx;
        auto& gate = gateio_stand_ins().gateio;
        auto& kucoin = kucoin_stand_ins().kucoin;
        auto& zoomex = zoomex_stand_ins().zoomex;
        auto& mexc = mexc_stand_ins().mexc;
        auto& bitmart = bitmart_stand_ins().bitmart;
        EXPECT_TRUE(factory_test::serve_every_market());
        const CurrencyPair usdt("BTC", "USDT");
        const CurrencyPair usd("BTC", "USD");
        const CurrencyPair eth("ETH", "USDT");
        const auto at = [](auto& stand_in, const char* path) {
            return [&stand_in, path] { return stand_in.requests(path); };
        };
        const auto futures_at = [&kucoin](const char* path) {
            return [&kucoin, path] { return kucoin.futures_requests(path); };
        };
        const ExtraParams bybit_option{
            {"option_price", "20000"}, {"option_delivery_date", "1672387200000"}, {"option_type", "C"}};
        const ExtraParams binance_option{
            {"option_delivery_date", "1596096000000"}, {"option_price", "9000"}, {"option_type", "C"}};
        const ExtraParams okx_option{
            {"option_delivery_date", "1719561600000"}, {"option_price", "60000"}, {"option_type", "put"}};
        const ExtraParams gate_option{
            {"option_delivery_date", "1638230400000"}, {"option_price", "65000"}, {"option_type", "C"}};
        OrderRequest copied = limit_order(eth, 0.5, 0);
        copied.order_type = OrderType::market();
        std::map<Exchange, Road> made;
        made.emplace(BybitLinear, Road{limit_order(usdt, 2, 1500), at(bybit, "/v5/order/create")});
        made.emplace(BybitInverse, Road{limit_order(usd, 2, 1500), at(bybit, "/v5/order/create")});
        made.emplace(BybitOption, Road{limit_order(CurrencyPair("BTC", "USDC"), 2, 1500, bybit_option),
                                       at(bybit, "/v5/order/create")});
        made.emplace(BybitSpot, Road{limit_order(eth, 2, 1500), at(bybit, "/v5/order/create")});
        made.emplace(BybitSpotMargin, Road{limit_order(eth, 2, 1500), at(bybit, "/v5/order/create")});
        made.emplace(BybitCopyTrade, Road{copied, at(bybit, "/contract/v3/private/copytrading/order/create")});
        made.emplace(BinanceLinear, Road{limit_order(usdt, 0.5, 30000), at(binance, "/fapi/v1/order")});
        made.emplace(BinanceInverse, Road{limit_order(usd, 2, 30000), at(binance, "/dapi/v1/order")});
        made.emplace(BinanceSpot, Road{limit_order(usdt, 0.5, 30000), at(binance, "/api/v3/order")});
        made.emplace(BinanceSpotMargin, Road{limit_order(usdt, 0.5, 30000), at(binance, "/sapi/v1/margin/order")});
        made.emplace(BinanceOption, Road{limit_order(usdt, 1, 100, binance_option), at(binance, "/eapi/v1/order")});
        made.emplace(OkxLinear, Road{limit_order(usdt, 0.05, 30000), at(okx, "/api/v5/trade/order")});
        made.emplace(OkxInverse, Road{limit_order(usd, 300, 30000), at(okx, "/api/v5/trade/order")});
        made.emplace(OkxOption, Road{limit_order(usd, 2, 0.02, okx_option), at(okx, "/api/v5/trade/order")});
        made.emplace(OkxSpot, Road{limit_order(usdt, 0.05, 30000), at(okx, "/api/v5/trade/order")});
        made.emplace(OkxSpotMargin, Road{limit_order(usdt, 0.05, 30000), at(okx, "/api/v5/trade/order")});
        made.emplace(
            GateIoLinear,
            Road{limit_order(usdt, 0.0003, 27000), [&gate] {
                     return on_paths(gate, {"/api/v4/futures/usdt/orders", "/api/v4/futures/usdt/price_orders"});
                 }});
        made.emplace(GateIoInverse, Road{limit_order(usd, 10, 27000), at(gate, "/api/v4/futures/btc/orders")});
        made.emplace(GateIoOption,
                     Road{limit_order(usdt, 0.0002, 100, gate_option), at(gate, "/api/v4/options/orders")});
        made.emplace(GateIoSpot, Road{limit_order(usdt, 0.5, 27000), at(gate, "/api/v4/spot/orders")});
        made.emplace(GateIoSpotMargin, Road{limit_order(usdt, 0.5, 27000), at(gate, "/api/v4/spot/orders")});
        made.emplace(KucoinSpot, Road{limit_order(usdt, 0.05, 30000), at(kucoin, "/api/v1/orders")});
        made.emplace(KucoinSpotMargin, Road{limit_order(usdt, 0.05, 30000), at(kucoin, "/api/v1/margin/order")});
        made.emplace(KucoinLinear, Road{limit_order(CurrencyPair("BTC", "USDC"), 0.003, 30000, {{"leverage", "2"}}),
                                        futures_at("/api/v1/orders")});
        made.emplace(KucoinInverse,
                     Road{limit_order(usd, 4, 30000, {{"leverage", "2"}}), futures_at("/api/v1/orders")});
        made.emplace(ZoomexLinear, Road{limit_order(usdt, 0.015, 16500), at(zoomex, "/private/v1/order/create/usdt")});
        made.emplace(ZoomexInverse, Road{limit_order(usd, 100, 16500), at(zoomex, "/private/v1/order/create/inverse")});
        made.emplace(MexcSpot, Road{limit_order(usdt, 0.01, 30000), at(mexc, "/api/v3/order")});
        made.emplace(MexcLinear, Road{limit_order(usdt, 0.00123, 30000), at(mexc, "/fapi/v1/order")});
        made.emplace(MexcInverse, Road{limit_order(usd, 3.5, 30000), at(mexc, "/fapi/v1/order")});
        made.emplace(BitmartSpot, Road{limit_order(usdt, 0.01, 30000), at(bitmart, "/api/v3/order")});
        made.emplace(BitmartLinear, Road{limit_order(usdt, 2, 100), at(bitmart, "/fapi/v1/order")});
        made.emplace(BitmartInverse, Road{limit_order(usdt, 2, 100), at(bitmart, "/fapi/v1/order")});
        made.emplace(GmexSpot, Road{limit_order(usdt, 1, 30000), [] { return gmex_stand_ins().gmex.requests(); }});
        made.emplace(ParadigmFutureSpreadDashboard,
                     Road{limit_order(CurrencyPair("ETH", "USD"), 2, 105.5, {{"strategy_name", "ETH-FS-27DEC24_PERP"}}),
                          at(paradigm_stand_ins().paradigm, "/v1/fs/orders")});
        return made;
    }();
    return all;
}

// The members a request carries, each as its text: a JSON body's (a batch's first entry), else its query's; then its
// headers.
std::map<std::string, std::string> fields_of(const RecordedRequest& request) {
    std::map<std::string, std::string> fields;
    const platform::json::Value body = support::json_of(request.body);
    const platform::json::Value* object = &body;
    if (const auto* entries = body.if_array(); entries != nullptr && !entries->empty()) object = &entries->front();
    if (const auto* members = object->if_object()) {
        for (const auto& [name, value] : *members) {
            const auto* text = value.if_string();
            fields[name] = text != nullptr ? *text : platform::json::to_string(value);
        }
    } else {
        fields = support::query_of(request.target);
    }
    for (const auto& [name, value] : request.headers) fields.emplace(name, value);
    return fields;
}

enum class On : std::uint8_t { Limit, Market, Stop };

struct Row {
    Exchange market;
    std::string key, value;
    On on;
    // The member that carries it and its text, "" where the order goes out with nothing of it; or, for `refused`,
    // the text of the refusal (before "Refused before sending: ").
    std::string field, sent;
    bool refused = false;
};

Row sent(Exchange market, std::string key, std::string value, std::string field, std::string text, On on = On::Limit) {
    return {market, std::move(key), std::move(value), on, std::move(field), std::move(text), false};
}
// Refused: an extra the market's table does not name, or (`named_for_others`) names for other orders only.
Row refused(Exchange market, std::string key, std::string value, On on = On::Limit, bool named_for_others = false) {
    std::string text = platform::text::debug(market) + " does not support " + key;
    if (named_for_others) {
        text += on == On::Limit    ? " on a Limit order"
                : on == On::Market ? " on a Market order"
                                   : " on a StopMarket order";
    }
    return {market, std::move(key), std::move(value), on, "", text + ": the order is not placed without it", true};
}
Row refused_with(Exchange market, std::string key, std::string value, std::string text, On on = On::Limit) {
    return {market, std::move(key), std::move(value), on, "", std::move(text), true};
}

OrderRequest order_of(const Road& road, const Row& row) {
    OrderRequest order = road.order;
    if (row.on == On::Market) order.order_type = OrderType::market();
    if (row.on == On::Stop) {
        order.side = OrderSide::Sell;
        order.order_type = OrderType::stop_market(Direction::Down, road.order.price * 0.97);
    }
    if (!row.key.empty()) (*order.extra_params)[row.key] = row.value;
    return order;
}

TEST(PlacementExtras, EachExtraGoesOutInTheVenuesFieldOrTheOrderIsRefusedBeforeAnythingIsSent) {
    using namespace zq_core::domain::exchanges;
    const std::vector<Row> rows = {
        // Bybit, the control: its documented members, the documented take-profit and stop-loss under Bybit's names.
        sent(BybitLinear, "takeProfit", "1600", "takeProfit", "1600"),
        sent(BybitLinear, "takeProfitPrice", "1600", "takeProfit", "1600"),
        sent(BybitLinear, "stopLossPrice", "1400", "stopLoss", "1400"),
        sent(BybitLinear, "tpslMode", "partial", "tpslMode", "Partial"),
        sent(BybitLinear, "triggerPrice", "1450", "triggerPrice", "1450", On::Market),
        sent(BybitLinear, "triggerDirection", "2", "triggerDirection", "2", On::Market),
        sent(BybitLinear, "smpType", "CancelMaker", "smpType", "CancelMaker"),
        sent(BybitLinear, "Referer", "broker-7", "Referer", "broker-7"),
        refused(BybitLinear, "tdMode", "isolated"),
        // Binance USD-M: no take-profit or stop-loss with an order, no stop made of extras, a stop's settings on a
        // stop.
        refused(BinanceLinear, "takeProfitPrice", "31000"),
        refused(BinanceLinear, "stopLossPrice", "29000"),
        refused(BinanceLinear, "takeProfit", "31000"),
        refused(BinanceLinear, "stopLoss", "29000"),
        refused(BinanceLinear, "type", "STOP_MARKET", On::Market),
        refused(BinanceLinear, "stopPrice", "29000", On::Market, true),
        refused(BinanceLinear, "triggerPrice", "29000", On::Market),
        refused(BinanceLinear, "activationPrice", "29000", On::Market),
        refused(BinanceLinear, "workingType", "MARK_PRICE", On::Limit, true),
        sent(BinanceLinear, "workingType", "MARK_PRICE", "workingType", "MARK_PRICE", On::Stop),
        sent(BinanceLinear, "priceProtect", "TRUE", "priceProtect", "TRUE", On::Stop),
        sent(BinanceLinear, "stopPrice", "29001", "stopPrice", "29001", On::Stop),
        sent(BinanceLinear, "newOrderRespType", "RESULT", "newOrderRespType", "RESULT"),
        // Binance COIN-M alike.
        refused(BinanceInverse, "takeProfitPrice", "31000"),
        refused(BinanceInverse, "stopLoss", "29000"),
        refused(BinanceInverse, "type", "STOP_MARKET", On::Market),
        sent(BinanceInverse, "workingType", "MARK_PRICE", "workingType", "MARK_PRICE", On::Stop),
        // OKX: the take-profit a limit order at its trigger, the stop-loss a market order; the trade mode, the tag and
        // the self-trade prevention in OKX's fields; a stop made of extras refused.
        sent(OkxLinear, "takeProfitPrice", "31000", "tpTriggerPx", "31000"),
        sent(OkxLinear, "takeProfitPrice", "31000", "tpOrdPx", "31000"),
        sent(OkxLinear, "stopLossPrice", "29000", "slTriggerPx", "29000"),
        sent(OkxLinear, "stopLossPrice", "29000", "slOrdPx", "-1"),
        sent(OkxLinear, "stopLoss", "29000", "slOrdPx", "-1"),
        sent(OkxLinear, "takeProfit", "31000", "tpOrdPx", "31000"),
        sent(OkxLinear, "tdMode", "isolated", "tdMode", "isolated"),
        sent(OkxLinear, "tradeMode", "isolated", "tdMode", "isolated"),
        sent(OkxLinear, "tag", "strategy7", "tag", "strategy7"),
        sent(OkxLinear, "stpMode", "cancel_maker", "stpMode", "cancel_maker"),
        sent(OkxLinear, "tpslMode", "partial", "", ""),
        refused_with(OkxLinear, "tpslMode", "Full",
                     "OkxLinear takes tpslMode partial only: its take-profit and stop-loss act on what the order "
                     "fills; got Full"),
        refused(OkxLinear, "triggerPx", "29000", On::Market),
        refused(OkxLinear, "ordType", "trigger", On::Market),
        // Gate.io USDT futures: the iceberg and the self-trade prevention of a plain order; no take-profit, stop-loss
        // or stop made of extras.
        sent(GateIoLinear, "iceberg", "1", "iceberg", "1"),
        sent(GateIoLinear, "stp_act", "cn", "stp_act", "cn"),
        refused(GateIoLinear, "iceberg", "1", On::Stop, true),
        refused(GateIoLinear, "takeProfitPrice", "30000"),
        refused(GateIoLinear, "stopLossPrice", "25000"),
        refused(GateIoLinear, "takeProfit", "30000"),
        refused(GateIoLinear, "triggerPrice", "25000", On::Market),
        refused(GateIoLinear, "triggerDirection", "2", On::Market),
        // KuCoin USDT futures: the margin mode and the self-trade prevention, its own stop fields.
        sent(KucoinLinear, "marginMode", "CROSS", "marginMode", "CROSS"),
        sent(KucoinLinear, "stp", "CN", "stp", "CN"),
        sent(KucoinLinear, "remark", "r1", "remark", "r1"),
        sent(KucoinLinear, "stop", "down", "stop", "down", On::Market),
        refused(KucoinLinear, "takeProfitPrice", "31000"),
        refused(KucoinLinear, "stopLossPrice", "29000"),
        refused(KucoinLinear, "triggerPrice", "29000", On::Market),
        // Zoomex: the take-profit and stop-loss under its names, however given.
        sent(ZoomexLinear, "takeProfitPrice", "17000", "take_profit", "17000"),
        sent(ZoomexLinear, "stopLossPrice", "16000", "stop_loss", "16000"),
        sent(ZoomexLinear, "takeProfit", "17000", "take_profit", "17000"),
        sent(ZoomexLinear, "tp_trigger_by", "MarkPrice", "tp_trigger_by", "MarkPrice"),
        refused(ZoomexLinear, "close_on_trigger", "true"),
        refused(ZoomexLinear, "tpslMode", "partial"),
        refused(ZoomexLinear, "triggerPrice", "16000", On::Market),
        sent(ZoomexInverse, "stopLossPrice", "16000", "stop_loss", "16000"),
        sent(ZoomexInverse, "position_idx", "1", "position_idx", "1"),
        refused(ZoomexInverse, "close_on_trigger", "true"),
    };
    // Every market that places orders: an extra no table names refused, and the same order without it sent, so
    // that the refusal is the extra's.
    std::vector<Row> every = rows;
    std::vector<Exchange> rowed;
    for (const auto& [market, road] : roads()) {
        every.push_back(refused(market, "noSuchField", "1"));
        every.push_back(sent(market, "", "", "", ""));
        rowed.push_back(market);
    }
    // The markets with a REST client whose placements no row reaches, and why.
    const std::vector<factory_test::WithoutRow> without = {};
    factory_test::expect_a_row_for_every_market(factory_test::rest_client_road("PlacementExtras"), rowed, without);

    std::map<Exchange, std::unique_ptr<UnifiedRestClient>> clients;
    // Each row on its own: a failed one does not end the others.
    const auto check = [&](const Row& row) {
        const Road& road = roads().at(row.market);
        SCOPED_TRACE(platform::text::debug(row.market) + " " +
                     (row.key.empty() ? "as it is" : row.key + "=" + row.value));
        auto& client = clients[row.market];
        if (!client) {
            auto made =
                run([&] { return create_rest_client(factory_stand_ins::account(row.market), new_string_cache(100)); });
            ASSERT_TRUE(made) << made.error().message();
            client = std::move(*made);
        }
        const OrderRequest order = order_of(road, row);
        const std::size_t before = sent_anywhere();
        const std::size_t orders_before = road.orders().size();
        auto placed = run([&] { return client->place_order(order); });
        if (row.refused) {
            ASSERT_FALSE(placed);
            EXPECT_EQ(placed.error().to_string(), "Refused before sending: " + row.sent);
            EXPECT_EQ(sent_anywhere(), before);
            return;
        }
        ASSERT_TRUE(placed) << placed.error().to_string();
        const auto orders = road.orders();
        ASSERT_EQ(orders.size(), orders_before + 1);
        if (row.field.empty()) return;
        const auto fields = fields_of(orders.back());
        const auto found = fields.find(row.field);
        ASSERT_NE(found, fields.end()) << orders.back().target << " " << orders.back().body;
        EXPECT_EQ(found->second, row.sent);
    };
    for (const Row& row : every) check(row);
}

// A batch is refused whole, nothing sent, when one of its orders carries an extra its table does not name, on every
// market's road (a market that takes no batches refuses this one for the extra first).
TEST(PlacementExtras, ABatchWithAnOrderOfAnUnnamedExtraSendsNothing) {
    // Each market on its own: a failed one does not end the others.
    const auto check = [](Exchange market, const Road& road) {
        SCOPED_TRACE(platform::text::debug(market));
        auto client =
            run([&] { return create_rest_client(factory_stand_ins::account(market), new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        OrderRequest protected_order = road.order;
        (*protected_order.extra_params)["stopPriceProtected"] = "1";
        const std::size_t before = sent_anywhere();
        auto batch = run([&] { return (*client)->place_batch_order({road.order, protected_order}); });
        ASSERT_FALSE(batch);
        EXPECT_EQ(batch.error().to_string(), "Refused before sending: " + platform::text::debug(market) +
                                                 " does not support stopPriceProtected: the order is not placed "
                                                 "without it");
        EXPECT_EQ(sent_anywhere(), before);
    };
    for (const auto& [market, road] : roads()) check(market, road);
}

}  // namespace
}  // namespace placement_extras_test
