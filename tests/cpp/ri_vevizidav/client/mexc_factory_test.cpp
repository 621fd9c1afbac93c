// The factory's MEXC markets: every unified operation through create_rest_client against the stand-in (reached
// through KESTRELON_ENDPOINT_OVERRIDES), the symbol information the local trader loads, and the environments MEXC
// does not serve.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/mexc_stand_ins.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "support/mexc_stand_in.h"
#include "zq_core/domain/exchanges/mexc.h"

namespace mexc_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;
using zq_core::client::rest::RestClientError;

// Gives every client of these tests the same key and secret. The secret must not be empty, since
// `walk_markets` searches the client's debug form for it and an empty string is found in any text.
// Only the test of refused environments passes an `environment`; the others take Mainnet.
ExchangeCredentials account(Exchange exchange, Environment environment = Environment::Mainnet) {
    return ExchangeCredentials::make(exchange, environment, "mexc-key", "mexc-secret");
}

void walk_spot(const UnifiedRestClient& c) {
    auto& mexc = mexc_stand_ins().mexc;
    const CurrencyPair pair("BTC", "USDT");
    auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
    // With neither filter given the whole list comes back, keyed by the exchange's own spelling:
    // `BTCUSDT` on spot, where the futures walk finds `BTC_USDT`.
    ASSERT_TRUE(symbols && symbols->size() == 2 && symbols->count("BTCUSDT") == 1);

    // A market buy of 0.5 at 100 sends its base quantity.
    OrderRequest order;
    order.currency_pair = pair;
    order.order_type = OrderType::market();
    order.side = OrderSide::Buy;
    order.quantity = 0.5;
    order.price = 100;
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, exchanges::MexcSpot);
    EXPECT_EQ(placed->exchange_order_id.value, "06a480e69e604477bfb48dddd5f0b750");
    EXPECT_EQ(*placed->orig.find("order_id")->if_string(), "06a480e69e604477bfb48dddd5f0b750");
    // `back()` is the latest request on this path, and cancelling an order uses the same path, so
    // the placement has to be read before the cancel below. Had the order gone out as a quote
    // amount, it would have carried 0.5 * 100 = 50 in place of the quantity 0.5.
    const auto sent_order = support::query_parameters(mexc.requests("/api/v3/order").back().target);
    EXPECT_NE(std::find(sent_order.begin(), sent_order.end(), std::pair<std::string, std::string>{"quantity", "0.5"}),
              sent_order.end());

    auto open = run([&] { return c.get_open_orders(pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
    EXPECT_EQ((*open)[0].price, 0.1);
    EXPECT_EQ((*open)[0].quantity, 1.0);
    CancelOrderRequest cancel{pair, ExchangeOrderId("4"), std::nullopt};
    auto cancelled = run([&] { return c.cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();
    // The request names the order by its exchange id alone, so this client id can only have been
    // read from the answer.
    EXPECT_EQ(cancelled->client_order_id.value, "myOrder1");
    EXPECT_TRUE(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{pair, std::nullopt}); }));
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().to_string();
    EXPECT_EQ(balances->front().exchange, exchanges::MexcSpot);
    auto book = run([&] { return c.get_order_book_snapshot(pair, std::nullopt); });
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(book->exchange, exchanges::MexcSpot);

    // Counted after the last operation the market serves. The six calls below must leave the count
    // as it is, which shows that each fails before a request is sent.
    const std::size_t sent = mexc.requests().size();
    // Stands in front of each refusal's own text, so the comparisons below cover the whole
    // message.
    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    ReplaceOrderRequest amend;
    amend.order_id = ExchangeOrderId("1");  // named: an empty id is refused before the market
    amend.currency_pair = pair;
    // Two wordings are kept apart: replacing an order is "does not support", while the funding
    // rate and the batch operations are "has yet to implement". Comparing whole texts keeps one
    // from passing for the other.
    EXPECT_EQ(run([&] { return c.replace_order(amend); }).error().to_string(),
              prefix + "MexcSpot does not support replace_order");
    // The one refusal here whose text does not name the market.
    EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
              prefix + "Rest API does not support get open positions!");
    EXPECT_EQ(run([&] { return c.get_funding_rate(pair); }).error().to_string(),
              prefix + "MexcSpot has yet to implement get_funding_rate");
    // The batch is empty and is still refused, so the refusal does not depend on what the batch
    // holds.
    EXPECT_EQ(run([&] { return c.place_batch_order({}); }).error().to_string(),
              prefix + "MexcSpot has yet to implement place_batch_order");
    EXPECT_EQ(run([&] { return c.cancel_batch_order({cancel}); }).error().to_string(),
              prefix + "MexcSpot has yet to implement cancel_batch_order");
    EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
              prefix + "MexcSpot has yet to implement replace_batch_order");
    EXPECT_EQ(mexc.requests().size(), sent);
    EXPECT_EQ(mexc.refused_requests(), 0u);
}

// A futures market on its test pair (BTC/USDT linear, BTC/USD inverse): every offered operation, and the five
// not offered failing at once with their texts.
void walk_futures(const UnifiedRestClient& c) {
    auto& mexc = mexc_stand_ins().mexc;
    const Exchange market = c.exchange();
    // Both futures markets share this walk; this flag picks the pair, the contract's name and the
    // quantities that differ between them.
    const bool inverse = market == exchanges::MexcInverse;
    const CurrencyPair pair = inverse ? CurrencyPair("BTC", "USD") : CurrencyPair("BTC", "USDT");
    auto symbols = run([&] { return c.find_symbol_info(pair, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 1) << (symbols ? "" : symbols.error().to_string());
    EXPECT_EQ(symbols->begin()->first, inverse ? "BTC_USD" : "BTC_USDT");

    // Neither quantity fits its contract's step, so that the rounding shows in the request. The
    // linear 0.00123 is 12.3 steps of 0.0001 and goes out as 12 of them, 0.0012; the inverse 3.5
    // goes out as 3. Rounding to the nearest would have made the latter 4.
    OrderRequest order = factory_test::limit_order(pair, inverse ? 3.5 : 0.00123, 30000);
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, market);
    EXPECT_EQ(placed->exchange_order_id.value, "22542179");
    // Read from the recorded answer, so it does not follow the quantity sent: it is "10" on both
    // markets.
    EXPECT_EQ(*placed->orig.find("orig_qty")->if_string(), "10");
    const auto sent = support::query_parameters(mexc.requests("/fapi/v1/order").back().target);
    // Compared as text, so a quantity written with trailing zeros or an exponent would not match.
    const std::pair<std::string, std::string> quantity{"quantity", inverse ? "3" : "0.0012"};
    EXPECT_NE(std::find(sent.begin(), sent.end(), quantity), sent.end());

    CancelOrderRequest cancel{pair, ExchangeOrderId("283194212"), std::nullopt};
    auto cancelled = run([&] { return c.cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();
    EXPECT_EQ(cancelled->exchange, market);
    EXPECT_TRUE(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{pair, std::nullopt}); }));
    auto open = run([&] { return c.get_open_orders(pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 2) << (open ? "" : open.error().to_string());
    // The second order of the list is the one with a trigger; the size asserted above makes the
    // index valid.
    EXPECT_EQ((*open)[1].order_type->kind, OrderTypeKind::StopMarket);
    // The BTCUSDT position converts against the BTC_USDT contract; the unknown zero-amount row is left out.
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions && positions->size() == 1) << (positions ? "" : positions.error().to_string());
    // The pair comes from the recorded position and is BTC/USDT on the inverse walk too, whose own
    // pair is BTC/USD. The exchange below is the client's market.
    EXPECT_EQ(positions->front().symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(positions->front().exchange, market);
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances && !balances->empty()) << (balances ? "" : balances.error().to_string());
    EXPECT_EQ(balances->front().exchange, market);
    auto book = run([&] { return c.get_order_book_snapshot(pair, std::nullopt); });
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(book->exchange, market);

    // Five calls follow where spot has six: open positions are served on futures, so they belong
    // to the operations above this count.
    const std::size_t before = mexc.requests().size();
    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    // Takes the place that `MexcSpot` has in spot's texts, so that one set of expectations serves
    // both futures markets.
    const std::string name = platform::text::debug(market);
    ReplaceOrderRequest amend;
    amend.order_id = ExchangeOrderId("1");  // named: an empty id is refused before the market
    amend.currency_pair = pair;
    EXPECT_EQ(run([&] { return c.replace_order(amend); }).error().to_string(),
              prefix + name + " does not support replace_order");
    EXPECT_EQ(run([&] { return c.get_funding_rate(pair); }).error().to_string(),
              prefix + name + " has yet to implement get_funding_rate");
    EXPECT_EQ(run([&] { return c.place_batch_order({}); }).error().to_string(),
              prefix + name + " has yet to implement place_batch_order");
    EXPECT_EQ(run([&] { return c.cancel_batch_order({cancel}); }).error().to_string(),
              prefix + name + " has yet to implement cancel_batch_order");
    EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
              prefix + name + " has yet to implement replace_batch_order");
    EXPECT_EQ(mexc.requests().size(), before);
    EXPECT_EQ(mexc.refused_requests(), 0u);
}

// The rows have no `before` step, so the recorded bodies of both hosts must be in place before
// `walk_markets` builds the first client.
TEST(MexcFactory, EveryUnifiedOperationOfEveryMarketReachesTheStandIn) {
    auto& mexc = mexc_stand_ins().mexc;
    ASSERT_TRUE(mexc.serve_recorded_spot_bodies());
    ASSERT_TRUE(mexc.serve_recorded_futures_bodies());
    // Held in a variable because the linear and inverse rows must receive the same cache. With a
    // cache each, the contract list would be fetched twice and the count at the end would fail.
    const auto futures_cache = new_string_cache(100);
    const std::size_t contracts = mexc.requests("/api/v1/contract/detail").size();
    factory_test::walk_markets({
        {account(exchanges::MexcSpot), new_string_cache(100), "mexc-spot", {}, walk_spot},
        {account(exchanges::MexcLinear), futures_cache, "mexc-linear_contract", {}, walk_futures},
        {account(exchanges::MexcInverse), futures_cache, "mexc-inverse_contract", {}, walk_futures},
    });
    // The two futures markets on one cache: one contract list between them.
    EXPECT_EQ(mexc.requests("/api/v1/contract/detail").size(), contracts + 1);
}

// One cache serves the whole test, so the order of the calls matters: the symbol information is
// loaded first, without credentials, and the client built afterwards finds it there.
TEST(MexcFactory, SymbolInfoForTheLocalTraderAndRefusedEnvironments) {
    auto& mexc = mexc_stand_ins().mexc;
    ASSERT_TRUE(mexc.serve_recorded_spot_bodies());
    ASSERT_TRUE(mexc.serve_recorded_futures_bodies());
    const auto cache = new_string_cache(100);
    const auto before = mexc.requests("/api/v3/exchangeInfo").size();
    auto info = run([&] { return get_symbol_info(exchanges::MexcSpot, CurrencyPair("BTC", "USDT"), cache); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->min_qty, 0.0001);
    EXPECT_EQ(info->exchange, exchanges::MexcSpot);
    // A second client on the same cache sends nothing.
    ASSERT_TRUE(run([&] { return create_rest_client(account(exchanges::MexcSpot), cache); }));
    // One request for the two calls: the symbol information sent it, and the client built after it
    // added none.
    EXPECT_EQ(mexc.requests("/api/v3/exchangeInfo").size(), before + 1);
    // The futures markets' contract rules, through the futures host's redirect.
    const std::vector<std::tuple<Exchange, CurrencyPair, double>> futures = {
        {exchanges::MexcLinear, CurrencyPair("BTC", "USDT"), 0.0001},
        {exchanges::MexcInverse, CurrencyPair("BTC", "USD"), 1}};
    // The smallest quantities here, 0.0001 and 1, agree with the rounding that `walk_futures` sees
    // in the quantities sent.
    for (const auto& [exchange, pair, min_qty] : futures) {
        auto contract = run([&] { return get_symbol_info(exchange, pair, cache); });
        ASSERT_TRUE(contract) << contract.error().message();
        EXPECT_EQ(contract->min_qty, min_qty);
        EXPECT_EQ(contract->exchange, exchange);
    }

    // Two environments on three markets make six refused clients, and none of them may add a
    // request to this count.
    const std::size_t sent = mexc.requests().size();
    for (const auto& [environment, text] : std::vector<std::pair<Environment, std::string>>{
             {Environment::Testnet, "not implemented: Testnet environment is not supported on MEXC"},
             {Environment::Demo, "not implemented: Demo environment is not supported on MEXC"}}) {
        for (const Exchange market : {exchanges::MexcSpot, exchanges::MexcLinear, exchanges::MexcInverse}) {
            auto client = run([&] { return create_rest_client(account(market, environment), cache); });
            ASSERT_FALSE(client);
            EXPECT_EQ(client.error().message(), text);
        }
    }
    EXPECT_EQ(mexc.requests().size(), sent);
}

// Cancel-all succeeds only on an answer that says the orders were cancelled, as on Binance: spot's list of the
// orders cancelled (none when none was open), the futures' acknowledgement; an answer that says nothing, or the other
// market's answer, is unreadable, and "Unknown order sent." on spot still means that nothing was open.
TEST(MexcFactory, CancelAllSucceedsOnlyOnAnAnswerThatSaysSo) {
    auto& mexc = mexc_stand_ins().mexc;
    ASSERT_TRUE(mexc.serve_recorded_spot_bodies());
    ASSERT_TRUE(mexc.serve_recorded_futures_bodies());
    using factory_test::CancelAllAnswer;
    // Turns an answer that means success on one kind of market into a failure on the other,
    // keeping its status and body. It takes the answer by value, so the shared constants stay as
    // they are. `code` stays empty: even the acknowledgement, whose body has a code of 200, must
    // give an error without one.
    const auto not_read = [](CancelAllAnswer answer) {
        answer.kind = ExchangeErrorKind::ParsingError;
        answer.message_start = "Unable to parse cancel all order: ";
        return answer;
    };
    std::vector<CancelAllAnswer> spot = factory_test::unsaid_cancel_all_answers();
    // Copied before spot's own answers are added, so both lists start from the same three
    // unreadable bodies. Each then gets one success and one failure, with the two bodies swapped.
    std::vector<CancelAllAnswer> futures = spot;
    spot.insert(spot.end(), {factory_test::cancelled_orders_listed, not_read(factory_test::cancel_all_acknowledged)});
    futures.insert(futures.end(),
                   {factory_test::cancel_all_acknowledged, not_read(factory_test::cancelled_orders_listed)});
    // The markets must come in this order: the helper pairs them with its routes by position, and
    // gives `spot` to the first and `futures` to the other two.
    factory_test::expect_venue_cancel_all(
        {exchanges::MexcSpot, exchanges::MexcLinear, exchanges::MexcInverse},
        [](Exchange market) { return account(market); }, spot, futures,
        [&](const std::string& route, unsigned status, const std::string& body) {
            // Despite its name the call also serves the 200 answers. Each is set just before the
            // one cancel-all that uses it up, so no answer is left for the next case.
            mexc.fail_once(route, status, body);
        });
}

// A 200 answer that does not say what became of the order fails: a placement as "may have been sent" (the order
// may exist), a cancel or the open orders as a parsing error naming what is missing. Each documented answer loses
// one of the members its operation reports, or gives way to a body the error hook passes ({}, a success code).
TEST(MexcFactory, SpotAnswersThatDoNotSayWhatHappenedFail) {
    auto& mexc = mexc_stand_ins().mexc;
    ASSERT_TRUE(mexc.serve_recorded_spot_bodies());
    auto client = run([&] { return create_rest_client(account(exchanges::MexcSpot), new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    const UnifiedRestClient& c = **client;
    const CurrencyPair pair("BTC", "USDT");
    KN_LOAD_FIXTURE(placed, "mexc/spot/order/new.response.json");
    KN_LOAD_FIXTURE(cancelled, "mexc/spot/order/cancel.response.json");
    KN_LOAD_FIXTURE(open, "mexc/spot/order/open-orders.response.json");
    struct Operation {
        std::string route;
        std::string documented;
        std::vector<std::pair<std::string, std::string>> reported;  // member, the field it names
        // The error of the call, or nothing when it succeeded, which is what the test must not
        // see.
        std::function<std::optional<RestClientError>()> call;
    };
    // Generic because the three operations return different result types; reducing each to its
    // error lets them share one table.
    const auto failure = [](auto result) -> std::optional<RestClientError> {
        if (result) return std::nullopt;
        return result.error();
    };
    // Pairs the member in the exchange's JSON with the name the error gives it, which is not
    // always the same word: `origQty` is reported missing as `orig_quantity`. These six are common
    // to the three operations.
    const std::vector<std::pair<std::string, std::string>> order = {
        {"symbol", "symbol"},         {"orderId", "order_id"}, {"price", "price"},
        {"origQty", "orig_quantity"}, {"type", "order_type"},  {"side", "side"}};
    // A cancel and the open orders must report eight members each, two more than a placement. The
    // client's id is `origClientOrderId` in the first and `clientOrderId` in the second.
    auto cancel_reports = order;
    cancel_reports.insert(cancel_reports.end(),
                          {{"origClientOrderId", "orig_client_order_id"}, {"timeInForce", "time_in_force"}});
    auto open_reports = order;
    open_reports.insert(open_reports.end(), {{"clientOrderId", "client_order_id"}, {"timeInForce", "time_in_force"}});
    const std::vector<Operation> operations = {
        {"POST /api/v3/order", *placed, order,
         [&] { return failure(run([&] { return c.place_order(factory_test::limit_order(pair, 0.01, 30000)); })); }},
        {"DELETE /api/v3/order", *cancelled, cancel_reports,
         [&] {
             return failure(run([&] { return c.cancel_order(CancelOrderRequest{pair, ExchangeOrderId("4"), {}}); }));
         }},
        {"GET /api/v3/openOrders", *open, open_reports,
         [&] { return failure(run([&] { return c.get_open_orders(pair, std::nullopt); })); }},
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.route);
        const bool placement = operation.route == "POST /api/v3/order";
        const bool list = operation.route == "GET /api/v3/openOrders";  // the order is the list's first
        const std::string& documented = operation.documented;
        // With the three bodies added after the loop, a placement gets 6 + 3 = 9 answers, and the
        // other two operations 8 + 3 = 11 each.
        std::vector<std::pair<std::string, std::string>> answers;  // body, what the failure names
        // One member is taken out at a time, so the failure can only be due to that one, and its
        // message must name it.
        for (const auto& [member, field] : operation.reported) {
            answers.emplace_back(list ? support::without_member(documented, {"0", member})
                                      : support::without_member(documented, {member}),
                                 "missing field `" + field + "`");
        }
        // A member that is there but empty must fail like a missing one, since an empty id cannot
        // name the order. The message uses the JSON name here, `orderId`, and not `order_id` as
        // for a missing member.
        answers.emplace_back(list ? support::with_member(documented, {"0", "orderId"}, R"("")")
                                  : support::with_member(documented, {"orderId"}, R"("")"),
                             "empty field `orderId`");
        // For a single order, `{}` fails on the first member looked for, `symbol`. For the open
        // orders it is not a list at all, and the empty text leaves the wording open, as
        // `find("")` matches any message; the error's kind is still checked.
        answers.emplace_back("{}", list ? "" : "missing field `symbol`");
        answers.emplace_back(R"({"code":0,"msg":"success"})", "");
        for (const auto& [body, named] : answers) {
            SCOPED_TRACE(body);
            // The altered body answers one request only, so it must be set right before the call.
            mexc.fail_once(operation.route, 200, body);
            const auto error = operation.call();
            ASSERT_TRUE(error) << "an answer that does not say what happened is no success";
            ASSERT_NE(error->exchange(), nullptr) << error->to_string();
            const auto* exchange_error = error->exchange()->get_if<ExchangeError>();
            ASSERT_NE(exchange_error, nullptr) << error->to_string();
            EXPECT_EQ(exchange_error->kind(),
                      placement ? ExchangeErrorKind::MaybeSent : ExchangeErrorKind::ParsingError)
                << exchange_error->message;
            // A placement's message carries both parts, the warning that the order may exist and,
            // checked below, the cause, so wrapping the parsing error must not drop its text.
            if (placement) {
                EXPECT_NE(exchange_error->message.find("may have been sent: "), std::string::npos);
            }
            EXPECT_NE(exchange_error->message.find(named), std::string::npos) << exchange_error->message;
        }
    }
    // Each route answers its documented body again.
    EXPECT_TRUE(run([&] { return c.get_open_orders(pair, std::nullopt); }));
}

}  // namespace
}  // namespace mexc_factory_test
