#include "ri_vevizidav/zoomex/linear/rest/client.h"

#include <chrono>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/zoomex/client_fixture.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/zoomex.h"
#include "zq_core/domain/unified_order.h"

namespace linear_client_test {
namespace {

using namespace ri_vevizidav::zoomex::linear::rest;
using namespace zq_core::domain;
namespace json = platform::json;

constexpr std::string_view create_path = "/private/v1/order/create/usdt";

class ZoomexLinearClientTest : public ZoomexClientTest<Client> {
protected:
    // The price and the client order id are fixed; just the quantity varies, which the tests use
    // to land inside or outside the lot bounds.
    static OrderRequest limit_buy(double qty) {
        OrderRequest r;
        r.currency_pair = CurrencyPair("BTC", "USDT");
        r.order_type = OrderType::limit();
        r.time_in_force = TimeInForce::IOC;
        r.quantity = qty;
        r.price = 16500;
        r.client_order_id = ClientOrderId("zx-link-1");
        return r;
    }
    // The parameter names of a recorded request's query, in order.
};

TEST_F(ZoomexLinearClientTest, LoadsTheSymbolListOnceThroughTheCacheAndRefusesDemo) {
    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "zoomex-linear_contract");
    EXPECT_EQ(first->base_url(), zoomex.host());
    ASSERT_EQ(zoomex.requests("/public/v1/symbols").size(), 1u);
    EXPECT_EQ(zoomex.requests("/public/v1/symbols")[0].target, "/public/v1/symbols");
    // The lookup has two layers, the read itself and the entry, which may be absent; both must
    // hold before the text is dereferenced twice below.
    const auto cached = cache->get("openapi.zoomex.com_symbol_info");
    ASSERT_TRUE(cached && *cached);
    // An opening bracket shows that the array was stored without the object that wraps it in the
    // answer.
    EXPECT_EQ((**cached)[0], '[');  // the list alone

    auto second = build(Environment::Mainnet, "mine");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->client_id(), "mine");
    // The second client found the list in the cache the fixture shares between builds, so the
    // count stays at one.
    EXPECT_EQ(zoomex.requests("/public/v1/symbols").size(), 1u);
    EXPECT_EQ(second->unified_symbol_info(), first->unified_symbol_info());
    // Lookups here are plain calls without `run`, because they read the list loaded at
    // construction.
    const auto one = second->find_symbol_info(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1u);
    EXPECT_EQ(one->at("BTCUSDT").quantity_precision, 3);
    EXPECT_EQ(second->find_symbol_info(CurrencyPair("XRP", "USDT")).error().message(),
              "Unable to find symbol info for XRPUSDT");

    auto demo = build(Environment::Demo);
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error().message(), "not implemented: Demo environment is not supported on Zoomex");
    // Three builds have made one request in total: the second used the cache and the demo one was
    // refused before asking.
    EXPECT_EQ(zoomex.requests().size(), 1u);
}

TEST_F(ZoomexLinearClientTest, PlacesAnIocLimitOrderAsAJsonBodyWithTheCredentialsInTheQuery) {
    auto client = build();
    ASSERT_TRUE(client);
    // 0.0159 is cut to 0.015 in the body below; rounding to three decimals would have given 0.016
    // and bought more than was asked.
    auto order = run([&] { return client->place_order(limit_buy(0.0159)); });
    ASSERT_TRUE(order) << order.error().message();
    EXPECT_EQ(order->exchange_order_id.value, "a1b2c3d4-0001-4e5f-8a9b-0c1d2e3f4a5b");
    EXPECT_EQ(order->client_order_id.value, "zx-link-1");
    EXPECT_EQ(order->is_reduce_only, false);
    EXPECT_EQ(order->exchange, exchanges::ZoomexLinear);

    const auto sent = zoomex.requests(create_path);
    ASSERT_EQ(sent.size(), 1u);
    // Only the credentials and the signature are in the query; the order's own fields must not
    // appear here.
    EXPECT_EQ(query_names(sent[0]), (std::vector<std::string>{"api_key", "recv_window", "timestamp", "sign"}));
    EXPECT_EQ(support::query_of(sent[0].target).at("recv_window"), "1500");
    // The body is compared as text, so the sorted order of the names counts, and so do the types:
    // price, quantity and `position_idx` are strings while the two flags are booleans. IOC is
    // spelled out as `ImmediateOrCancel`.
    EXPECT_EQ(sent[0].body,
              R"({"close_on_trigger":false,"order_link_id":"zx-link-1","order_type":"Limit","position_idx":"0",)"
              R"("price":"16500","qty":"0.015","reduce_only":false,"side":"Buy","symbol":"BTCUSDT",)"
              R"("time_in_force":"ImmediateOrCancel"})");
    EXPECT_EQ(zoomex.refused_requests(), 0u);

    // An accepted order answered without the rate-limit fields is placed.
    KN_LOAD_FIXTURE(created, "zoomex/order/create.usdt.response.json");
    // A different order id makes sure that the result below is read from this answer and not from
    // the recorded one.
    std::string bare_answer = support::with_member(*created, {"result", "order_id"}, R"("o-2")");
    // The edits build on one another, so after the loop all three rate-limit fields are gone.
    for (const char* field : {"rate_limit_status", "rate_limit", "rate_limit_reset_ms"}) {
        bare_answer = support::without_member(bare_answer, {field});
    }
    zoomex.set_body("POST /private/v1/order/create/usdt", bare_answer);
    auto bare = run([&] { return client->place_order(limit_buy(1)); });
    ASSERT_TRUE(bare) << bare.error().message();
    EXPECT_EQ(bare->exchange_order_id.value, "o-2");

    // Refused before sending: outside the lot bounds, an unknown pair.
    auto small = run([&] { return client->place_order(limit_buy(0.001)); });
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error().message(), "The quantity is invalid: 0.001, quantity must be within: 0.01, and: 100.0");
    EXPECT_EQ(zoomex.requests(create_path).size(), 2u);
}

TEST_F(ZoomexLinearClientTest, CancelsListsAndReadsTheWallet) {
    auto client = build();
    ASSERT_TRUE(client);
    CancelOrderRequest cancel;
    cancel.currency_pair = CurrencyPair("BTC", "USDT");
    // The type of the id picks the parameter: a client order id goes out as `order_link_id`, and
    // no `order_id` is sent beside it.
    cancel.order_id = ClientOrderId("abc");
    // Extra parameters of a cancel are dropped, which the exact list of names below confirms.
    cancel.extra_params = ExtraParams{{"note", "never sent"}};
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->exchange_order_id.value, "a1b2c3d4-0001-4e5f-8a9b-0c1d2e3f4a5b");
    // The client order id passed in is not copied into the result, so a caller has to keep it.
    EXPECT_TRUE(cancelled->client_order_id.value.empty());
    const auto cancels = zoomex.requests("/private/v1/order/cancel/usdt");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(query_names(cancels[0]),
              (std::vector<std::string>{"api_key", "order_link_id", "recv_window", "symbol", "timestamp", "sign"}));
    EXPECT_TRUE(cancels[0].body.empty());

    // The same request without its pair must fail before sending; the count of cancels stays at
    // one.
    cancel.currency_pair.reset();
    EXPECT_EQ(run([&] { return client->cancel_order(cancel); }).error().message(), "Symbol is required!");
    EXPECT_EQ(zoomex.requests("/private/v1/order/cancel/usdt").size(), 1u);

    auto open = run([&] {
        // Of the caller's extra parameters only `limit` and `page` pass. `status` is dropped, and
        // so is `Limit`, because names are matched with their case.
        return client->get_open_orders(std::nullopt,
                                       ExtraParams{{"limit", "5"}, {"page", "2"}, {"status", "x"}, {"Limit", "9"}});
    });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 2u);
    EXPECT_EQ((*open)[1].is_reduce_only, true);
    const auto lists = zoomex.requests("/private/v1/order/list/usdt");
    EXPECT_EQ(query_names(lists.at(0)),
              (std::vector<std::string>{"api_key", "limit", "page", "recv_window", "timestamp", "sign"}));

    // The list of currencies does not narrow the result: two balances come back although BTC alone
    // was asked for.
    auto balances = run([&] { return client->get_account_balance(std::vector<std::string>{"BTC"}, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().message();
    EXPECT_EQ(balances->size(), 2u);
    EXPECT_EQ(zoomex.refused_requests(), 0u);
}

TEST_F(ZoomexLinearClientTest, FailuresComeBackAsTheirErrors) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::string wallet = "GET /private/v1/asset/wallet/balance";
    // Taken from the real clock, five minutes ahead in milliseconds, because the client compares
    // the reset with the current time and a fixed instant would sooner or later be past.
    const auto reset = std::chrono::duration_cast<std::chrono::milliseconds>(
                           (std::chrono::system_clock::now() + std::chrono::minutes(5)).time_since_epoch())
                           .count();
    struct Row {
        const char* name;
        support::ScriptedResponse answer;
        ExchangeErrorKind kind;
        std::string message_start;
    };
    // The rows follow the layers of an answer. A 403 is a ban and a 500 an unavailable service,
    // whatever the body; with 200 the body decides, first by its code and then by whether it has a
    // `result`. Code 0 alone is thus not enough for success.
    const Row rows[] = {
        {"rate limited",
         support::zoomex_answer(200, R"({"ret_code":10006,"ret_msg":"Too many visits!","rate_limit_reset_ms":)" +
                                         std::to_string(reset) + "}"),
         ExchangeErrorKind::RateLimit, ""},
        {"refused", support::zoomex_answer(200, R"({"ret_code":10003,"ret_msg":"invalid api_key"})"),
         ExchangeErrorKind::Unknown, "invalid api_key"},
        {"banned", support::zoomex_answer(403, ""), ExchangeErrorKind::RateLimit,
         "Your IP has been either temporarily banned by Zoomex."},
        {"a proxy page", support::zoomex_answer(500, "<html>oops</html>"), ExchangeErrorKind::ServiceUnavailable,
         "status 500, content: <html>oops</html>"},
        {"empty", support::zoomex_answer(200, ""), ExchangeErrorKind::ParsingError,
         "Unable to parse response.content: "},
        {"no result", support::zoomex_answer(200, R"({"ret_code":0,"ret_msg":"OK"})"), ExchangeErrorKind::ParsingError,
         "Unable to parse order: missing field `result`"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zoomex.fail_next(wallet, row.answer);
        auto balances = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
        ASSERT_FALSE(balances);
        const auto* error = exchange_error(balances.error());
        ASSERT_NE(error, nullptr) << balances.error().message();
        EXPECT_EQ(error->error_type.kind(), row.kind);
        EXPECT_TRUE(error->message.starts_with(row.message_start)) << error->message;
        // The ban is a rate limit as well but carries no reset, so the empty `message_start`
        // singles out the row that must have a wait.
        if (row.kind == ExchangeErrorKind::RateLimit && row.message_start.empty()) {
            ASSERT_TRUE(error->error_type.retry_after());
            // The wait started near five minutes; asking for more than four leaves a minute for a
            // slow run.
            EXPECT_GT(*error->error_type.retry_after(), std::chrono::minutes(4));
        }
    }
    // An answer that comes too late must also end in an error and not leave the call waiting.
    zoomex.fault_next("/private/v1/asset/wallet/balance", support::AnswerFault::Late);
    EXPECT_FALSE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); }));
}

TEST_F(ZoomexLinearClientTest, RefusedOperationsFailAtOnceAndNothingSecretIsLogged) {
    // Placed before the build so that what is logged during construction and the symbol request is
    // searched too.
    platform::log::ScopedCapture capture;
    auto client = build();
    ASSERT_TRUE(client);
    // Counted after the build, which itself asks for the symbol list.
    const std::size_t before = zoomex.requests().size();
    EXPECT_EQ(
        run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }).error().message(),
        "ZoomexLinear has yet to implement cancel_all_orders");
    EXPECT_EQ(run([&] { return client->replace_order(ReplaceOrderRequest{}); }).error().message(),
              "ZoomexLinear does not support replace_order");
    EXPECT_EQ(run([&] { return client->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
              "zoomex_linear API does not support get open positions yet!");
    EXPECT_EQ(run([&] { return client->place_batch_order({}); }).error().message(),
              "ZoomexLinear has yet to implement place_batch_order");
    EXPECT_EQ(zoomex.requests().size(), before);

    ASSERT_TRUE(run([&] { return client->place_order(limit_buy(1)); }));
    // One accepted order and one dropped connection send both the success path and the failure
    // path through the log before it is searched.
    zoomex.fault_next(std::string(create_path), support::AnswerFault::Drop);
    EXPECT_FALSE(run([&] { return client->place_order(limit_buy(1)); }));
    const std::string shown = platform::text::debug(*client);
    EXPECT_EQ(shown.find("planted"), std::string::npos);
    EXPECT_NE(shown.find("SHA256"), std::string::npos);
    const auto sent = zoomex.requests(create_path);
    ASSERT_FALSE(sent.empty());
    // Read from the last recorded request, so the search below looks for a signature that was
    // really sent and not for a made-up text.
    const std::string signature = support::query_of(sent.back().target).at("sign");
    // Without this the two zero counts below would also hold for a capture that recorded nothing.
    EXPECT_GT(capture->count(), 0u);
    EXPECT_EQ(capture->count({.contains = "planted"}), 0u) << capture->report();
    EXPECT_EQ(capture->count({.contains = signature}), 0u) << capture->report();
}

TEST_F(ZoomexLinearClientTest, OpenOrdersKeepOnlyTheOrdersStillOpen) {
    KN_LOAD_FIXTURE(listed, "zoomex/order/list.usdt.response.json");
    json::Value answer = support::json_of(*listed);
    // A reference into `answer`, so clearing and filling it changes the document that is served
    // later.
    json::Value::Array& data = *answer.if_object()->at("result").if_object()->at("data").if_array();
    // This has to be a copy: the next line clears the array, and a reference to its first element
    // would dangle.
    const json::Value order = data.at(0);
    data.clear();
    const std::vector<std::string> statuses = {"Created",
                                               "New",
                                               "PartiallyFilled",
                                               "Untriggered",
                                               "Filled",
                                               "Cancelled",
                                               "PartiallyFilledCanceled",
                                               "Rejected",
                                               "Triggered",
                                               "Active",
                                               "Deactivated",
                                               "PendingCancel"};
    for (const std::string& status : statuses) {
        // Each entry starts from the same recorded order and differs in status and id alone. With
        // ids such as `id-Filled`, the result shows directly which statuses were kept.
        json::Value entry = order;
        entry.if_object()->insert_or_assign("order_status", json::Value(status));
        entry.if_object()->insert_or_assign("order_id", json::Value("id-" + status));
        data.push_back(std::move(entry));
    }
    zoomex.set_body("GET /private/v1/order/list/usdt", json::to_string(answer));
    auto client = build();
    ASSERT_TRUE(client);
    auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    // Collected in the order returned, so the comparison also checks that filtering keeps the
    // listing order. Of the twelve statuses five remain; `Triggered`, `Active` and `Deactivated`
    // are left out along with the finished ones.
    std::vector<std::string> ids;
    for (const auto& listed_order : *open) ids.push_back(listed_order.exchange_order_id.value);
    // New, partially filled and untriggered; a status the unified vocabulary does not name is kept.
    EXPECT_EQ(ids, (std::vector<std::string>{"id-Created", "id-New", "id-PartiallyFilled", "id-Untriggered",
                                             "id-PendingCancel"}));
}

// Each documented answer without a member its operation reports: a ParsingError naming it.
TEST_F(ZoomexLinearClientTest, AnswersWithoutWhatTheOperationReportsAreParsingErrors) {
    KN_LOAD_FIXTURE(created, "zoomex/order/create.usdt.response.json");
    KN_LOAD_FIXTURE(cancelled, "zoomex/order/cancel.response.json");
    KN_LOAD_FIXTURE(listed, "zoomex/order/list.usdt.response.json");
    KN_LOAD_FIXTURE(wallet, "zoomex/account/wallet-balance.response.json");
    KN_LOAD_FIXTURE(symbols, "zoomex/market/symbols.response.json");
    // The helpers below fix the path into one kind of answer each, so a case names just the member
    // it removes. The `0` in their paths is the first element of the array.
    const auto without = [](const std::string& text, std::initializer_list<std::string_view> path) {
        return support::without_member(text, path);
    };
    const auto placed_without = [&](std::string_view key) { return without(*created, {"result", key}); };
    const auto listed_without = [&](std::string_view key) { return without(*listed, {"result", "data", "0", key}); };
    const auto symbol_without = [&](std::string_view filter, std::string_view key) {
        return without(*symbols, {"result", "0", filter, key});
    };
    struct Case {
        std::string route;
        std::string body;
        std::string error;  // what the message names
    };
    const std::string place = "POST /private/v1/order/create/usdt";
    const std::string cancel = "POST /private/v1/order/cancel/usdt";
    const std::string list = "GET /private/v1/order/list/usdt";
    const std::string balance = "GET /private/v1/asset/wallet/balance";
    const std::string listing = "GET /public/v1/symbols";
    // The message does not always use the name on the wire: removing `min_trading_qty` is reported
    // as `min_trading_quantity`, and `qty_step` as `quantity_step`. A client that filled a default
    // for one of these members would fail its row, since the call would then succeed.
    const Case cases[] = {
        {place, support::with_member(*created, {"result", "order_id"}, R"("")"), "empty field `order_id`"},
        {place, placed_without("order_id"), "missing field `order_id`"},
        {place, placed_without("symbol"), "missing field `symbol`"},
        {place, placed_without("side"), "missing field `side`"},
        {place, placed_without("order_type"), "missing field `order_type`"},
        {place, placed_without("price"), "missing field `price`"},
        {place, placed_without("qty"), "missing field `qty`"},
        {place, placed_without("time_in_force"), "missing field `time_in_force`"},
        {place, placed_without("order_link_id"), "missing field `order_link_id`"},
        {place, placed_without("reduce_only"), "missing field `reduce_only`"},
        {cancel, support::with_member(*cancelled, {"result", "order_id"}, R"("")"), "empty field `order_id`"},
        {list, listed_without("order_status"), "missing field `order_status`"},
        {list, listed_without("side"), "missing field `side`"},
        {list, listed_without("price"), "missing field `price`"},
        {list, listed_without("qty"), "missing field `qty`"},
        {balance, without(*wallet, {"result", "USDT", "wallet_balance"}), "missing field `wallet_balance`"},
        {balance, without(*wallet, {"result", "BTC", "available_balance"}), "missing field `available_balance`"},
        {listing, without(*symbols, {"result", "0", "base_currency"}), "missing field `base_currency`"},
        {listing, without(*symbols, {"result", "0", "lot_size_filter"}), "missing field `lot_size_filter`"},
        {listing, symbol_without("price_filter", "tick_size"), "missing field `tick_size`"},
        {listing, symbol_without("lot_size_filter", "min_trading_qty"), "missing field `min_trading_quantity`"},
        {listing, symbol_without("lot_size_filter", "max_trading_qty"), "missing field `max_trading_quantity`"},
        {listing, symbol_without("lot_size_filter", "qty_step"), "missing field `quantity_step`"},
    };
    // Built from the recorded list before any answer is replaced, so this client stays usable for
    // the order, cancel, list and balance cases.
    auto client = build();
    ASSERT_TRUE(client);
    CancelOrderRequest cancellation;
    cancellation.currency_pair = CurrencyPair("BTC", "USDT");
    cancellation.order_id = ExchangeOrderId("a1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        zoomex.fail_next(c.route, support::zoomex_answer(200, c.body));
        GeneralError error("answered");
        // Generic because the operations return different result types; it copies the error out so
        // that one set of checks after the branches serves them all.
        const auto failed = [&error](const auto& outcome) {
            if (!outcome) error = outcome.error();
            return !outcome;
        };
        if (c.route == place) {
            // A quantity of 1 lies between the bounds of 0.01 and 100, so the order is sent and
            // meets the edited answer.
            ASSERT_TRUE(failed(run([&] { return client->place_order(limit_buy(1)); })));
        } else if (c.route == cancel) {
            ASSERT_TRUE(failed(run([&] { return client->cancel_order(cancellation); })));
        } else if (c.route == list) {
            // A listed record without it does not read: left out, named among the list's records that did not read.
            auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
            ASSERT_TRUE(open) << open.error().to_string();
            ASSERT_EQ(open->unread.size(), 1u);
            EXPECT_NE(open->unread[0].reason.find(c.error), std::string::npos) << open->unread[0].reason;
            // One unreadable record does not fail the whole listing, so there is no error here for
            // the checks below to inspect.
            continue;
        } else if (c.route == balance) {
            ASSERT_TRUE(failed(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); })));
        } else {
            // The first build left a good list in the cache, and a new client would take it
            // without asking. An empty cache forces the request that receives the edited list.
            cache = new_string_cache(10);
            ASSERT_TRUE(failed(build()));
        }
        ASSERT_NE(exchange_error(error), nullptr) << error.message();
        EXPECT_EQ(exchange_error(error)->kind(), ExchangeErrorKind::ParsingError);
        const std::string& message = exchange_error(error)->message;
        // The same opening is used for symbols and balances too, so it does not tell which
        // operation failed; the field name checked next does.
        EXPECT_TRUE(message.starts_with("Unable to parse order: ")) << message;
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace linear_client_test
