// The Paradigm future-spread client against the stand-in: the paged strategy list and its endings, the order
// bodies, the paths that carry ids, failed answers and answers that do not say what happened, and the signatures
// the stand-in checks itself.

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/paradigm/client_fixture.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "support/request_parts.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace future_spread_dashboard_client_test {
namespace {

using namespace zq_core::domain;
namespace json = platform::json;

constexpr std::string_view strategies = "/v1/fs/strategies";
constexpr std::string_view orders = "/v1/fs/orders";

// Creating a client is what loads the strategies: the first build sends two requests, and later
// builds that share the fixture's cache send none.
TEST_F(ParadigmClientTest, TheStrategyListIsGatheredPageByPageOnceThenReadFromTheCache) {
    platform::log::ScopedCapture capture;
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    const auto pages = paradigm.requests(strategies);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].target, strategies);
    // The second request carries the cursor that the first page returned.
    EXPECT_EQ(pages[1].target, std::string(strategies) + "?cursor=cursor-page-2");
    // The pages are joined into one list, and its next is empty because the list is complete.
    ASSERT_EQ(client->strategies().results.size(), 3u);
    EXPECT_EQ(client->strategies().next, std::nullopt);
    EXPECT_EQ(client->client_id(), "paradigm-future_spread_dashboard");
    // No strategy trades this pair, yet both listed symbols come back: the argument does not
    // narrow the answer.
    auto symbols = client->find_symbol_info(CurrencyPair("ANY", "PAIR"));
    ASSERT_TRUE(symbols);
    EXPECT_EQ(symbols->size(), 2u);  // the strategy without legs is left out
    EXPECT_TRUE(capture->logged({.level = platform::log::Level::Warn, .contains = "LEGLESS"}));
    EXPECT_TRUE(capture->logged({.level = platform::log::Level::Info, .contains = "Strategies { prev:"}));

    // A second client with the same cache. The request count below stays at 2, so its strategies
    // came from the cache.
    ASSERT_TRUE(build());
    EXPECT_EQ(paradigm.requests(strategies).size(), 2u);
    // The key and the secret's decoded bytes both contain the word planted, so this search and the
    // next would find the key in the client's debug text or in the log.
    const std::string shown = platform::text::debug(*client);
    EXPECT_EQ(shown.find("planted"), std::string::npos);
    EXPECT_EQ(capture->count({.contains = "planted"}), 0u) << capture->report();
    EXPECT_EQ(paradigm.refused_requests(), 0u);

    // Both faulty builds fail before any request: the total below is still the two pages of the
    // first client.
    EXPECT_EQ(build(Environment::Demo).error().message(),
              "not implemented: Demo environment is not supported on Paradigm");
    EXPECT_EQ(build(Environment::Mainnet, "not base64").error().message(),
              "Invalid Paradigm API secret: not standard Base64");
    EXPECT_EQ(paradigm.requests().size(), 2u);
}

TEST_F(ParadigmClientTest, TheListEndsOnAPageWithoutCursorAndARepeatingCursorFails) {
    paradigm.set_strategy_paging(support::StrategyPaging::EmptyFirstPage);
    // An empty first page without a cursor is a valid end of the list, so the client is created
    // with no strategies.
    auto empty = build();
    ASSERT_TRUE(empty) << empty.error().message();
    EXPECT_TRUE(empty->strategies().results.empty());
    EXPECT_TRUE(empty->find_symbol_info(std::nullopt)->empty());
    EXPECT_EQ(paradigm.requests(strategies).size(), 1u);

    cache = new_string_cache(10);
    paradigm.set_strategy_paging(support::StrategyPaging::RepeatingCursor);
    auto repeating = build();
    ASSERT_FALSE(repeating);
    ASSERT_NE(exchange_error(repeating.error()), nullptr);
    EXPECT_EQ(exchange_error(repeating.error())->kind(), ExchangeErrorKind::ParsingError);
    EXPECT_EQ(exchange_error(repeating.error())->message, "Unable to parse strategies: the cursor again repeats");
    // One request from the empty list and two from this build. The repeat is noticed when the
    // cursor comes back, before it is asked for again, which is what keeps the paging from running
    // forever.
    EXPECT_EQ(paradigm.requests(strategies).size(), 3u);  // the first page and "again" once

    paradigm.set_strategy_paging(support::StrategyPaging::TwoPages);
    support::ScriptedResponse refused;
    refused.status = 400;
    refused.body = R"({"message":"bad cursor"})";
    // The cache is the one from the failed build. That build stored nothing, so this one has to
    // ask again and meets the scripted 400.
    paradigm.fail_next(std::string(strategies), refused);
    auto failed = build();
    ASSERT_FALSE(failed);
    ASSERT_NE(exchange_error(failed.error()), nullptr);
    // The body is quoted in escaped form, so its quotation marks appear with backslashes in the
    // message.
    EXPECT_EQ(exchange_error(failed.error())->message, R"(status 400, content: {\"message\":\"bad cursor\"})");
}

// Bodies are compared as whole strings, which fixes the order of the members, the number format
// and the absence of any member not listed.
TEST_F(ParadigmClientTest, PlacementAndReplacementBodiesAreSortedAndUnrounded) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    // The side and the time in force are left at their defaults, which the bodies below show as
    // BUY and GOOD_TILL_CANCELED. No client order id is set, so no label is expected.
    const auto limit = [](double quantity, double price) {
        OrderRequest request;
        request.currency_pair = CurrencyPair("BTC", "USD");
        request.order_type = OrderType::limit();
        request.quantity = quantity;
        request.price = price;
        return request;
    };
    // strategy_name selects the strategy and is not sent, and account_name is sent as given. The
    // strategy_id extra has no effect: the body has S1 from the name, not the word ignored.
    OrderRequest named = limit(2, 105.5);
    named.extra_params =
        ExtraParams{{"strategy_name", "BTC-FS-27DEC24_PERP"}, {"account_name", "desk-1"}, {"strategy_id", "ignored"}};
    // A quantity small enough to tempt a formatter into an exponent. It must go out as 0.0000001,
    // neither as 1e-07 nor rounded to a tick or a lot.
    OrderRequest post_only = limit(0.0000001, 0);
    post_only.order_type = OrderType::market();
    post_only.side = OrderSide::Sell;
    // Post-only is not a time in force in the body: it goes out as GOOD_TILL_CANCELED, with the
    // separate post_only member set to true.
    post_only.time_in_force = TimeInForce::PostOnly;
    post_only.post_only = true;
    struct Case {
        OrderRequest request;
        const char* body;
    };
    const Case cases[] = {
        {limit(2, 105.5), R"({"amount_decimal":"2","post_only":false,"price":"105.5","side":"BUY",)"
                          R"("strategy_id":"S1","time_in_force":"GOOD_TILL_CANCELED","type":"LIMIT"})"},
        {named, R"({"account_name":"desk-1","amount_decimal":"2","post_only":false,"price":"105.5","side":"BUY",)"
                R"("strategy_id":"S1","time_in_force":"GOOD_TILL_CANCELED","type":"LIMIT"})"},
        {post_only, R"({"amount_decimal":"0.0000001","post_only":true,"price":"0","side":"SELL",)"
                    R"("strategy_id":"S1","time_in_force":"GOOD_TILL_CANCELED","type":"MARKET"})"},
    };
    for (const Case& c : cases) {
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        EXPECT_EQ(paradigm.requests(orders).back().body, c.body);
        EXPECT_EQ(placed->exchange_order_id.value, "O1");
    }

    ReplaceOrderRequest replace;
    // The slash must reach the path as %2F. Unencoded it would split the id into two path segments
    // and address something else.
    replace.order_id = ExchangeOrderId("O/1");
    replace.quantity = 3;
    replace.price = 99.5;
    replace.order_type = OrderType::limit();
    // A replacement keeps the strategy of its order, so a strategy name given here is not sent,
    // while the account name still is.
    replace.extra_params = ExtraParams{{"account_name", "desk-1"}, {"strategy_name", "ignored"}};
    auto replaced = run([&] { return client->replace_order(replace); });
    ASSERT_TRUE(replaced) << replaced.error().message();
    const auto sent = paradigm.requests("/v1/fs/orders/O%2F1/replace");
    ASSERT_EQ(sent.size(), 1u);
    // The body also omits the side, the time in force and post_only, which a placement sends.
    EXPECT_EQ(sent[0].body, R"({"account_name":"desk-1","amount_decimal":"3","price":"99.5","type":"LIMIT"})");
    EXPECT_EQ(replaced->client_order_id.value, "replaced-1");
    EXPECT_EQ(paradigm.refused_requests(), 0u);
}

// An order trades a strategy: the one its extra "strategy_name" names, else the one strategy its pair is listed
// under (find_symbol_info); a pair of no strategy or of several is refused before sending. Its client order id goes
// out as the order's label.
TEST_F(ParadigmClientTest, AnOrderTradesTheStrategyItsNameOrItsPairNamesOrIsRefused) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    const std::string refusal =
        "ParadigmFutureSpreadDashboard orders name their strategy in the extra strategy_name, "
        "or by the pair of the one strategy that trades it: ";
    struct Case {
        const char* name;
        CurrencyPair pair;
        std::optional<ExtraParams> extra_params;
        std::string strategy_id;  // empty: refused
        std::string refusal = {};
    };
    // The pair decides only when no name is given: in the third case the pair is that of S1, but
    // the name selects S2. An unknown name is refused and does not fall back to the pair, although
    // BTC/USD alone would have found S1.
    const Case cases[] = {
        {"the pair of one strategy", {"BTC", "USD"}, std::nullopt, "S1"},
        {"another's pair", {"ETH", "USD"}, std::nullopt, "S2"},
        {"a name beside another pair", {"BTC", "USD"}, ExtraParams{{"strategy_name", "ETH-FS-27DEC24_PERP"}}, "S2"},
        {"a strategy without legs lists no pair",
         {"SOL", "USD"},
         std::nullopt,
         "",
         refusal + "no strategy trades SOL/USD"},
        {"a pair no strategy trades", {"BTC", "USDT"}, std::nullopt, "", refusal + "no strategy trades BTC/USDT"},
        {"an unknown name",
         {"BTC", "USD"},
         ExtraParams{{"strategy_name", "NOPE"}},
         "",
         "Unable to find strategy_id for strategy_name: NOPE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRequest request;
        request.currency_pair = c.pair;
        request.client_order_id = ClientOrderId("c-1");
        request.extra_params = c.extra_params;
        // Counted anew for each case, because the accepted cases before it have added requests of
        // their own.
        const std::size_t sent = paradigm.requests(orders).size();
        auto placed = run([&] { return client->place_order(request); });
        if (c.strategy_id.empty()) {
            ASSERT_FALSE(placed);
            EXPECT_EQ(placed.error().message(), c.refusal);
            // The error has to be marked as well as worded: the mark tells a caller that no order
            // can exist at the exchange, which a failure after sending would leave open.
            EXPECT_TRUE(is_refused_before_sending(placed.error()));
            EXPECT_EQ(paradigm.requests(orders).size(), sent);
            // A refused placement has no value, so the checks of the sent body and the returned id
            // must be skipped.
            continue;
        }
        ASSERT_TRUE(placed) << placed.error().message();
        const auto body = json::from_str<json::Value>(paradigm.requests(orders).back().body);
        ASSERT_TRUE(body);
        EXPECT_EQ(support::json_text(*body, "strategy_id"), c.strategy_id);
        EXPECT_EQ(support::json_text(*body, "label"), "c-1");
        // The client order id is sent as the label and must also come back in the placed order.
        EXPECT_EQ(placed->client_order_id.value, "c-1");
    }

    // Two strategies of one pair: neither is taken for it.
    KN_LOAD_FIXTURE(first_page, "paradigm/strategies.page-1.response.json");
    auto page = json::from_str<json::Value>(*first_page);
    ASSERT_TRUE(page);
    // A reference into the parsed page, so adding to it changes the page that is written out again
    // below.
    auto& results = *(*page->if_object())["results"].if_array();
    // A copy, so that giving it a new id and name leaves the original strategy as it was. Its legs
    // stay the same, which is what puts both strategies under BTC/USD.
    json::Value later = results.front();
    (*later.if_object())["id"] = json::Value("S4");
    (*later.if_object())["name"] = json::Value("BTC-FS-28MAR25_PERP");
    results.push_back(std::move(later));
    // The first client has filled the old cache, and from it the new one would get the list
    // without the added strategy.
    cache = new_string_cache(10);
    paradigm.fail_next(std::string(strategies), support::json_answer(json::to_string(*page)));
    auto both = build();
    ASSERT_TRUE(both) << both.error().message();
    OrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USD");
    const std::size_t sent = paradigm.requests(orders).size();
    auto refused = run([&] { return both->place_order(request); });
    ASSERT_FALSE(refused);
    // The refusal lists the names of the candidates, which are the values that strategy_name
    // accepts.
    EXPECT_EQ(refused.error().message(), refusal + "BTC/USD is traded by BTC-FS-27DEC24_PERP, BTC-FS-28MAR25_PERP");
    EXPECT_EQ(paradigm.requests(orders).size(), sent);
    // Named, each is placed.
    request.extra_params = ExtraParams{{"strategy_name", "BTC-FS-28MAR25_PERP"}};
    ASSERT_TRUE(run([&] { return both->place_order(request); }));
    const auto body = json::from_str<json::Value>(paradigm.requests(orders).back().body);
    ASSERT_TRUE(body);
    EXPECT_EQ(support::json_text(*body, "strategy_id"), "S4");
    // The member is left out rather than sent as null or as empty text.
    EXPECT_EQ(body->find("label"), nullptr);  // no client order id, no label
}

TEST_F(ParadigmClientTest, RefusedRequestsSendNothing) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    // Taken after the client is built, so its strategy pages are not counted. The comparison at
    // the end then covers every refused call of this test together.
    const std::size_t sent = paradigm.requests().size();

    // The order's address is a path made from the exchange's id, so a client order id cannot be
    // used for it.
    ReplaceOrderRequest by_client;
    by_client.order_id = ClientOrderId("c-1");
    EXPECT_EQ(run([&] { return client->replace_order(by_client); }).error().message(),
              "Client order id is not allowed! c-1");
    // The id is valid here, leaving the missing order type as the only reason for a refusal.
    ReplaceOrderRequest untyped;
    untyped.order_id = ExchangeOrderId("O1");
    EXPECT_EQ(run([&] { return client->replace_order(untyped); }).error().message(), "Order type is required!");
    // An empty id would send DELETE "/v1/fs/orders/", the collection: every order cancelled.
    for (const char* id : {"", ".", ".."}) {
        CancelOrderRequest dots{std::nullopt, ExchangeOrderId(id), std::nullopt};
        EXPECT_EQ(run([&] { return client->cancel_order(dots); }).error().message(),
                  std::string("Invalid order id: \"") + id + "\"");
        // The type is set so that the check for a missing type cannot be what refuses the request;
        // the message must be about the id.
        ReplaceOrderRequest amend_dots = untyped;
        amend_dots.order_id = ExchangeOrderId(id);
        amend_dots.order_type = OrderType::limit();
        EXPECT_EQ(run([&] { return client->replace_order(amend_dots); }).error().message(),
                  std::string("Invalid order id: \"") + id + "\"");
    }
    CancelOrderRequest by_client_cancel{std::nullopt, ClientOrderId("c-1"), std::nullopt};
    EXPECT_EQ(run([&] { return client->cancel_order(by_client_cancel); }).error().message(),
              "Client order id is not allowed! c-1");
    // The key must be spelled strategy_id. The camel-case form counts as absent, not as another
    // spelling.
    EXPECT_EQ(run([&] {
                  return client->get_order_book_snapshot(std::nullopt, ExtraParams{{"strategyId", "S1"}});
              })
                  .error()
                  .message(),
              "strategy_id is required!");
    // The strategy id becomes a path segment as well, and two dots there would mean the parent
    // path, so the rule for order ids applies to it too.
    EXPECT_EQ(run([&] {
                  return client->get_order_book_snapshot(std::nullopt, ExtraParams{{"strategy_id", ".."}});
              })
                  .error()
                  .message(),
              "Invalid strategy id: \"..\"");
    EXPECT_EQ(paradigm.requests().size(), sent);
}

TEST_F(ParadigmClientTest, CancellationsOrdersAndTheBookReachTheirPaths) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    // The pair and the side are given to show that they are not needed: the order id in the path
    // is all that is sent, and the body stays empty.
    CancelOrderRequest cancel{CurrencyPair("BTC", "USD"), ExchangeOrderId("O 1"), ExtraParams{{"side", "buy"}}};
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    // The space is encoded as %20, while the id in the answer below is the plain one that the
    // caller passed.
    const auto deleted = paradigm.requests("/v1/fs/orders/O%201");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].method, "DELETE");
    EXPECT_EQ(deleted[0].body, "");
    EXPECT_EQ(cancelled->exchange_order_id.value, "O 1");

    // This sends DELETE to the collection itself, the very path that an empty id would have
    // reached in a single cancellation.
    ASSERT_TRUE(run([&] { return client->cancel_all_orders(CurrencyPair("ETH", "USD"), std::nullopt); }));
    EXPECT_EQ(paradigm.requests(orders).back().method, "DELETE");

    support::ScriptedResponse missing;
    missing.status = 404;
    missing.body = R"({"message":"Order not found"})";
    // The scripted answer is tied to one path, so it waits for the cancellation of O2 and affects
    // no other request.
    paradigm.fail_next("/v1/fs/orders/O2", missing);
    CancelOrderRequest gone{std::nullopt, ExchangeOrderId("O2"), std::nullopt};
    auto failed = run([&] { return client->cancel_order(gone); });
    ASSERT_FALSE(failed);
    ASSERT_NE(exchange_error(failed.error()), nullptr);
    EXPECT_EQ(exchange_error(failed.error())->message, R"(status 404, content: {\"message\":\"Order not found\"})");
    // The same answer on the collection path: a failed mass cancellation must be an error and not
    // look like having had nothing to cancel.
    paradigm.fail_next(std::string(orders), missing);
    EXPECT_FALSE(run([&] { return client->cancel_all_orders(CurrencyPair("ETH", "USD"), std::nullopt); }));

    auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    // One order list gathered over two pages, as the cursor in the last request's target shows.
    ASSERT_EQ(open->size(), 2u);
    EXPECT_EQ((*open)[0].client_order_id.value, "mine-1");
    EXPECT_EQ((*open)[1].quantity, 1.5);
    EXPECT_EQ(paradigm.requests(orders).back().target, std::string(orders) + "?cursor=orders-page-2");

    auto book = run([&] {
        return client->get_order_book_snapshot(CurrencyPair("X", "Y"),
                                               ExtraParams{{"strategy_id", "S1"}, {"depth", "10"}});
    });
    ASSERT_TRUE(book) << book.error().message();
    // Neither the depth nor the pair reaches the target; the strategy id alone chooses the book.
    EXPECT_EQ(paradigm.requests().back().target, "/v1/fs/strategies/S1/order-book");
    // The book is that of a strategy, not of a pair, so its symbol is a fixed placeholder whatever
    // pair the caller passes. Code that routes books by symbol cannot tell two strategies apart by
    // it.
    EXPECT_EQ(book->symbol, CurrencyPair("NOT", "REQUIRED"));
    EXPECT_EQ(paradigm.refused_requests(), 0u);
}

TEST_F(ParadigmClientTest, AStrategyPageThatDoesNotReadFailsTheClientAndIsNeverCached) {
    // An answer that is valid JSON but has no results must not be taken for an empty list, which
    // would be a successful build.
    paradigm.fail_next(std::string(strategies), support::json_answer("{}"));
    auto failed = build();
    ASSERT_FALSE(failed);
    ASSERT_NE(exchange_error(failed.error()), nullptr);
    EXPECT_EQ(exchange_error(failed.error())->kind(), ExchangeErrorKind::ParsingError);
    EXPECT_TRUE(
        exchange_error(failed.error())->message.starts_with("Unable to parse strategies: missing field `results`"))
        << failed.error().message();
    // Nothing was stored: the next client of the environment asks Paradigm again and gets the strategies.
    auto next = build();
    ASSERT_TRUE(next) << next.error().message();
    EXPECT_EQ(next->strategies().results.size(), 3u);
    // One request from the failed build and two from the next, which reads both pages.
    EXPECT_EQ(paradigm.requests(strategies).size(), 3u);
}

// Each documented answer without a member its operation reports, or replaced by a refusal: a ParsingError naming it.
TEST_F(ParadigmClientTest, AnswersWithoutWhatTheOperationReportsAreParsingErrors) {
    KN_LOAD_FIXTURE(placed, "paradigm/order.response.json");
    KN_LOAD_FIXTURE(replaced, "paradigm/replace.response.json");
    KN_LOAD_FIXTURE(listed, "paradigm/orders.page-2.response.json");
    KN_LOAD_FIXTURE(book, "paradigm/order-book.response.json");
    KN_LOAD_FIXTURE(listing, "paradigm/strategies.page-1.response.json");
    // The path walks down the members by name, with a number such as "0" for an array element.
    const auto without = [](const std::string& text, std::initializer_list<std::string_view> path) {
        return support::without_member(text, path);
    };
    // Names the operation whose answer is spoiled; the switch below turns it into a scripted path
    // and a call.
    enum class Call : std::uint8_t { Build, Place, Replace, OpenOrders, Book };
    struct Case {
        Call call;
        std::string body;
        std::string error;  // what the message names
    };
    // Each body differs from a working answer in one place, so the named field can be the only
    // reason for the failure. An empty id counts as badly as a missing one, because a caller could
    // not address the order or strategy with it.
    const Case cases[] = {
        {Call::Place, "{}", "missing field `id`"},
        {Call::Place, R"({"message":"Insufficient margin"})", "missing field `id`"},
        {Call::Place, support::with_member(*placed, {"id"}, R"("")"), "empty field `id`"},
        {Call::Replace, without(*replaced, {"id"}), "missing field `id`"},
        {Call::Replace, support::with_member(*replaced, {"id"}, R"("")"), "empty field `id`"},
        {Call::OpenOrders, "{}", "missing field `results`"},
        {Call::OpenOrders, without(*listed, {"results", "0", "id"}), "missing field `id`"},
        {Call::OpenOrders, without(*listed, {"results", "0", "side"}), "missing field `side`"},
        {Call::OpenOrders, without(*listed, {"results", "0", "order_type"}), "missing field `order_type`"},
        {Call::OpenOrders, without(*listed, {"results", "0", "time_in_force"}), "missing field `time_in_force`"},
        {Call::OpenOrders, without(*listed, {"results", "0", "price"}), "missing field `price`"},
        {Call::OpenOrders, without(*listed, {"results", "0", "amount_decimal"}), "missing field `amount_decimal`"},
        {Call::Book, without(*book, {"bids"}), "missing field `bids`"},
        {Call::Book, without(*book, {"asks"}), "missing field `asks`"},
        {Call::Book, without(*book, {"bids", "0", "price"}), "missing field `price`"},
        {Call::Book, without(*book, {"asks", "0", "amount_decimal"}), "missing field `amount_decimal`"},
        {Call::Build, without(*listing, {"results"}), "missing field `results`"},
        {Call::Build, without(*listing, {"results", "0", "id"}), "missing field `id`"},
        {Call::Build, support::with_member(*listing, {"results", "0", "id"}, R"("")"), "empty field `id`"},
        {Call::Build, without(*listing, {"results", "0", "name"}), "missing field `name`"},
        {Call::Build, without(*listing, {"results", "0", "minTickSize"}), "missing field `minTickSize`"},
        {Call::Build, without(*listing, {"results", "0", "minOrderSizeDecimal"}),
         "missing field `minOrderSizeDecimal`"},
        {Call::Build, without(*listing, {"results", "0", "minBlockSizeDecimal"}),
         "missing field `minBlockSizeDecimal`"},
        {Call::Build, without(*listing, {"results", "0", "legs"}), "missing field `legs`"},
        {Call::Build, without(*listing, {"results", "0", "legs", "0", "baseCurrency"}), "missing field `baseCurrency`"},
        {Call::Build, without(*listing, {"results", "0", "legs", "0", "quoteCurrency"}),
         "missing field `quoteCurrency`"},
    };
    // Built once, before any answer is spoiled, and kept for all the cases. It holds its own
    // strategies, so the order below still finds S1.
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    // The order and the replacement must be valid themselves; one refused before sending would
    // never meet the scripted answer.
    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USD");
    order.order_type = OrderType::limit();
    order.quantity = 2;
    order.price = 105.5;
    ReplaceOrderRequest replace;
    replace.order_id = ExchangeOrderId("O1");
    replace.order_type = OrderType::limit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Filled with text that no check below accepts, so an error left over from an earlier case
        // cannot pass for this one's.
        GeneralError error("answered");
        // Generic because each operation has its own result type. It keeps the error for the
        // shared checks after the switch and reports whether the call failed.
        const auto failed = [&error](const auto& outcome) {
            if (!outcome) error = outcome.error();
            return !outcome;
        };
        switch (c.call) {
            case Call::Build:
                // Needed because the client above has stored its strategies. With that cache a new
                // client would not ask, and the scripted answer would stay unused.
                cache = new_string_cache(10);
                paradigm.fail_next(std::string(strategies), support::json_answer(c.body));
                ASSERT_TRUE(failed(build()));
                break;
            case Call::Place:
                paradigm.fail_next(std::string(orders), support::json_answer(c.body));
                ASSERT_TRUE(failed(run([&] { return client->place_order(order); })));
                break;
            case Call::Replace:
                paradigm.fail_next("/v1/fs/orders/O1/replace", support::json_answer(c.body));
                ASSERT_TRUE(failed(run([&] { return client->replace_order(replace); })));
                break;
            case Call::OpenOrders: {
                paradigm.fail_next(std::string(orders), support::json_answer(c.body));
                auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
                // This break leaves the switch, so a page that does not read at all goes on to the
                // shared checks of the error.
                if (failed(open)) break;
                // A listed record without it does not read: left out, named among the list's records that did not
                // read; a page without its results does not read at all (above).
                ASSERT_EQ(open->unread.size(), 1u);
                EXPECT_NE(open->unread[0].reason.find(c.error), std::string::npos) << open->unread[0].reason;
                // Goes on to the next case, past the checks after the switch: the call succeeded,
                // so there is no error to examine.
                continue;
            }
            case Call::Book:
                paradigm.fail_next("/v1/fs/strategies/S1/order-book", support::json_answer(c.body));
                ASSERT_TRUE(failed(run([&] {
                    return client->get_order_book_snapshot(std::nullopt, ExtraParams{{"strategy_id", "S1"}});
                })));
                break;
        }
        // Checked before the kind and the message are read through the pointer, which is null for
        // an error that is not an exchange error.
        ASSERT_NE(exchange_error(error), nullptr) << error.message();
        EXPECT_EQ(exchange_error(error)->kind(), ExchangeErrorKind::ParsingError);
        const std::string& message = exchange_error(error)->message;
        EXPECT_TRUE(message.starts_with("Unable to parse ")) << message;
        // The message must name the field, not merely say that parsing failed, so that a change in
        // the exchange's answers can be traced from the error alone.
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace future_spread_dashboard_client_test
