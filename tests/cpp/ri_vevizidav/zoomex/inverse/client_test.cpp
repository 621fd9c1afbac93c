#include "ri_vevizidav/zoomex/inverse/rest/client.h"

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "ri_vevizidav/zoomex/client_fixture.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/zoomex.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace inverse_client_test {
namespace {

using namespace ri_vevizidav::zoomex::inverse::rest;
using namespace zq_core::domain;

class ZoomexInverseClientTest : public ZoomexClientTest<Client> {};

TEST_F(ZoomexInverseClientTest, BuiltWithoutRequestsLooksSymbolsUpOnEveryCall) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    EXPECT_EQ(client->client_id(), "zoomex-inverse_contract");
    // Creating the client must not reach the exchange; the first symbol request comes with the
    // first lookup.
    EXPECT_TRUE(zoomex.requests().empty());

    auto found = run([&] { return client->find_symbol_info(CurrencyPair("BTC", "USD")); });
    ASSERT_TRUE(found) << found.error().message();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->at("BTCUSD").exchange, exchanges::ZoomexInverse);
    EXPECT_EQ(found->at("BTCUSD").price_precision, 1);
    auto all = run([&] { return client->find_symbol_info(std::nullopt); });
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);
    // A pair missing from the list is an error and not an empty map, though the list itself was
    // read.
    EXPECT_EQ(run([&] { return client->find_symbol_info(CurrencyPair("ETH", "USD")); }).error().message(),
              "Unable to find symbol info for ETHUSD");
    // Three lookups make three requests, the failed one included, so nothing is served from a
    // cache.
    EXPECT_EQ(zoomex.requests("/public/v1/symbols").size(), 3u);

    auto demo = build(Environment::Demo);
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error().message(), "not implemented: Demo environment is not supported on Zoomex");
}

TEST_F(ZoomexInverseClientTest, PlacesEverythingInTheSignedQueryAndSendsNoBody) {
    auto client = build();
    ASSERT_TRUE(client);
    OrderRequest r;
    r.currency_pair = CurrencyPair("BTC", "USD");
    r.side = OrderSide::Sell;
    r.order_type = OrderType::limit();
    r.quantity = 100;
    r.price = 16500;
    r.reduce_only = true;
    r.client_order_id = ClientOrderId("zx-link-2");
    auto order = run([&] { return client->place_order(r); });
    ASSERT_TRUE(order) << order.error().message();
    EXPECT_EQ(order->exchange_order_id.value, "b2c3d4e5-0002-4f60-9bac-1d2e3f4a5b6c");
    EXPECT_EQ(order->quantity, 100.0);
    // The request asked for reduce-only, yet the returned order says false: the flag is not echoed
    // from the request. What was really sent is checked in the query below.
    EXPECT_FALSE(order->is_reduce_only);

    const auto sent = zoomex.requests("/private/v1/order/create/inverse");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].body.empty());
    EXPECT_EQ(support::header_of(sent[0], "Content-Type"), "application/x-www-form-urlencoded");
    // The names are compared in the order they were sent: sorted alphabetically, with `sign`
    // appended after them. An unsorted comparison would miss a change in that order.
    EXPECT_EQ(query_names(sent[0]),
              (std::vector<std::string>{"api_key", "close_on_trigger", "order_link_id", "order_type", "price", "qty",
                                        "recv_window", "reduce_only", "side", "symbol", "time_in_force", "timestamp",
                                        "sign"}));
    const auto query = support::query_of(sent[0].target);
    EXPECT_EQ(query.at("reduce_only"), "true");
    // The request set neither this flag nor a time in force, so `false` and `GTC` are the values
    // the client fills in.
    EXPECT_EQ(query.at("close_on_trigger"), "false");
    EXPECT_EQ(query.at("time_in_force"), "GTC");
    EXPECT_EQ(zoomex.refused_requests(), 0u);
}

// The symbol list asked before the order: the pair must be listed, the quantity within its lot size, the quantity
// and the price are cut to the lot's step and the tick; a list that cannot be read sends nothing either.
TEST_F(ZoomexInverseClientTest, AnOrderIsCheckedAgainstTheSymbolListAndCutToItsStepsBeforeSending) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::string create = "/private/v1/order/create/inverse";
    // Builds a limit buy in which just the pair, the quantity and the price vary, so a refusal
    // below can come from those three alone.
    const auto order = [](CurrencyPair pair, double quantity, double price) {
        OrderRequest r;
        r.currency_pair = std::move(pair);
        r.side = OrderSide::Buy;
        r.order_type = OrderType::limit();
        r.quantity = quantity;
        r.price = price;
        return r;
    };
    // Both values are cut downwards, not rounded to the nearest step. 100.7 becomes 100 where
    // rounding would give 101, and 26000.3 becomes 26000 although 26000.5 is the nearer tick.
    auto cut = run([&] { return client->place_order(order(CurrencyPair("BTC", "USD"), 100.7, 26000.3)); });
    ASSERT_TRUE(cut) << cut.error().message();
    // This has to hold before `back()` is used below, which needs a recorded request.
    ASSERT_EQ(zoomex.requests(create).size(), 1u);
    const auto query = support::query_of(zoomex.requests(create).back().target);
    EXPECT_EQ(query.at("qty"), "100");      // a step of 1
    EXPECT_EQ(query.at("price"), "26000");  // a tick of 0.5

    struct Case {
        std::string name;
        OrderRequest request;
        std::optional<support::ScriptedResponse> symbols;  // the list's answer, when not the recorded one
        std::string error;
    };
    // The bounds are 1 and 1000000, so 1000001 is just above and 0.5 just below. The messages
    // quote the quantity as the caller gave it, not after cutting. The last two cases expect just
    // the start of the message, because the cause of the failed list follows it.
    const Case cases[] = {
        {"an unlisted pair", order(CurrencyPair("ETH", "USD"), 100, 1600), std::nullopt,
         R"(This currency pair is invalid: CurrencyPair { base: "ETH", quote: "USD" })"},
        {"above the maximum", order(CurrencyPair("BTC", "USD"), 1000001, 26000), std::nullopt,
         "The quantity is invalid: 1000001.0, quantity must be within: 1.0, and: 1000000.0"},
        {"below the minimum", order(CurrencyPair("BTC", "USD"), 0.5, 26000), std::nullopt,
         "The quantity is invalid: 0.5, quantity must be within: 1.0, and: 1000000.0"},
        {"a list that fails", order(CurrencyPair("BTC", "USD"), 100, 26000), support::zoomex_answer(500, ""),
         "The order was not sent: the symbol list it is checked against could not be read: "},
        {"a list that does not read", order(CurrencyPair("BTC", "USD"), 100, 26000),
         support::zoomex_answer(200, "not a list"),
         "The order was not sent: the symbol list it is checked against could not be read: Type: ParsingError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted answer is used up by the order placed next, since that order asks for the
        // list first. Cases without one get the recorded list.
        if (c.symbols) zoomex.fail_next("GET /public/v1/symbols", *c.symbols);
        auto refused = run([&] { return client->place_order(c.request); });
        ASSERT_FALSE(refused);
        // The caller must be able to tell that the order never left, which differs from an order
        // whose outcome is unknown.
        EXPECT_TRUE(is_refused_before_sending(refused.error()));
        EXPECT_TRUE(refused.error().message().starts_with(c.error)) << refused.error().message();
    }
    // Still the one request of the accepted order at the top: none of the refused cases reached
    // the create path.
    EXPECT_EQ(zoomex.requests(create).size(), 1u);
}

TEST_F(ZoomexInverseClientTest, OpenOrdersAreReadWholePageAfterPage) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::string path = "/private/v1/order/list/inverse";
    // Adds 120 orders to the recorded one, 121 in all. At 50 a page that takes three requests, the
    // last one for the remaining 21.
    zoomex.list_more_orders("GET " + path, 120);
    auto open = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    EXPECT_EQ(open->size(), 121u);
    EXPECT_EQ(open->back().exchange_order_id.value, "listed-120");
    auto pages = zoomex.requests(path);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const auto query = support::query_of(pages[page].target);
        EXPECT_EQ(query.at("limit"), "50");
        // The first request carries no page number; the following ones ask for pages 2 and 3.
        EXPECT_EQ(query.contains("page") ? query.at("page") : "", page == 0 ? "" : std::to_string(page + 1));
    }
    // The caller's own page: that one alone.
    auto second = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), ExtraParams{{"page", "2"}}); });
    // The added orders are removed only after the second call has finished, so its result still
    // comes from the long list.
    zoomex.list_more_orders("GET " + path, 0);
    ASSERT_TRUE(second) << second.error().message();
    // A page named by the caller switches the walk off: one page of 20 orders comes back, and the
    // request count below grows from three to four.
    EXPECT_EQ(second->size(), 20u);
    EXPECT_EQ(zoomex.requests(path).size(), 4u);
}

TEST_F(ZoomexInverseClientTest, CancelsListsReadsTheWalletAndRefusesTheRest) {
    auto client = build();
    ASSERT_TRUE(client);
    CancelOrderRequest cancel;
    cancel.order_id = ExchangeOrderId("b2c3");
    // Without a pair there is no symbol to send, so the cancel fails locally. The count of one
    // cancel below proves that this attempt sent nothing.
    EXPECT_EQ(run([&] { return client->cancel_order(cancel); }).error().message(), "Symbol is required!");
    cancel.currency_pair = CurrencyPair("BTC", "USD");
    ASSERT_TRUE(run([&] { return client->cancel_order(cancel); }));
    const auto cancels = zoomex.requests("/private/v1/order/cancel/inverse");
    ASSERT_EQ(cancels.size(), 1u);
    // An exchange order id goes out as `order_id`, unchanged.
    EXPECT_EQ(support::query_of(cancels[0].target).at("order_id"), "b2c3");

    auto open = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ(support::query_of(zoomex.requests("/private/v1/order/list/inverse").at(0).target).at("symbol"), "BTCUSD");
    auto balances = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances);
    EXPECT_EQ(balances->at(0).exchange, exchanges::ZoomexInverse);
    EXPECT_EQ(zoomex.refused_requests(), 0u);

    // The count is taken here so that the unsupported operations below can be shown to answer
    // without a single request.
    const std::size_t before = zoomex.requests().size();
    EXPECT_EQ(run([&] { return client->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
              "zoomex_inverse API does not support get open positions yet!");
    EXPECT_EQ(run([&] { return client->replace_order(ReplaceOrderRequest{}); }).error().message(),
              "ZoomexInverse does not support replace_order");
    EXPECT_EQ(run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USD")); }).error().message(),
              "ZoomexInverse has yet to implement get_funding_rate");
    EXPECT_EQ(zoomex.requests().size(), before);
    // The fixture's account secret contains this word, so finding it in the debug text would mean
    // the secret is printed.
    EXPECT_EQ(platform::text::debug(*client).find("planted"), std::string::npos);
}

// Each documented answer without a member its operation reports: a ParsingError naming it.
TEST_F(ZoomexInverseClientTest, AnswersWithoutWhatTheOperationReportsAreParsingErrors) {
    KN_LOAD_FIXTURE(created, "zoomex/order/create.inverse.response.json");
    KN_LOAD_FIXTURE(listed, "zoomex/order/list.inverse.response.json");
    KN_LOAD_FIXTURE(symbols, "zoomex/market/symbols.response.json");
    const std::string place = "POST /private/v1/order/create/inverse";
    const std::string list = "GET /private/v1/order/list/inverse";
    const std::string listing = "GET /public/v1/symbols";
    struct Case {
        std::string route;
        std::string body;
        std::string error;  // what the message names
    };
    // Each body is a recorded answer with one member removed or emptied, so the named field is the
    // sole reason it fails to read. An empty `order_id` is refused like an absent one, as the
    // order could not be referred to later. Numbers in a path are array positions: `1` is the
    // second symbol of the list.
    const Case cases[] = {
        {place, support::with_member(*created, {"result", "order_id"}, R"("")"), "empty field `order_id`"},
        {place, support::without_member(*created, {"result", "qty"}), "missing field `qty`"},
        {place, support::without_member(*created, {"result", "side"}), "missing field `side`"},
        {list, support::without_member(*listed, {"result", "data", "0", "order_status"}),
         "missing field `order_status`"},
        {list, support::without_member(*listed, {"result", "data", "0", "price"}), "missing field `price`"},
        {listing, support::without_member(*symbols, {"result", "1", "price_filter", "tick_size"}),
         "missing field `tick_size`"},
        {listing, support::without_member(*symbols, {"result", "1", "quote_currency"}),
         "missing field `quote_currency`"},
    };
    auto client = build();
    ASSERT_TRUE(client);
    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USD");
    order.order_type = OrderType::limit();
    // The quantity and the price must pass the check against the recorded symbol list, otherwise
    // the order would stop before it reached the edited create answer.
    order.quantity = 100;
    order.price = 16500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The status is 200, so the error can come from the body alone and not from the HTTP
        // status.
        zoomex.fail_next(c.route, support::zoomex_answer(200, c.body));
        GeneralError error("answered");
        // Takes an outcome of whatever type the operation returns, keeps its error for the shared
        // checks after the branches and reports whether it failed.
        const auto failed = [&error](const auto& outcome) {
            if (!outcome) error = outcome.error();
            return !outcome;
        };
        if (c.route == place) {
            ASSERT_TRUE(failed(run([&] { return client->place_order(order); })));
        } else if (c.route == list) {
            // A listed record without it does not read: left out, named among the list's records that did not read.
            auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
            ASSERT_TRUE(open) << open.error().to_string();
            ASSERT_EQ(open->unread.size(), 1u);
            EXPECT_NE(open->unread[0].reason.find(c.error), std::string::npos) << open->unread[0].reason;
            // The call succeeded and `error` still holds its starting text, so the shared checks
            // below would fail for this route.
            continue;
        } else {
            // No pair is given, so the whole list is read, the edited symbol included.
            ASSERT_TRUE(failed(run([&] { return client->find_symbol_info(std::nullopt, std::nullopt); })));
        }
        // The pointer is null when the error did not come from an exchange answer, so this must
        // stop the test before the lines below dereference it.
        ASSERT_NE(exchange_error(error), nullptr) << error.message();
        EXPECT_EQ(exchange_error(error)->kind(), ExchangeErrorKind::ParsingError);
        EXPECT_NE(exchange_error(error)->message.find(c.error), std::string::npos) << error.message();
    }
}

}  // namespace
}  // namespace inverse_client_test
