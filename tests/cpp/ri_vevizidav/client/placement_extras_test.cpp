// An order's extras reach the exchange in its own fields, or the order is refused before anything is sent, naming
// the extra, on every venue's placement road (zq_core/domain/placement_extras.h): a row per venue and extra, through
// the unified client each market's factory builds. docs/live-runs.md's take-profit and stop-loss ("takeProfitPrice",
// "stopLossPrice") and the strategies' ("takeProfit", "stopLoss"), a stop given by extras, the venues' own fields,
// and one extra no table names. Bybit, whose placement takes every extra it documents, is the control.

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

// One venue's placement road: its account, an order it places as it is, the stand-in's requests, its order requests.
struct Road {
    ExchangeCredentials credentials;
    OrderRequest order;
    std::function<std::size_t()> sent;                     // every request the stand-in has had
    std::function<std::vector<RecordedRequest>()> orders;  // its order requests, plain and stop
};

ExchangeCredentials with_key(Exchange exchange, const char* key, const char* secret) {
    return ExchangeCredentials::make(exchange, Environment::Mainnet, key, secret);
}
ExchangeCredentials with_passphrase(Exchange exchange, const char* key, const char* secret, const char* passphrase) {
    return ExchangeCredentials::make(exchange, Environment::Mainnet, key, secret, passphrase);
}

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

// The venues' roads, each market's stand-in serving what its construction and placement read.
const std::map<Exchange, Road>& roads() {
    static const std::map<Exchange, Road> all = [] {
        auto& binance = binance_stand_ins().binance;
        auto& bybit = bybit_stand_ins().bybit;
        auto& okx = okx_stand_ins().okx;
        auto& gate = gateio_stand_ins().gateio;
        auto& kucoin = kucoin_stand_ins().kucoin;
        auto& zoomex = zoomex_stand_ins().zoomex;
        EXPECT_TRUE(binance.serve_recorded_usdm_bodies());
        EXPECT_TRUE(binance.serve_recorded_coinm_bodies());
        EXPECT_TRUE(zoomex.serve_recorded_bodies());
        EXPECT_TRUE(mexc_stand_ins().mexc.serve_recorded_spot_bodies());
        EXPECT_TRUE(bitmart_stand_ins().bitmart.serve_recorded_spot_bodies());
        const CurrencyPair usdt("BTC", "USDT");
        const CurrencyPair usd("BTC", "USD");
        const auto binance_sent = [] { return binance_stand_ins().binance.requests().size(); };
        std::map<Exchange, Road> made;
        made.emplace(exchanges::BybitLinear,
                     Road{with_key(exchanges::BybitLinear, "factory-key", "factory-secret"), limit_order(usdt, 2, 1500),
                          [] { return bybit_stand_ins().bybit.requests().size(); },
                          [&bybit] { return bybit.requests("/v5/order/create"); }});
        made.emplace(exchanges::BinanceLinear, Road{with_key(exchanges::BinanceLinear, "factory-key", "factory-secret"),
                                                    limit_order(usdt, 0.5, 30000), binance_sent,
                                                    [&binance] { return binance.requests("/fapi/v1/order"); }});
        made.emplace(
            exchanges::BinanceInverse,
            Road{with_key(exchanges::BinanceInverse, "factory-key", "factory-secret"), limit_order(usd, 2, 30000),
                 binance_sent, [&binance] { return binance.requests("/dapi/v1/order"); }});
        made.emplace(exchanges::OkxLinear,
                     Road{with_passphrase(exchanges::OkxLinear, "okx-key", "okx-secret", "okx-passphrase"),
                          limit_order(usdt, 0.05, 30000), [] { return okx_stand_ins().okx.requests().size(); },
                          [&okx] { return okx.requests("/api/v5/trade/order"); }});
        made.emplace(
            exchanges::GateIoLinear,
            Road{with_key(exchanges::GateIoLinear, "gateio-key", "gateio-secret"), limit_order(usdt, 0.0003, 27000),
                 [] { return gateio_stand_ins().gateio.requests().size(); },
                 [&gate] {
                     return on_paths(gate, {"/api/v4/futures/usdt/orders", "/api/v4/futures/usdt/price_orders"});
                 }});
        made.emplace(exchanges::KucoinLinear,
                     Road{with_passphrase(exchanges::KucoinLinear, "kucoin-key", "kucoin-secret", "kucoin-passphrase"),
                          limit_order(CurrencyPair("BTC", "USDC"), 0.003, 30000, {{"leverage", "2"}}),
                          [] {
                              auto& kucoin = kucoin_stand_ins().kucoin;
                              return kucoin.requests().size() + kucoin.futures_requests().size();
                          },
                          [&kucoin] { return kucoin.futures_requests("/api/v1/orders"); }});
        made.emplace(exchanges::ZoomexLinear,
                     Road{with_key(exchanges::ZoomexLinear, "zoomex-key", "zoomex-secret"),
                          limit_order(usdt, 0.015, 16500), [] { return zoomex_stand_ins().zoomex.requests().size(); },
                          [&zoomex] { return zoomex.requests("/private/v1/order/create/usdt"); }});
        made.emplace(exchanges::ZoomexInverse,
                     Road{with_key(exchanges::ZoomexInverse, "zoomex-key", "zoomex-secret"),
                          limit_order(usd, 100, 16500), [] { return zoomex_stand_ins().zoomex.requests().size(); },
                          [&zoomex] { return zoomex.requests("/private/v1/order/create/inverse"); }});
        // The other venues, whose rows here are of an extra their tables do not name.
        made.emplace(exchanges::KucoinSpot,
                     Road{with_passphrase(exchanges::KucoinSpot, "kucoin-key", "kucoin-secret", "kucoin-passphrase"),
                          limit_order(usdt, 0.05, 30000),
                          [] {
                              auto& kucoin = kucoin_stand_ins().kucoin;
                              return kucoin.requests().size() + kucoin.futures_requests().size();
                          },
                          [&kucoin] { return kucoin.requests("/api/v1/orders"); }});
        made.emplace(exchanges::GateIoSpot,
                     Road{with_key(exchanges::GateIoSpot, "gateio-key", "gateio-secret"), limit_order(usdt, 0.5, 27000),
                          [] { return gateio_stand_ins().gateio.requests().size(); },
                          [&gate] { return gate.requests("/api/v4/spot/orders"); }});
        made.emplace(exchanges::MexcSpot,
                     Road{with_key(exchanges::MexcSpot, "mexc-key", "mexc-secret"), limit_order(usdt, 0.01, 30000),
                          [] { return mexc_stand_ins().mexc.requests().size(); },
                          [] { return mexc_stand_ins().mexc.requests("/api/v3/order"); }});
        made.emplace(exchanges::BitmartSpot,
                     Road{with_key(exchanges::BitmartSpot, "bitmart-key", "bitmart-secret"),
                          limit_order(usdt, 0.01, 30000), [] { return bitmart_stand_ins().bitmart.requests().size(); },
                          [] { return bitmart_stand_ins().bitmart.requests("/api/v3/order"); }});
        made.emplace(exchanges::GmexSpot,
                     Road{with_key(exchanges::GmexSpot, "gmex-key", ""), limit_order(usdt, 1, 30000),
                          [] { return gmex_stand_ins().gmex.requests().size(); },
                          [] { return gmex_stand_ins().gmex.requests(); }});
        made.emplace(exchanges::ParadigmFutureSpreadDashboard,
                     Road{with_key(exchanges::ParadigmFutureSpreadDashboard, "paradigm-key", "cGFyYWRpZ20tc2VjcmV0"),
                          limit_order(usdt, 1, 30000), [] { return paradigm_stand_ins().paradigm.requests().size(); },
                          [] { return paradigm_stand_ins().paradigm.requests(); }});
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
    (*order.extra_params)[row.key] = row.value;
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
    std::vector<Row> every = rows;
    for (const auto& [market, road] : roads()) every.push_back(refused(market, "noSuchField", "1"));

    std::map<Exchange, std::unique_ptr<UnifiedRestClient>> clients;
    // Each row on its own: a failed one does not end the others.
    const auto check = [&](const Row& row) {
        const Road& road = roads().at(row.market);
        SCOPED_TRACE(platform::text::debug(row.market) + " " + row.key + "=" + row.value);
        auto& client = clients[row.market];
        if (!client) {
            auto made = run([&] { return create_rest_client(road.credentials, new_string_cache(100)); });
            ASSERT_TRUE(made) << made.error().message();
            client = std::move(*made);
        }
        const OrderRequest order = order_of(road, row);
        const std::size_t before = road.sent();
        const std::size_t orders_before = road.orders().size();
        auto placed = run([&] { return client->place_order(order); });
        if (row.refused) {
            ASSERT_FALSE(placed);
            EXPECT_EQ(placed.error().to_string(), "Refused before sending: " + row.sent);
            EXPECT_EQ(road.sent(), before);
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

// A batch is refused whole, nothing sent, when one of its orders carries an extra its table does not name.
TEST(PlacementExtras, ABatchWithAnOrderOfAnUnnamedExtraSendsNothing) {
    for (const Exchange market : {exchanges::BinanceLinear, exchanges::OkxLinear, exchanges::BybitLinear}) {
        const Road& road = roads().at(market);
        SCOPED_TRACE(platform::text::debug(market));
        auto client = run([&] { return create_rest_client(road.credentials, new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        OrderRequest protected_order = road.order;
        (*protected_order.extra_params)["stopPriceProtected"] = "1";
        const std::size_t before = road.sent();
        auto batch = run([&] { return (*client)->place_batch_order({road.order, protected_order}); });
        ASSERT_FALSE(batch);
        EXPECT_EQ(batch.error().to_string(), "Refused before sending: " + platform::text::debug(market) +
                                                 " does not support stopPriceProtected: the order is not placed "
                                                 "without it");
        EXPECT_EQ(road.sent(), before);
    }
}

}  // namespace
}  // namespace placement_extras_test
