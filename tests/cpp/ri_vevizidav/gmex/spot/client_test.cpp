// The Gmex spot client against the stand-in: construction through the cache, the placement and cancellation bodies
// byte for byte, the refusals that send nothing, open orders, failed answers and answers that do not say what
// happened.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/gmex/client_fixture.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "support/request_parts.h"
#include "zq_core/domain/unified_order.h"

namespace spot_client_test {
namespace {

using namespace zq_core::domain;
namespace gmex = ri_vevizidav::gmex;

constexpr std::string_view market_list = "/api/open/exchange/getMarketList";
constexpr std::string_view store = "/api/open/exchange/storeEntrust";
constexpr std::string_view cancel = "/api/open/exchange/cancelEntrust";
constexpr std::string_view current = "/api/open/exchange/getCurrentEntrust";

// Leaves the client order id and the post-only flag unset; a test that needs them sets them on the
// result.
OrderRequest order(CurrencyPair pair, OrderSide side, OrderType type, double quantity, double price) {
    OrderRequest request;
    request.currency_pair = std::move(pair);
    request.side = side;
    request.order_type = type;
    request.quantity = quantity;
    request.price = price;
    return request;
}

TEST_F(GmexClientTest, ItIsBuiltOnceFromGmexThenFromTheCache) {
    // Opened before the first client is built, so that the search for the key below covers what
    // construction logs.
    platform::log::ScopedCapture capture;
    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    // Building a client fetches the market list, which is why later tests count one request before
    // any order is sent.
    ASSERT_EQ(gmex.requests(market_list).size(), 1u);
    EXPECT_EQ(gmex.requests(market_list)[0].target, market_list);  // no query
    EXPECT_EQ(first->client_id(), "gmex-spot");
    // Only the first coin entry's markets.
    EXPECT_EQ(first->symbol_info().size(), 2u);
    EXPECT_EQ(first->unified_symbol_info().count("ETH/BTC"), 0u);

    // Another client id in the same environment still finds the cached list: the cache key is made
    // of API type, endpoint and address, not of the client. The request count therefore stays at
    // 1.
    auto second = build(Environment::Mainnet, "acct-7");
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(gmex.requests(market_list).size(), 1u);
    EXPECT_EQ(second->client_id(), "acct-7");
    EXPECT_EQ(second->unified_symbol_info(), first->unified_symbol_info());

    // A given pair narrows the result to one entry, no pair returns the whole table, and an
    // unknown pair is an error naming it, not an empty table.
    auto found = second->find_symbol_info(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 1u);
    EXPECT_EQ(found->count("BTC/USDT"), 1u);
    EXPECT_EQ(second->find_symbol_info(CurrencyPair("ETH", "BTC")).error().message(),
              "Unable to find symbol info for ETH/BTC");
    EXPECT_EQ(second->find_symbol_info(std::nullopt)->size(), 2u);

    EXPECT_EQ(build(Environment::Demo).error().message(), "not implemented: Demo environment is not supported on Gmex");
    // Counts requests to any path, so the demo client was refused before anything was sent.
    EXPECT_EQ(gmex.requests().size(), 1u);
    EXPECT_EQ(platform::text::debug(*first).find("planted"), std::string::npos);
    EXPECT_EQ(capture->count({.contains = "planted-gmex-key"}), 0u) << capture->report();
    EXPECT_EQ(gmex.refused_requests(), 0u);
}

TEST_F(GmexClientTest, AnAnswerWithoutCoinsBuildsNoMarketsAndAFailedOneBuildsNothing) {
    support::ScriptedResponse empty;
    // An empty list of coins is a valid answer: the client is built, only without markets.
    empty.body = R"({"code":0,"message":"","data":[]})";
    gmex.fail_next(std::string(market_list), empty);
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    EXPECT_TRUE(client->unified_symbol_info().empty());

    cache = new_string_cache(10);
    support::ScriptedResponse refused;
    refused.status = 400;
    refused.body = "<html>bad request</html>";
    gmex.fail_next(std::string(market_list), refused);
    auto failed = build();
    ASSERT_FALSE(failed);
    // Null when the failure is not an exchange error, hence the check before the pointer is used.
    // It points into the failed result, which has to outlive it.
    const auto* error = exchange_error(failed.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), ExchangeErrorKind::Unknown);
    EXPECT_EQ(error->message, "status 400, content: <html>bad request</html>");
    // Nothing was stored: the next client asks again.
    ASSERT_TRUE(build());
    // Three requests: the empty answer, the refusal and the last build. Had the failure been
    // cached, the last one would not have been sent.
    EXPECT_EQ(gmex.requests(market_list).size(), 3u);
}

TEST_F(GmexClientTest, PlacementBodiesAreSentByteForByte) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    struct Case {
        const char* name;
        OrderRequest request;
        std::string body;
    };
    // Set up apart from the table because it needs two fields that the helper leaves unset. The
    // post-only flag changes the type sent from 1 to 4, and the given id is sent in place of a
    // generated one.
    OrderRequest post_only = order(CurrencyPair("XRP", "USDT"), OrderSide::Sell, OrderType::limit(), 0.129, 2.5);
    post_only.post_only = true;
    post_only.client_order_id = ClientOrderId("mine-1");
    // A market buy sends what is to be spent, 0.0005 × 30000 = 15, so its quantity may lie under
    // the minimum of 0.001. The other orders send the quantity cut to the market's decimals: 0.129
    // becomes 0.12, where rounding would ask for more than was wanted. The price fills both price
    // fields, and the amount is repeated as the total. Where the id is generated, the expected
    // text stops at its opening quote.
    const Case cases[] = {
        {"market buy: the quote amount, the minimum not applied",
         order(CurrencyPair("BTC", "USDT"), OrderSide::Buy, OrderType::market(), 0.0005, 30000),
         R"({"trigger_price":"30000","entrust_price":"30000","amount":"15","direction":"buy","total":"15",)"
         R"("symbol":"BTC/USDT","type":2,"client_order_id":")"},
        {"limit sell: cut toward zero",
         order(CurrencyPair("XRP", "USDT"), OrderSide::Sell, OrderType::limit(), 0.129, 2.5),
         R"({"trigger_price":"2.5","entrust_price":"2.5","amount":"0.12","direction":"sell","total":"0.12",)"
         R"("symbol":"XRP/USDT","type":1,"client_order_id":")"},
        {"post-only limit with its own id", post_only,
         R"({"trigger_price":"2.5","entrust_price":"2.5","amount":"0.12","direction":"sell","total":"0.12",)"
         R"("symbol":"XRP/USDT","type":4,"client_order_id":"mine-1"})"},
        {"the minimum itself", order(CurrencyPair("BTC", "USDT"), OrderSide::Sell, OrderType::market(), 0.001, 0),
         R"({"trigger_price":"0","entrust_price":"0","amount":"0.001","direction":"sell","total":"0.001",)"
         R"("symbol":"BTC/USDT","type":2,"client_order_id":")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        // Takes the latest request, since earlier rows have left theirs in the list.
        const auto sent = gmex.requests(store).back();
        EXPECT_EQ(sent.method, "POST");
        // Compares only as far as the expected text goes, because a generated id differs from run
        // to run.
        EXPECT_EQ(sent.body.substr(0, c.body.size()), c.body);
        // The id sent (given or generated) and Gmex's id come back.
        EXPECT_FALSE(placed->client_order_id.value.empty());
        // Completes the check of the body: the id returned to the caller is the one sent, and it
        // is the last member.
        EXPECT_NE(sent.body.find("\"client_order_id\":\"" + placed->client_order_id.value + "\"}"), std::string::npos);
        EXPECT_FALSE(placed->exchange_order_id.value.empty());
        // The caller gets back the quantity asked for, not the one sent: 0.129 where the body said
        // 0.12.
        EXPECT_EQ(placed->quantity, c.request.quantity);
        EXPECT_EQ(placed->symbol, c.request.currency_pair.to_symbol('/'));
    }
    EXPECT_EQ(gmex.refused_requests(), 0u);
}

TEST_F(GmexClientTest, RefusedOrdersSendNothing) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        OrderRequest request;
        std::string error;
    };
    // The pair is checked before the type: the stop order for DOGE fails on its pair, and only the
    // one for BTC on its type. A market sell of 0.0005 is under the minimum and refused, though a
    // market buy of the same quantity is accepted above. The error quotes the quantity as given,
    // before any cutting.
    const Case cases[] = {
        {order(CurrencyPair("DOGE", "USDT"), OrderSide::Buy, OrderType::limit(), 1, 1),
         R"(This currency pair is invalid: CurrencyPair { base: "DOGE", quote: "USDT" })"},
        {order(CurrencyPair("DOGE", "USDT"), OrderSide::Buy, OrderType::stop_limit(Direction::Up, 1), 1, 1),
         R"(This currency pair is invalid: CurrencyPair { base: "DOGE", quote: "USDT" })"},
        {order(CurrencyPair("BTC", "USDT"), OrderSide::Sell, OrderType::market(), 0.0005, 30000),
         "The quantity is invalid: 0.0005, limit quantity must be larger than: 0.001"},
        {order(CurrencyPair("BTC", "USDT"), OrderSide::Buy, OrderType::limit(), 0.00005, 30000),
         "The quantity is invalid: 5e-5, limit quantity must be larger than: 0.001"},
        {order(CurrencyPair("BTC", "USDT"), OrderSide::Buy, OrderType::limit(), std::nan(""), 30000),
         "The quantity is invalid: NaN, limit quantity must be larger than: 0.001"},
        {order(CurrencyPair("BTC", "USDT"), OrderSide::Buy, OrderType::limit(), infinity, 30000),
         "The quantity is invalid: inf, limit quantity must be larger than: 0.001"},
        {order(CurrencyPair("BTC", "USDT"), OrderSide::Buy, OrderType::market(), 1, infinity),
         "The quantity is invalid: 1.0, limit quantity must be larger than: 0.001"},
        {order(CurrencyPair("BTC", "USDT"), OrderSide::Buy, OrderType::stop_limit(Direction::Up, 1), 1, 1),
         "not implemented: unimplemented order type in gmex spot"},
    };
    for (const Case& c : cases) {
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), c.error);
    }
    // An exchange order id is not enough, since the body of such a cancellation names the symbol
    // as well.
    CancelOrderRequest without_pair{std::nullopt, ExchangeOrderId("123"), std::nullopt};
    EXPECT_EQ(run([&] { return client->cancel_order(without_pair); }).error().message(), "Symbol is required!");
    // Counted over all paths, so neither the refused orders nor the refused cancellation reached
    // Gmex.
    EXPECT_EQ(gmex.requests().size(), 1u);  // the market list alone
}

TEST_F(GmexClientTest, CancellationsNameTheOrderEitherWay) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    struct Case {
        CancelOrderRequest request;
        std::string body;
    };
    // Cancelling by exchange id needs the order's side, taken from the extra parameter "side": buy
    // gives 1 and sell gives 2, in either case of letters. The name itself must match exactly, so
    // "Side" counts as absent and gives 1, while an unknown value such as "bid" gives 2.
    // Cancelling by client id sends the id alone, without side or symbol.
    const Case cases[] = {
        {{CurrencyPair("BTC", "USDT"), ExchangeOrderId("123"), ExtraParams{{"side", "SELL"}}},
         R"({"entrust_id":"123","entrust_type":2,"symbol":"BTC/USDT"})"},
        {{CurrencyPair("BTC", "USDT"), ExchangeOrderId("123"), ExtraParams{{"side", "Buy"}}},
         R"({"entrust_id":"123","entrust_type":1,"symbol":"BTC/USDT"})"},
        {{CurrencyPair("BTC", "USDT"), ExchangeOrderId("123"), ExtraParams{{"Side", "sell"}}},
         R"({"entrust_id":"123","entrust_type":1,"symbol":"BTC/USDT"})"},
        {{CurrencyPair("BTC", "USDT"), ExchangeOrderId("123"), ExtraParams{{"side", "bid"}}},
         R"({"entrust_id":"123","entrust_type":2,"symbol":"BTC/USDT"})"},
        {{CurrencyPair("BTC", "USDT"), ClientOrderId("c-100"), ExtraParams{{"side", "sell"}}},
         R"({"client_order_id":"c-100"})"},
    };
    for (const Case& c : cases) {
        auto cancelled = run([&] { return client->cancel_order(c.request); });
        ASSERT_TRUE(cancelled) << cancelled.error().message();
        EXPECT_EQ(gmex.requests(cancel).back().body, c.body);
        // The result repeats the id from the request, because Gmex's answer holds none. A client
        // id such as "c-100" comes back in the exchange id's place too, and the client id stays
        // empty.
        EXPECT_EQ(cancelled->exchange_order_id.value, c.request.order_id.to_string());
        EXPECT_TRUE(cancelled->client_order_id.value.empty());
        EXPECT_TRUE(cancelled->orig.data.is_null());
    }
}

TEST_F(GmexClientTest, OpenOrdersAreOnePageWithTheEncodedPair) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    // The page is not passed on: the target checked below is the bare path, without a query.
    ExtraParams ignored{{"page", "2"}};
    auto all = run([&] { return client->get_open_orders(std::nullopt, ignored); });
    ASSERT_TRUE(all) << all.error().message();
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[1].side, OrderSide::Sell);
    EXPECT_EQ(gmex.requests(current).back().target, current);
    auto one = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(one);
    // The slash of the pair must be encoded as %2F inside the query.
    EXPECT_EQ(gmex.requests(current).back().target, std::string(current) + "?symbol=BTC%2FUSDT");

    // An order that does not convert fails the call with its text.
    KN_LOAD_FIXTURE(listed, "gmex/current-entrust.response.json");
    // Changes the side code of the first order to 3 and leaves the second valid. The call fails as
    // a whole, so a caller never takes a shortened list for the full one.
    gmex.fail_next(std::string(current),
                   support::json_answer(support::with_member(*listed, {"data", "data", "0", "entrust_type"}, "3")));
    EXPECT_EQ(run([&] { return client->get_open_orders(std::nullopt, std::nullopt); }).error().message(),
              "Invalid order side from gmex-wsserver: 3");
}

TEST_F(GmexClientTest, FailedAnswersAreErrors) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    const OrderRequest request = order(CurrencyPair("BTC", "USDT"), OrderSide::Buy, OrderType::limit(), 1, 30000);

    support::ScriptedResponse refused;
    refused.status = 404;
    refused.body = R"({"code":404,"message":"no such order","data":null})";
    // Replaces only the next answer on this path, so it has to be set right before the call it is
    // meant for.
    gmex.fail_next(std::string(cancel), refused);
    CancelOrderRequest by_id{CurrencyPair("BTC", "USDT"), ExchangeOrderId("1"), std::nullopt};
    auto cancelled = run([&] { return client->cancel_order(by_id); });
    ASSERT_FALSE(cancelled);
    ASSERT_NE(exchange_error(cancelled.error()), nullptr);
    // Under a status of refusal, Gmex's answer gives the error its code and text.
    EXPECT_EQ(*exchange_error(cancelled.error()),
              ExchangeError::make(ExchangeErrorKind::Unknown, "no such order", 404));
    // A cancellation answered 200 with a code other than 0 is Gmex's refusal, never a cancelled order.
    gmex.fail_next(std::string(cancel),
                   support::json_answer(R"({"code":10001,"message":"invalid api-key","data":null})"));
    // Without the check of the code, this answer would read as a cancellation, since its shape is
    // the same and a null data is normal there.
    auto refused_cancel = run([&] { return client->cancel_order(by_id); });
    ASSERT_FALSE(refused_cancel);
    const ExchangeError* refusal = exchange_error(refused_cancel.error());
    ASSERT_NE(refusal, nullptr) << refused_cancel.error().message();
    EXPECT_EQ(refusal->kind(), ExchangeErrorKind::Unknown);
    EXPECT_EQ(refusal->message, "invalid api-key");
    EXPECT_EQ(refusal->code, 10001);

    // The request was sent but its answer cannot be read, so the caller must not take this for a
    // refusal: the error does not say whether the order exists.
    gmex.fault_next(std::string(store), support::AnswerFault::NotJson);
    auto placed = run([&] { return client->place_order(request); });
    ASSERT_FALSE(placed);
    ASSERT_NE(exchange_error(placed.error()), nullptr);
    EXPECT_EQ(exchange_error(placed.error())->kind(), ExchangeErrorKind::ParsingError);
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // parser's own words open.
    EXPECT_EQ(exchange_error(placed.error())->message.rfind("Unable to parse order: ", 0), 0u);

    // An answer that comes too late has its own kind of error, which lets callers tell it from a
    // refusal.
    gmex.fault_next(std::string(current), support::AnswerFault::Late);
    auto late = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_FALSE(late);
    ASSERT_NE(exchange_error(late.error()), nullptr);
    EXPECT_EQ(exchange_error(late.error())->kind(), ExchangeErrorKind::Timeout);
}

// Each documented answer without a member its operation reports: a ParsingError naming it (a refusal answered 200 is
// Gmex's refusal, not an answer that does not read: client/answer_refusals_test.cpp).
TEST_F(GmexClientTest, AnswersWithoutWhatTheOperationReportsAreParsingErrors) {
    KN_LOAD_FIXTURE(markets, "gmex/market-list.response.json");
    KN_LOAD_FIXTURE(placed, "gmex/store-entrust.response.json");
    KN_LOAD_FIXTURE(listed, "gmex/current-entrust.response.json");
    KN_LOAD_FIXTURE(cancelled, "gmex/cancel-entrust.response.json");
    const std::string no_data = R"({"code":0,"message":"success"})";
    const auto without = [](const std::string& text, std::initializer_list<std::string_view> path) {
        return support::without_member(text, path);
    };
    // Removes one member from the first market of the first coin, the part of the answer a client
    // is built from.
    const auto without_market = [&](std::string_view key) {
        return without(*markets, {"data", "0", "marketInfoList", "0", key});
    };
    const auto without_order = [&](std::string_view key) { return without(*listed, {"data", "data", "0", key}); };
    enum class Call : std::uint8_t { Build, Place, Cancel, OpenOrders };
    struct Case {
        Call call;
        std::string body;
        std::string error;  // what the message names
    };
    // A placement must return an id, so null and an empty string are errors too, with a text of
    // their own as the field is present. A cancellation accepts null, and only a missing data
    // fails it. For open orders the outer and the inner data give the same text, so those two rows
    // differ only in the body.
    const Case cases[] = {
        {Call::Build, no_data, "missing field `data`"},
        {Call::Build, without(*markets, {"data", "0", "marketInfoList"}), "missing field `marketInfoList`"},
        {Call::Build, without_market("pair_name"), "missing field `pair_name`"},
        {Call::Build, without_market("qty_decimals"), "missing field `qty_decimals`"},
        {Call::Build, without_market("price_decimals"), "missing field `price_decimals`"},
        {Call::Build, without_market("min_qty"), "missing field `min_qty`"},
        {Call::Build, without_market("tickSize"), "missing field `tickSize`"},
        {Call::Build, without_market("lastPrice"), "missing field `lastPrice`"},
        {Call::Place, no_data, "missing field `data`"},
        {Call::Place, support::with_member(*placed, {"data"}, "null"), "no order id in field `data`"},
        {Call::Place, support::with_member(*placed, {"data"}, R"("")"), "no order id in field `data`"},
        {Call::Cancel, no_data, "missing field `data`"},
        {Call::Cancel, without(*cancelled, {"code"}), "missing field `code`"},
        {Call::OpenOrders, no_data, "missing field `data`"},
        {Call::OpenOrders, without(*listed, {"data", "data"}), "missing field `data`"},
        {Call::OpenOrders, without_order("id"), "missing field `id`"},
        {Call::OpenOrders, without_order("entrust_type"), "missing field `entrust_type`"},
        {Call::OpenOrders, without_order("type"), "missing field `type`"},
        {Call::OpenOrders, without_order("symbol"), "missing field `symbol`"},
        {Call::OpenOrders, without_order("entrust_price"), "missing field `entrust_price`"},
        {Call::OpenOrders, without_order("amount"), "missing field `amount`"},
        {Call::OpenOrders, without_order("client_order_id"), "missing field `client_order_id`"},
    };
    // Built before any answer is scripted, as it needs a good market list of its own. The rows
    // that build further clients do not touch it.
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    const OrderRequest request = order(CurrencyPair("BTC", "USDT"), OrderSide::Buy, OrderType::limit(), 1, 30000);
    const CancelOrderRequest cancellation{CurrencyPair("BTC", "USDT"), ExchangeOrderId("1"), std::nullopt};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Outlives the switch, because the checks below need the error after the result that held
        // it is gone.
        GeneralError error("answered");
        // Generic because the operations return different result types; it copies the error out
        // and reports whether there was one.
        const auto failed = [&error](const auto& outcome) {
            if (!outcome) error = outcome.error();
            return !outcome;
        };
        switch (c.call) {
            case Call::Build:
                // With the old cache the market list would come from memory, and the scripted
                // answer would wait unused.
                cache = new_string_cache(10);
                gmex.fail_next(std::string(market_list), support::json_answer(c.body));
                ASSERT_TRUE(failed(build()));
                break;
            case Call::Place:
                gmex.fail_next(std::string(store), support::json_answer(c.body));
                ASSERT_TRUE(failed(run([&] { return client->place_order(request); })));
                break;
            case Call::Cancel:
                gmex.fail_next(std::string(cancel), support::json_answer(c.body));
                ASSERT_TRUE(failed(run([&] { return client->cancel_order(cancellation); })));
                break;
            case Call::OpenOrders:
                gmex.fail_next(std::string(current), support::json_answer(c.body));
                ASSERT_TRUE(failed(run([&] { return client->get_open_orders(std::nullopt, std::nullopt); })));
                break;
        }
        // Null here means that the failure was reported as something other than an exchange error.
        ASSERT_NE(exchange_error(error), nullptr) << error.message();
        EXPECT_EQ(exchange_error(error)->kind(), ExchangeErrorKind::ParsingError);
        const std::string& message = exchange_error(error)->message;
        // The words after this beginning depend on the operation, so only the common part and the
        // named field are checked.
        EXPECT_TRUE(message.starts_with("Unable to parse ")) << message;
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace spot_client_test
