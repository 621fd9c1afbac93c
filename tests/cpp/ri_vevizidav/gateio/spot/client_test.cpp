// The spot and spot-margin clients against the stand-in, each case run for both markets: construction and symbol
// information, each order body Gate.io is sent, refusals before sending, the order lifecycle in the signed query
// and body, batches, the account and the book, Gate.io's label answers; and both markets on one cache.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/client_fixture.h"
#include "ri_vevizidav/gateio/spot/rest/client.h"
#include "ri_vevizidav/gateio/spotmargin/rest/client.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace spot_client_test {
namespace {

using namespace zq_core::domain;
namespace json = platform::json;

constexpr std::string_view orders_path = "/api/v4/spot/orders";
constexpr std::string_view pairs_path = "/api/v4/spot/currency_pairs";

struct SpotRow {
    using Client = ri_vevizidav::gateio::spot::rest::Client;
    static constexpr std::string_view name = "GateIoSpot";
    static constexpr std::string_view cache_key = "api.gateio.ws_spot_symbol_info";
    static constexpr bool margin = false;
};
struct MarginRow {
    using Client = ri_vevizidav::gateio::spotmargin::rest::Client;
    static constexpr std::string_view name = "GateIoSpotMargin";
    static constexpr std::string_view cache_key = "api.gateio.ws_spot_margin_symbol_info";
    static constexpr bool margin = true;
};

OrderRequest order(OrderType type, OrderSide side, double quantity, double price,
                   CurrencyPair pair = CurrencyPair("BTC", "USDT")) {
    OrderRequest request;
    request.currency_pair = std::move(pair);
    request.order_type = type;
    request.side = side;
    request.quantity = quantity;
    request.price = price;
    return request;
}

template <class Row>
class GateIoSpotClient : public GateIoClientTest<typename Row::Client> {
protected:
    using Client = typename Row::Client;
    using Base = GateIoClientTest<Client>;

    Client client() {
        auto built = this->build();
        EXPECT_TRUE(built) << (built ? "" : built.error().message());
        return std::move(*built);
    }
    std::string last_body(std::string_view path) const {
        const auto sent = this->gate.requests(path);
        return sent.empty() ? std::string("<none>") : sent.back().body;
    }
    // `body` as sent by this market: with "auto_borrow" true on the margin market.
    static json::Value expected(std::string_view body) {
        json::Value value = *json::from_str<json::Value>(body);
        if (Row::margin) (*value.if_object())["auto_borrow"] = json::Value(true);
        return value;
    }
    static std::string refusal(std::string_view what) { return std::string(Row::name) + std::string(what); }
};

using Markets = ::testing::Types<SpotRow, MarginRow>;
TYPED_TEST_SUITE(GateIoSpotClient, Markets);

TYPED_TEST(GateIoSpotClient, BuildsFromThePairListIntoItsOwnCacheEntry) {
    using Client = typename TestFixture::Client;
    const auto before = this->gate.requests(pairs_path).size();
    auto built = this->build();
    ASSERT_TRUE(built) << built.error().message();
    EXPECT_EQ(built->client_id(), "gateio-spot");
    EXPECT_EQ(built->base_url(), "api.gateio.ws");
    EXPECT_EQ(platform::text::debug(Client::exchange()), TypeParam::name);
    const auto cached = this->cache->get(std::string(TypeParam::cache_key));
    ASSERT_TRUE(cached && *cached);

    auto btc = built->find_symbol_info(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(btc && btc->size() == 1) << (btc ? "" : btc.error().message());
    const UnifiedSymbolInfo& info = btc->at("BTC_USDT");
    EXPECT_EQ(info.quantity_precision, 4);
    EXPECT_EQ(info.price_precision, 2);
    EXPECT_DOUBLE_EQ(info.tick_size, 0.01);
    EXPECT_EQ(info.min_qty, 0.0001);
    EXPECT_EQ(info.min_amount, 3);
    EXPECT_EQ(info.exchange, Client::exchange());
    EXPECT_EQ(built->find_symbol_info(CurrencyPair("btc", "usdt")).error().message(),
              "Unable to find symbol info for btc_usdt");
    EXPECT_EQ(built->find_symbol_info(std::nullopt)->size(), 2u);

    // An empty list builds a client without pairs; an object is no list.
    this->gate.fail_next(std::string(pairs_path), {200, "[]"});
    this->cache = new_string_cache(10);
    auto empty = this->build();
    ASSERT_TRUE(empty) << empty.error().message();
    EXPECT_TRUE(empty->find_symbol_info(std::nullopt)->empty());
    this->gate.fail_next(std::string(pairs_path), {200, "{}"});
    this->cache = new_string_cache(10);
    auto object = this->build();
    ASSERT_FALSE(object);
    EXPECT_EQ(this->exchange_error(object.error())->kind(), ExchangeErrorKind::ParsingError);
    EXPECT_TRUE(this->exchange_error(object.error())->message.starts_with("Unable to parse symbol_info: Error("))
        << object.error().message();

    auto demo = this->build(Environment::Demo);
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error().message(), "not implemented: Demo environment is not supported on GateIO");
    EXPECT_EQ(this->gate.requests(pairs_path).size(), before + 3);
}

// A pair listed after the cache was filled: the order is checked against the pair list and its answer converted with
// the same list, so the placed order comes back as placed; the cache then holds that list.
TYPED_TEST(GateIoSpotClient, APairListedAfterTheCacheWasFilledIsPlacedAndReadBack) {
    KN_LOAD_FIXTURE(older, "gateio/spot/currency-pairs.response.json");  // ETH_USDT alone
    ASSERT_TRUE(this->cache->set(std::string(TypeParam::cache_key), *older));
    auto c = this->client();
    const auto sent = this->gate.requests(orders_path).size();
    OrderRequest request = order(OrderType::limit(), OrderSide::Buy, 0.5, 27000);
    request.client_order_id = ClientOrderId("t-new-pair");
    auto placed = this->run([&] { return c.place_order(request); });
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(placed->symbol, "BTC_USDT");
    EXPECT_EQ(placed->client_order_id.value, "t-new-pair");
    EXPECT_EQ(this->gate.requests(orders_path).size(), sent + 1);
    const auto cached = this->cache->get(std::string(TypeParam::cache_key));
    ASSERT_TRUE(cached && *cached);
    EXPECT_NE((*cached)->find("BTC_USDT"), std::string::npos);
}

// The balance is asked on the market's own host: a configured host serves it, as every other request.
TYPED_TEST(GateIoSpotClient, TheBalanceIsAskedOnTheConfiguredHost) {
    using Client = typename TestFixture::Client;
    support::GateIoStandIn configured(gateio_stand_ins().ca, "test-key", "planted-secret");
    auto settings = this->settings();
    settings.rest_host = configured.host();
    ri_vevizidav::gateio::Result<Client> built = std::unexpected(GeneralError("not run"));
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        built = co_await Client::create("test-key", "planted-secret", Environment::Mainnet, std::nullopt, std::nullopt,
                                        this->cache, settings);
    });
    ASSERT_TRUE(built) << built.error().message();
    const std::string path = "/api/v4/margin/cross/accounts";
    const auto elsewhere = this->gate.requests(path).size();
    auto balances = this->run([&] { return built->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().message();
    EXPECT_EQ(configured.requests(path).size(), 1u);
    EXPECT_EQ(this->gate.requests(path).size(), elsewhere);
    EXPECT_EQ(configured.refused_requests(), 0u);
}

TYPED_TEST(GateIoSpotClient, EachOrderGoesOutInGateIosWords) {
    auto c = this->client();
    struct Row {
        std::string name;
        OrderRequest request;
        std::string body;
    };
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Buy, 0.5, 27000.5);
    post_only.post_only = true;
    post_only.time_in_force = TimeInForce::FOK;
    post_only.client_order_id = ClientOrderId("my-id");
    OrderRequest fok = order(OrderType::limit(), OrderSide::Sell, 0.5, 27000);
    fok.time_in_force = TimeInForce::FOK;
    OrderRequest extras = order(OrderType::limit(), OrderSide::Buy, 0.5, 27000);
    extras.extra_params = ExtraParams{{"iceberg", "0.1"}, {"auto_repay", "true"}, {"stp_act", "cn"}};
    OrderRequest borrow = order(OrderType::market(), OrderSide::Sell, 0.5, 27000);
    borrow.extra_params = ExtraParams{{"auto_borrow", "true"}};
    OrderRequest market_post_only = order(OrderType::market(), OrderSide::Sell, 0.5, 30000);
    market_post_only.post_only = true;
    const Row rows[] = {
        {"market buy: the quote amount", order(OrderType::market(), OrderSide::Buy, 0.5, 30000),
         R"({"account":"cross_margin","amount":"15000","currency_pair":"BTC_USDT","side":"buy",)"
         R"("time_in_force":"ioc","type":"market"})"},
        {"market sell, post-only ignored", market_post_only,
         R"({"account":"cross_margin","amount":"0.5","currency_pair":"BTC_USDT","side":"sell",)"
         R"("time_in_force":"ioc","type":"market"})"},
        {"limit, cut to the amount precision, price as given",
         order(OrderType::limit(), OrderSide::Buy, 1.23456, 100.123456789),
         R"({"account":"cross_margin","amount":"1.2345","currency_pair":"BTC_USDT","price":"100.123456789",)"
         R"("side":"buy","time_in_force":"gtc","type":"limit"})"},
        {"cut toward zero", order(OrderType::limit(), OrderSide::Sell, 7.99999, 27000),
         R"({"account":"cross_margin","amount":"7.9999","currency_pair":"BTC_USDT","price":"27000",)"
         R"("side":"sell","time_in_force":"gtc","type":"limit"})"},
        {"limit maker", order(OrderType::limit_maker(), OrderSide::Buy, 0.5, 26000),
         R"({"account":"cross_margin","amount":"0.5","currency_pair":"BTC_USDT","price":"26000","side":"buy",)"
         R"("time_in_force":"poc","type":"limit"})"},
        {"post-only, client id unchanged", post_only,
         R"({"account":"cross_margin","amount":"0.5","currency_pair":"BTC_USDT","price":"27000.5","side":"buy",)"
         R"("text":"my-id","time_in_force":"poc","type":"limit"})"},
        {"fok", fok,
         R"({"account":"cross_margin","amount":"0.5","currency_pair":"BTC_USDT","price":"27000","side":"sell",)"
         R"("time_in_force":"fok","type":"limit"})"},
        {"extras", extras,
         R"({"account":"cross_margin","amount":"0.5","auto_repay":true,"currency_pair":"BTC_USDT",)"
         R"("iceberg":"0.1","price":"27000","side":"buy","stp_act":"cn","time_in_force":"gtc","type":"limit"})"},
        {"auto_borrow asked", borrow,
         R"({"account":"cross_margin","amount":"0.5","auto_borrow":true,"currency_pair":"BTC_USDT",)"
         R"("side":"sell","time_in_force":"ioc","type":"market"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto placed = this->run([&] { return c.place_order(row.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        const auto sent = json::from_str<json::Value>(this->last_body(orders_path));
        ASSERT_TRUE(sent);
        EXPECT_EQ(json::to_string(*sent), json::to_string(this->expected(row.body)));
        EXPECT_EQ(placed->exchange, c.exchange());
        EXPECT_EQ(placed->symbol, "BTC_USDT");
        EXPECT_EQ(placed->side, row.request.side);
        EXPECT_EQ(placed->order_type->kind,
                  row.request.order_type.kind == OrderTypeKind::Market ? OrderTypeKind::Market : OrderTypeKind::Limit);
    }
    EXPECT_EQ(this->refused_requests(), 0u);
}

TYPED_TEST(GateIoSpotClient, RefusesBeforeSending) {
    auto c = this->client();
    OrderRequest repay_false = order(OrderType::limit(), OrderSide::Buy, 0.5, 27000);
    repay_false.extra_params = ExtraParams{{"auto_repay", "false"}};
    const std::pair<OrderRequest, std::string> rows[] = {
        {order(OrderType::stop_market(Direction::Down, 25000), OrderSide::Sell, 0.5, 0),
         this->refusal(" does not support order type StopMarket")},
        {order(OrderType::stop_limit(Direction::Up, 28000), OrderSide::Buy, 0.5, 28100),
         this->refusal(" does not support order type StopLimit")},
        {order(OrderType::block_trade(), OrderSide::Buy, 0.5, 1),
         this->refusal(" does not support order type BlockTrade")},
        {order(OrderType::block_trade_limit(), OrderSide::Buy, 0.5, 1),
         this->refusal(" does not support order type BlockTradeLimit")},
        // The member's only value is true: "false" would go out as true.
        {repay_false, "auto_repay is asked with \"true\" only, not \"false\""},
        {order(OrderType::limit(), OrderSide::Buy, 0.5, 1, CurrencyPair("btc", "usdt")),
         "This currency pair is invalid: CurrencyPair { base: \"btc\", quote: \"usdt\" }"},
        {order(OrderType::limit(), OrderSide::Buy, 0.00005, 30000),
         "The quantity is invalid: 5e-5, quantity must be greater: 0.0001"},
        // ETH_USDT: minimum quote 1, so one step of its 3 amount decimals.
        {order(OrderType::limit(), OrderSide::Buy, 0.0009, 3000, CurrencyPair("ETH", "USDT")),
         "The quantity is invalid: 0.0009, quantity must be greater: 0.001"},
        {order(OrderType::limit(), OrderSide::Buy, 0.001, 100),
         "The quote amount is invalid: 0.1, quote amount must be greater: 3.0"},
        {order(OrderType::market(), OrderSide::Buy, 0.5, 0),
         "The quote amount is invalid: 0.0, quote amount must be greater: 3.0"},
        {order(OrderType::limit(), OrderSide::Buy, NAN, 1), "The quantity is invalid: NaN"},
        {order(OrderType::market(), OrderSide::Buy, INFINITY, 1), "The quantity is invalid: inf"},
        {order(OrderType::limit(), OrderSide::Buy, 0.5, INFINITY), "The price is invalid: inf"},
    };
    const auto sent = this->gate.requests().size();
    for (const auto& [request, message] : rows) {
        auto placed = this->run([&] { return c.place_order(request); });
        ASSERT_FALSE(placed) << message;
        EXPECT_EQ(placed.error().message(), message);
        EXPECT_TRUE(is_refused_before_sending(placed.error())) << message;
    }
    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USDT");
    amend.order_id = ExchangeOrderId("1");
    amend.price = NAN;
    EXPECT_EQ(this->run([&] { return c.replace_order(amend); }).error().message(), "The price is invalid: NaN");
    EXPECT_EQ(this->run([&] {
                      return c.cancel_order({std::nullopt, ExchangeOrderId("1"), std::nullopt});
                  })
                  .error()
                  .message(),
              "Symbol is required!");
    for (const std::string id : {"", ".", ".."}) {
        auto cancelled = this->run([&] {
            return c.cancel_order({CurrencyPair("BTC", "USDT"), ExchangeOrderId(id), std::nullopt});
        });
        ASSERT_FALSE(cancelled);
        EXPECT_EQ(cancelled.error().message(), "Invalid order id: " + platform::text::debug(id));
    }
    EXPECT_EQ(this->run([&] { return c.get_open_orders(std::nullopt, std::nullopt); }).error().message(),
              "Symbol is required!");
    EXPECT_EQ(
        this->run([&] { return c.get_open_positions(CurrencyPair("BTC", "USDT"), std::nullopt); }).error().message(),
        "Rest API does not support get open positions!");
    EXPECT_EQ(this->run([&] { return c.get_funding_rate(CurrencyPair("BTC", "USDT")); }).error().message(),
              this->refusal(" has yet to implement get_funding_rate"));
    EXPECT_EQ(this->run([&] { return c.replace_batch_order({}); }).error().message(),
              this->refusal(" has yet to implement replace_batch_order"));
    auto batch = this->run([&] { return c.place_batch_order({}); });
    auto cancels = this->run([&] { return c.cancel_batch_order({}); });
    if (TypeParam::margin) {
        EXPECT_EQ(batch.error().message(), this->refusal(" has yet to implement place_batch_order"));
        EXPECT_EQ(cancels.error().message(), this->refusal(" has yet to implement cancel_batch_order"));
    } else {
        EXPECT_TRUE(batch && batch->empty());
        EXPECT_TRUE(cancels && cancels->empty());
        EXPECT_EQ(this->run([&] {
                          return c.cancel_batch_order({{CurrencyPair("BTC", "USDT"), ExchangeOrderId("1"), {}},
                                                       {std::nullopt, ExchangeOrderId("2"), {}}});
                      })
                      .error()
                      .message(),
                  "Symbol is required!");
    }
    EXPECT_EQ(this->gate.requests().size(), sent);
}

// Gate.io answers at most 100 open orders a page: 105 more come back whole, the next asked as "page" 2; the caller's
// own "page" gets its one page.
TYPED_TEST(GateIoSpotClient, OpenOrdersAreReadWholePageAfterPage) {
    auto c = this->client();
    const CurrencyPair btc("BTC", "USDT");
    auto before = this->run([&] { return c.get_open_orders(btc, std::nullopt); });
    ASSERT_TRUE(before) << before.error().message();
    this->gate.add_open_orders("BTC_USDT", 105, true);
    const std::size_t asked_before = this->gate.requests(orders_path).size();
    auto open = this->run([&] { return c.get_open_orders(btc, std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    EXPECT_EQ(open->size(), before->size() + 105);
    const auto pages = this->gate.requests(orders_path);
    ASSERT_GE(pages.size(), asked_before + 2);
    EXPECT_EQ(support::query_of(pages[asked_before].target).count("page"), 0u);
    EXPECT_EQ(support::query_of(pages[asked_before + 1].target).at("page"), "2");

    auto callers = this->run([&] { return c.get_open_orders(btc, ExtraParams{{"page", "2"}}); });
    ASSERT_TRUE(callers) << callers.error().message();
    EXPECT_EQ(callers->size(), before->size() + 5);
    EXPECT_EQ(this->gate.requests(orders_path).size(), pages.size() + 1);
    ASSERT_TRUE(this->run([&] { return c.cancel_all_orders(btc, std::nullopt); }));
}

TYPED_TEST(GateIoSpotClient, OrderLifecycleTravelsInTheSignedQueryAndBody) {
    auto c = this->client();
    OrderRequest buy = order(OrderType::limit(), OrderSide::Buy, 0.5, 27000);
    buy.client_order_id = ClientOrderId("t-life");
    auto placed = this->run([&] { return c.place_order(buy); });
    ASSERT_TRUE(placed) << placed.error().message();
    const std::string id = placed->exchange_order_id.value;
    const std::string one = std::string(orders_path) + "/" + id;

    auto open = this->run([&] {
        return c.get_open_orders(CurrencyPair("BTC", "USDT"),
                                 ExtraParams{{"limit", "5"}, {"page", "1"}, {"status", "closed"}, {"foo", "1"}});
    });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_FALSE(open->empty());
    EXPECT_EQ(open->back().client_order_id.value, "t-life");
    EXPECT_EQ(open->back().exchange, c.exchange());
    EXPECT_EQ(this->gate.requests(orders_path).back().target,
              std::string(orders_path) + "?account=cross_margin&currency_pair=BTC_USDT&limit=5&page=1&status=open");

    // The amendment: the new price in the signed body, the pair and account in the signed query.
    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USDT");
    amend.quantity = 9;
    amend.price = 27100.5;
    amend.order_id = ExchangeOrderId(id);
    auto amended = this->run([&] { return c.replace_order(amend); });
    ASSERT_TRUE(amended) << amended.error().message();
    EXPECT_EQ(amended->price, 27100.5);
    const auto patch = this->gate.requests(one).back();
    EXPECT_EQ(patch.method, "PATCH");
    EXPECT_EQ(patch.target, one + "?account=cross_margin&currency_pair=BTC_USDT");
    EXPECT_EQ(patch.body, R"({"price":"27100.5"})");

    auto cancelled = this->run([&] {
        return c.cancel_order({CurrencyPair("BTC", "USDT"), ClientOrderId(id), std::nullopt});
    });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->exchange_order_id.value, id);
    const auto del = this->gate.requests(one).back();
    EXPECT_EQ(del.method, "DELETE");
    EXPECT_EQ(del.target, one + "?account=cross_margin&currency_pair=BTC_USDT");
    EXPECT_TRUE(del.body.empty());

    // Cancel-all of the buys only: the side in the signed query, no body; the sells stay.
    ASSERT_TRUE(this->run([&] { return c.place_order(order(OrderType::limit(), OrderSide::Sell, 0.5, 30000)); }));
    ASSERT_TRUE(this->run([&] { return c.place_order(order(OrderType::limit(), OrderSide::Buy, 0.5, 20000)); }));
    ASSERT_TRUE(this->run([&] {
        return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), ExtraParams{{"side", "buy"}, {"account", "spot"}});
    }));
    const auto all = this->gate.requests(orders_path).back();
    EXPECT_EQ(all.method, "DELETE");
    EXPECT_EQ(all.target, std::string(orders_path) + "?account=cross_margin&currency_pair=BTC_USDT&side=buy");
    EXPECT_TRUE(all.body.empty());
    auto left = this->run([&] { return c.get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(left && !left->empty());
    for (const auto& o : *left) EXPECT_EQ(o.side, OrderSide::Sell);
    ASSERT_TRUE(this->run([&] { return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }));
    EXPECT_EQ(this->refused_requests(), 0u);
}

// A cancel-all Gate.io answers with entries it did not cancel, wholly or in part, is an error naming each of them.
TYPED_TEST(GateIoSpotClient, ACancelAllWithOrdersLeftIsAnError) {
    auto c = this->client();
    const auto entry = [](std::string_view id, std::string_view succeeded, std::string_view label) {
        return R"({"id":")" + std::string(id) + R"(","currency_pair":"BTC_USDT","succeeded":)" +
               std::string(succeeded) + R"(,"label":")" + std::string(label) + R"(","message":")" +
               (label.empty() ? "" : "Order not found") + R"("})";
    };
    struct Row {
        std::string body;
        ExchangeErrorKind kind;
        std::string message;
    };
    const Row rows[] = {
        {"[" + entry("1", "false", "ORDER_NOT_FOUND") + "]", ExchangeErrorKind::OrderNotFound,
         "Orders not cancelled (1 of 1): order 1 (ORDER_NOT_FOUND: Order not found)"},
        {"[" + entry("1", "true", "") + "," + entry("2", "false", "ORDER_NOT_FOUND") + "," +
             entry("3", "false", "SOMETHING_NEW") + "]",
         ExchangeErrorKind::OrderNotFound,
         "Orders not cancelled (2 of 3): order 2 (ORDER_NOT_FOUND: Order not found), order 3 (SOMETHING_NEW: Order "
         "not found)"},
        {R"([{"id":"4","succeeded":"maybe"}])", ExchangeErrorKind::Unknown,
         "Orders not cancelled (1 of 1): order 4 (its entry does not say whether it was cancelled)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        this->gate.fail_next(std::string(orders_path), {200, row.body});
        auto all = this->run([&] { return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
        ASSERT_FALSE(all);
        const auto* error = this->exchange_error(all.error());
        ASSERT_NE(error, nullptr) << all.error().message();
        EXPECT_EQ(error->kind(), row.kind);
        EXPECT_EQ(error->message, row.message);
    }
    // Entries that all say "succeeded" true are a cancel-all done.
    ASSERT_TRUE(this->run([&] { return c.place_order(order(OrderType::limit(), OrderSide::Buy, 0.5, 20000)); }));
    ASSERT_TRUE(this->run([&] { return c.cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }));
}

// The spot market's batches (the spot-margin market refuses them, above).
using GateIoSpotBatches = GateIoSpotClient<SpotRow>;

TEST_F(GateIoSpotBatches, ReportEachEntryOnItsOwn) {
    auto c = this->client();
    this->gate.refuse_contract("ETH_USDT");
    OrderRequest first = order(OrderType::limit(), OrderSide::Buy, 0.5, 20000);
    first.client_order_id = ClientOrderId("t-b1");
    const OrderRequest refused = order(OrderType::limit(), OrderSide::Buy, 1, 3000, CurrencyPair("ETH", "USDT"));
    const OrderRequest third = order(OrderType::market(), OrderSide::Sell, 0.5, 30000);
    auto batch = this->run([&] { return c.place_batch_order({first, refused, third}); });
    ASSERT_TRUE(batch) << batch.error().message();
    ASSERT_EQ(batch->size(), 3u);
    ASSERT_TRUE((*batch)[0] && (*batch)[2]);
    EXPECT_EQ((*batch)[0]->client_order_id.value, "t-b1");
    EXPECT_EQ((*batch)[2]->side, OrderSide::Sell);
    ASSERT_FALSE((*batch)[1]);
    EXPECT_EQ((*batch)[1].error().kind(), ExchangeErrorKind::InsufficientFunds);
    EXPECT_EQ((*batch)[1].error().message, "BALANCE_NOT_ENOUGH: balance not enough");
    const auto body = json::from_str<json::Value>(this->last_body("/api/v4/spot/batch_orders"));
    ASSERT_TRUE(body && body->if_array() && body->if_array()->size() == 3);
    for (const auto& entry : *body->if_array()) EXPECT_EQ(*entry.find("account")->if_string(), "cross_margin");

    // Cancelled in a batch: the cancelled entry as an order, the unknown one as its label's error.
    const std::string id = (*batch)[0]->exchange_order_id.value;
    auto cancels = this->run([&] {
        return c.cancel_batch_order({{CurrencyPair("BTC", "USDT"), ExchangeOrderId(id), {}},
                                     {CurrencyPair("BTC", "USDT"), ClientOrderId("t-none"), {}}});
    });
    ASSERT_TRUE(cancels) << cancels.error().message();
    ASSERT_EQ(cancels->size(), 2u);
    ASSERT_TRUE((*cancels)[0]);
    EXPECT_EQ((*cancels)[0]->exchange_order_id.value, id);
    ASSERT_FALSE((*cancels)[1]);
    EXPECT_EQ((*cancels)[1].error().kind(), ExchangeErrorKind::OrderNotFound);
    EXPECT_EQ((*cancels)[1].error().message, "ORDER_NOT_FOUND: Order not found");
    EXPECT_EQ(this->last_body("/api/v4/spot/cancel_batch_orders"),
              R"([{"account":"cross_margin","currency_pair":"BTC_USDT","id":")" + id +
                  R"("},{"account":"cross_margin","currency_pair":"BTC_USDT","id":"t-none"}])");

    // A batch with an invalid third entry sends nothing; an answer that is no list is a reading error.
    const auto sent = this->gate.requests().size();
    auto invalid = this->run([&] {
        return c.place_batch_order({first, first, order(OrderType::limit(), OrderSide::Buy, 0.00001, 1)});
    });
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().message(), "The quantity is invalid: 1e-5, quantity must be greater: 0.0001");
    EXPECT_EQ(this->gate.requests().size(), sent);
    // An entry that does not say whether it was placed may have been: MaybeSent, naming its id; the refused entry
    // beside it stays its label's error.
    KN_LOAD_FIXTURE(documented, "gateio/spot/batch-orders.response.json");
    auto unsaid = json::from_str<json::Value>(support::without_member(*documented, {"0", "succeeded"}));
    ASSERT_TRUE(unsaid && unsaid->if_array());
    unsaid->if_array()->push_back(*json::from_str<json::Value>(
        R"({"succeeded":false,"label":"BALANCE_NOT_ENOUGH","message":"not enough","text":"t-b2"})"));
    this->gate.fail_next("/api/v4/spot/batch_orders", {200, json::to_string(*unsaid)});
    auto unknown = this->run([&] { return c.place_batch_order({first, first}); });
    ASSERT_TRUE(unknown && unknown->size() == 2) << (unknown ? "" : unknown.error().message());
    ASSERT_FALSE((*unknown)[0]);
    EXPECT_EQ((*unknown)[0].error().kind(), ExchangeErrorKind::MaybeSent);
    EXPECT_NE((*unknown)[0].error().message.find("missing field `succeeded`"), std::string::npos)
        << (*unknown)[0].error().message;
    EXPECT_TRUE((*unknown)[0].error().message.ends_with("(order id 12332324)")) << (*unknown)[0].error().message;
    ASSERT_FALSE((*unknown)[1]);
    EXPECT_EQ((*unknown)[1].error().kind(), ExchangeErrorKind::InsufficientFunds);

    this->gate.fail_next("/api/v4/spot/batch_orders", {200, "{}"});
    auto object = this->run([&] { return c.place_batch_order({first}); });
    ASSERT_FALSE(object);
    EXPECT_TRUE(this->exchange_error(object.error())->message.starts_with("Unable to parse create batch order: Error("))
        << object.error().message();
    EXPECT_EQ(this->refused_requests(), 0u);
}

TYPED_TEST(GateIoSpotClient, BalanceAndOrderBook) {
    auto c = this->client();
    auto balances = this->run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().message();
    EXPECT_EQ(balances->size(), 3u);
    for (const auto& balance : *balances) EXPECT_EQ(balance.exchange, c.exchange());
    EXPECT_EQ(this->gate.requests().back().target, "/api/v4/margin/cross/accounts");

    auto book = this->run([&] { return c.get_order_book_snapshot(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(book) << book.error().message();
    EXPECT_EQ(book->last_update_id, 123456u);
    EXPECT_EQ(book->symbol, CurrencyPair("BTC", "USDT"));
    ASSERT_EQ(book->asks.size(), 2u);
    EXPECT_EQ(book->asks[0].price, 1.52);
    EXPECT_EQ(book->exchange, c.exchange());
    EXPECT_EQ(this->gate.requests().back().target,
              "/api/v4/spot/order_book?currency_pair=BTC_USDT&limit=100&with_id=true");
    EXPECT_EQ(this->refused_requests(), 0u);
}

// Gate.io's label answers through the spot table, whatever the status; an HTML page is no success.
TYPED_TEST(GateIoSpotClient, GateIoFailuresBecomeErrors) {
    auto c = this->client();
    struct Row {
        support::GateIoFailure failure;
        ExchangeErrorKind kind;
        std::string message_start;
    };
    const std::string html = "<html><body><h1>502 Bad Gateway</h1></body></html>";
    const Row rows[] = {
        {{200, R"({"label":"ORDER_CLOSED","message":"x"})"}, ExchangeErrorKind::InvalidOrder, "ORDER_CLOSED"},
        {{400, R"({"label":"BALANCE_NOT_ENOUGH","message":"x"})"},
         ExchangeErrorKind::InsufficientFunds,
         "BALANCE_NOT_ENOUGH"},
        {{400, R"({"label":"SOMETHING_NEW","message":"x"})"}, ExchangeErrorKind::Unknown, "SOMETHING_NEW"},
        {{502, html}, ExchangeErrorKind::Unknown, "status 502, content: " + html},
        {{200, "{}"}, ExchangeErrorKind::ParsingError, "Unable to parse order: Error("},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failure.body);
        this->gate.fail_next(std::string(orders_path), row.failure);
        auto open = this->run([&] { return c.get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
        ASSERT_FALSE(open);
        const auto* error = this->exchange_error(open.error());
        ASSERT_NE(error, nullptr) << open.error().message();
        EXPECT_EQ(error->kind(), row.kind);
        EXPECT_TRUE(error->message.starts_with(row.message_start)) << error->message;
    }
    this->gate.fail_next("/api/v4/spot/order_book", {200, R"({"current":1,"asks":[],"bids":[]})"});
    auto book = this->run([&] { return c.get_order_book_snapshot(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_FALSE(book);
    EXPECT_TRUE(this->exchange_error(book.error())->message.starts_with("Unable to parse order book: Error("))
        << book.error().message();
}

// Both markets on one cache: each stores and reads its own entry, with its own Exchange value.
TEST(GateIoSpotMarkets, EachKeepsItsOwnRulesOnOneCache) {
    using Spot = ri_vevizidav::gateio::spot::rest::Client;
    using Margin = ri_vevizidav::gateio::spotmargin::rest::Client;
    support::GateIoStandIn& gate = gateio_stand_ins().gate;
    auto cache = new_string_cache(100);
    auto settings = support::stand_in_settings(gateio_stand_ins().ca, gate.host());
    settings.rest_host.reset();
    for (int round = 0; round < 2; ++round) {  // the second round reads the cached entries
        ri_vevizidav::gateio::Result<Spot> spot = std::unexpected(GeneralError("not run"));
        ri_vevizidav::gateio::Result<Margin> margin = std::unexpected(GeneralError("not run"));
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            spot = co_await Spot::create("test-key", "planted-secret", Environment::Mainnet, std::nullopt, std::nullopt,
                                         cache, settings);
            margin = co_await Margin::create("test-key", "planted-secret", Environment::Mainnet, std::nullopt,
                                             std::nullopt, cache, settings);
        });
        ASSERT_TRUE(spot && margin);
        EXPECT_EQ(spot->find_symbol_info(CurrencyPair("BTC", "USDT"))->at("BTC_USDT").exchange, exchanges::GateIoSpot);
        EXPECT_EQ(margin->find_symbol_info(CurrencyPair("BTC", "USDT"))->at("BTC_USDT").exchange,
                  exchanges::GateIoSpotMargin);
    }
    EXPECT_TRUE(cache->get("api.gateio.ws_spot_symbol_info")->has_value());
    EXPECT_TRUE(cache->get("api.gateio.ws_spot_margin_symbol_info")->has_value());
}

}  // namespace
}  // namespace spot_client_test
