#include "ri_vevizidav/client/rest_client_factory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/binance_stand_in.h"
#include "support/bybit_stand_in.h"
#include "support/okx_stand_in.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"
#include "stand_ins.h"

namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;

template <class F>
auto run(F&& f) {
    return support::run_to_result(std::forward<F>(f));
}

TEST(RestClientFactory, EveryUnifiedOperationOfBybitLinearReachesTheStandIn) {
    auto& bybit = shared().bybit;
    auto cache = new_string_cache(100);
    auto credentials =
        ExchangeCredentials::make(Exchange::BybitLinear, Environment::Mainnet, "factory-key", "factory-secret");
    auto client = run([&] { return create_rest_client(credentials, cache); });
    ASSERT_TRUE(client) << client.error().message();
    const UnifiedRestClient& c = **client;
    EXPECT_EQ(c.exchange(), Exchange::BybitLinear);
    EXPECT_EQ(c.client_id(), "bybit-linear_v5");
    EXPECT_EQ(platform::text::debug(c).rfind("Client { rest_client: ExchangeClient", 0), 0u);
    EXPECT_EQ(platform::text::debug(c).find("factory-secret"), std::string::npos);

    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USDT");
    order.order_type = OrderType::limit();
    order.quantity = 0.5;
    order.price = 30000;
    order.client_order_id = ClientOrderId("u-1");
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    ASSERT_NE(placed->orig.find("orderId"), nullptr);
    EXPECT_EQ(*placed->orig.find("orderLinkId")->if_string(), "u-1");

    ReplaceOrderRequest amend;
    amend.currency_pair = order.currency_pair;
    amend.quantity = 0.7;
    amend.price = 30100;
    amend.order_id = ClientOrderId("u-1");
    auto amended = run([&] { return c.replace_order(amend); });
    ASSERT_TRUE(amended) << amended.error().to_string();

    auto open = run([&] { return c.get_open_orders(order.currency_pair, std::nullopt); });
    ASSERT_TRUE(open) << open.error().to_string();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ((*open)[0].price, 30100.0);

    CancelOrderRequest cancel{order.currency_pair, ClientOrderId("u-1"), std::nullopt};
    auto cancelled = run([&] { return c.cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();

    OrderRequest second = order;
    second.client_order_id = ClientOrderId("u-2");
    auto batch = run([&] { return c.place_batch_order({order, second}); });
    ASSERT_TRUE(batch) << batch.error().to_string();
    ASSERT_EQ(batch->size(), 2u);
    EXPECT_TRUE((*batch)[0] && (*batch)[1]);
    ReplaceOrderRequest amend_two = amend;
    amend_two.order_id = ClientOrderId("u-2");
    auto amended_batch = run([&] { return c.replace_batch_order({amend_two}); });
    ASSERT_TRUE(amended_batch && amended_batch->size() == 1 && (*amended_batch)[0]);
    CancelOrderRequest cancel_two{order.currency_pair, ClientOrderId("u-2"), std::nullopt};
    auto cancelled_batch = run([&] { return c.cancel_batch_order({cancel_two}); });
    ASSERT_TRUE(cancelled_batch && cancelled_batch->size() == 1 && (*cancelled_batch)[0]);
    auto all = run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt}); });
    ASSERT_TRUE(all) << all.error().to_string();
    EXPECT_EQ(bybit.open_order_count(), 0u);

    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions && positions->size() == 1);
    auto balances = run([&] { return c.get_account_balance(std::nullopt, ExtraParams{{"account_type", "UNIFIED"}}); });
    ASSERT_TRUE(balances && balances->size() == 1);
    auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 2);
    auto rate = run([&] { return c.get_funding_rate(order.currency_pair); });
    ASSERT_TRUE(rate) << rate.error().to_string();
    auto book = run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); });
    ASSERT_FALSE(book);
    EXPECT_EQ(book.error().to_string(),
              "An error occurred while calling the exchange's rest API: BybitLinear does not support "
              "get_order_book_snapshot");
    EXPECT_EQ(bybit.bad_signatures(), 0u);
}

TEST(RestClientFactory, BybitInverseAndOptionThroughTheUnifiedInterface) {
    auto& bybit = shared().bybit;
    auto cache = new_string_cache(100);
    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    const ExtraParams option{
        {"option_price", "20000"}, {"option_delivery_date", "1672387200000"}, {"option_type", "C"}};
    struct Market {
        Exchange exchange;
        CurrencyPair pair;
        ExtraParams extra;
        std::string symbol;
        std::size_t symbols;
        std::vector<std::string> refusals;  // replace_order, order book, funding rate, batches
    };
    const std::vector<Market> markets = {
        {Exchange::BybitInverse,
         CurrencyPair("BTC", "USD"),
         {},
         "BTCUSD",
         2,
         {"BybitInverse does not support replace_order", "BybitInverse does not support get_order_book_snapshot",
          "BybitInverse has yet to implement place_batch_order"}},
        {Exchange::BybitOption,
         CurrencyPair("BTC", "USDC"),
         option,
         "BTC-30DEC22-20000-C",
         2,
         {"BybitOption does not support get_order_book_snapshot", "BybitOption has yet to implement get_funding_rate"}},
    };
    for (const auto& m : markets) {
        auto credentials = ExchangeCredentials::make(m.exchange, Environment::Mainnet, "factory-key", "factory-secret");
        auto client = run([&] { return create_rest_client(credentials, cache); });
        ASSERT_TRUE(client) << client.error().message();
        const UnifiedRestClient& c = **client;
        EXPECT_EQ(c.exchange(), m.exchange);
        EXPECT_EQ(platform::text::debug(c).find("factory-secret"), std::string::npos);

        OrderRequest order;
        order.currency_pair = m.pair;
        order.order_type = OrderType::limit();
        order.quantity = 2;
        order.price = 1500;
        order.client_order_id = ClientOrderId("f-1");
        order.extra_params = m.extra;
        auto placed = run([&] { return c.place_order(order); });
        ASSERT_TRUE(placed) << placed.error().to_string();
        EXPECT_EQ(placed->exchange, m.exchange);
        EXPECT_EQ(*placed->orig.find("orderLinkId")->if_string(), "f-1");
        auto open = run([&] { return c.get_open_orders(m.pair, m.extra); });
        ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
        EXPECT_EQ((*open)[0].symbol, m.symbol);
        CancelOrderRequest cancel{m.pair, ClientOrderId("f-1"), m.extra};
        auto cancelled = run([&] { return c.cancel_order(cancel); });
        ASSERT_TRUE(cancelled) << cancelled.error().to_string();
        auto all = run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{m.pair, m.extra}); });
        ASSERT_TRUE(all) << all.error().to_string();
        auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
        ASSERT_TRUE(symbols && symbols->size() == m.symbols);
        auto balances = run([&] {
            return c.get_account_balance(std::nullopt, ExtraParams{{"account_type", "UNIFIED"}});
        });
        ASSERT_TRUE(balances) << balances.error().to_string();
        auto no_type = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
        EXPECT_EQ(no_type.error().to_string(), prefix + "Account type is required!");

        std::vector<std::string> refused;
        ReplaceOrderRequest amend;
        amend.currency_pair = m.pair;
        amend.order_id = ClientOrderId("f-1");
        amend.quantity = 1;
        amend.extra_params = m.extra;
        if (auto r = run([&] { return c.replace_order(amend); }); !r) refused.push_back(r.error().to_string());
        if (auto r = run([&] { return c.get_order_book_snapshot(m.pair, std::nullopt); }); !r) {
            refused.push_back(r.error().to_string());
        }
        if (m.exchange == Exchange::BybitOption) {  // the inverse funding rate is read in its client's tests
            if (auto r = run([&] { return c.get_funding_rate(m.pair); }); !r) refused.push_back(r.error().to_string());
        }
        if (auto r = run([&] { return c.place_batch_order({order}); }); !r) refused.push_back(r.error().to_string());
        std::vector<std::string> expected;
        for (const auto& text : m.refusals) expected.push_back(prefix + text);
        // The option amendment reaches the stand-in, which no longer knows the cancelled order.
        if (m.exchange == Exchange::BybitOption) expected.insert(expected.begin(), refused.front());
        EXPECT_EQ(refused, expected);
    }
    EXPECT_EQ(bybit.bad_signatures(), 0u);
}

TEST(RestClientFactory, BybitSpotAndSpotMarginThroughTheUnifiedInterface) {
    auto& bybit = shared().bybit;
    auto cache = new_string_cache(100);
    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    const CurrencyPair pair("ETH", "USDT");
    const auto spot_pages = [&bybit] {
        const auto pages = bybit.requests("/v5/market/instruments-info");
        return std::count_if(pages.begin(), pages.end(),
                             [](const auto& r) { return r.target == "/v5/market/instruments-info?category=spot"; });
    };
    const auto pages_before = spot_pages();  // other tests of the binary share the stand-in
    for (const auto exchange : {Exchange::BybitSpot, Exchange::BybitSpotMargin}) {
        const std::string name = platform::text::debug(exchange);
        auto credentials = ExchangeCredentials::make(exchange, Environment::Mainnet, "factory-key", "factory-secret");
        auto client = run([&] { return create_rest_client(credentials, cache); });
        ASSERT_TRUE(client) << client.error().message();
        const UnifiedRestClient& c = **client;
        EXPECT_EQ(c.exchange(), exchange);

        OrderRequest order;
        order.currency_pair = pair;
        order.order_type = OrderType::limit();
        order.quantity = 2;
        order.price = 1500;
        order.client_order_id = ClientOrderId("s-1");
        auto placed = run([&] { return c.place_order(order); });
        ASSERT_TRUE(placed) << placed.error().to_string();
        EXPECT_EQ(placed->exchange, exchange);
        EXPECT_EQ(*placed->orig.find("orderLinkId")->if_string(), "s-1");
        auto open = run([&] { return c.get_open_orders(pair, std::nullopt); });
        ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
        EXPECT_EQ((*open)[0].exchange, Exchange::BybitSpot);

        ReplaceOrderRequest replace;
        replace.currency_pair = pair;
        replace.order_id = ClientOrderId("s-1");
        replace.quantity = 1;
        replace.price = 1600;
        replace.extra_params = ExtraParams{{"new_client_order_id", "s-2"}};
        auto replaced = run([&] { return c.replace_order(replace); });
        ASSERT_TRUE(replaced) << replaced.error().to_string();
        EXPECT_EQ(replaced->client_order_id, ClientOrderId("s-2"));
        CancelOrderRequest cancel{pair, ClientOrderId("s-2"), std::nullopt};
        auto cancelled = run([&] { return c.cancel_order(cancel); });
        ASSERT_TRUE(cancelled) << cancelled.error().to_string();
        auto all = run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{pair, std::nullopt}); });
        ASSERT_TRUE(all) << all.error().to_string();
        auto symbols = run([&] { return c.find_symbol_info(pair, std::nullopt); });
        ASSERT_TRUE(symbols && symbols->size() == 1);
        auto balances = run([&] { return c.get_account_balance(std::nullopt, ExtraParams{{"account_type", "SPOT"}}); });
        ASSERT_TRUE(balances) << balances.error().to_string();
        EXPECT_EQ(balances->front().exchange, exchange);

        std::vector<std::string> refused;
        if (auto r = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }); !r) {
            refused.push_back(r.error().to_string());
        }
        if (auto r = run([&] { return c.get_order_book_snapshot(pair, std::nullopt); }); !r) {
            refused.push_back(r.error().to_string());
        }
        if (auto r = run([&] { return c.get_funding_rate(pair); }); !r) refused.push_back(r.error().to_string());
        if (auto r = run([&] { return c.replace_batch_order({}); }); !r) refused.push_back(r.error().to_string());
        const std::vector<std::string> expected = {
            prefix + "Rest API does not support get open positions!",
            prefix + name + " does not support get_order_book_snapshot",
            prefix + name + " has yet to implement get_funding_rate",
            prefix + name + " has yet to implement replace_batch_order",
        };
        EXPECT_EQ(refused, expected);
    }
    EXPECT_EQ(spot_pages() - pages_before, 1);  // both markets share the cached list
    EXPECT_EQ(bybit.bad_signatures(), 0u);
}

TEST(RestClientFactory, BybitCopyTradeThroughTheUnifiedInterface) {
    auto& bybit = shared().bybit;
    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    auto credentials =
        ExchangeCredentials::make(Exchange::BybitCopyTrade, Environment::Mainnet, "factory-key", "factory-secret");
    auto client = run([&] { return create_rest_client(credentials, new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    const UnifiedRestClient& c = **client;
    EXPECT_EQ(c.exchange(), Exchange::BybitCopyTrade);
    EXPECT_EQ(platform::text::debug(c).find("factory-secret"), std::string::npos);

    bybit.add_copy_trade_order("ETHUSDT", "Buy", "0.5");
    OrderRequest order;
    order.currency_pair = CurrencyPair("ETH", "USDT");
    order.side = OrderSide::Sell;
    order.order_type = OrderType::market();
    order.quantity = 0.5;
    auto closed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(closed) << closed.error().to_string();
    EXPECT_EQ(closed->exchange_order_id, ExchangeOrderId("ClosePosition"));
    EXPECT_EQ(*closed->orig.find("orderId")->if_string(), "");

    order.side = OrderSide::Buy;
    order.client_order_id = ClientOrderId("ct-1");
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, Exchange::BybitCopyTrade);
    EXPECT_EQ(*placed->orig.find("orderLinkId")->if_string(), "ct-1");
    auto open = run([&] { return c.get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
    EXPECT_EQ((*open)[0].exchange, Exchange::BybitLinear);
    CancelOrderRequest cancel{order.currency_pair, ClientOrderId("ct-1"), std::nullopt};
    auto cancelled = run([&] { return c.cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions && positions->size() == 1) << (positions ? "" : positions.error().to_string());
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances && balances->size() == 1) << (balances ? "" : balances.error().to_string());
    auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 2);

    auto all = run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt}); });
    EXPECT_EQ(all.error().to_string(), prefix + "BybitCopyTrade has yet to implement cancel_all_orders");
    auto batch = run([&] { return c.cancel_batch_order({}); });
    EXPECT_EQ(batch.error().to_string(), prefix + "BybitCopyTrade has yet to implement cancel_batch_order");
    EXPECT_EQ(bybit.copy_trade_order_count(), 0u);
    EXPECT_EQ(bybit.bad_signatures(), 0u);
}

TEST(RestClientFactory, SymbolInfoForTheLocalTraderComesFromTheStandIn) {
    auto& bybit = shared().bybit;
    const auto before = bybit.requests("/v5/market/instruments-info").size();
    auto info =
        run([&] { return get_symbol_info(Exchange::BybitLinear, CurrencyPair("ETH", "USDT"), new_string_cache(100)); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->min_qty, 0.01);
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), before + 1);
    auto unknown =
        run([&] { return get_symbol_info(Exchange::BybitLinear, CurrencyPair("XRP", "USDT"), new_string_cache(100)); });
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "Unable to find symbol info for XRPUSDT");
}

TEST(RestClientFactory, EveryUnifiedOperationOfBinanceLinearReachesTheStandIn) {
    auto& binance = shared().binance;
    ASSERT_TRUE(binance.serve_recorded_usdm_bodies());
    auto cache = new_string_cache(100);
    auto credentials =
        ExchangeCredentials::make(Exchange::BinanceLinear, Environment::Mainnet, "factory-key", "factory-secret");
    const auto loads = binance.requests("/fapi/v1/exchangeInfo").size();
    auto client = run([&] { return create_rest_client(credentials, cache); });
    ASSERT_TRUE(client) << client.error().message();
    const UnifiedRestClient& c = **client;
    EXPECT_EQ(c.exchange(), Exchange::BinanceLinear);
    EXPECT_EQ(c.client_id(), "binance-linear_contract");
    EXPECT_EQ(platform::text::debug(c).find("factory-secret"), std::string::npos);
    auto again = run([&] { return create_rest_client(credentials, cache); });
    ASSERT_TRUE(again);
    EXPECT_EQ(binance.requests("/fapi/v1/exchangeInfo").size(), loads + 1);  // the second client read the cache

    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USDT");
    order.order_type = OrderType::limit();
    order.quantity = 0.5;
    order.price = 30000;
    order.client_order_id = ClientOrderId("u-1");
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(*placed->orig.find("client_order_id")->if_string(), "testOrder");
    EXPECT_EQ(*placed->orig.find("orig_qty")->if_string(), "10");

    ReplaceOrderRequest amend;
    amend.currency_pair = order.currency_pair;
    amend.quantity = 0.7;
    amend.price = 30100;
    amend.order_id = ClientOrderId("u-1");
    ASSERT_TRUE(run([&] { return c.replace_order(amend); }));
    CancelOrderRequest cancel{order.currency_pair, ClientOrderId("u-1"), std::nullopt};
    ASSERT_TRUE(run([&] { return c.cancel_order(cancel); }));
    auto all = run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt}); });
    ASSERT_TRUE(all) << all.error().to_string();  // answered {"code":200,...}
    auto open = run([&] { return c.get_open_orders(order.currency_pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1);
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions && positions->size() == 1) << positions.error().to_string();
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances && balances->size() == 1);
    auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 2);
    auto book = run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); });
    ASSERT_TRUE(book) << book.error().to_string();
    auto rate = run([&] { return c.get_funding_rate(order.currency_pair); });
    ASSERT_TRUE(rate) << rate.error().to_string();

    auto batch = run([&] { return c.place_batch_order({order, order}); });
    ASSERT_TRUE(batch && batch->size() == 2) << batch.error().to_string();
    EXPECT_TRUE((*batch)[0]);
    ASSERT_FALSE((*batch)[1]);
    EXPECT_NE((*batch)[1].error().to_string().find("Margin is insufficient."), std::string::npos);
    auto amended_batch = run([&] { return c.replace_batch_order({amend}); });
    ASSERT_TRUE(amended_batch && amended_batch->size() == 1 && (*amended_batch)[0]);
    auto cancelled_batch = run([&] { return c.cancel_batch_order({cancel}); });
    ASSERT_TRUE(cancelled_batch && cancelled_batch->size() == 1 && (*cancelled_batch)[0]);
    EXPECT_EQ(binance.bad_signatures(), 0u);
}

TEST(RestClientFactory, EveryUnifiedOperationOfBinanceInverseReachesTheStandIn) {
    auto& binance = shared().binance;
    ASSERT_TRUE(binance.serve_recorded_coinm_bodies());
    auto credentials =
        ExchangeCredentials::make(Exchange::BinanceInverse, Environment::Mainnet, "factory-key", "factory-secret");
    auto client = run([&] { return create_rest_client(credentials, new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    const UnifiedRestClient& c = **client;
    EXPECT_EQ(c.exchange(), Exchange::BinanceInverse);
    EXPECT_EQ(c.client_id(), "binance-inverse_contract");

    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USD");
    order.order_type = OrderType::limit();
    order.quantity = 2;
    order.price = 30000;
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(*placed->orig.find("pair")->if_string(), "BTCUSD");
    ReplaceOrderRequest amend;
    amend.currency_pair = order.currency_pair;
    amend.quantity = 3;
    amend.price = 30100;
    amend.order_id = ClientOrderId("u-1");
    ASSERT_TRUE(run([&] { return c.replace_order(amend); }));
    CancelOrderRequest cancel{order.currency_pair, ClientOrderId("u-1"), std::nullopt};
    ASSERT_TRUE(run([&] { return c.cancel_order(cancel); }));
    ASSERT_TRUE(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt}); }));
    auto open = run([&] { return c.get_open_orders(order.currency_pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1);
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions && positions->empty()) << positions.error().to_string();  // zero rows left out
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances && balances->size() == 1);
    auto symbols = run([&] { return c.find_symbol_info(order.currency_pair, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->contains("BTCUSD"));
    auto book = run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); });
    ASSERT_FALSE(book);
    EXPECT_EQ(book.error().source().message(), "BinanceInverse does not support get_order_book_snapshot");
    auto rate = run([&] { return c.get_funding_rate(order.currency_pair); });
    ASSERT_TRUE(rate) << rate.error().to_string();
    auto batch = run([&] { return c.place_batch_order({order, order}); });
    ASSERT_TRUE(batch && batch->size() == 2) << batch.error().to_string();
    auto amended_batch = run([&] { return c.replace_batch_order({amend}); });
    ASSERT_TRUE(amended_batch && amended_batch->size() == 1);
    auto cancelled_batch = run([&] { return c.cancel_batch_order({cancel}); });
    ASSERT_TRUE(cancelled_batch && cancelled_batch->size() == 1);
    EXPECT_EQ(binance.bad_signatures(), 0u);
}

TEST(RestClientFactory, BinanceLinearSymbolInfoForTheLocalTraderComesFromTheStandIn) {
    auto& binance = shared().binance;
    ASSERT_TRUE(binance.serve_recorded_usdm_bodies());
    const auto before = binance.requests("/fapi/v1/exchangeInfo").size();
    auto info = run(
        [&] { return get_symbol_info(Exchange::BinanceLinear, CurrencyPair("ETH", "USDT"), new_string_cache(100)); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->min_amount, 20.0);
    EXPECT_EQ(binance.requests("/fapi/v1/exchangeInfo").size(), before + 1);
}

TEST(RestClientFactory, EveryUnifiedOperationOfOkxLinearReachesTheStandIn) {
    auto& okx = shared().okx;
    auto credentials =
        ExchangeCredentials::make(Exchange::OkxLinear, Environment::Mainnet, "okx-key", "okx-secret", "okx-passphrase");
    auto client = run([&] { return create_rest_client(credentials, new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    const UnifiedRestClient& c = **client;
    EXPECT_EQ(c.exchange(), Exchange::OkxLinear);
    EXPECT_EQ(c.client_id(), "okx-linear_contract");
    EXPECT_EQ(platform::text::debug(c).find("okx-secret"), std::string::npos);
    EXPECT_EQ(platform::text::debug(c).find("okx-passphrase"), std::string::npos);

    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USDT");
    order.order_type = OrderType::limit();
    order.quantity = 0.05;
    order.price = 30000;
    order.client_order_id = ClientOrderId("u1");
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(*placed->orig.find("order_link_id")->if_string(), "u1");
    ReplaceOrderRequest amend;
    amend.currency_pair = order.currency_pair;
    amend.quantity = 0.07;
    amend.price = 30100;
    amend.order_id = ClientOrderId("u1");
    ASSERT_TRUE(run([&] { return c.replace_order(amend); }));
    auto open = run([&] { return c.get_open_orders(order.currency_pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
    EXPECT_EQ((*open)[0].price, 30100.0);
    EXPECT_DOUBLE_EQ((*open)[0].quantity, 0.07);
    CancelOrderRequest cancel{order.currency_pair, ClientOrderId("u1"), std::nullopt};
    ASSERT_TRUE(run([&] { return c.cancel_order(cancel); }));

    // A batch answered with code 2: the placed orders and the refused entry as its own error.
    okx.refuse_instrument("ETH-USDT-SWAP");
    OrderRequest refused = order;
    refused.currency_pair = CurrencyPair("ETH", "USDT");
    refused.quantity = 0.3;
    OrderRequest second = order;
    second.client_order_id = ClientOrderId("u2");
    auto batch = run([&] { return c.place_batch_order({order, refused, second}); });
    ASSERT_TRUE(batch) << batch.error().to_string();
    ASSERT_EQ(batch->size(), 3u);
    EXPECT_TRUE((*batch)[0] && (*batch)[2]);
    ASSERT_FALSE((*batch)[1]);
    ReplaceOrderRequest amend_two = amend;
    amend_two.order_id = ClientOrderId("u2");
    auto amended_batch = run([&] { return c.replace_batch_order({amend_two}); });
    ASSERT_TRUE(amended_batch && amended_batch->size() == 1 && (*amended_batch)[0]);
    CancelOrderRequest cancel_one{order.currency_pair, ClientOrderId("u1"), std::nullopt};
    CancelOrderRequest cancel_two{order.currency_pair, ClientOrderId("u2"), std::nullopt};
    auto cancelled_batch = run([&] { return c.cancel_batch_order({cancel_one, cancel_two}); });
    ASSERT_TRUE(cancelled_batch && cancelled_batch->size() == 2 && (*cancelled_batch)[0] && (*cancelled_batch)[1]);
    EXPECT_EQ(okx.open_order_count(), 0u);

    const std::size_t sent = okx.requests().size();
    auto all = run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt}); });
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().to_string(),
              "An error occurred while calling the exchange's rest API: OKX has no [cancel_all_orders]");
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_FALSE(positions);
    EXPECT_EQ(positions.error().to_string(),
              "An error occurred while calling the exchange's rest API: okx_linear API "
              "does not support get open positions yet!");
    auto book = run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); });
    ASSERT_FALSE(book);
    EXPECT_EQ(okx.requests().size(), sent);
    auto balances = run([&] { return c.get_account_balance(std::vector<std::string>{"BTC"}, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().to_string();
    auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 4);  // the linear and the inverse swaps
    auto rate = run([&] { return c.get_funding_rate(order.currency_pair); });
    ASSERT_TRUE(rate) << rate.error().to_string();
    EXPECT_EQ(okx.bad_signatures(), 0u);
}

TEST(RestClientFactory, EveryUnifiedOperationOfOkxInverseReachesTheStandIn) {
    auto& okx = shared().okx;
    auto credentials = ExchangeCredentials::make(Exchange::OkxInverse, Environment::Mainnet, "okx-key", "okx-secret",
                                                 "okx-passphrase");
    auto client = run([&] { return create_rest_client(credentials, new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    const UnifiedRestClient& c = **client;
    EXPECT_EQ(c.exchange(), Exchange::OkxInverse);
    EXPECT_EQ(c.client_id(), "okx-inverse_contract");
    EXPECT_EQ(platform::text::debug(c).find("okx-secret"), std::string::npos);
    EXPECT_EQ(platform::text::debug(c).find("okx-passphrase"), std::string::npos);

    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USD");
    order.order_type = OrderType::limit();
    order.quantity = 300;
    order.price = 30000;
    order.client_order_id = ClientOrderId("i1");
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, Exchange::OkxInverse);
    EXPECT_EQ(*placed->orig.find("order_link_id")->if_string(), "i1");
    auto open = run([&] { return c.get_open_orders(order.currency_pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
    EXPECT_EQ((*open)[0].quantity, 300.0);
    EXPECT_FALSE((*open)[0].is_reduce_only);
    CancelOrderRequest cancel{order.currency_pair, ClientOrderId("i1"), std::nullopt};
    ASSERT_TRUE(run([&] { return c.cancel_order(cancel); }));

    okx.refuse_instrument("ETH-USD-SWAP");
    OrderRequest refused = order;
    refused.currency_pair = CurrencyPair("ETH", "USD");
    OrderRequest second = order;
    second.client_order_id = ClientOrderId("i2");
    auto batch = run([&] { return c.place_batch_order({order, refused, second}); });
    ASSERT_TRUE(batch && batch->size() == 3) << (batch ? "" : batch.error().to_string());
    EXPECT_TRUE((*batch)[0] && (*batch)[2] && !(*batch)[1]);
    ReplaceOrderRequest amend;
    amend.currency_pair = order.currency_pair;
    amend.quantity = 500;
    amend.price = 30100;
    amend.order_id = ClientOrderId("i2");
    auto amended_batch = run([&] { return c.replace_batch_order({amend}); });
    ASSERT_TRUE(amended_batch && amended_batch->size() == 1 && (*amended_batch)[0]);
    CancelOrderRequest cancel_one{order.currency_pair, ClientOrderId("i1"), std::nullopt};
    CancelOrderRequest cancel_two{order.currency_pair, ClientOrderId("i2"), std::nullopt};
    auto cancelled_batch = run([&] { return c.cancel_batch_order({cancel_one, cancel_two}); });
    ASSERT_TRUE(cancelled_batch && cancelled_batch->size() == 2 && (*cancelled_batch)[0] && (*cancelled_batch)[1]);
    EXPECT_EQ(okx.open_order_count(), 0u);

    // The operations this market does not offer fail with their texts and send nothing.
    const std::size_t sent = okx.requests().size();
    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    EXPECT_EQ(run([&] { return c.replace_order(amend); }).error().to_string(),
              prefix + "OkxInverse does not support replace_order");
    EXPECT_EQ(run([&] {
                  return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt});
              })
                  .error()
                  .to_string(),
              prefix + "OKX has no [cancel_all_orders]");
    EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
              prefix + "okx_inverse API does not support get open positions yet!");
    EXPECT_EQ(run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); }).error().to_string(),
              prefix + "OkxInverse does not support get_order_book_snapshot");
    EXPECT_EQ(okx.requests().size(), sent);

    auto balances = run([&] { return c.get_account_balance(std::vector<std::string>{"BTC"}, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().to_string();
    auto symbols = run([&] { return c.find_symbol_info(CurrencyPair("BTC", "USD"), std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 1);
    EXPECT_EQ(symbols->at("BTC-USD-SWAP").symbol, CurrencyPair("BTC", "USD"));
    auto rate = run([&] { return c.get_funding_rate(order.currency_pair); });
    ASSERT_TRUE(rate) << rate.error().to_string();
    EXPECT_EQ(rate->symbol, CurrencyPair("BTC", "USD"));
    EXPECT_EQ(okx.bad_signatures(), 0u);
}

// A linear and an inverse client built on one cache and environment share one instruments request, each
// converting the list by its own rule.
TEST(RestClientFactory, OkxLinearAndInverseShareOneInstrumentList) {
    auto& okx = shared().okx;
    auto cache = new_string_cache(100);
    const auto before = okx.requests("/api/v5/public/instruments").size();
    for (const Exchange market : {Exchange::OkxLinear, Exchange::OkxInverse}) {
        auto client = run([&] {
            return create_rest_client(
                ExchangeCredentials::make(market, Environment::Mainnet, "okx-key", "okx-secret", "okx-passphrase"),
                cache);
        });
        ASSERT_TRUE(client) << client.error().message();
        auto symbols = run([&] { return (*client)->find_symbol_info(std::nullopt, std::nullopt); });
        ASSERT_TRUE(symbols);
        const bool inverse = market == Exchange::OkxInverse;
        EXPECT_EQ(symbols->at("BTC-USD-SWAP").symbol,
                  inverse ? CurrencyPair("BTC", "USD") : CurrencyPair("USD", "BTC"));
        EXPECT_EQ(symbols->at("BTC-USD-SWAP").exchange, market);
    }
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), before + 1);
    auto info = run([&] { return get_symbol_info(Exchange::OkxInverse, CurrencyPair("ETH", "USD"), cache); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_DOUBLE_EQ(info->min_qty, 10);
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), before + 1);
}

TEST(RestClientFactory, OkxSymbolInfoComesFromTheStandInAndTestnetIsRefused) {
    auto& okx = shared().okx;
    const auto before = okx.requests("/api/v5/public/instruments").size();
    auto info =
        run([&] { return get_symbol_info(Exchange::OkxLinear, CurrencyPair("ETH", "USDT"), new_string_cache(100)); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_DOUBLE_EQ(info->min_qty, 0.1);
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), before + 1);
    for (const Exchange exchange :
         {Exchange::OkxLinear, Exchange::OkxInverse, Exchange::OkxSpot, Exchange::OkxOption}) {
        auto client = run([&] {
            return create_rest_client(ExchangeCredentials::make(exchange, Environment::Testnet), new_string_cache(1));
        });
        ASSERT_FALSE(client);
        EXPECT_EQ(client.error().message(), "Testnet is not supported on OKX");
    }
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), before + 1);
}

// A spot and a margin client on one cache: one exchange-information request, each market's every offered
// operation, and the ones not offered failing at once with their texts.
TEST(RestClientFactory, EveryUnifiedOperationOfBinanceSpotAndMarginReachesTheStandIn) {
    auto& binance = shared().binance;
    ASSERT_TRUE(binance.serve_recorded_spot_bodies());
    auto cache = new_string_cache(100);
    const auto before = binance.requests("/api/v3/exchangeInfo").size();
    for (const Exchange market : {Exchange::BinanceSpot, Exchange::BinanceSpotMargin}) {
        SCOPED_TRACE(platform::text::debug(market));
        const bool margin = market == Exchange::BinanceSpotMargin;
        auto credentials = ExchangeCredentials::make(market, Environment::Mainnet, "factory-key", "factory-secret");
        auto client = run([&] { return create_rest_client(credentials, cache); });
        ASSERT_TRUE(client) << client.error().message();
        const UnifiedRestClient& c = **client;
        EXPECT_EQ(c.exchange(), market);
        EXPECT_EQ(c.client_id(), "binance-spot");
        EXPECT_EQ(binance.requests("/api/v3/exchangeInfo").size(), before + 1);  // margin read spot's cached text

        OrderRequest order;
        order.currency_pair = CurrencyPair("BTC", "USDT");
        order.order_type = OrderType::limit();
        order.quantity = 0.5;
        order.price = 30000;
        auto placed = run([&] { return c.place_order(order); });
        ASSERT_TRUE(placed) << placed.error().to_string();
        EXPECT_EQ(placed->exchange, market);
        EXPECT_EQ(*placed->orig.find("orig_quantity")->if_string(), margin ? "0.001" : "10");
        CancelOrderRequest cancel{order.currency_pair, ExchangeOrderId("28"), std::nullopt};
        auto cancelled = run([&] { return c.cancel_order(cancel); });
        ASSERT_TRUE(cancelled) << cancelled.error().to_string();
        EXPECT_EQ(cancelled->client_order_id.value, "myOrder1");
        EXPECT_EQ(cancelled->exchange_order_id.value, margin ? "28" : "4");
        auto all = run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt}); });
        ASSERT_TRUE(all) << all.error().to_string();

        auto open = run([&] { return c.get_open_orders(order.currency_pair, std::nullopt); });
        ASSERT_TRUE(open && open->size() == 2) << open.error().to_string();
        EXPECT_EQ((*open)[1].order_type, OrderType::stop_limit(Direction::Down, 41500));
        auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
        ASSERT_TRUE(balances && balances->size() == 2) << balances.error().to_string();
        EXPECT_EQ((*balances)[1].exchange, market);
        EXPECT_EQ((*balances)[1].wallet_balance, 2.0);  // free + locked, "freeze" left out
        EXPECT_EQ((*balances)[1].available_balance, 1.5);
        auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
        ASSERT_TRUE(symbols && symbols->size() == 2);
        EXPECT_EQ(symbols->at("BTCUSDT").exchange, market);
        EXPECT_EQ(symbols->at("BTCUSDT").min_qty, 0.00001);  // LOT_SIZE, not MARKET_LOT_SIZE's 0
        EXPECT_EQ(symbols->at("BTCUSDT").quantity_precision, 5);
        auto book = run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); });
        ASSERT_TRUE(book) << book.error().to_string();
        EXPECT_EQ(book->exchange, market);

        const std::string name = platform::text::debug(market);
        const std::string prefix = "An error occurred while calling the exchange's rest API: ";
        EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
                  prefix + "Rest API does not support get open positions!");
        ReplaceOrderRequest amend;
        EXPECT_EQ(run([&] { return c.replace_order(amend); }).error().to_string(),
                  prefix + name + " does not support replace_order");
        EXPECT_EQ(run([&] { return c.get_funding_rate(order.currency_pair); }).error().to_string(),
                  prefix + name + " has yet to implement get_funding_rate");
        EXPECT_EQ(run([&] { return c.place_batch_order({order}); }).error().to_string(),
                  prefix + name + " has yet to implement place_batch_order");
        EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
                  prefix + name + " has yet to implement replace_batch_order");
        EXPECT_EQ(run([&] { return c.cancel_batch_order({cancel}); }).error().to_string(),
                  prefix + name + " has yet to implement cancel_batch_order");
    }
    EXPECT_EQ(binance.requests("/sapi/v1/margin/order").size(), 2u);
    EXPECT_EQ(binance.bad_signatures(), 0u);
}

TEST(RestClientFactory, EveryOfferedOperationOfBinanceOptionReachesTheStandIn) {
    auto& binance = shared().binance;
    ASSERT_TRUE(binance.serve_recorded_option_bodies());
    auto testnet =
        ExchangeCredentials::make(Exchange::BinanceOption, Environment::Testnet, "factory-key", "factory-secret");
    const auto before = binance.requests().size();
    auto refused = run([&] { return create_rest_client(testnet, new_string_cache(100)); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "not implemented: Testnet environment is not supported on Binance options");
    EXPECT_EQ(binance.requests().size(), before);

    auto credentials =
        ExchangeCredentials::make(Exchange::BinanceOption, Environment::Mainnet, "factory-key", "factory-secret");
    auto client = run([&] { return create_rest_client(credentials, new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    const UnifiedRestClient& c = **client;
    EXPECT_EQ(c.exchange(), Exchange::BinanceOption);
    EXPECT_EQ(c.client_id(), "binance-option");

    const CurrencyPair pair("BTC", "USDT");
    const ExtraParams option{{"option_delivery_date", "1596096000000"}, {"option_price", "9000"}, {"option_type", "C"}};
    OrderRequest order;
    order.currency_pair = pair;
    order.order_type = OrderType::limit();
    order.quantity = 1;
    order.price = 100;
    order.extra_params = option;
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange_order_id.value, "4611875134427365000");
    EXPECT_EQ(*placed->orig.find("symbol")->if_string(), "BTC-200730-9000-C");
    EXPECT_EQ(*placed->orig.find("price")->if_string(), "100");
    CancelOrderRequest cancel{pair, ClientOrderId("u-1"), option};
    ASSERT_TRUE(run([&] { return c.cancel_order(cancel); }));
    ASSERT_TRUE(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{pair, option}); }));
    auto open = run([&] { return c.get_open_orders(pair, option); });
    ASSERT_TRUE(open && open->size() == 1);
    EXPECT_EQ((*open)[0].price, 100.0);
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions && positions->size() == 1) << positions.error().to_string();
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances && balances->size() == 2);
    auto symbols = run([&] { return c.find_symbol_info(pair, option); });
    ASSERT_TRUE(symbols && symbols->contains("BTC-200730-9000-C"));
    auto unknown = run([&] { return c.find_symbol_info(pair, std::nullopt); });
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().to_string(),
              "An error occurred while calling the exchange's rest API: Unable to find symbol info for BTC---");
    EXPECT_EQ(binance.bad_signatures(), 0u);

    // The six operations the market does not offer fail at once, sending nothing.
    const auto sent = binance.requests().size();
    ReplaceOrderRequest amend;
    amend.currency_pair = pair;
    amend.order_id = ClientOrderId("u-1");
    const std::vector<std::pair<std::string, std::string>> refusals = {
        {run([&] { return c.replace_order(amend); }).error().source().message(),
         "BinanceOption does not support replace_order"},
        {run([&] { return c.get_order_book_snapshot(pair, std::nullopt); }).error().source().message(),
         "BinanceOption does not support get_order_book_snapshot"},
        {run([&] { return c.get_funding_rate(pair); }).error().source().message(),
         "BinanceOption has yet to implement get_funding_rate"},
        {run([&] { return c.place_batch_order({order}); }).error().source().message(),
         "BinanceOption has yet to implement place_batch_order"},
        {run([&] { return c.replace_batch_order({amend}); }).error().source().message(),
         "BinanceOption has yet to implement replace_batch_order"},
        {run([&] { return c.cancel_batch_order({cancel}); }).error().source().message(),
         "BinanceOption has yet to implement cancel_batch_order"},
    };
    for (const auto& [message, expected] : refusals) EXPECT_EQ(message, expected);
    EXPECT_EQ(binance.requests().size(), sent);
}

TEST(RestClientFactory, MarketsWithoutClientFailWithAClearError) {
    shared();
    const std::vector<std::pair<Exchange, std::string>> cases = {
        {Exchange::BitmartSpotMargin, "This exchange is has no support yet"},
        {Exchange::GateIoSpot, "GateIoSpot has no REST client yet"},
    };
    for (const auto& [exchange, message] : cases) {
        auto client = run([&] {
            return create_rest_client(ExchangeCredentials::make(exchange, Environment::Mainnet), new_string_cache(1));
        });
        ASSERT_FALSE(client);
        EXPECT_EQ(client.error().message(), message);
    }
}

// The child process reads a setting whose second entry is malformed: the client is not built, and the error
// names the entry. (The well-formed entry points at a closed loopback port, so nothing could leave the host.)
TEST(RestClientFactoryDeathTest, AMalformedEndpointOverrideStopsTheClientFromBeingBuilt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("KESTRELON_ENDPOINT_OVERRIDES", "https://api.bybit.com=https://127.0.0.1:9,api.bybit.com=x", 1);
            auto client = run([&] {
                return create_rest_client(
                    ExchangeCredentials::make(Exchange::BybitLinear, Environment::Mainnet, "k", "s"),
                    new_string_cache(10));
            });
            std::fprintf(stderr, "%s\n", client ? "built" : client.error().message().c_str());
            std::_Exit(client ? 1 : 0);
        },
        testing::ExitedWithCode(0),
        "KESTRELON_ENDPOINT_OVERRIDES holds a malformed entry: `api.bybit.com=x` \\(expected "
        "scheme://host\\[:port\\]=scheme://host\\[:port\\]\\)");
}

// An option of the stand-in's BTC-USD list: a put expiring on 28 June 2024.
ExtraParams okx_put_params(std::string strike) {
    return ExtraParams{
        {"option_delivery_date", "1719561600000"}, {"option_price", std::move(strike)}, {"option_type", "put"}};
}

TEST(RestClientFactory, EveryUnifiedOperationOfOkxOptionReachesTheStandIn) {
    auto& okx = shared().okx;
    auto credentials =
        ExchangeCredentials::make(Exchange::OkxOption, Environment::Mainnet, "okx-key", "okx-secret", "okx-passphrase");
    auto client = run([&] { return create_rest_client(credentials, new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    const UnifiedRestClient& c = **client;
    EXPECT_EQ(c.exchange(), Exchange::OkxOption);
    EXPECT_EQ(c.client_id(), "okx-option");
    EXPECT_EQ(run([&] { return c.base_url(); }), "aws.okx.com");
    EXPECT_EQ(platform::text::debug(c).find("okx-secret"), std::string::npos);
    EXPECT_EQ(platform::text::debug(c).find("okx-passphrase"), std::string::npos);

    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USD");
    order.order_type = OrderType::limit();
    order.quantity = 2;
    order.price = 0.02;
    order.client_order_id = ClientOrderId("o1");
    order.extra_params = okx_put_params("60000");
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, Exchange::OkxOption);
    EXPECT_EQ(*placed->orig.find("order_link_id")->if_string(), "o1");

    ReplaceOrderRequest amend;
    amend.currency_pair = order.currency_pair;
    amend.quantity = 3;
    amend.price = 0.03;
    amend.order_id = ClientOrderId("o1");
    amend.extra_params = order.extra_params;
    ASSERT_TRUE(run([&] { return c.replace_order(amend); }));
    auto open = run([&] { return c.get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
    EXPECT_EQ((*open)[0].symbol, "BTC-USD-240628-60000-P");
    EXPECT_EQ((*open)[0].price, 0.03);
    EXPECT_EQ((*open)[0].quantity, 3);
    ASSERT_TRUE(run([&] { return c.cancel_order({order.currency_pair, ClientOrderId("o1"), order.extra_params}); }));

    // A refusal before sending, and an OKX refusal of one entry of a batch.
    OrderRequest unlisted = order;
    unlisted.extra_params = okx_put_params("1");
    auto refused = run([&] { return c.place_order(unlisted); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(),
              "An error occurred while calling the exchange's rest API: This currency pair is invalid: CurrencyPair "
              "{ base: \"BTC\", quote: \"USD\" }");
    okx.refuse_instrument("BTC-USD-240628-60000-P");
    auto batch = run([&] { return c.place_batch_order({order}); });
    ASSERT_TRUE(batch && batch->size() == 1) << (batch ? "" : batch.error().to_string());
    ASSERT_FALSE((*batch)[0]);
    auto amended_batch = run([&] { return c.replace_batch_order({amend}); });
    ASSERT_TRUE(amended_batch && amended_batch->size() == 1);
    EXPECT_FALSE((*amended_batch)[0]);  // no such order any more
    auto cancelled_batch = run([&] {
        return c.cancel_batch_order({{order.currency_pair, ClientOrderId("o1"), order.extra_params}});
    });
    ASSERT_TRUE(cancelled_batch && cancelled_batch->size() == 1);

    auto balances = run([&] { return c.get_account_balance(std::vector<std::string>{"BTC"}, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().to_string();
    auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 3);
    auto one = run([&] { return c.find_symbol_info(order.currency_pair, order.extra_params); });
    ASSERT_TRUE(one && one->size() == 1);

    const std::size_t sent = okx.requests().size();
    auto all = run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt}); });
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().to_string(),
              "An error occurred while calling the exchange's rest API: OKX has no [cancel_all_orders]");
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_FALSE(positions);
    EXPECT_EQ(positions.error().to_string(),
              "An error occurred while calling the exchange's rest API: okx_option API does not support get open "
              "positions yet!");
    EXPECT_FALSE(run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); }));
    EXPECT_FALSE(run([&] { return c.get_funding_rate(order.currency_pair); }));
    EXPECT_EQ(okx.requests().size(), sent);
    EXPECT_EQ(okx.bad_signatures(), 0u);
}

}  // namespace

// A spot and a spot-margin client on one cache: one instruments request between them, each market's every
// offered operation, and the ones not offered failing at once with their texts.
TEST(RestClientFactory, EveryUnifiedOperationOfOkxSpotAndSpotMarginReachesTheStandIn) {
    auto& okx = shared().okx;
    auto cache = new_string_cache(100);
    const auto instruments_before = okx.requests("/api/v5/public/instruments").size();
    struct Market {
        Exchange exchange;
        const char* id;
        const char* body;  // the limit order's entry
    };
    const Market markets[] = {
        {Exchange::OkxSpot, "s1",
         R"({"clOrdId":"s1","instId":"BTC-USDT","ordType":"limit","px":"30000","side":"buy","sz":"0.05",)"
         R"("tdMode":"cash"})"},
        {Exchange::OkxSpotMargin, "m1",
         R"({"ccy":"USDT","clOrdId":"m1","instId":"BTC-USDT","ordType":"limit","px":"30000",)"
         R"("quickMgnType":"auto_borrow","side":"buy","sz":"0.05","tdMode":"cross"})"},
    };
    for (const Market& market : markets) {
        SCOPED_TRACE(platform::text::debug(market.exchange));
        auto credentials =
            ExchangeCredentials::make(market.exchange, Environment::Mainnet, "okx-key", "okx-secret", "okx-passphrase");
        auto client = run([&] { return create_rest_client(credentials, cache); });
        ASSERT_TRUE(client) << client.error().message();
        const UnifiedRestClient& c = **client;
        EXPECT_EQ(c.exchange(), market.exchange);
        EXPECT_EQ(c.client_id(), "okx-spot");
        EXPECT_EQ(platform::text::debug(c).find("okx-secret"), std::string::npos);
        EXPECT_EQ(platform::text::debug(c).find("okx-passphrase"), std::string::npos);
        auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
        ASSERT_TRUE(symbols && symbols->size() == 1 && symbols->count("BTC-USDT") == 1);

        OrderRequest order;
        order.currency_pair = CurrencyPair("BTC", "USDT");
        order.order_type = OrderType::limit();
        order.quantity = 0.05;
        order.price = 30000;
        order.client_order_id = ClientOrderId(market.id);
        auto placed = run([&] { return c.place_order(order); });
        ASSERT_TRUE(placed) << placed.error().to_string();
        EXPECT_EQ(placed->exchange, market.exchange);
        EXPECT_EQ(*placed->orig.find("order_link_id")->if_string(), market.id);
        EXPECT_EQ(okx.requests("/api/v5/trade/order").back().body, market.body);
        auto open = run([&] { return c.get_open_orders(order.currency_pair, std::nullopt); });
        ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
        EXPECT_EQ((*open)[0].price, 30000.0);
        EXPECT_EQ((*open)[0].quantity, 0.05);
        CancelOrderRequest cancel{order.currency_pair, ClientOrderId(market.id), std::nullopt};
        auto cancelled = run([&] { return c.cancel_order(cancel); });
        ASSERT_TRUE(cancelled) << cancelled.error().to_string();
        EXPECT_NE(cancelled->orig.find("code"), nullptr);

        OrderRequest second = order;
        second.client_order_id = ClientOrderId(std::string(market.id) + "b");
        auto batch = run([&] { return c.place_batch_order({order, second}); });
        ASSERT_TRUE(batch && batch->size() == 2 && (*batch)[0] && (*batch)[1]);
        CancelOrderRequest cancel_two{order.currency_pair, *second.client_order_id, std::nullopt};
        auto cancelled_batch = run([&] { return c.cancel_batch_order({cancel, cancel_two}); });
        ASSERT_TRUE(cancelled_batch && cancelled_batch->size() == 2 && (*cancelled_batch)[0] && (*cancelled_batch)[1]);
        auto balances = run([&] { return c.get_account_balance(std::vector<std::string>{"BTC"}, std::nullopt); });
        ASSERT_TRUE(balances) << balances.error().to_string();
        EXPECT_EQ(balances->front().exchange, market.exchange);

        const std::size_t sent = okx.requests().size();
        const std::string prefix = "An error occurred while calling the exchange's rest API: ";
        const std::string name = platform::text::debug(market.exchange);
        ReplaceOrderRequest amend;
        amend.currency_pair = order.currency_pair;
        EXPECT_EQ(run([&] { return c.replace_order(amend); }).error().to_string(),
                  prefix + name + " does not support replace_order");
        EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
                  prefix + name + " has yet to implement replace_batch_order");
        EXPECT_EQ(run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); }).error().to_string(),
                  prefix + name + " does not support get_order_book_snapshot");
        EXPECT_EQ(run([&] { return c.get_funding_rate(order.currency_pair); }).error().to_string(),
                  prefix + name + " has yet to implement get_funding_rate");
        EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
                  prefix + "Rest API does not support get open positions!");
        EXPECT_EQ(run([&] {
                      return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt});
                  })
                      .error()
                      .to_string(),
                  prefix + "OKX has no [cancel_all_orders]");
        EXPECT_EQ(okx.requests().size(), sent);
    }
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), instruments_before + 1);
    EXPECT_EQ(okx.bad_signatures(), 0u);
}
