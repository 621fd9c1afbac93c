// The factory's Binance markets: every unified operation of each market through create_rest_client, a row per
// market, and the symbol information the local trader loads.

#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "support/binance_stand_in.h"
#include "zq_core/domain/exchanges/binance.h"

namespace binance_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

ExchangeCredentials account(Exchange exchange) {
    return ExchangeCredentials::make(exchange, Environment::Mainnet, "factory-key", "factory-secret");
}

// Spot and margin on one cache: one exchange-information request, each market's every offered operation, and the
// ones not offered failing at once with their texts.
void walk_spot(const UnifiedRestClient& c, std::size_t spot_info_before) {
    auto& binance = binance_stand_ins().binance;
    const Exchange market = c.exchange();
    const bool margin = market == exchanges::BinanceSpotMargin;
    EXPECT_EQ(binance.requests("/api/v3/exchangeInfo").size(), spot_info_before + 1);  // margin read spot's cached text

    OrderRequest order = factory_test::limit_order(CurrencyPair("BTC", "USDT"), 0.5, 30000);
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
    // Each market's own account: the spot wallet's two coins, the cross-margin account's one asset.
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().to_string();
    ASSERT_EQ(balances->size(), margin ? 1u : 2u);
    EXPECT_EQ(balances->back().exchange, market);
    EXPECT_EQ(balances->back().wallet_balance, margin ? 0.004995 : 2.0);  // free + locked, "freeze" left out
    EXPECT_EQ(balances->back().available_balance, margin ? 0.004995 : 1.5);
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
    amend.order_id = ExchangeOrderId("1");  // named: an empty id is refused before the market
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

TEST(BinanceFactory, EveryUnifiedOperationOfEveryMarketReachesTheStandIn) {
    auto& binance = binance_stand_ins().binance;
    const auto linear_cache = new_string_cache(100);
    std::size_t loads = 0;
    const auto spot_cache = new_string_cache(100);
    std::size_t spot_info_before = 0;
    factory_test::walk_markets({
        {account(exchanges::BinanceLinear), linear_cache, "binance-linear_contract",
         [&] {
             ASSERT_TRUE(binance.serve_recorded_usdm_bodies());
             loads = binance.requests("/fapi/v1/exchangeInfo").size();
         },
         [&](const UnifiedRestClient& c) {
             const auto credentials = account(exchanges::BinanceLinear);
             const auto& cache = linear_cache;
             auto again = run([&] { return create_rest_client(credentials, cache); });
             ASSERT_TRUE(again);
             EXPECT_EQ(binance.requests("/fapi/v1/exchangeInfo").size(),
                       loads + 1);  // the second client read the cache

             OrderRequest order =
                 factory_test::limit_order(CurrencyPair("BTC", "USDT"), 0.5, 30000, ClientOrderId("u-1"));
             auto placed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(*placed->orig.find("client_order_id")->if_string(), "testOrder");
             EXPECT_EQ(*placed->orig.find("orig_qty")->if_string(), "10");

             ReplaceOrderRequest amend = factory_test::amendment(order.currency_pair, ClientOrderId("u-1"), 0.7, 30100);
             ASSERT_TRUE(run([&] { return c.replace_order(amend); }));
             CancelOrderRequest cancel{order.currency_pair, ClientOrderId("u-1"), std::nullopt};
             ASSERT_TRUE(run([&] { return c.cancel_order(cancel); }));
             auto all = run([&] {
                 return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt});
             });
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
         }},
        {account(exchanges::BinanceInverse), new_string_cache(100), "binance-inverse_contract",
         [&] { ASSERT_TRUE(binance.serve_recorded_coinm_bodies()); },
         [&](const UnifiedRestClient& c) {
             OrderRequest order = factory_test::limit_order(CurrencyPair("BTC", "USD"), 2, 30000);
             auto placed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(*placed->orig.find("pair")->if_string(), "BTCUSD");
             ReplaceOrderRequest amend = factory_test::amendment(order.currency_pair, ClientOrderId("u-1"), 3, 30100);
             ASSERT_TRUE(run([&] { return c.replace_order(amend); }));
             CancelOrderRequest cancel{order.currency_pair, ClientOrderId("u-1"), std::nullopt};
             ASSERT_TRUE(run([&] { return c.cancel_order(cancel); }));
             ASSERT_TRUE(run([&] {
                 return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt});
             }));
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
         }},
        {account(exchanges::BinanceSpot), spot_cache, "binance-spot",
         [&] {
             ASSERT_TRUE(binance.serve_recorded_spot_bodies());
             spot_info_before = binance.requests("/api/v3/exchangeInfo").size();
         },
         [&](const UnifiedRestClient& c) { walk_spot(c, spot_info_before); }},
        {account(exchanges::BinanceSpotMargin),
         spot_cache,
         "binance-spot",
         {},
         [&](const UnifiedRestClient& c) { walk_spot(c, spot_info_before); }},
        {account(exchanges::BinanceOption), new_string_cache(100), "binance-option",
         [&] {
             ASSERT_TRUE(binance.serve_recorded_option_bodies());
             auto testnet = ExchangeCredentials::make(exchanges::BinanceOption, Environment::Testnet, "factory-key",
                                                      "factory-secret");
             const auto before = binance.requests().size();
             auto refused = run([&] { return create_rest_client(testnet, new_string_cache(100)); });
             ASSERT_FALSE(refused);
             EXPECT_EQ(refused.error().message(),
                       "not implemented: Testnet environment is not supported on Binance options");
             EXPECT_EQ(binance.requests().size(), before);
         },
         [&](const UnifiedRestClient& c) {
             const CurrencyPair pair("BTC", "USDT");
             const ExtraParams option{
                 {"option_delivery_date", "1596096000000"}, {"option_price", "9000"}, {"option_type", "C"}};
             OrderRequest order = factory_test::limit_order(pair, 1, 100);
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
             ASSERT_TRUE(balances && balances->size() == 1);  // the margin account's one asset
             EXPECT_EQ(balances->front().exchange, exchanges::BinanceOption);
             auto symbols = run([&] { return c.find_symbol_info(pair, option); });
             ASSERT_TRUE(symbols && symbols->contains("BTC-200730-9000-C"));
             auto unknown = run([&] { return c.find_symbol_info(pair, std::nullopt); });
             ASSERT_FALSE(unknown);
             EXPECT_EQ(unknown.error().to_string(),
                       "Refused before sending: BinanceOption orders name one option: BTC/USDT names its underlying "
                       "alone; name the option by option_delivery_date, option_price and option_type, or by the pair "
                       "its position carries");
             EXPECT_EQ(binance.refused_requests(), 0u);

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
         }},
    });
    EXPECT_EQ(binance.requests("/sapi/v1/margin/order").size(), 2u);
    EXPECT_EQ(binance.refused_requests(), 0u);
}

TEST(BinanceFactory, BinanceLinearSymbolInfoForTheLocalTraderComesFromTheStandIn) {
    auto& binance = binance_stand_ins().binance;
    ASSERT_TRUE(binance.serve_recorded_usdm_bodies());
    const auto before = binance.requests("/fapi/v1/exchangeInfo").size();
    auto info = run(
        [&] { return get_symbol_info(exchanges::BinanceLinear, CurrencyPair("ETH", "USDT"), new_string_cache(100)); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->min_amount, 20.0);
    EXPECT_EQ(binance.requests("/fapi/v1/exchangeInfo").size(), before + 1);
}

}  // namespace
}  // namespace binance_factory_test
