// The factory's KuCoin markets: every unified operation of each market through create_rest_client, a row per market,
// each market's own trading rules on one cache, and the symbol information the local trader loads.

#include <chrono>

#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "support/kucoin_stand_in.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/kucoin.h"

namespace kucoin_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

ExchangeCredentials account(Exchange exchange) {
    return ExchangeCredentials::make(exchange, Environment::Mainnet, "kucoin-key", "kucoin-secret",
                                     "kucoin-passphrase");
}

struct Market {
    Exchange exchange;
    const char* id;
    const char* path;  // where its orders go
    bool batches;
};

void walk(const UnifiedRestClient& c, const Market& market) {
    auto& kucoin = kucoin_stand_ins().kucoin;
    auto symbols = run([&] { return c.find_symbol_info(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 1);
    EXPECT_EQ(symbols->at("BTC-USDT").exchange, market.exchange);  // each market keeps its own rules

    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USDT");
    order.order_type = OrderType::limit();
    order.quantity = 0.05;
    order.price = 30000;
    order.client_order_id = ClientOrderId(market.id);
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, market.exchange);
    EXPECT_EQ(placed->client_order_id.value, market.id);
    EXPECT_NE(placed->orig.find("order_id"), nullptr);
    EXPECT_NE(kucoin.requests(market.path).back().body.find(market.id), std::string::npos);
    auto open = run([&] { return c.get_open_orders(order.currency_pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
    EXPECT_EQ((*open)[0].client_order_id.value, market.id);
    CancelOrderRequest cancel{order.currency_pair, ClientOrderId(market.id), std::nullopt};
    auto cancelled = run([&] { return c.cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();
    EXPECT_EQ(cancelled->exchange_order_id, placed->exchange_order_id);
    EXPECT_EQ(*cancelled->orig.find("client_order_id")->if_string(), market.id);
    ASSERT_TRUE(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt}); }));
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().to_string();
    EXPECT_EQ(balances->front().exchange, market.exchange);
    auto book = run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); });
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_FALSE(book->asks.empty());

    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    const std::string name = platform::text::debug(market.exchange);
    if (market.batches) {
        OrderRequest second = order;
        second.client_order_id = ClientOrderId(std::string(market.id) + "-refused");
        kucoin.refuse_client_oid(second.client_order_id->value);
        auto batch = run([&] { return c.place_batch_order({order, second}); });
        ASSERT_TRUE(batch && batch->size() == 2) << (batch ? "" : batch.error().to_string());
        EXPECT_TRUE((*batch)[0]);
        ASSERT_FALSE((*batch)[1]);
        EXPECT_NE((*batch)[1].error().to_string().find("Balance insufficient!"), std::string::npos);
    }
    const std::size_t sent = kucoin.requests().size();
    if (!market.batches) {
        EXPECT_EQ(run([&] { return c.place_batch_order({order}); }).error().to_string(),
                  prefix + name + " has yet to implement place_batch_order");
    }
    ReplaceOrderRequest amend;
    amend.order_id = ExchangeOrderId("1");  // named: an empty id is refused before the market
    EXPECT_EQ(run([&] { return c.replace_order(amend); }).error().to_string(),
              prefix + name + " does not support replace_order");
    EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
              prefix + name + " has yet to implement replace_batch_order");
    EXPECT_EQ(run([&] { return c.cancel_batch_order({cancel}); }).error().to_string(),
              prefix + name + " has yet to implement cancel_batch_order");
    EXPECT_EQ(run([&] { return c.get_funding_rate(order.currency_pair); }).error().to_string(),
              prefix + name + " has yet to implement get_funding_rate");
    EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
              prefix + "Rest API does not support get open positions!");
    EXPECT_EQ(kucoin.requests().size(), sent);
}

struct FuturesMarket {
    Exchange exchange;
    const char* id;
    CurrencyPair pair;      // the order's
    const char* contract;   // where it goes
    double quantity;        // the order's, in the market's unit
    std::string positions;  // the refusal's market name
    bool book;
};

void walk_futures(const UnifiedRestClient& c, const FuturesMarket& market) {
    auto& kucoin = kucoin_stand_ins().kucoin;
    auto symbols = run([&] { return c.find_symbol_info(market.pair, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 1) << (symbols ? "" : symbols.error().to_string());
    EXPECT_EQ(symbols->at(market.contract).exchange, market.exchange);  // each market keeps its own contracts

    OrderRequest order = factory_test::limit_order(market.pair, market.quantity, 30000, ClientOrderId(market.id));
    order.extra_params = ExtraParams{{"leverage", "2"}};
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, market.exchange);
    EXPECT_EQ(placed->client_order_id.value, market.id);
    EXPECT_NE(placed->orig.find("order_id"), nullptr);
    EXPECT_EQ(support::json_text(support::json_of(kucoin.futures_requests("/api/v1/orders").back().body), "symbol"),
              market.contract);
    auto open = run([&] { return c.get_open_orders(market.pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
    EXPECT_EQ((*open)[0].client_order_id.value, market.id);
    EXPECT_DOUBLE_EQ((*open)[0].quantity, market.quantity);  // unfilled: the whole quantity
    CancelOrderRequest cancel{market.pair, ClientOrderId(market.id), std::nullopt};
    auto cancelled = run([&] { return c.cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();
    EXPECT_EQ(kucoin.futures_requests().back().target,
              std::string("/api/v1/orders/client-order/") + market.id + "?symbol=" + market.contract);
    EXPECT_EQ(cancelled->client_order_id.value, market.id);
    ASSERT_TRUE(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{market.pair, std::nullopt}); }));
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances && balances->size() == 1) << (balances ? "" : balances.error().to_string());
    EXPECT_EQ(balances->front().exchange, market.exchange);
    const auto before = std::chrono::system_clock::now();
    auto rate = run([&] { return c.get_funding_rate(market.pair); });
    ASSERT_TRUE(rate) << rate.error().to_string();
    EXPECT_GT(rate->next_funding_time, before);
    if (market.book) {
        auto book = run([&] { return c.get_order_book_snapshot(market.pair, std::nullopt); });
        ASSERT_TRUE(book) << book.error().to_string();
        EXPECT_FALSE(book->asks.empty());
    }

    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    const std::string name = platform::text::debug(market.exchange);
    const std::size_t sent = kucoin.futures_requests().size();
    if (!market.book) {
        EXPECT_EQ(run([&] { return c.get_order_book_snapshot(market.pair, std::nullopt); }).error().to_string(),
                  prefix + name + " does not support get_order_book_snapshot");
    }
    EXPECT_EQ(run([&] { return c.place_batch_order({order}); }).error().to_string(),
              prefix + name + " has yet to implement place_batch_order");
    ReplaceOrderRequest amend;
    amend.order_id = ExchangeOrderId("1");  // named: an empty id is refused before the market
    EXPECT_EQ(run([&] { return c.replace_order(amend); }).error().to_string(),
              prefix + name + " does not support replace_order");
    EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
              prefix + name + " has yet to implement replace_batch_order");
    EXPECT_EQ(run([&] { return c.cancel_batch_order({cancel}); }).error().to_string(),
              prefix + name + " has yet to implement cancel_batch_order");
    EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
              prefix + market.positions + " API does not support get open positions yet!");
    EXPECT_EQ(kucoin.futures_requests().size(), sent);
}

TEST(KucoinFactory, EveryUnifiedOperationOfEveryMarketReachesTheStandIn) {
    auto& kucoin = kucoin_stand_ins().kucoin;
    const auto cache = new_string_cache(100);
    const Market spot{exchanges::KucoinSpot, "ks1", "/api/v1/orders", true};
    const Market margin{exchanges::KucoinSpotMargin, "km1", "/api/v1/margin/order", false};
    factory_test::walk_markets({
        {account(exchanges::KucoinSpot), cache, "kucoin-spot", {}, [&](const UnifiedRestClient& c) { walk(c, spot); }},
        {account(exchanges::KucoinSpotMargin),
         cache,
         "kucoin-spot",
         {},
         [&](const UnifiedRestClient& c) { walk(c, margin); }},
    });
    const FuturesMarket linear{exchanges::KucoinLinear, "kl1", CurrencyPair("BTC", "USDC"), "XBTUSDCM", 0.003,
                               "kucoin_linear",         true};
    const FuturesMarket inverse{exchanges::KucoinInverse, "ki1", CurrencyPair("BTC", "USD"), "XBTUSDM", 4,
                                "kucoin_inverse",         false};
    factory_test::walk_markets({
        {account(exchanges::KucoinLinear),
         cache,
         "kucoin-linear_contract",
         {},
         [&](const UnifiedRestClient& c) { walk_futures(c, linear); }},
        {account(exchanges::KucoinInverse),
         cache,
         "kucoin-inverse_contract",
         {},
         [&](const UnifiedRestClient& c) { walk_futures(c, inverse); }},
    });
    EXPECT_EQ(kucoin.refused_requests(), 0u);
}

TEST(KucoinFactory, SymbolInfoComesFromTheStandInUnsigned) {
    auto& kucoin = kucoin_stand_ins().kucoin;  // the overrides are set before any client is built
    auto info =
        run([&] { return get_symbol_info(exchanges::KucoinSpot, CurrencyPair("ETH", "USDT"), new_string_cache(100)); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->exchange, exchanges::KucoinSpot);
    EXPECT_EQ(info->quantity_precision, 4);
    EXPECT_TRUE(support::header_of(kucoin.requests("/api/v2/symbols").back(), "KC-API-KEY").empty());

    // The backtests' lookup finds each futures pair under the contract its market trades (BTC/USDC: XBTUSDCM, whose
    // name is not the core's XBTUSDC), in the pair orders take.
    struct Case {
        Exchange exchange;
        CurrencyPair pair;
        std::optional<double> min_qty;  // none: not found
    };
    const Case cases[] = {
        {exchanges::KucoinLinear, CurrencyPair("BTC", "USDC"), 0.001},
        {exchanges::KucoinInverse, CurrencyPair("BTC", "USD"), 1},
        {exchanges::KucoinLinear, CurrencyPair("BTC", "USD"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::text::display(c.pair));
        auto rules = run([&] { return get_symbol_info(c.exchange, c.pair, new_string_cache(100)); });
        if (!c.min_qty) {
            ASSERT_FALSE(rules);
            continue;
        }
        ASSERT_TRUE(rules) << rules.error().message();
        EXPECT_EQ(rules->symbol, c.pair);
        EXPECT_EQ(rules->exchange, c.exchange);
        EXPECT_DOUBLE_EQ(rules->min_qty, *c.min_qty);
    }
    EXPECT_TRUE(support::header_of(kucoin.futures_requests("/api/v1/contracts/active").back(), "KC-API-KEY").empty());
}

}  // namespace
}  // namespace kucoin_factory_test
