// The factory's OKX markets: every unified operation of each market through create_rest_client, a row per market,
// the instrument list the swap markets share, and the symbol information the local trader loads.

#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "support/okx_stand_in.h"
#include "zq_core/domain/exchanges/okx.h"

namespace okx_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

ExchangeCredentials account(Exchange exchange) {
    return ExchangeCredentials::make(exchange, Environment::Mainnet, "okx-key", "okx-secret", "okx-passphrase");
}

// An option of the stand-in's BTC-USD list: a put expiring on 28 June 2024.
ExtraParams okx_put_params(std::string strike) {
    return ExtraParams{
        {"option_delivery_date", "1719561600000"}, {"option_price", std::move(strike)}, {"option_type", "put"}};
}

struct SpotMarket {
    Exchange exchange;
    const char* id;
    const char* body;  // the limit order's entry
};

// A spot and a spot-margin client on one cache: one instruments request between them, each market's every
// offered operation, and the ones not offered failing at once with their texts.
void walk_spot(const UnifiedRestClient& c, const SpotMarket& market) {
    auto& okx = okx_stand_ins().okx;
    auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 1 && symbols->count("BTC-USDT") == 1);

    OrderRequest order = factory_test::limit_order(CurrencyPair("BTC", "USDT"), 0.05, 30000, ClientOrderId(market.id));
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
    amend.order_id = ExchangeOrderId("1");  // named: an empty id is refused before the market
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

TEST(OkxFactory, EveryUnifiedOperationOfEveryMarketReachesTheStandIn) {
    auto& okx = okx_stand_ins().okx;
    okx.clear_orders();  // the program's other tests share the stand-in
    const SpotMarket spot_markets[] = {
        {exchanges::OkxSpot, "s1",
         R"({"clOrdId":"s1","instId":"BTC-USDT","ordType":"limit","px":"30000","side":"buy","sz":"0.05",)"
         R"("tdMode":"cash"})"},
        {exchanges::OkxSpotMargin, "m1",
         R"({"ccy":"USDT","clOrdId":"m1","instId":"BTC-USDT","ordType":"limit","px":"30000",)"
         R"("quickMgnType":"auto_borrow","side":"buy","sz":"0.05","tdMode":"cross"})"},
    };
    const auto spot_cache = new_string_cache(100);
    std::size_t instruments_before = 0;
    factory_test::walk_markets({
        {account(exchanges::OkxLinear),
         new_string_cache(100),
         "okx-linear_contract",
         {},
         [&](const UnifiedRestClient& c) {
             OrderRequest order =
                 factory_test::limit_order(CurrencyPair("BTC", "USDT"), 0.05, 30000, ClientOrderId("u1"));
             auto placed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(*placed->orig.find("order_link_id")->if_string(), "u1");
             ReplaceOrderRequest amend = factory_test::amendment(order.currency_pair, ClientOrderId("u1"), 0.07, 30100);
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
             ASSERT_TRUE(cancelled_batch && cancelled_batch->size() == 2 && (*cancelled_batch)[0] &&
                         (*cancelled_batch)[1]);
             EXPECT_EQ(okx.open_order_count(), 0u);

             const std::size_t sent = okx.requests().size();
             auto all = run([&] {
                 return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt});
             });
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
             ASSERT_TRUE(symbols && symbols->size() == 2);  // the linear swaps alone
             auto rate = run([&] { return c.get_funding_rate(order.currency_pair); });
             ASSERT_TRUE(rate) << rate.error().to_string();
         }},
        {account(exchanges::OkxInverse),
         new_string_cache(100),
         "okx-inverse_contract",
         {},
         [&](const UnifiedRestClient& c) {
             OrderRequest order =
                 factory_test::limit_order(CurrencyPair("BTC", "USD"), 300, 30000, ClientOrderId("i1"));
             auto placed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(placed->exchange, exchanges::OkxInverse);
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
             ReplaceOrderRequest amend = factory_test::amendment(order.currency_pair, ClientOrderId("i2"), 500, 30100);
             auto amended_batch = run([&] { return c.replace_batch_order({amend}); });
             ASSERT_TRUE(amended_batch && amended_batch->size() == 1 && (*amended_batch)[0]);
             CancelOrderRequest cancel_one{order.currency_pair, ClientOrderId("i1"), std::nullopt};
             CancelOrderRequest cancel_two{order.currency_pair, ClientOrderId("i2"), std::nullopt};
             auto cancelled_batch = run([&] { return c.cancel_batch_order({cancel_one, cancel_two}); });
             ASSERT_TRUE(cancelled_batch && cancelled_batch->size() == 2 && (*cancelled_batch)[0] &&
                         (*cancelled_batch)[1]);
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
             EXPECT_EQ(
                 run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); }).error().to_string(),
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
         }},
        {account(exchanges::OkxOption),
         new_string_cache(100),
         "okx-option",
         {},
         [&](const UnifiedRestClient& c) {
             EXPECT_EQ(run([&] { return c.base_url(); }), "aws.okx.com");

             OrderRequest order = factory_test::limit_order(CurrencyPair("BTC", "USD"), 2, 0.02, ClientOrderId("o1"));
             order.extra_params = okx_put_params("60000");
             auto placed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(placed->exchange, exchanges::OkxOption);
             EXPECT_EQ(*placed->orig.find("order_link_id")->if_string(), "o1");

             ReplaceOrderRequest amend = factory_test::amendment(order.currency_pair, ClientOrderId("o1"), 3, 0.03);
             amend.extra_params = order.extra_params;
             ASSERT_TRUE(run([&] { return c.replace_order(amend); }));
             auto open = run([&] { return c.get_open_orders(std::nullopt, std::nullopt); });
             ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
             EXPECT_EQ((*open)[0].symbol, "BTC-USD-240628-60000-P");
             EXPECT_EQ((*open)[0].price, 0.03);
             EXPECT_EQ((*open)[0].quantity, 3);
             ASSERT_TRUE(run([&] {
                 return c.cancel_order({order.currency_pair, ClientOrderId("o1"), order.extra_params});
             }));

             // A refusal before sending, and an OKX refusal of one entry of a batch.
             OrderRequest unlisted = order;
             unlisted.extra_params = okx_put_params("1");
             auto refused = run([&] { return c.place_order(unlisted); });
             ASSERT_FALSE(refused);
             EXPECT_EQ(refused.error().to_string(),
                       "Refused before sending: This currency pair is invalid: CurrencyPair { base: \"BTC\", quote: "
                       "\"USD\" }");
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
             auto all = run([&] {
                 return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt});
             });
             ASSERT_FALSE(all);
             EXPECT_EQ(all.error().to_string(),
                       "An error occurred while calling the exchange's rest API: OKX has no [cancel_all_orders]");
             auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
             ASSERT_FALSE(positions);
             EXPECT_EQ(
                 positions.error().to_string(),
                 "An error occurred while calling the exchange's rest API: okx_option API does not support get open "
                 "positions yet!");
             EXPECT_FALSE(run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); }));
             EXPECT_FALSE(run([&] { return c.get_funding_rate(order.currency_pair); }));
             EXPECT_EQ(okx.requests().size(), sent);
         }},
        {account(exchanges::OkxSpot), spot_cache, "okx-spot",
         [&] { instruments_before = okx.requests("/api/v5/public/instruments").size(); },
         [&](const UnifiedRestClient& c) { walk_spot(c, spot_markets[0]); }},
        {account(exchanges::OkxSpotMargin),
         spot_cache,
         "okx-spot",
         {},
         [&](const UnifiedRestClient& c) { walk_spot(c, spot_markets[1]); }},
    });
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), instruments_before + 1);
    EXPECT_EQ(okx.refused_requests(), 0u);
}

// A linear and an inverse client built on one cache and environment share one instruments request, each
// converting the list by its own rule.
TEST(OkxFactory, OkxLinearAndInverseShareOneInstrumentList) {
    auto& okx = okx_stand_ins().okx;
    auto cache = new_string_cache(100);
    const auto before = okx.requests("/api/v5/public/instruments").size();
    for (const Exchange market : {exchanges::OkxLinear, exchanges::OkxInverse}) {
        auto client = run([&] {
            return create_rest_client(
                ExchangeCredentials::make(market, Environment::Mainnet, "okx-key", "okx-secret", "okx-passphrase"),
                cache);
        });
        ASSERT_TRUE(client) << client.error().message();
        auto symbols = run([&] { return (*client)->find_symbol_info(std::nullopt, std::nullopt); });
        ASSERT_TRUE(symbols);
        // Each market keeps its own instruments of the one list.
        const std::string own = market == exchanges::OkxInverse ? "BTC-USD-SWAP" : "BTC-USDT-SWAP";
        const std::string other = market == exchanges::OkxInverse ? "BTC-USDT-SWAP" : "BTC-USD-SWAP";
        ASSERT_TRUE(symbols->contains(own));
        EXPECT_EQ(symbols->at(own).symbol,
                  market == exchanges::OkxInverse ? CurrencyPair("BTC", "USD") : CurrencyPair("BTC", "USDT"));
        EXPECT_EQ(symbols->at(own).exchange, market);
        EXPECT_FALSE(symbols->contains(other));
    }
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), before + 1);
    auto info = run([&] { return get_symbol_info(exchanges::OkxInverse, CurrencyPair("ETH", "USD"), cache); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_DOUBLE_EQ(info->min_qty, 10);
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), before + 1);
}

TEST(OkxFactory, OkxSymbolInfoComesFromTheStandInAndTestnetIsRefused) {
    auto& okx = okx_stand_ins().okx;
    const auto before = okx.requests("/api/v5/public/instruments").size();
    auto info =
        run([&] { return get_symbol_info(exchanges::OkxLinear, CurrencyPair("ETH", "USDT"), new_string_cache(100)); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_DOUBLE_EQ(info->min_qty, 0.1);
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), before + 1);
    for (const Exchange exchange :
         {exchanges::OkxLinear, exchanges::OkxInverse, exchanges::OkxSpot, exchanges::OkxOption}) {
        auto client = run([&] {
            return create_rest_client(ExchangeCredentials::make(exchange, Environment::Testnet), new_string_cache(1));
        });
        ASSERT_FALSE(client);
        EXPECT_EQ(client.error().message(), "Testnet is not supported on OKX");
    }
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), before + 1);
}

}  // namespace
}  // namespace okx_factory_test
