// The KuCoin linear and inverse futures clients against the stand-in's futures host: construction and each market's
// own contracts, what each order sends and what is refused before sending, cancellation by either id and of every
// order and stop order, open orders and stop orders of the market alone, in coins, the account overview, the book
// and the funding rate.

#include <chrono>

#include <gtest/gtest.h>

#include "../client_fixture.h"
#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "support/fixtures.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace futures_client_test {
namespace {

namespace json = platform::json;
using Linear = ri_vevizidav::kucoin::linear::rest::Client;
using Inverse = ri_vevizidav::kucoin::inverse::rest::Client;
using namespace zq_core::domain;
using support::KucoinFailure;

class KucoinFuturesClientTest : public KucoinClientTest {};

// Builds a buy order that passes the leverage check as it stands, so a test changes just the term
// it is about. Quantity is in coins on the linear market and in lots on the inverse one.
OrderRequest order_on(CurrencyPair pair, OrderType type, double quantity, std::string client_id) {
    OrderRequest order;
    order.currency_pair = std::move(pair);
    order.side = OrderSide::Buy;
    order.order_type = type;
    order.quantity = quantity;
    // Set for market and stop-market orders too. Their expected bodies hold no "price", which
    // shows that the client leaves it out for those types.
    order.price = 30000.5;
    order.client_order_id = ClientOrderId(std::move(client_id));
    // An order without a leverage is refused before sending, so the helper supplies one. It is
    // text here and goes out as the JSON number 5.
    order.extra_params = ExtraParams{{"leverage", "5"}};
    return order;
}

// Builds both markets over one cache, then looks pairs up on each. The order tests further down
// rely on the lot sizes and multipliers checked here.
TEST_F(KucoinFuturesClientTest, EachMarketKeepsItsContractsAndFindsThePairsContract) {
    auto linear = build_futures<Linear>();
    ASSERT_TRUE(linear) << linear.error().message();
    auto inverse = build_futures<Inverse>();
    ASSERT_TRUE(inverse) << inverse.error().message();
    // A second linear client over a cache that the first has already filled. The count of 3 below
    // therefore means that a cached entry does not spare a new client its fetch.
    auto again = build_futures<Linear>();
    ASSERT_TRUE(again);
    EXPECT_EQ(kucoin.futures_requests("/api/v1/contracts/active").size(), 3u);  // fetched at every construction
    EXPECT_EQ(kucoin.refused_requests(), 0u);
    EXPECT_EQ(linear->client_id(), "kucoin-linear_contract");
    EXPECT_EQ(inverse->client_id(), "kucoin-inverse_contract");
    // The two keys differ in the market part, so both clients can use one cache without
    // overwriting each other's contracts.
    EXPECT_TRUE(cache->get("api-futures.kucoin.com_linear_contract_symbol_info").value().has_value());
    EXPECT_TRUE(cache->get("api-futures.kucoin.com_inverse_contract_symbol_info").value().has_value());
    // Each market keeps its own contracts under their own symbols, the dated one too; the other margin's apart.
    EXPECT_EQ(linear->symbol_info().size(), 4u);
    // The linear four are XBTUSDTM, XBTUSDCM, ETHUSDTM and the dated XBTMZ26; the inverse two are
    // XBTUSDM and ETHUSDM.
    EXPECT_EQ(inverse->symbol_info().size(), 2u);
    // Contracts of the other margin are known by symbol but kept out of the lookup: BTC/USD finds
    // nothing on the linear client below, although XBTUSDM is listed here.
    EXPECT_TRUE(linear->other_contracts().contains("XBTUSDM"));
    EXPECT_TRUE(inverse->other_contracts().contains("XBTUSDCM"));

    // One lookup and its outcome. An empty contract turns the expectation round: the lookup must
    // fail with the message that names the pair.
    struct Case {
        bool on_inverse;
        CurrencyPair pair;
        std::string contract;  // empty: none
    };
    // BTC and XBT are interchangeable as the base, so both lead to the same contract. The quote
    // must match exactly: XBT/USD is found on the inverse market, XBT/USDM is not.
    const Case cases[] = {
        {false, CurrencyPair("BTC", "USDT"), "XBTUSDTM"},  // the perpetual before the dated XBTMZ26
        {false, CurrencyPair("XBT", "USDT"), "XBTUSDTM"}, {false, CurrencyPair("BTC", "USDC"), "XBTUSDCM"},
        {false, CurrencyPair("ETH", "USDT"), "ETHUSDTM"}, {false, CurrencyPair("ETH", "USDC"), ""},
        {false, CurrencyPair("BTC", "USD"), ""},  // the coin-margined XBTUSDM is none of the linear market's
        {true, CurrencyPair("BTC", "USD"), "XBTUSDM"},    {true, CurrencyPair("XBT", "USD"), "XBTUSDM"},
        {true, CurrencyPair("ETH", "USD"), "ETHUSDM"},    {true, CurrencyPair("XBT", "USDM"), ""},
        {true, CurrencyPair("BTC", "USDT"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::text::display(c.pair));
        auto found = c.on_inverse ? inverse->find_symbol_info(c.pair) : linear->find_symbol_info(c.pair);
        if (c.contract.empty()) {
            // Asserted rather than expected, since reading error() below needs a failed result.
            // The continue then keeps the loop from dereferencing a result that holds no
            // contracts.
            ASSERT_FALSE(found);
            EXPECT_EQ(found.error().message(), "Unable to find symbol info for " + c.pair.to_symbol());
            continue;
        }
        ASSERT_TRUE(found) << found.error().message();
        // BTC/USDT has two linear contracts, the perpetual and the dated one. Exactly one may come
        // back, because an order placed on the pair needs a single contract to go to.
        ASSERT_EQ(found->size(), 1u);
        EXPECT_EQ(found->begin()->first, c.contract);
        EXPECT_EQ(found->begin()->second.exchange, c.on_inverse ? exchanges::KucoinInverse : exchanges::KucoinLinear);
    }

    // Linear rules in coins (lots × multiplier), inverse rules in lots; both under the pair orders take (BTC, not XBT).
    const UnifiedSymbolInfo xbt = linear->find_symbol_info(CurrencyPair("BTC", "USDT"))->at("XBTUSDTM");
    EXPECT_EQ(xbt.symbol, CurrencyPair("BTC", "USDT"));
    // Three decimals follow from the lot of 0.001 BTC. The limits are lots times that multiplier:
    // 1 lot gives the minimum of 0.001, and the maximum of 1000 BTC is 1,000,000 lots.
    EXPECT_EQ(xbt.quantity_precision, 3);
    EXPECT_EQ(xbt.price_precision, 1);
    EXPECT_DOUBLE_EQ(xbt.min_qty, 0.001);
    EXPECT_DOUBLE_EQ(xbt.max_qty, 1000);
    EXPECT_DOUBLE_EQ(xbt.min_amount, 1);
    EXPECT_DOUBLE_EQ(xbt.max_amount, 1000000);
    EXPECT_EQ(xbt.quanto_multiplier, 0.001);
    const UnifiedSymbolInfo inv = inverse->find_symbol_info(CurrencyPair("BTC", "USD"))->at("XBTUSDM");
    EXPECT_EQ(inv.symbol, CurrencyPair("BTC", "USD"));
    // With a multiplier of 1 the quantity is the lot count itself, hence no decimals and a minimum
    // of one whole contract.
    EXPECT_EQ(inv.quantity_precision, 0);
    EXPECT_DOUBLE_EQ(inv.min_qty, 1);
    EXPECT_DOUBLE_EQ(inv.max_qty, 10000000);
    EXPECT_EQ(inv.quanto_multiplier, 1);
    // The lenient fields read: "" and "UNKNOWN" as none, "INF" as the largest value.
    EXPECT_FALSE(linear->symbol_info().at("ETHUSDTM").settlement_fee);
    EXPECT_FALSE(linear->symbol_info().at("XBTUSDCM").predicted_funding_fee_rate);
    // The largest 64-bit value, 18446744073709551615, is accepted here as a settle date. The
    // funding rate test meets the same value as a countdown, where it is refused.
    EXPECT_EQ(inverse->symbol_info().at("XBTUSDM").settle_date, std::numeric_limits<std::uint64_t>::max());
}

// Compares each body as a whole string, so a missing, extra or reordered key fails the case. The
// keys stand in alphabetical order, and a new field must be put into the expected text at its
// sorted place.
TEST_F(KucoinFuturesClientTest, EachOrderGoesOutInWholeLotsOfItsContract) {
    auto linear = build_futures<Linear>();
    auto inverse = build_futures<Inverse>();
    ASSERT_TRUE(linear && inverse);
    // Takes the order by value and returns the changed copy, so a case can adjust an order inside
    // the table without touching the one it was made from.
    const auto with = [](OrderRequest order, auto change) {
        change(order);
        return order;
    };
    const CurrencyPair btc("BTC", "USDT");
    const CurrencyPair usd("BTC", "USD");
    // One order and the exact body it must produce. The name is what a failing case prints.
    struct Case {
        const char* name;
        bool on_inverse;
        OrderRequest order;
        std::string body;
    };
    // Sizes are the quantity divided by the multiplier, with the fraction dropped: 0.0029 / 0.001
    // = 2.9 goes out as 2, and 1.5 inverse lots as 1. GTC is sent when the order names no time in
    // force. The flag, the PostOnly time in force and the limit-maker type all end in
    // "postOnly":true, and those bodies carry no timeInForce.
    const Case cases[] = {
        {"limit, 2.9 lots cut to 2", false, order_on(btc, OrderType::limit(), 0.0029, "l1"),
         R"({"clientOid":"l1","leverage":5,"price":"30000.5","side":"buy","size":2,"symbol":"XBTUSDTM",)"
         R"("timeInForce":"GTC","type":"limit"})"},
        {"market IOC on the USDC contract", false,
         with(order_on(CurrencyPair("BTC", "USDC"), OrderType::market(), 0.005, "l2"),
              [](OrderRequest& o) {
                  // 0.005 BTC at 0.001 per lot gives size 5. The reduceOnly key appears because it
                  // is set here; the bodies of orders that leave it unset do not mention it.
                  o.side = OrderSide::Sell;
                  o.time_in_force = TimeInForce::IOC;
                  o.reduce_only = true;
              }),
         R"({"clientOid":"l2","leverage":5,"reduceOnly":true,"side":"sell","size":5,"symbol":"XBTUSDCM",)"
         R"("timeInForce":"IOC","type":"market"})"},
        {"post-only flag", false,
         with(order_on(btc, OrderType::limit(), 0.003, "l3"), [](OrderRequest& o) { o.post_only = true; }),
         R"({"clientOid":"l3","leverage":5,"postOnly":true,"price":"30000.5","side":"buy","size":3,)"
         R"("symbol":"XBTUSDTM","type":"limit"})"},
        {"post-only time in force", false,
         with(order_on(btc, OrderType::limit(), 0.003, "l4"),
              [](OrderRequest& o) { o.time_in_force = TimeInForce::PostOnly; }),
         R"({"clientOid":"l4","leverage":5,"postOnly":true,"price":"30000.5","side":"buy","size":3,)"
         R"("symbol":"XBTUSDTM","type":"limit"})"},
        {"limit maker", false, order_on(btc, OrderType::limit_maker(), 0.003, "l5"),
         R"({"clientOid":"l5","leverage":5,"postOnly":true,"price":"30000.5","side":"buy","size":3,)"
         R"("symbol":"XBTUSDTM","type":"limit"})"},
        {"stop-market down", false, order_on(btc, OrderType::stop_market(Direction::Down, 25000), 0.001, "l6"),
         R"({"clientOid":"l6","leverage":5,"side":"buy","size":1,"stop":"down","stopPrice":"25000",)"
         R"("stopPriceType":"MP","symbol":"XBTUSDTM","timeInForce":"GTC","type":"market"})"},
        {"stop-limit up with extras over it", false,
         with(order_on(btc, OrderType::stop_limit(Direction::Up, 31000), 0.001, "l7"),
              [](OrderRequest& o) {
                  // Extras win over the order's own terms: the trigger 31000 becomes 31500 and the
                  // default price type MP becomes TP. The flags go out as JSON booleans and the
                  // leverage as a number. "hidden" does not appear in the expected body, so this
                  // extra is not passed on.
                  o.extra_params = ExtraParams{{"leverage", "3"}, {"stopPrice", "31500"},  {"stopPriceType", "TP"},
                                               {"remark", "a&b"}, {"closeOrder", "false"}, {"forceHold", "true"},
                                               {"hidden", "true"}};
              }),
         R"({"clientOid":"l7","closeOrder":false,"forceHold":true,"leverage":3,"price":"30000.5",)"
         R"("remark":"a&b","side":"buy","size":1,"stop":"up","stopPrice":"31500","stopPriceType":"TP",)"
         R"("symbol":"XBTUSDTM","timeInForce":"GTC","type":"limit"})"},
        // A price below 1e-5 in plain decimals, never in exponent form; a leverage written with a fraction of 0.
        {"small price", false,
         with(order_on(btc, OrderType::limit(), 0.001, "l8"),
              [](OrderRequest& o) {
                  o.price = 0.0000012;
                  // "10.0" is a whole number and goes out as 10. "2.5", in the refusal test below,
                  // is not and stops the order.
                  o.extra_params = ExtraParams{{"leverage", "10.0"}};
              }),
         R"({"clientOid":"l8","leverage":10,"price":"0.0000012","side":"buy","size":1,"symbol":"XBTUSDTM",)"
         R"("timeInForce":"GTC","type":"limit"})"},
        {"inverse limit, 1.5 lots cut to 1", true, order_on(usd, OrderType::limit(), 1.5, "i1"),
         R"({"clientOid":"i1","leverage":5,"price":"30000.5","side":"buy","size":1,"symbol":"XBTUSDM",)"
         R"("timeInForce":"GTC","type":"limit"})"},
        {"inverse stop-market up on XBT/USD", true,
         order_on(CurrencyPair("XBT", "USD"), OrderType::stop_market(Direction::Up, 32000), 7, "i2"),
         R"({"clientOid":"i2","leverage":5,"side":"buy","size":7,"stop":"up","stopPrice":"32000",)"
         R"("stopPriceType":"MP","symbol":"XBTUSDM","timeInForce":"GTC","type":"market"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Linear and Inverse are separate types, so each branch calls its own client; both give
        // the same result type, which lets the checks below serve either market.
        auto placed = c.on_inverse ? run([&] { return inverse->place_order(c.order); })
                                   : run([&] { return linear->place_order(c.order); });
        ASSERT_TRUE(placed) << placed.error().message();
        // Each pass places a single order, so the last request on this path belongs to the current
        // case.
        EXPECT_EQ(kucoin.futures_requests("/api/v1/orders").back().body, c.body);
        EXPECT_EQ(placed->client_order_id, c.order.client_order_id);
        EXPECT_EQ(placed->exchange, c.on_inverse ? exchanges::KucoinInverse : exchanges::KucoinLinear);
        // The result repeats the quantity asked for, not the one sent: the first case reports
        // 0.0029 although 2 lots, or 0.002 BTC, went out.
        EXPECT_EQ(placed->quantity, c.order.quantity);
        // The pair as the caller wrote it, joined by a slash. The XBT/USD case gives "XBT/USD",
        // not BTC/USD and not the contract XBTUSDM.
        EXPECT_EQ(placed->symbol, c.order.currency_pair.to_symbol('/'));
        EXPECT_FALSE(placed->exchange_order_id.value.empty());
    }
    EXPECT_EQ(kucoin.refused_requests(), 0u);

    // Without a client id a fresh UUID goes out and comes back as the order's id.
    OrderRequest anonymous = order_on(btc, OrderType::market(), 0.001, "");
    // The helper has set an id, though an empty one. It is removed so that the client sees no id
    // at all.
    anonymous.client_order_id.reset();
    auto placed = run([&] { return linear->place_order(anonymous); });
    ASSERT_TRUE(placed);
    // The generated id cannot be known beforehand, so it is read out of the recorded body and
    // compared with the one the client reports.
    const std::string sent = *json::from_str<json::Value>(kucoin.futures_requests("/api/v1/orders").back().body)
                                  ->find("clientOid")
                                  ->if_string();
    // A UUID in its usual text form: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(sent.size(), 36u);
    EXPECT_EQ(placed->client_order_id.value, sent);
}

TEST_F(KucoinFuturesClientTest, OrdersKucoinCannotTakeAsGivenAreRefusedBeforeSending) {
    auto linear = build_futures<Linear>();
    auto inverse = build_futures<Inverse>();
    ASSERT_TRUE(linear && inverse);
    const auto with = [](OrderRequest order, auto change) {
        change(order);
        return order;
    };
    const CurrencyPair btc("BTC", "USDT");
    // A sound order of 2 lots (0.002 / 0.001). Most cases change one term of it, so the refusal
    // can be put down to that term.
    const OrderRequest base = order_on(btc, OrderType::limit(), 0.002, "r");
    // The checks of the order's terms are marked as refusals before sending; an extra that does not read is not.
    struct Case {
        bool on_inverse;
        OrderRequest order;
        std::string message;
        // Tells whether is_refused_before_sending must recognise the error. True is the usual
        // case; the cases with an unreadable extra pass false.
        bool marked = true;
    };
    // A quantity under one lot is refused rather than cut to zero: 0.0005 BTC is half a linear lot
    // and 0.5 is half an inverse contract. Values are matched by exact spelling, so the extras
    // "Down" and "True" are refused where "down" and "true" are accepted.
    const Case cases[] = {
        {false, with(base, [](OrderRequest& o) { o.time_in_force = TimeInForce::FOK; }),
         "KucoinLinear does not support time in force FOK"},
        {true,
         with(order_on(CurrencyPair("BTC", "USD"), OrderType::limit(), 2, "r"),
              [](OrderRequest& o) { o.time_in_force = TimeInForce::FOK; }),
         "KucoinInverse does not support time in force FOK"},
        {false, with(base, [](OrderRequest& o) { o.order_type = OrderType(OrderTypeKind::BlockTrade); }),
         "KucoinLinear does not support order type BlockTrade"},
        // No position side goes out: an order of a hedge leg would open none.
        {false, with(base, [](OrderRequest& o) { o.hedge_mode = true; }),
         "KucoinLinear has no hedge mode: its orders carry no position side, so an order with hedge_mode=True would "
         "open no leg of its own"},
        {false, with(base, [](OrderRequest& o) { o.currency_pair = CurrencyPair("ETH", "USDC"); }),
         R"(This currency pair is invalid: CurrencyPair { base: "ETH", quote: "USDC" })"},
        // Each market places on its own contracts only: not the coin-margined XBTUSDM on the linear market.
        {false, with(base, [](OrderRequest& o) { o.currency_pair = CurrencyPair("BTC", "USD"); }),
         R"(This currency pair is invalid: CurrencyPair { base: "BTC", quote: "USD" })"},
        {true, with(base, [](OrderRequest& o) { o.quantity = 2; }),
         R"(This currency pair is invalid: CurrencyPair { base: "BTC", quote: "USDT" })"},
        {false, with(base, [](OrderRequest& o) { o.quantity = 0.0005; }),
         "The quantity is invalid: 0.0005, quantity must be greater: 0.001"},
        {false,
         with(base,
              [](OrderRequest& o) {
                  o.currency_pair = CurrencyPair("BTC", "USDC");
                  o.quantity = 2;
              }),
         "The quote amount is invalid: 2000.0, quote amount must be greater: 1.0"},
        {true, with(order_on(CurrencyPair("BTC", "USD"), OrderType::limit(), 0.5, "r"), [](OrderRequest&) {}),
         "The CONT amount is invalid: 0.5, CONT amount must be greater: 1.0"},
        {false, with(base, [](OrderRequest& o) { o.extra_params.reset(); }), "Leverage must be specified "},
        {false,
         with(base,
              [](OrderRequest& o) {
                  // Extras that are present but lack a leverage give the same refusal as no extras
                  // at all. The message ends in a space, which the comparison includes.
                  o.extra_params = ExtraParams{{"remark", "x"}};
              }),
         "Leverage must be specified "},
        {false,
         with(base,
              [](OrderRequest& o) {
                  // Text that is no number fails while it is being read, so the error lacks the
                  // mark even though nothing is sent.
                  o.extra_params = ExtraParams{{"leverage", "5x"}};
              }),
         R"(Unable to parse leverage value: "5x", error: invalid float literal)", false},
        {false,
         with(base,
              [](OrderRequest& o) {
                  // This one reads as a number but is not whole. It is refused rather than
                  // rounded, which would trade at a leverage nobody asked for.
                  o.extra_params = ExtraParams{{"leverage", "2.5"}};
              }),
         R"(Unable to parse leverage value: "2.5", error: not a whole number above 0)", false},
        {false, with(base, [](OrderRequest& o) { o.extra_params->emplace("stop", "Down"); }),
         "Either down or up. Requires stopPrice and stopPriceType to be defined ", false},
        {false, with(base, [](OrderRequest& o) { o.extra_params->emplace("stopPriceType", "XP"); }),
         "Either TP, IP or MP, Need to be defined if stop is specified.", false},
        {false, with(base, [](OrderRequest& o) { o.extra_params->emplace("closeOrder", "True"); }),
         R"(Unable to parse closeOrder value: "True", error: ParseBoolError)", false},
        {false, with(base, [](OrderRequest& o) { o.extra_params->emplace("forceHold", "1"); }),
         R"(Unable to parse forceHold value: "1", error: ParseBoolError)", false},
    };
    // Taken after both clients are built, because their contract fetches count as futures requests
    // too.
    const std::size_t sent = kucoin.futures_requests().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto refused = c.on_inverse ? run([&] { return inverse->place_order(c.order); })
                                    : run([&] { return linear->place_order(c.order); });
        // A case that is accepted ends the test here, before error() is read from a result that
        // holds an order.
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), c.message);
        EXPECT_EQ(is_refused_before_sending(refused.error()), c.marked);
    }
    // One count covers the whole table: a request sent by any of the cases would raise it.
    EXPECT_EQ(kucoin.futures_requests().size(), sent);
    // The mode the client trades in, asking nothing: one-way (a Trader asking for hedge mode is refused on it).
    EXPECT_EQ(run([&] { return linear->get_hedge_mode(); }), false);
    EXPECT_EQ(run([&] { return inverse->get_hedge_mode(); }), false);
    EXPECT_EQ(kucoin.futures_requests().size(), sent);
}

TEST_F(KucoinFuturesClientTest, CancelsByEitherIdOrEveryOrderOfAContract) {
    auto linear = build_futures<Linear>();
    ASSERT_TRUE(linear);
    // The USDC contract is the one being cleared, which leaves BTC/USDT free to hold the order
    // that must survive.
    const CurrencyPair usdc("BTC", "USDC");
    ASSERT_TRUE(run([&] { return linear->place_order(order_on(usdc, OrderType::limit(), 0.001, "c1")); }));
    // Kept in a variable because its exchange id is needed for the cancel by id below.
    auto second = run([&] { return linear->place_order(order_on(usdc, OrderType::limit(), 0.001, "c2")); });
    ASSERT_TRUE(second);

    // A client id is looked up within a contract, so the pair is needed and goes out as
    // symbol=XBTUSDCM.
    auto by_client = run([&] { return linear->cancel_order(CancelOrderRequest{usdc, ClientOrderId("c1"), {}}); });
    ASSERT_TRUE(by_client) << by_client.error().message();
    EXPECT_EQ(kucoin.futures_requests().back().target, "/api/v1/orders/client-order/c1?symbol=XBTUSDCM");
    EXPECT_EQ(by_client->client_order_id.value, "c1");
    EXPECT_EQ(by_client->orig.client_order_id, "c1");

    // The exchange id is enough alone: no pair is given, and the cancel still succeeds.
    auto by_id = run([&] {
        return linear->cancel_order(CancelOrderRequest{std::nullopt, second->exchange_order_id, {}});
    });
    ASSERT_TRUE(by_id) << by_id.error().message();
    EXPECT_EQ(by_id->exchange_order_id, second->exchange_order_id);
    EXPECT_TRUE(kucoin.futures_orders().empty());

    const std::size_t sent = kucoin.futures_requests().size();
    // The same missing pair, now with a client id. The client has no symbol to send and refuses
    // without a request.
    auto no_pair = run([&] { return linear->cancel_order(CancelOrderRequest{std::nullopt, ClientOrderId("c3"), {}}); });
    ASSERT_FALSE(no_pair);
    EXPECT_EQ(no_pair.error().message(), "Symbol is required!");
    EXPECT_EQ(kucoin.futures_requests().size(), sent);

    // Every order of the contract and every untriggered stop order, which KuCoin keeps apart; another contract's
    // stay.
    ASSERT_TRUE(run([&] { return linear->place_order(order_on(usdc, OrderType::limit(), 0.001, "c4")); }));
    // An untriggered stop on the same contract, so that clearing it takes the second of the two
    // requests.
    ASSERT_TRUE(run([&] {
        return linear->place_order(order_on(usdc, OrderType::stop_market(Direction::Down, 25000), 0.001, "c5"));
    }));
    // On another contract, and a stop order as well. It would vanish if the stop-order request
    // went out without its symbol.
    ASSERT_TRUE(run([&] {
        return linear->place_order(
            order_on(CurrencyPair("BTC", "USDT"), OrderType::stop_limit(Direction::Up, 31000), 0.001, "c6"));
    }));
    // Doubles as an index: the first request that the cancel-all sends sits at this position in
    // the recorded list.
    const std::size_t before_all = kucoin.futures_requests().size();
    ASSERT_TRUE(run([&] { return linear->cancel_all_orders(usdc, std::nullopt); }));
    const auto all = kucoin.futures_requests();
    // Asserted before the list is indexed. It also fixes the number of requests at two, one for
    // plain orders and one for stop orders.
    ASSERT_EQ(all.size(), before_all + 2);
    EXPECT_EQ(all[before_all].method, "DELETE");
    EXPECT_EQ(all[before_all].target, "/api/v3/orders?symbol=XBTUSDCM");  // the documented v3 cancel-all
    EXPECT_EQ(all[before_all + 1].method, "DELETE");
    EXPECT_EQ(all[before_all + 1].target, "/api/v1/stopOrders?symbol=XBTUSDCM");
    // c4 went with the first request and c5 with the second. The list holds stop orders as well,
    // so c6 shows up here.
    ASSERT_EQ(kucoin.futures_orders().size(), 1u);
    EXPECT_EQ(kucoin.futures_orders()[0].client_oid, "c6");

    // A cancel-all answer that is not KuCoin's envelope is no success; KuCoin's refusal in a 200 neither.
    const std::string refusal = R"({"code":"300000","msg":"The stop order service is busy"})";
    // The failure is armed on the stop-order path alone, so the request for plain orders goes
    // ahead as usual. The whole call must still fail: reporting success would leave the caller
    // believing that no stop order is left.
    for (const std::string& body : {std::string(R"({"code":"200000"})"), std::string("<html></html>"), refusal}) {
        SCOPED_TRACE(body);
        // Armed anew in each pass, as it answers just the next request on this path.
        kucoin.fail_next("/api/v1/stopOrders", KucoinFailure{.body = body});
        EXPECT_FALSE(run([&] { return linear->cancel_all_orders(usdc, std::nullopt); }));
    }
    EXPECT_EQ(kucoin.refused_requests(), 0u);
}

// Every call that needs a contract has to refuse a pair its market does not trade. Cancelling,
// listing, the book and the funding rate are each tried with the other margin's pair.
TEST_F(KucoinFuturesClientTest, APairTheMarketTradesNoContractOfIsRefusedBeforeSending) {
    auto linear = build_futures<Linear>();
    auto inverse = build_futures<Inverse>();
    ASSERT_TRUE(linear && inverse);
    const CurrencyPair usd("BTC", "USD");  // XBTUSDM: coin-margined, the inverse market's
    const CurrencyPair usdt("BTC", "USDT");
    const std::size_t sent = kucoin.futures_requests().size();
    // Generic because the calls return different result types. A failed ASSERT inside a lambda
    // leaves the lambda alone, so the remaining calls are still tried.
    const auto refused = [](const auto& result, std::string_view text) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), text);
        EXPECT_TRUE(is_refused_before_sending(result.error())) << text;
    };
    refused(run([&] { return linear->cancel_all_orders(usd, std::nullopt); }),
            "KucoinLinear trades no contract of BTC/USD");
    refused(run([&] { return linear->get_open_orders(usd, std::nullopt); }),
            "KucoinLinear trades no contract of BTC/USD");
    refused(run([&] { return linear->get_order_book_snapshot(usd, std::nullopt); }),
            "KucoinLinear trades no contract of BTC/USD");
    refused(run([&] { return linear->get_funding_rate(usd); }), "KucoinLinear trades no contract of BTC/USD");
    // A pair is given here, so this is not the "Symbol is required!" refusal: the pair is there
    // but belongs to the inverse market.
    refused(run([&] {
                return linear->cancel_order(CancelOrderRequest{usd, ClientOrderId("x"), {}});
            }),
            "KucoinLinear trades no contract of BTC/USD");
    refused(run([&] { return inverse->cancel_all_orders(usdt, std::nullopt); }),
            "KucoinInverse trades no contract of BTC/USDT");
    refused(run([&] { return inverse->get_funding_rate(usdt); }), "KucoinInverse trades no contract of BTC/USDT");
    EXPECT_EQ(kucoin.futures_requests().size(), sent);
}

TEST_F(KucoinFuturesClientTest, OpenOrdersReportTheirFullQuantityOverEveryPage) {
    auto linear = build_futures<Linear>();
    auto inverse = build_futures<Inverse>();
    ASSERT_TRUE(linear && inverse);
    // One order per page, so the three linear orders can be complete only if the client keeps
    // asking for the next page.
    kucoin.set_page_size(1);
    for (const char* id : {"o1", "o2", "o3"}) {
        // The exchange id is "9" plus the client id, as in 9o1 for o1. The size of 5 is in lots,
        // and the closing flag marks the order reduce-only.
        kucoin.add_futures_order({std::string("9") + id, id, "XBTUSDTM", "buy", "limit", "30000", "5", "", true});
    }
    kucoin.add_futures_order({"9i1", "i1", "XBTUSDM", "sell", "limit", "30000", "7", "", false});
    // Untriggered stop orders, which KuCoin lists apart.
    kucoin.add_futures_order({"9s1", "s1", "XBTUSDTM", "sell", "market", "", "3", "", true, "down", "25000"});
    // A stop-limit order with two prices: 31000 is the limit and 30500 the trigger. The check on
    // the stop's type further down would notice if they were swapped.
    kucoin.add_futures_order({"9s2", "s2", "XBTUSDM", "buy", "limit", "31000", "2", "", false, "up", "30500"});

    // The side extra is passed on but pageSize is not, as the exact query checked below shows. s1
    // is a sell and is still listed, so the side is covered by the query checks and not by the
    // orders returned.
    auto open = run([&] {
        return linear->get_open_orders(CurrencyPair("BTC", "USDT"), ExtraParams{{"side", "buy"}, {"pageSize", "9"}});
    });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 4u);  // three orders over three pages, then the stop order
    EXPECT_EQ(open->back().client_order_id.value, "s1");
    // The first page's request. Later ones may carry paging terms, so the exact comparison is made
    // on this one.
    const auto first = support::query_of(kucoin.futures_requests("/api/v1/orders").front().target);
    EXPECT_EQ(first,
              (std::map<std::string, std::string>{{"side", "buy"}, {"status", "active"}, {"symbol", "XBTUSDTM"}}));
    // The stop-order list is asked without a status, unlike the list of plain orders.
    EXPECT_EQ(support::query_of(kucoin.futures_requests("/api/v1/stopOrders").back().target),
              (std::map<std::string, std::string>{{"side", "buy"}, {"symbol", "XBTUSDTM"}}));
    // Pages are joined in the order they arrive, so the order from the third page stands at index
    // 2.
    EXPECT_EQ((*open)[2].client_order_id.value, "o3");
    EXPECT_DOUBLE_EQ(*(*open)[0].quantity, 0.005);  // 5 lots of 0.001 BTC, none dealt
    EXPECT_EQ((*open)[0].is_reduce_only, true);
    // A listed order carries KuCoin's contract symbol, whereas a placed order reports the pair
    // with a slash.
    EXPECT_EQ((*open)[0].symbol, "XBTUSDTM");

    // Without a pair each market lists its own orders and stop orders, never the other margin's.
    struct Case {
        bool on_inverse;
        std::vector<std::string> ids;
        std::vector<double> quantities;
    };
    // Linear lots become coins: 5 × 0.001 = 0.005 and 3 × 0.001 = 0.003. Inverse lots stay as they
    // are, 7 and 2. The stop order comes last in each row because plain orders are listed first.
    const Case cases[] = {
        {false, {"9o1", "9o2", "9o3", "9s1"}, {0.005, 0.005, 0.005, 0.003}},
        {true, {"9i1", "9s2"}, {7, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on_inverse ? "inverse" : "linear");
        auto all = c.on_inverse ? run([&] { return inverse->get_open_orders(std::nullopt, std::nullopt); })
                                : run([&] { return linear->get_open_orders(std::nullopt, std::nullopt); });
        ASSERT_TRUE(all) << all.error().message();
        // Asserted, since the loop below indexes the listed orders by the expected count.
        ASSERT_EQ(all->size(), c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ((*all)[i].exchange_order_id.value, c.ids[i]);
            EXPECT_DOUBLE_EQ(*(*all)[i].quantity, c.quantities[i]);
        }
        // The stop order is the stop it is, with its trigger.
        const auto& stop = all->back();
        // A stop with market type and no price reads as stop-market, one with limit type as
        // stop-limit. The value compared is the trigger, 30500, not the limit price of 31000.
        EXPECT_EQ(stop.order_type, c.on_inverse ? OrderType::stop_limit(Direction::Up, 30500)
                                                : OrderType::stop_market(Direction::Down, 25000));
    }
    auto coin = run([&] { return inverse->get_open_orders(CurrencyPair("BTC", "USD"), std::nullopt); });
    ASSERT_TRUE(coin) << coin.error().message();
    // i1 and the stop order s2, the same two that the inverse market lists without a pair.
    ASSERT_EQ(coin->size(), 2u);
    EXPECT_EQ((*coin)[0].quantity, 7);
    EXPECT_EQ((*coin)[0].side, OrderSide::Sell);
    EXPECT_FALSE((*coin)[0].is_reduce_only);
    // Two fetches for two constructions. The orders of the other margin did not cause another one,
    // since their contracts were already known.
    EXPECT_EQ(kucoin.futures_requests("/api/v1/contracts/active").size(), 2u);  // every contract known
}

// An order on a contract the client does not know has no multiplier, so its lots cannot be turned
// into coins. The client may fetch the contract list again, but if that does not help, the whole
// listing has to fail.
TEST_F(KucoinFuturesClientTest, AnOrderOnAContractListedLaterIsReadInCoinsOrFailsTheList) {
    auto linear = build_futures<Linear>();
    ASSERT_TRUE(linear);
    // Listed since the client was built: the list is fetched again, once, and the order read in coins.
    kucoin.list_contract("SOLUSDTM", "SOL", "USDT", false);
    // The last argument separates the margins: false for the USDT contract, true for the
    // coin-margined one. The linear client needs both in its new list, one to read the order and
    // one to know that the order is not its own.
    kucoin.list_contract("SOLUSDM", "SOL", "USD", true);
    kucoin.add_futures_order({"9n1", "n1", "SOLUSDTM", "buy", "limit", "150", "4", "", false});
    kucoin.add_futures_order({"9n2", "n2", "SOLUSDM", "buy", "limit", "150", "4", "", false});
    auto listed = run([&] { return linear->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(listed) << listed.error().message();
    ASSERT_EQ(listed->size(), 1u);  // the coin-margined SOLUSDM is the other market's
    EXPECT_EQ((*listed)[0].exchange_order_id.value, "9n1");
    EXPECT_DOUBLE_EQ(*(*listed)[0].quantity, 0.004);  // 4 lots of 0.001 SOL, never 4
    // One fetch at construction and one for the two unknown symbols together.
    EXPECT_EQ(kucoin.futures_requests("/api/v1/contracts/active").size(), 2u);

    // A contract the list does not hold, asked within the minute: not fetched again, and no quantity in lots.
    kucoin.add_futures_order({"9u1", "u1", "DOGEUSDTM", "buy", "limit", "0.1", "9", "", false});
    // The SOLUSDTM order could still be read, yet the call fails as a whole. A shorter list would
    // hide an open order, and a quantity of 9 would pass lots off as coins.
    auto unknown = run([&] { return linear->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(),
              "Open order 9u1 is on DOGEUSDTM, a contract KuCoin's contract list does not hold: its quantity is "
              "unknown");
    // Still 2: the previous refetch is too recent for another, so repeated listings do not each
    // download the contract list.
    EXPECT_EQ(kucoin.futures_requests("/api/v1/contracts/active").size(), 2u);

    // A new client fetches at once: it fails the same way, the contract still unlisted.
    auto fresh = build_futures<Linear>();
    ASSERT_TRUE(fresh);
    // The limit on refetching belongs to each client, so this one may ask straight away. The count
    // goes from 2 to 4: one fetch at construction and one for DOGEUSDTM.
    EXPECT_FALSE(run([&] { return fresh->get_open_orders(std::nullopt, std::nullopt); }));
    EXPECT_EQ(kucoin.futures_requests("/api/v1/contracts/active").size(), 4u);
}

// Reads account, book and funding data, where the two markets differ in what they offer and in
// which answers they must turn down.
TEST_F(KucoinFuturesClientTest, BalancesBookAndFundingRate) {
    auto linear = build_futures<Linear>();
    auto inverse = build_futures<Inverse>();
    ASSERT_TRUE(linear && inverse);

    // Without a coin list the linear client reports a single balance, in USDT.
    auto one = run([&] { return linear->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(one) << one.error().message();
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].coin, "USDT");
    EXPECT_DOUBLE_EQ((*one)[0].wallet_balance, 371.394298816);
    EXPECT_EQ((*one)[0].margin_balance, 371.394298816);
    EXPECT_DOUBLE_EQ((*one)[0].available_balance, 290.326799096);
    // Left empty rather than reported as 0, which would read as no margin in use.
    EXPECT_FALSE((*one)[0].initial_margin);
    // One balance for each coin named, in the order given. The last recorded request asks for ETH,
    // so each coin has a request of its own.
    auto each = run([&] { return inverse->get_account_balance(std::vector<std::string>{"XBT", "ETH"}, std::nullopt); });
    ASSERT_TRUE(each) << each.error().message();
    ASSERT_EQ(each->size(), 2u);
    EXPECT_EQ((*each)[1].coin, "ETH");
    EXPECT_EQ((*each)[1].exchange, exchanges::KucoinInverse);
    EXPECT_EQ(support::query_of(kucoin.futures_requests("/api/v1/account-overview").back().target),
              (std::map<std::string, std::string>{{"currency", "ETH"}, {"type", "trade"}}));

    auto book = run([&] { return linear->get_order_book_snapshot(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(book) << book.error().message();
    EXPECT_EQ(kucoin.futures_requests().back().target, "/api/v1/level2/snapshot?symbol=XBTUSDTM");
    ASSERT_EQ(book->bids.size(), 2u);
    EXPECT_EQ(book->bids[0].price, 86399.9);
    EXPECT_EQ(book->asks[1].quantity, 35);
    EXPECT_EQ(book->asks[1].action, LevelAction::Update);
    EXPECT_EQ(book->last_update_id, 100u);
    const std::size_t sent = kucoin.futures_requests().size();
    // BTC/USD is a pair the inverse market trades, so this refusal concerns the call itself and
    // not the pair. Its message differs from "trades no contract of" for that reason.
    auto no_book = run([&] { return inverse->get_order_book_snapshot(CurrencyPair("BTC", "USD"), std::nullopt); });
    ASSERT_FALSE(no_book);
    EXPECT_EQ(no_book.error().message(), "KucoinInverse does not support get_order_book_snapshot");
    EXPECT_EQ(kucoin.futures_requests().size(), sent);

    // The recorded contract's "nextFundingRateTime" counts the milliseconds until the next funding.
    json::Value recorded = support::fixture_json("kucoin/futures/market/contract.response.json");
    // Works on a copy of the recorded answer, so each case changes nothing but the countdown and
    // leaves the recording intact for the next. The reference into "data" points into that copy.
    const auto contract_with = [&](json::Value next) {
        json::Value body = recorded;
        json::Value& data = (*body.if_object())["data"];
        (*data.if_object())["nextFundingRateTime"] = std::move(next);
        return json::to_string(body);
    };
    // One planted contract answer and the time until funding that must come out of it.
    struct Case {
        const char* name;
        std::string body;  // empty: the stand-in's own contract
        bool on_inverse;
        long long from_now_ms;  // -1: refused
    };
    // 17752926 ms is about 4 hours 56 minutes. Read as a point in time it would fall on the first
    // day of 1970, so the client has to add it to the present. "INF" reads as the largest 64-bit
    // value, which no countdown can be.
    const Case cases[] = {
        {"a countdown", contract_with(json::Value(static_cast<std::int64_t>(17752926))), true, 17752926},
        {"none", contract_with(json::Value()), true, -1},  // a funding without its time is no funding rate
        {"INF", contract_with(json::Value("INF")), false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.on_inverse ? "/api/v1/contracts/XBTUSDM" : "/api/v1/contracts/XBTUSDTM";
        // Used here to plant an answer: a status of 200 with the case's body, served to the next
        // request on this path.
        kucoin.fail_next(path, KucoinFailure{200, c.body});
        // The client adds the countdown to a clock reading of its own, which the test cannot see.
        // Readings before and after the call give the bounds it must lie between.
        const auto before = std::chrono::system_clock::now();
        auto rate = c.on_inverse ? run([&] { return inverse->get_funding_rate(CurrencyPair("BTC", "USD")); })
                                 : run([&] { return linear->get_funding_rate(CurrencyPair("BTC", "USDT")); });
        const auto after = std::chrono::system_clock::now();
        if (c.from_now_ms < 0) {
            ASSERT_FALSE(rate);
            const ExchangeError* error = exchange_error(rate.error());
            // Ends the test on a null pointer, which the lines below would otherwise dereference.
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->kind(), ExchangeErrorKind::ParsingError);
            // The inverse message names XBTUSDTM although XBTUSDM was asked for, because the name
            // is taken from the answer and the planted body is the recording of XBTUSDTM.
            EXPECT_EQ(error->message, c.on_inverse ? "Unable to parse funding rate: the contract XBTUSDTM names no "
                                                     "nextFundingRateTime"
                                                   : "Unable to parse positions: next_funding_rate_time out of range: "
                                                     "18446744073709551615")
                << error->message;
            continue;
        }
        ASSERT_TRUE(rate) << rate.error().message();
        EXPECT_EQ(rate->funding_rate, 0.000052);
        EXPECT_EQ(rate->mark_price, 86378.69);
        // The lower bound is cut to whole milliseconds because the reported time may be cut as
        // well. If the call starts at 100.7 ms and the client counts from 100, an uncut bound
        // would fail a correct result. The upper bound needs no such care, as cutting only makes
        // the time earlier.
        EXPECT_GE(rate->next_funding_time, std::chrono::time_point_cast<std::chrono::milliseconds>(before) +
                                               std::chrono::milliseconds(c.from_now_ms));
        EXPECT_LE(rate->next_funding_time, after + std::chrono::milliseconds(c.from_now_ms));
    }
    // A dated contract carries neither rate nor countdown.
    auto dated = run([&] {
        kucoin.fail_next("/api/v1/contracts/XBTUSDTM", KucoinFailure{});
        return linear->get_funding_rate(CurrencyPair("BTC", "USDT"));
    });
    EXPECT_FALSE(dated);  // the empty body the failure sends does not read
    EXPECT_EQ(kucoin.refused_requests(), 0u);
}

}  // namespace
}  // namespace futures_client_test
