// The factory's Bybit markets: every unified operation of each market through create_rest_client, a row per
// market, and the symbol information the local trader loads.

#include <algorithm>

#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "support/bybit_stand_in.h"
#include "support/thread_names.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace bybit_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

// Before the text of every failed operation.
const std::string prefix = "An error occurred while calling the exchange's rest API: ";

// Mainnet is fixed here: no test in this file asks for another environment.
ExchangeCredentials account(Exchange exchange) {
    return ExchangeCredentials::make(exchange, Environment::Mainnet, "factory-key", "factory-secret");
}

// The derivatives markets beside linear: their order, the option's parameters and the texts of what they refuse.
struct Derivative {
    // Also selects the option's special cases in walk_derivative.
    Exchange exchange;
    CurrencyPair pair;
    // Sent along with the order, the open-order query, both cancels, the positions query and the
    // amendment. Empty for inverse, where the pair alone names the contract.
    ExtraParams extra;
    // The exchange's spelling that the open order must come back with. For the option it follows
    // from the pair and the parameters: strike 20000, type C and the delivery time 1672387200000
    // ms, which is 30 December 2022, give "BTC-30DEC22-20000-C".
    std::string symbol;
    // The size of the market's whole symbol list, asked for without a pair.
    std::size_t symbols;
    // Written without the common prefix and in the order in which the walk makes the calls, since
    // the two lists are compared entry by entry.
    std::vector<std::string> refusals;    // replace_order, order book, funding rate, batches
    std::vector<CurrencyPair> positions;  // what the stand-in's positions of the market's category hold
};

// The steps build on each other through the client order id "f-1": the order is placed, found as
// the only open one, then cancelled. An order left open for this market before the walk would
// break the count.
void walk_derivative(const UnifiedRestClient& c, const Derivative& m) {
    OrderRequest order = factory_test::limit_order(m.pair, 2, 1500, ClientOrderId("f-1"));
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
    // The only order has just been cancelled, so this also shows that cancel-all with nothing open
    // is a success.
    auto all = run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{m.pair, m.extra}); });
    ASSERT_TRUE(all) << all.error().to_string();
    auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == m.symbols);
    auto balances = run([&] { return c.get_account_balance(std::nullopt, ExtraParams{{"account_type", "UNIFIED"}}); });
    ASSERT_TRUE(balances) << balances.error().to_string();
    // The same call without the account type must fail in the client, with a text that names what
    // is lacking.
    auto no_type = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    EXPECT_EQ(no_type.error().to_string(), prefix + "Account type is required!");
    // Each category's positions are its own records (an inverse one counts USD contracts, its value in the coin).
    auto positions = run([&] { return c.get_open_positions(std::nullopt, m.extra); });
    ASSERT_TRUE(positions) << positions.error().to_string();
    std::vector<CurrencyPair> held;
    for (const auto& position : *positions) held.push_back(position.symbol);
    // Compares the order as well as the content. For the option the expected list is empty, so a
    // position of another category appearing here would fail.
    EXPECT_EQ(held, m.positions);

    // Only failures are collected. A call that unexpectedly succeeds leaves a gap, and the
    // comparison at the end catches it.
    std::vector<std::string> refused;
    ReplaceOrderRequest amend;
    amend.currency_pair = m.pair;
    amend.order_id = ClientOrderId("f-1");
    amend.quantity = 1;
    amend.extra_params = m.extra;
    // Inverse refuses this itself. The option sends it, and it fails because "f-1" was cancelled
    // above, so the amendment has to stay after the cancel.
    if (auto r = run([&] { return c.replace_order(amend); }); !r) refused.push_back(r.error().to_string());
    if (auto r = run([&] { return c.get_order_book_snapshot(m.pair, std::nullopt); }); !r) {
        refused.push_back(r.error().to_string());
    }
    if (m.exchange == exchanges::BybitOption) {  // the inverse funding rate is read in its client's tests
        if (auto r = run([&] { return c.get_funding_rate(m.pair); }); !r) refused.push_back(r.error().to_string());
    }
    // Inverse must refuse the batch. The option's list has no text for it, so there the batch has
    // to succeed.
    if (auto r = run([&] { return c.place_batch_order({order}); }); !r) refused.push_back(r.error().to_string());
    std::vector<std::string> expected;
    for (const auto& text : m.refusals) expected.push_back(prefix + text);
    // The option amendment reaches the stand-in, which no longer knows the cancelled order.
    if (m.exchange == exchanges::BybitOption) expected.insert(expected.begin(), refused.front());
    EXPECT_EQ(refused, expected);
}

// Spot and spot margin: the same walk, each market's texts.
void walk_spot(const UnifiedRestClient& c) {
    // Read from the client because spot and spot margin both run this walk; the name below goes
    // into the expected texts.
    const Exchange exchange = c.exchange();
    const std::string name = platform::text::debug(exchange);
    const CurrencyPair pair("ETH", "USDT");
    OrderRequest order = factory_test::limit_order(pair, 2, 1500, ClientOrderId("s-1"));
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, exchange);
    EXPECT_EQ(*placed->orig.find("orderLinkId")->if_string(), "s-1");
    auto open = run([&] { return c.get_open_orders(pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
    // Open orders are labelled BybitSpot on both markets, although the placed order above carries
    // the client's own market.
    EXPECT_EQ((*open)[0].exchange, exchanges::BybitSpot);

    ReplaceOrderRequest replace;
    replace.currency_pair = pair;
    replace.order_id = ClientOrderId("s-1");
    replace.quantity = 1;
    replace.price = 1600;
    // The replacement takes a new client order id, passed as an extra parameter. From here on the
    // order answers to "s-2", so the cancel below has to use that id.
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
    // Spot asks for the account type "SPOT", where the derivatives walks pass "UNIFIED".
    auto balances = run([&] { return c.get_account_balance(std::nullopt, ExtraParams{{"account_type", "SPOT"}}); });
    ASSERT_TRUE(balances) << balances.error().to_string();
    EXPECT_EQ(balances->front().exchange, exchange);

    // Collected in call order, failures only, as in walk_derivative. The batch is empty because
    // the refusal must not depend on its content.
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

TEST(BybitFactory, EveryUnifiedOperationOfEveryMarketReachesTheStandIn) {
    auto& bybit = bybit_stand_ins().bybit;
    bybit.clear_orders();  // the walks count the open orders; other tests of the binary leave theirs
    // Other categories ask for symbols on the same path, so the whole target is compared and only
    // the spot list is counted.
    const auto spot_pages = [&bybit] {
        const auto pages = bybit.requests("/v5/market/instruments-info");
        return std::count_if(pages.begin(), pages.end(),
                             [](const auto& r) { return r.target == "/v5/market/instruments-info?category=spot"; });
    };
    const auto pages_before = spot_pages();  // other tests of the binary share the stand-in
    // Together with the pair BTC/USDC these name the one option contract the walk trades.
    const ExtraParams option{
        {"option_price", "20000"}, {"option_delivery_date", "1672387200000"}, {"option_type", "C"}};
    // The refusals leave out the funding rate because walk_derivative does not ask inverse for it.
    const Derivative inverse{
        exchanges::BybitInverse,
        CurrencyPair("BTC", "USD"),
        {},
        "BTCUSD",
        2,
        {"BybitInverse does not support replace_order", "BybitInverse does not support get_order_book_snapshot",
         "BybitInverse has yet to implement place_batch_order"},
        {CurrencyPair("BTC", "USD")}};
    const Derivative option_market{
        exchanges::BybitOption,
        CurrencyPair("BTC", "USDC"),
        option,
        "BTC-30DEC22-20000-C",
        2,
        {"BybitOption does not support get_order_book_snapshot", "BybitOption has yet to implement get_funding_rate"},
        {}};
    // One cache for inverse and option, so their symbol lists must stay apart in it: each walk
    // checks its own list and symbol.
    const auto derivatives = new_string_cache(100);
    // Shared by spot and spot margin on purpose: the page count after the walks relies on it.
    const auto spot = new_string_cache(100);
    factory_test::walk_markets({
        {account(exchanges::BybitLinear),
         new_string_cache(100),
         "bybit-linear_v5",
         {},
         [&](const UnifiedRestClient& c) {
             // rfind with position 0 can match only at the very start, so this is a test for the
             // prefix and leaves the rest of the text open.
             EXPECT_EQ(platform::text::debug(c).rfind("Client { rest_client: ExchangeClient", 0), 0u);

             OrderRequest order =
                 factory_test::limit_order(CurrencyPair("BTC", "USDT"), 0.5, 30000, ClientOrderId("u-1"));
             auto placed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             ASSERT_NE(placed->orig.find("orderId"), nullptr);
             EXPECT_EQ(*placed->orig.find("orderLinkId")->if_string(), "u-1");

             // Quantity and price both change, from 0.5 at 30000 to 0.7 at 30100. The open order
             // read next must show 30100, which proves that the amendment took effect and was not
             // merely acknowledged.
             ReplaceOrderRequest amend = factory_test::amendment(order.currency_pair, ClientOrderId("u-1"), 0.7, 30100);
             auto amended = run([&] { return c.replace_order(amend); });
             ASSERT_TRUE(amended) << amended.error().to_string();

             auto open = run([&] { return c.get_open_orders(order.currency_pair, std::nullopt); });
             ASSERT_TRUE(open) << open.error().to_string();
             ASSERT_EQ(open->size(), 1u);
             EXPECT_EQ((*open)[0].price, 30100.0);

             CancelOrderRequest cancel{order.currency_pair, ClientOrderId("u-1"), std::nullopt};
             auto cancelled = run([&] { return c.cancel_order(cancel); });
             ASSERT_TRUE(cancelled) << cancelled.error().to_string();

             // The batch sends "u-1" again next to "u-2". The first "u-1" has been cancelled by
             // now, so the id is free to use.
             OrderRequest second = order;
             second.client_order_id = ClientOrderId("u-2");
             auto batch = run([&] { return c.place_batch_order({order, second}); });
             ASSERT_TRUE(batch) << batch.error().to_string();
             ASSERT_EQ(batch->size(), 2u);
             // A batch that succeeds as a whole still holds one result per order, and each of them
             // can fail, so both are checked.
             EXPECT_TRUE((*batch)[0] && (*batch)[1]);
             ReplaceOrderRequest amend_two = amend;
             amend_two.order_id = ClientOrderId("u-2");
             auto amended_batch = run([&] { return c.replace_batch_order({amend_two}); });
             ASSERT_TRUE(amended_batch && amended_batch->size() == 1 && (*amended_batch)[0]);
             // Cancels only "u-2". "u-1" of the batch stays open so that the cancel-all below has
             // something to remove.
             CancelOrderRequest cancel_two{order.currency_pair, ClientOrderId("u-2"), std::nullopt};
             auto cancelled_batch = run([&] { return c.cancel_batch_order({cancel_two}); });
             ASSERT_TRUE(cancelled_batch && cancelled_batch->size() == 1 && (*cancelled_batch)[0]);
             auto all = run([&] {
                 return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt});
             });
             ASSERT_TRUE(all) << all.error().to_string();
             // Zero here shows that cancel-all really removed "u-1"; its successful answer alone
             // would not.
             EXPECT_EQ(bybit.open_order_count(), 0u);

             auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
             ASSERT_TRUE(positions && positions->size() == 1);
             auto balances = run([&] {
                 return c.get_account_balance(std::nullopt, ExtraParams{{"account_type", "UNIFIED"}});
             });
             ASSERT_TRUE(balances && balances->size() == 2);  // the account's USDT and BTC
             auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
             ASSERT_TRUE(symbols && symbols->size() == 2);
             auto rate = run([&] { return c.get_funding_rate(order.currency_pair); });
             ASSERT_TRUE(rate) << rate.error().to_string();
             auto book = run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); });
             // Linear offers the funding rate but not the order book, so this call has to fail
             // with the market's name in the text.
             ASSERT_FALSE(book);
             EXPECT_EQ(book.error().to_string(),
                       "An error occurred while calling the exchange's rest API: BybitLinear does not support "
                       "get_order_book_snapshot");
         }},
        {account(exchanges::BybitInverse),
         derivatives,
         "",
         {},
         [&](const UnifiedRestClient& c) { walk_derivative(c, inverse); }},
        {account(exchanges::BybitOption),
         derivatives,
         "",
         {},
         [&](const UnifiedRestClient& c) { walk_derivative(c, option_market); }},
        {account(exchanges::BybitSpot), spot, "", {}, &walk_spot},
        {account(exchanges::BybitSpotMargin), spot, "", {}, &walk_spot},
        {account(exchanges::BybitCopyTrade),
         new_string_cache(100),
         "",
         {},
         [&](const UnifiedRestClient& c) {
             bybit.add_copy_trade_order("ETHUSDT", "Buy", "0.5");
             OrderRequest order;
             order.currency_pair = CurrencyPair("ETH", "USDT");
             order.side = OrderSide::Sell;
             order.order_type = OrderType::market();
             order.quantity = 0.5;
             auto closed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(closed) << closed.error().to_string();
             // A close is reported under the fixed id "ClosePosition", not under the orderId of
             // the raw record, so callers cannot use it to find an order.
             EXPECT_EQ(closed->exchange_order_id, ExchangeOrderId("ClosePosition"));
             EXPECT_EQ(*closed->orig.find("orderId")->if_string(), "");

             // The same request turned round: a buy opens a new copy trade, and from here it needs
             // a client order id so that it can be cancelled by it.
             order.side = OrderSide::Buy;
             order.client_order_id = ClientOrderId("ct-1");
             auto placed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(placed->exchange, exchanges::BybitCopyTrade);
             EXPECT_EQ(*placed->orig.find("orderLinkId")->if_string(), "ct-1");
             auto open = run([&] { return c.get_open_orders(std::nullopt, std::nullopt); });
             // Exactly one order, so the planted one is gone after the close and only "ct-1" is
             // left. Its market reads BybitLinear, although the placed order said BybitCopyTrade.
             ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
             EXPECT_EQ((*open)[0].exchange, exchanges::BybitLinear);
             CancelOrderRequest cancel{order.currency_pair, ClientOrderId("ct-1"), std::nullopt};
             auto cancelled = run([&] { return c.cancel_order(cancel); });
             ASSERT_TRUE(cancelled) << cancelled.error().to_string();
             auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
             ASSERT_TRUE(positions && positions->size() == 1) << (positions ? "" : positions.error().to_string());
             // Copy trade needs no account type, unlike the other markets walked here.
             auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
             ASSERT_TRUE(balances && balances->size() == 1) << (balances ? "" : balances.error().to_string());
             auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
             ASSERT_TRUE(symbols && symbols->size() == 2);

             auto all = run([&] {
                 return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt});
             });
             // Cancel-all is not offered here, so the walk had to cancel its order by id above.
             EXPECT_EQ(all.error().to_string(), prefix + "BybitCopyTrade has yet to implement cancel_all_orders");
             auto batch = run([&] { return c.cancel_batch_order({}); });
             EXPECT_EQ(batch.error().to_string(), prefix + "BybitCopyTrade has yet to implement cancel_batch_order");
             // The planted order was closed by the sell and "ct-1" was cancelled, and the two
             // refused calls added nothing, so none may remain.
             EXPECT_EQ(bybit.copy_trade_order_count(), 0u);
         }},
    });
    // Two spot walks ran and one page was fetched. With separate caches the difference would be 2.
    EXPECT_EQ(spot_pages() - pages_before, 1);  // both spot markets share the cached list
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

TEST(BybitFactory, SymbolInfoForTheLocalTraderComesFromTheStandIn) {
    auto& bybit = bybit_stand_ins().bybit;
    const auto before = bybit.requests("/v5/market/instruments-info").size();
    auto info = run(
        [&] { return get_symbol_info(exchanges::BybitLinear, CurrencyPair("ETH", "USDT"), new_string_cache(100)); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->min_qty, 0.01);
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), before + 1);
    // The lookup's own client is closed by the time it answers: its transport thread has been joined.
    EXPECT_EQ(support::threads_named_once_exited("kn-http", 0), 0u);
    auto unknown = run(
        [&] { return get_symbol_info(exchanges::BybitLinear, CurrencyPair("XRP", "USDT"), new_string_cache(100)); });
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "Unable to find symbol info for XRPUSDT");
    // A lookup that fails must join its transport thread as well, so the check is made again after
    // the error.
    EXPECT_EQ(support::threads_named_once_exited("kn-http", 0), 0u);
}

}  // namespace
}  // namespace bybit_factory_test
