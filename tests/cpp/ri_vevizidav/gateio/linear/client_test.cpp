// The USDT-settled futures client against the stand-in: construction and symbol information, each order body Gate.io
// is sent, refusals before sending, the order lifecycle, batches, addresses of caller text, account reads, Gate.io's
// failures, and that the secret shows nowhere.

#include <cmath>

#include <gtest/gtest.h>

#include "ri_vevizidav/gateio/client_fixture.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/linear/rest/client.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace linear_client_test {
namespace {

using ri_vevizidav::gateio::linear::rest::Client;
using namespace zq_core::domain;
namespace json = platform::json;

// Plain orders only. Trigger orders and batches go to paths of their own, price_orders and
// batch_orders, and have to be looked up there.
constexpr std::string_view orders_path = "/api/v4/futures/usdt/orders";

class GateIoLinearClient : public GateIoClientTest<Client> {
protected:
    Client client() {
        auto built = build();
        EXPECT_TRUE(built) << (built ? "" : built.error().message());
        return std::move(*built);
    }
    // The quantity is in the base coin. One BTC_USDT contract is 0.0001 BTC, so 0.0003 goes out as
    // size 3.
    static OrderRequest order(OrderType type, OrderSide side, double quantity, double price) {
        OrderRequest request;
        request.currency_pair = CurrencyPair("BTC", "USDT");
        request.order_type = type;
        request.side = side;
        request.quantity = quantity;
        request.price = price;
        return request;
    }
    // Gives the body of the latest request to the path. With none recorded it returns a marker, so
    // a request that was never sent fails as a mismatch instead of calling back() on an empty
    // list.
    std::string last_body(std::string_view path) const {
        const auto sent = gate.requests(path);
        return sent.empty() ? std::string("<none>") : sent.back().body;
    }
};

TEST_F(GateIoLinearClient, BuildsFromTheContractListAndSharesItsUnifiedFormThroughTheCache) {
    const auto before = gate.requests("/api/v4/futures/usdt/contracts").size();
    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "gateio-linear_contract");
    EXPECT_EQ(first->base_url(), "fx-api.gateio.ws");
    EXPECT_EQ(Client::exchange(), exchanges::GateIoLinear);
    const auto cached = cache->get("fx-api.gateio.ws_linear_contract_symbol_info");
    ASSERT_TRUE(cached && *cached);

    // Asking for one pair gives a map of one entry, keyed by the contract's name, ETH_USDT. Asking
    // with no pair, as further down, gives the whole list of two.
    auto one = first->find_symbol_info(CurrencyPair("ETH", "USDT"));
    ASSERT_TRUE(one && one->size() == 1);
    EXPECT_EQ(one->at("ETH_USDT").tick_size, 0.05);
    EXPECT_EQ(first->find_symbol_info(CurrencyPair("DOGE", "USDT")).error().message(),
              "Unable to find symbol info for DOGE_USDT");
    EXPECT_EQ(first->find_symbol_info(std::nullopt)->size(), 2u);

    // A second client fetches the contracts again and takes the unified form from the cache.
    auto second = build(Environment::Mainnet, "my-id");
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(second->client_id(), "my-id");
    EXPECT_EQ(gate.requests("/api/v4/futures/usdt/contracts").size(), before + 2);

    // Demo is refused before anything is sent.
    auto demo = build(Environment::Demo);
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error().message(), "not implemented: Demo environment is not supported on GateIO");
    // Still two fetches, one for each client that was built; the Demo attempt added none.
    EXPECT_EQ(gate.requests("/api/v4/futures/usdt/contracts").size(), before + 2);
}

// A cached text that does not read is replaced by the fetched list's; a key that is no header value is refused
// before anything is sent.
TEST_F(GateIoLinearClient, UnreadableCacheIsReplacedAndABadKeySendsNothing) {
    const std::string key = "fx-api.gateio.ws_linear_contract_symbol_info";
    // Planted before the build, so the client meets the unreadable text when it looks for the
    // cached symbol list.
    ASSERT_TRUE(cache->set(key, "{not json"));
    auto built = build();
    ASSERT_TRUE(built) << built.error().message();
    // Both contracts are there although the cache could not supply them, so they came from the
    // fetched list.
    EXPECT_EQ(built->find_symbol_info(std::nullopt)->size(), 2u);
    const auto stored = cache->get(key);
    ASSERT_TRUE(stored && *stored);
    EXPECT_TRUE(json::from_str<json::Value>(**stored));

    // Counted after the successful build above, whose own requests must not be charged to the bad
    // key.
    const auto sent = gate.requests().size();
    // The coroutine below returns void and hands its result over by assignment, so the variable
    // lives outside it and needs a starting value.
    ri_vevizidav::gateio::Result<Client> bad = std::unexpected(GeneralError("not run"));
    // Calls create directly to pass a key of its own. The line break in it cannot be part of an
    // HTTP header value, so the client has to fail before it signs or sends.
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        bad = co_await Client::create("bad\nkey", "planted-secret", Environment::Mainnet, std::nullopt, std::nullopt,
                                      cache, settings());
    });
    ASSERT_FALSE(bad);
    EXPECT_EQ(gate.requests().size(), sent);
}

TEST_F(GateIoLinearClient, EachOrderGoesOutInGateIosWords) {
    Client c = client();
    // Each row names its path because trigger orders are posted to a different one than plain
    // orders.
    struct Row {
        std::string name;
        OrderRequest request;
        std::string_view path;
        std::string body;
    };
    // post_only on a limit order changes "tif" from "gtc" to "poc", the same value a limit maker
    // order gets.
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Buy, 0.0003, 27000.5);
    post_only.post_only = true;
    post_only.client_order_id = ClientOrderId("t-post");
    // Shows three things at once: the sell turns size 3 into -3, IOC replaces the default "gtc",
    // and reduce_only adds "close":false, which the other plain orders do not carry.
    OrderRequest reduce = order(OrderType::limit(), OrderSide::Sell, 0.0003, 28000);
    reduce.reduce_only = true;
    reduce.time_in_force = TimeInForce::IOC;
    // A trigger order's body has no "text", so this client order id must not appear in it.
    // reduce_only goes inside "initial", without the "close" a plain order has.
    OrderRequest stop_loss = order(OrderType::stop_market(Direction::Down, 26500.5), OrderSide::Sell, 0.0002, 0);
    stop_loss.reduce_only = true;
    stop_loss.client_order_id = ClientOrderId("t-unsent");
    // A market order drops the caller's price: 27000 goes out as "0" with "ioc". Sizes round
    // toward zero, so an order is never larger than asked: 0.00029 / 0.0001 = 2.9 contracts, sent
    // as -2 for a sell. For triggers, Up is rule 1 and Down is rule 2.
    const Row rows[] = {
        {"market", order(OrderType::market(), OrderSide::Buy, 0.0003, 27000), orders_path,
         R"({"contract":"BTC_USDT","price":"0","reduce_only":false,"settle":"usdt","size":3,"tif":"ioc"})"},
        {"limit", order(OrderType::limit(), OrderSide::Sell, 0.00029, 27000.5), orders_path,
         R"({"contract":"BTC_USDT","price":"27000.5","reduce_only":false,"settle":"usdt","size":-2,"tif":"gtc"})"},
        {"limit maker", order(OrderType::limit_maker(), OrderSide::Buy, 0.0001, 26000), orders_path,
         R"({"contract":"BTC_USDT","price":"26000","reduce_only":false,"settle":"usdt","size":1,"tif":"poc"})"},
        {"post-only", post_only, orders_path,
         R"({"contract":"BTC_USDT","price":"27000.5","reduce_only":false,"settle":"usdt","size":3,"text":"t-post",)"
         R"("tif":"poc"})"},
        {"reduce-only", reduce, orders_path,
         R"({"close":false,"contract":"BTC_USDT","price":"28000","reduce_only":true,"settle":"usdt","size":-3,)"
         R"("tif":"ioc"})"},
        {"trigger up", order(OrderType::stop_limit(Direction::Up, 28000), OrderSide::Buy, 0.0002, 28100),
         "/api/v4/futures/usdt/price_orders",
         R"({"initial":{"contract":"BTC_USDT","price":"28100","size":2,"tif":"ioc"},)"
         R"("trigger":{"price":"28000","price_type":2,"rule":1,"strategy_type":0}})"},
        {"stop-loss down", stop_loss, "/api/v4/futures/usdt/price_orders",
         R"({"initial":{"contract":"BTC_USDT","price":"0","reduce_only":true,"size":-2,"tif":"ioc"},)"
         R"("trigger":{"price":"26500.5","price_type":2,"rule":2,"strategy_type":0}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto placed = run([&] { return c.place_order(row.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        // The body is compared as text, so the order of the keys and the number format count too:
        // prices travel as strings, sizes as numbers.
        EXPECT_EQ(last_body(row.path), row.body);
        EXPECT_FALSE(placed->exchange_order_id.value.empty());
        EXPECT_EQ(placed->symbol, "BTC_USDT");
        // The body tells the side only by the sign of its size, yet the caller must get back the
        // side that was asked for.
        EXPECT_EQ(placed->side, row.request.side);
    }
    EXPECT_EQ(refused_requests(), 0u);
}

TEST_F(GateIoLinearClient, RefusesBeforeSending) {
    Client c = client();
    // "iceberg" has to be a whole number in text form. The rest of this order is valid, so the
    // extra parameter alone causes the refusal.
    OrderRequest iceberg = order(OrderType::limit(), OrderSide::Buy, 0.0001, 1);
    iceberg.extra_params = ExtraParams{{"iceberg", "half"}};
    // The empty message marks the row whose pair the loop replaces. 0.00005 BTC is half a contract
    // and falls under the minimum. NaN and infinity have messages of their own; NaN in particular
    // makes every ordered comparison false, so a minimum check cannot be relied on to catch it.
    const std::pair<OrderRequest, std::string> rows[] = {
        {order(OrderType::limit(), OrderSide::Buy, 0.0001, 1), ""},
        {order(OrderType::block_trade(), OrderSide::Buy, 0.0001, 1),
         "GateIoLinear does not support order type BlockTrade"},
        {order(OrderType::block_trade_limit(), OrderSide::Buy, 0.0001, 1),
         "GateIoLinear does not support order type BlockTradeLimit"},
        {iceberg, "Unable to parse iceberg value: \"half\", error: invalid digit found in string"},
        {order(OrderType::limit(), OrderSide::Buy, 0.00005, 1),
         "The quantity is invalid: 5e-5, quantity must be greater: 0.0001"},
        {order(OrderType::limit(), OrderSide::Buy, 101, 1),
         "The quote amount is invalid: 1010000.0, quote amount must be greater: 1"},
        {order(OrderType::limit(), OrderSide::Buy, NAN, 1), "The quantity is invalid: NaN"},
        {order(OrderType::limit(), OrderSide::Buy, 0.0001, INFINITY), "The price is invalid: inf"},
        {order(OrderType::stop_market(Direction::Up, NAN), OrderSide::Buy, 0.0001, 0),
         "The trigger price is invalid: NaN"},
    };
    const auto sent = gate.requests().size();
    // Bound by value on purpose: the loop rewrites request and message for the first row, and the
    // table is const.
    for (auto [request, message] : rows) {
        if (message.empty()) {  // the pair, in the contract's own case only
            request.currency_pair = CurrencyPair("btc", "usdt");
            message = "This currency pair is invalid: CurrencyPair { base: \"btc\", quote: \"usdt\" }";
        }
        auto placed = run([&] { return c.place_order(request); });
        ASSERT_FALSE(placed) << message;
        EXPECT_EQ(placed.error().message(), message);
        // Besides the text, the error must carry this mark. It lets a caller tell an order that
        // surely never left from one that may have reached Gate.io.
        EXPECT_TRUE(is_refused_before_sending(placed.error())) << message;
    }
    // These ids cannot be made harmless by encoding. An empty segment or a dot segment would make
    // the URL point at another path, such as the order collection itself, and dots are not
    // percent-encoded. They are refused instead.
    for (const std::string id : {"", ".", ".."}) {
        auto cancelled = run([&] { return c.cancel_order({std::nullopt, ExchangeOrderId(id), std::nullopt}); });
        ASSERT_FALSE(cancelled);
        EXPECT_EQ(cancelled.error().message(), "Invalid order id: " + platform::text::debug(id));
    }
    auto unsupported = run([&] { return c.get_order_book_snapshot(CurrencyPair("BTC", "USDT"), std::nullopt); });
    EXPECT_EQ(unsupported.error().message(), "GateIoLinear does not support get_order_book_snapshot");
    EXPECT_EQ(run([&] { return c.get_open_orders(std::nullopt, std::nullopt); }).error().message(),
              "Symbol is required!");
    // An empty batch is a success with an empty result, not an error, and like the refusals above
    // it sends nothing.
    EXPECT_TRUE(run([&] { return c.place_batch_order({}); })->empty());
    EXPECT_EQ(gate.requests().size(), sent);
}

// Gate.io answers at most 100 open orders a page: 105 more come back whole, the next page asked by its "offset"; the
// caller's own paging gets its one page.
TEST_F(GateIoLinearClient, OpenOrdersAreReadWholePageAfterPage) {
    Client c = client();
    const CurrencyPair eth("ETH", "USDT");
    auto before = run([&] { return c.get_open_orders(eth, std::nullopt); });
    ASSERT_TRUE(before) << before.error().message();
    gate.add_open_orders("ETH_USDT", 105);
    const std::size_t asked_before = gate.requests(orders_path).size();
    auto open = run([&] { return c.get_open_orders(eth, std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    EXPECT_EQ(open->size(), before->size() + 105);
    const auto pages = gate.requests(orders_path);
    // At least two pages, not exactly two: orders that were there before could fill the second
    // page and lead to a third.
    ASSERT_GE(pages.size(), asked_before + 2);
    // The first page is asked without an "offset"; only the following ones carry it, here 100, the
    // number of orders already read.
    EXPECT_EQ(pages[asked_before].target, std::string(orders_path) + "?contract=ETH_USDT&status=open");
    EXPECT_EQ(pages[asked_before + 1].target, std::string(orders_path) + "?contract=ETH_USDT&offset=100&status=open");

    // An "offset" from the caller turns the page-by-page reading off. One request is sent, and it
    // skips 100 of the 105 added orders plus those from before, which leaves the earlier number
    // plus 5.
    auto callers = run([&] { return c.get_open_orders(eth, ExtraParams{{"offset", "100"}}); });
    ASSERT_TRUE(callers) << callers.error().message();
    EXPECT_EQ(callers->size(), before->size() + 5);
    EXPECT_EQ(gate.requests(orders_path).size(), pages.size() + 1);
    ASSERT_TRUE(run([&] { return c.cancel_all_orders(eth, std::nullopt); }));
}

TEST_F(GateIoLinearClient, PositionsAreReadWholePageAfterPage) {
    Client c = client();
    const std::string path = "/api/v4/futures/usdt/positions";
    gate.add_positions("ETH_USDT", 129);
    const std::size_t asked_before = gate.requests(path).size();
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    // Set back to 0 before the assertions, because a failing ASSERT leaves the test at once and
    // would skip a reset placed after them.
    gate.add_positions("ETH_USDT", 0);
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 130u);
    EXPECT_DOUBLE_EQ(positions->back().quantity, 129 * 0.01);  // the last of the second page
    // Contracts × multiplier in decimals, as the position stream gives them: 35 × 0.01 is 0.35, not
    // 0.35000000000000003.
    EXPECT_EQ((*positions)[35].quantity, 0.35);
    const auto pages = gate.requests(path);
    // Exactly two requests: 100 positions, then 30. The short second page ends the reading, with
    // no third request to find an empty one.
    ASSERT_EQ(pages.size(), asked_before + 2);
    EXPECT_EQ(pages[asked_before].target, path);
    EXPECT_EQ(pages[asked_before + 1].target, path + "?offset=100");
}

TEST_F(GateIoLinearClient, OrderLifecycleTravelsInTheSignedQuery) {
    Client c = client();
    OrderRequest buy = order(OrderType::limit(), OrderSide::Buy, 0.0002, 27000);
    buy.client_order_id = ClientOrderId("t-life");
    auto placed = run([&] { return c.place_order(buy); });
    ASSERT_TRUE(placed) << placed.error().message();
    const std::string id = placed->exchange_order_id.value;

    // "limit" is passed on, but "side" is not among the parameters sent for open orders; the
    // target below shows it left out.
    auto open = run([&] {
        return c.get_open_orders(CurrencyPair("BTC", "USDT"), ExtraParams{{"limit", "5"}, {"side", "bid"}});
    });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_FALSE(open->empty());
    EXPECT_EQ(open->back().client_order_id.value, "t-life");
    // The way back from contracts to coins: size 2 times 0.0001 gives the 0.0002 that was ordered.
    EXPECT_DOUBLE_EQ(*open->back().quantity, 0.0002);
    EXPECT_EQ(gate.requests(orders_path).back().target,
              std::string(orders_path) + "?contract=BTC_USDT&limit=5&status=open");

    // 0.00025 is 2.5 contracts and is cut to 2. The sign comes from the side given here, Sell, not
    // from the order being amended, which was a buy, so the size sent is -2.
    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USDT");
    amend.side = OrderSide::Sell;
    amend.quantity = 0.00025;
    amend.price = 27000.5;
    amend.order_id = ExchangeOrderId(id);
    auto amended = run([&] { return c.replace_order(amend); });
    ASSERT_TRUE(amended) << amended.error().message();
    const auto put = gate.requests(std::string(orders_path) + "/" + id).back();
    EXPECT_EQ(put.method, "PUT");
    // An amendment sends the new price and size alone; the order is named by the path.
    EXPECT_EQ(put.body, R"({"price":"27000.5","size":-2})");

    auto cancelled = run([&] { return c.cancel_order({std::nullopt, ExchangeOrderId(id), std::nullopt}); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    const auto del = gate.requests(std::string(orders_path) + "/" + id).back();
    EXPECT_EQ(del.method, "DELETE");
    // With no body to hold it, the settlement coin travels in the query, where the signature
    // covers it.
    EXPECT_EQ(del.target, std::string(orders_path) + "/" + id + "?settle=usdt");
    EXPECT_TRUE(del.body.empty());

    // Cancel-all of bids only: the side in the signed query, no body; the sells stay.
    ASSERT_TRUE(run([&] { return c.place_order(order(OrderType::limit(), OrderSide::Sell, 0.0001, 30000)); }));
    ASSERT_TRUE(run([&] { return c.place_order(order(OrderType::limit(), OrderSide::Buy, 0.0001, 20000)); }));
    // The reverse of reading open orders: here "side" is passed on and "limit" is left out.
    ASSERT_TRUE(run([&] {
        return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), ExtraParams{{"side", "bid"}, {"limit", "5"}});
    }));
    const auto all = gate.requests(orders_path).back();
    EXPECT_EQ(all.method, "DELETE");
    EXPECT_EQ(all.target, std::string(orders_path) + "?contract=BTC_USDT&settle=usdt&side=bid");
    EXPECT_TRUE(all.body.empty());
    auto left = run([&] { return c.get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(left);
    // The bid at 20000 must be gone, so whatever is still open has to be a sell.
    for (const auto& o : *left) EXPECT_EQ(o.side, OrderSide::Sell);
    // Without a side the cancel covers both, which removes the sell left over from the step above.
    ASSERT_TRUE(run([&] { return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }));
    EXPECT_EQ(refused_requests(), 0u);
}

TEST_F(GateIoLinearClient, BatchReportsEachEntryOnItsOwn) {
    Client c = client();
    gate.refuse_contract("ETH_USDT");
    // 0.01 ETH is one whole contract, enough to pass the client's minimum and be sent.
    OrderRequest refused = order(OrderType::limit(), OrderSide::Buy, 0.01, 2000);
    refused.currency_pair = CurrencyPair("ETH", "USDT");
    OrderRequest first = order(OrderType::limit(), OrderSide::Buy, 0.0001, 20000);
    first.client_order_id = ClientOrderId("t-b1");
    OrderRequest third = order(OrderType::market(), OrderSide::Sell, 0.0001, 0);
    // The refused order stands in the middle to show that results keep the order of the requests
    // and that a failure does not stop the entry after it.
    auto batch = run([&] { return c.place_batch_order({first, refused, third}); });
    ASSERT_TRUE(batch) << batch.error().message();
    ASSERT_EQ(batch->size(), 3u);
    ASSERT_TRUE((*batch)[0] && (*batch)[2]);
    EXPECT_EQ((*batch)[0]->client_order_id.value, "t-b1");
    EXPECT_EQ((*batch)[2]->side, OrderSide::Sell);
    ASSERT_FALSE((*batch)[1]);
    // The batch as a whole succeeds, while this entry holds its own error: the label decides the
    // kind, and label and message are joined into the text.
    EXPECT_EQ((*batch)[1].error().kind(), ExchangeErrorKind::InsufficientFunds);
    EXPECT_EQ((*batch)[1].error().message, "INSUFFICIENT_AVAILABLE: balance not enough");
    // All three orders travel in one request as a JSON array, not as three requests.
    const auto body = json::from_str<json::Value>(last_body("/api/v4/futures/usdt/batch_orders"));
    ASSERT_TRUE(body && body->if_array() && body->if_array()->size() == 3);

    // An invalid third entry refuses the whole batch before sending.
    const auto sent = gate.requests().size();
    // 0.00001 BTC is a tenth of a contract. The two valid orders before it must not go out either,
    // so every entry has to be checked before the request is sent.
    auto invalid = run([&] {
        return c.place_batch_order({first, first, order(OrderType::limit(), OrderSide::Buy, 0.00001, 1)});
    });
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().message(), "The quantity is invalid: 1e-5, quantity must be greater: 0.0001");
    EXPECT_EQ(gate.requests().size(), sent);
}

// Caller text in ids and extras stays one parameter: "&", "=", "/", "..", a blank or non-ASCII text reaches Gate.io
// encoded, and the request still verifies.
TEST_F(GateIoLinearClient, CallerTextCannotChangeTheTarget) {
    Client c = client();
    // Each row pairs an id with the path segment it must become. The "/" is encoded as %2F, so
    // "../positions" stays a single segment and cannot climb to another path; "ü" becomes its two
    // UTF-8 bytes.
    const std::pair<std::string, std::string> rows[] = {
        {"1&settle=btc", "1%26settle%3Dbtc"},
        {"../positions", "..%2Fpositions"},
        {"a b", "a%20b"},
        {"ü", "%C3%BC"},
    };
    for (const auto& [id, segment] : rows) {
        // The id slot takes a client order id as well as the exchange's own, and both end up in
        // the same place in the path.
        auto cancelled = run([&] { return c.cancel_order({std::nullopt, ClientOrderId(id), std::nullopt}); });
        ASSERT_FALSE(cancelled);
        // "Not found" is the answer wanted here: the request reached the order path and the whole
        // text was looked up as an id.
        EXPECT_EQ(exchange_error(cancelled.error())->kind(), ExchangeErrorKind::OrderNotFound);  // ORDER_NOT_FOUND
        EXPECT_EQ(gate.requests().back().target, std::string(orders_path) + "/" + segment + "?settle=usdt");
    }
    ASSERT_TRUE(run([&] {
        // Unencoded, this value would add a second "contract" parameter and aim the cancel at
        // ETH_USDT as well.
        return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), ExtraParams{{"side", "ask&contract=ETH_USDT"}});
    }));
    EXPECT_EQ(gate.requests().back().target,
              std::string(orders_path) + "?contract=BTC_USDT&settle=usdt&side=ask%26contract%3DETH_USDT");
    EXPECT_EQ(refused_requests(), 0u);
}

TEST_F(GateIoLinearClient, PositionsBalanceAndFundingRate) {
    Client c = client();
    auto positions = run([&] { return c.get_open_positions(CurrencyPair("ETH", "USDT"), std::nullopt); });
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 1u);
    // A short position is reported by its side, and its quantity stays positive. Code that reads
    // the quantity alone cannot tell the direction.
    EXPECT_EQ(positions->front().position_side, PositionSide::OneWayShort);
    EXPECT_DOUBLE_EQ(positions->front().quantity, 0.944);

    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().message();
    EXPECT_EQ(balances->size(), 3u);
    // The balance is not read from the futures account alone; the cross margin accounts are asked
    // as well.
    EXPECT_EQ(gate.requests("/api/v4/margin/cross/accounts").size() > 0, true);

    auto rate = run([&] { return c.get_funding_rate(CurrencyPair("BTC", "USDT")); });
    ASSERT_TRUE(rate) << rate.error().message();
    EXPECT_EQ(rate->symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(rate->funding_rate, 0.002053);
    EXPECT_EQ(rate->mark_price, 37985.6);
    EXPECT_EQ(rate->index_price, 37954.92);
    // The first 19 characters hold date and time down to the second; whatever the debug form
    // writes after them is not compared.
    EXPECT_EQ(platform::text::debug(rate->next_funding_time).substr(0, 19), "2021-01-07T16:00:00");
    EXPECT_EQ(rate->exchange, exchanges::GateIoLinear);
    EXPECT_EQ(gate.requests().back().target, "/api/v4/futures/usdt/contracts/BTC_USDT");

    // A contract that does not exist still comes back as an exchange error, with the kind Unknown,
    // and not as an empty rate.
    auto missing = run([&] { return c.get_funding_rate(CurrencyPair("DOGE", "USDT")); });
    ASSERT_FALSE(missing);
    EXPECT_EQ(exchange_error(missing.error())->kind(), ExchangeErrorKind::Unknown);
}

// Read on the open orders (a GET: an order placement's 5xx answers are "may have been sent", the REST layer's rule).
TEST_F(GateIoLinearClient, GateIoFailuresBecomeErrors) {
    Client c = client();
    struct Row {
        support::GateIoFailure failure;
        ExchangeErrorKind kind;
        std::string message_start;
    };
    const std::string html = "<html><body><h1>502 Bad Gateway</h1></body></html>";
    // The status alone does not decide: a 200 answer with an error label is a failure too. An
    // unreadable 502 page keeps its status and content in the message, and an empty 200 body is a
    // parsing error. An empty message_start matches any text, so those rows check the kind only.
    const Row rows[] = {
        {{200, R"({"label":"ORDER_FINISHED","message":"x"})"}, ExchangeErrorKind::InvalidOrder, "ORDER_FINISHED"},
        {{400, R"({"label":"SIZE_TOO_LARGE","message":"x"})"}, ExchangeErrorKind::InvalidOrder, "SIZE_TOO_LARGE"},
        {{401, R"({"label":"INVALID_KEY","message":"x"})"}, ExchangeErrorKind::Authentication, ""},
        {{429, R"({"label":"TOO_MANY_REQUESTS","message":"x"})"}, ExchangeErrorKind::RateLimit, ""},
        {{503, "unavailable"}, ExchangeErrorKind::ServiceUnavailable, ""},
        {{504, "gateway timeout"}, ExchangeErrorKind::ServiceUnavailable, ""},
        {{502, html}, ExchangeErrorKind::Unknown, "status 502, content: " + html},
        {{200, ""}, ExchangeErrorKind::ParsingError, "Unable to parse order: Error(\"EOF while parsing a value\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failure.body);
        // Armed anew in each pass, as the failure is meant for the next request to this path.
        gate.fail_next(std::string(orders_path), row.failure);
        auto open = run([&] { return c.get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
        ASSERT_FALSE(open);
        const auto* error = exchange_error(open.error());
        // exchange_error gives a null pointer when the error is of another sort, so this must stop
        // the test before the pointer is used below.
        ASSERT_NE(error, nullptr) << open.error().message();
        EXPECT_EQ(error->kind(), row.kind);
        EXPECT_TRUE(error->message.starts_with(row.message_start)) << error->message;
    }
    // An HTML page is no successful cancel-all, nor one whose entry says it was not cancelled.
    gate.fail_next(std::string(orders_path), {502, html});
    EXPECT_FALSE(run([&] { return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }));
    gate.fail_next(std::string(orders_path),
                   {200, R"([{"id":58001,"succeeded":false,"label":"ORDER_FINISHED","detail":"finished"}])"});
    // The request itself succeeded with status 200, and only the entry's "succeeded":false tells
    // that the order was not cancelled. The client has to read each entry, and its error counts
    // the failed ones against the total and names each with label and detail.
    auto all = run([&] { return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_FALSE(all);
    EXPECT_EQ(exchange_error(all.error())->kind(), ExchangeErrorKind::InvalidOrder);
    EXPECT_EQ(exchange_error(all.error())->message,
              "Orders not cancelled (1 of 1): order 58001 (ORDER_FINISHED: finished)");
}

TEST_F(GateIoLinearClient, DroppedAnswerIsAskedAgainSignedAndAStalledOneTimesOut) {
    Client c = client();
    const std::string path = "/api/v4/futures/usdt/positions";
    const auto before = gate.requests(path).size();
    gate.fault_next(path, support::AnswerFault::Drop);
    ASSERT_TRUE(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }));
    // Two requests for one call: the one whose answer was dropped and its repeat. The caller sees
    // only the success.
    EXPECT_EQ(gate.requests(path).size(), before + 2);
    EXPECT_EQ(refused_requests(), 0u);

    // The status and body are those of a good answer, so the stall is the only thing that can make
    // this call fail.
    gate.fail_next("/api/v4/futures/usdt/positions", {.status = 200, .body = "[]", .stall = true});
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_FALSE(positions);
    EXPECT_EQ(exchange_error(positions.error())->kind(), ExchangeErrorKind::Timeout);
}

TEST_F(GateIoLinearClient, PlantedSecretShowsNowhere) {
    // Starts before the client is built, so that log lines written during construction are
    // searched as well.
    platform::log::ScopedCapture capture;
    Client c = client();
    ASSERT_TRUE(run([&] { return c.get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }));
    ASSERT_TRUE(run([&] { return c.place_order(order(OrderType::limit(), OrderSide::Buy, 0.0001, 20000)); }));
    // The wrong secret also contains "planted", so the searches below cover both. Building already
    // fails with it, which puts the authentication error's own text to the test.
    auto wrong = build(Environment::Mainnet, std::nullopt, "planted-wrong-secret");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(exchange_error(wrong.error())->kind(), ExchangeErrorKind::Authentication);
    EXPECT_EQ(wrong.error().message().find("planted"), std::string::npos);
    EXPECT_EQ(platform::text::debug(c).find("planted"), std::string::npos);
    for (const auto& request : gate.requests()) {
        // The secret is used for signing only; neither it nor a part of it may be sent in a
        // header.
        for (const auto& [name, value] : request.headers) EXPECT_EQ(value.find("planted"), std::string::npos) << name;
    }
    // Checked before the search for the secret: a log that captured nothing would pass that search
    // too, so this proves that the requests really were logged.
    EXPECT_GT(capture->count({.contains = "query_string \"contract=BTC_USDT&status=open\""}), 0u) << capture->report();
    EXPECT_EQ(capture->count({.contains = "planted"}), 0u) << capture->report();
}

}  // namespace
}  // namespace linear_client_test
