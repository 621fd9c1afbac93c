// The exchange trader over stand-ins of its account: placement, cancellation and balances.

#include <gmock/gmock.h>

#include "exchange_trader_fixture.h"
#include "kestrelon/trader/simulator/local_trader.h"
#include "kestrelon/runtime/strategy_channel.h"
#include "kestrelon/strategy/live_strategy.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/maybe_sent_order.h"

namespace kestrelon::trader::exchange_trader_test {

namespace exchanges = zq_core::domain::exchanges;
namespace trader_exchange_trader_orders_test {
namespace {

// A placement's failure as the unified client reports an answer that does not read.
GeneralError unanswered() {
    // Made through the domain's own conversion and not as a plain GeneralError with the same text:
    // the tests below need an error from which the possibly placed order can be read, and a plain
    // one yields none.
    return zq_core::domain::to_general_error(
        zq_core::domain::ExchangeError::maybe_sent("POST request, request_id: 7, may have been sent: timed out"));
}

// Places one order per case through a single trader and compares what reached the account with the
// case's expectations. The fixture gives BTC/USDT three quantity decimals and one price decimal.
TEST_F(ExchangeTraderTest, PlacementCutsToPrecisionAndAlwaysCarriesIdAndBrokerCode) {
    auto trader = built();
    ASSERT_TRUE(trader);
    struct Case {
        std::string name;
        OrderType type;
        double quantity, price;
        std::optional<std::string> client_id;
        std::optional<zq_core::domain::ExtraParams> extra;
        // A null pointer unsets the variable for the case, and the expected "Referer" is then an
        // empty string, not a missing key.
        const char* broker;
        // A sent_trigger of 0 skips the trigger check, for the orders that have no trigger price.
        double sent_quantity, sent_price, sent_trigger;
        std::string referer;
    };
    // Digits past the precision are dropped, not rounded: 27123.456 goes out as 27123.4 where
    // rounding would give 27123.5, and the trigger 26999.99 becomes 26999.9 where rounding would
    // give 27000.
    const Case cases[] = {
        {"limit", OrderType::limit(), 0.12345, 27123.456, "mine", std::nullopt, nullptr, 0.123, 27123.4, 0, ""},
        {"referer replaced", OrderType::market(), 1.0, 1.0, std::nullopt,
         zq_core::domain::ExtraParams{{"Referer", "theirs"}, {"other", "kept"}}, "broker-7", 1.0, 1.0, 0, "broker-7"},
        {"local trader's hints dropped", OrderType::market(), 1.0, 0.0, std::nullopt,
         zq_core::domain::ExtraParams{{"market_price", "27000"}, {"stop_price", "26000"}}, nullptr, 1.0, 0.0, 0, ""},
        {"stop", OrderType::stop_limit(zq_core::domain::Direction::Down, 26999.99), 0.5, 27000.07, std::nullopt,
         std::nullopt, "b", 0.5, 27000.0, 26999.9, "b"},
    };
    for (const Case& c : cases) {
        // The trader was built before the loop, so the "Referer" can follow the variable from case
        // to case only if it is read after construction.
        if (c.broker)
            ::setenv("BYBIT_BROKER_CODE", c.broker, 1);
        else
            ::unsetenv("BYBIT_BROKER_CODE");
        zq_core::domain::OrderRequest request;
        request.currency_pair = CurrencyPair("BTC", "USDT");
        request.order_type = c.type;
        request.quantity = c.quantity;
        request.price = c.price;
        if (c.client_id) request.client_order_id = zq_core::domain::ClientOrderId(*c.client_id);
        request.extra_params = c.extra;
        auto response = run(trader->place_order(request));
        ASSERT_TRUE(response.has_value()) << c.name << ": " << response.error().message();
        const auto sent = fakes->placed.back();
        EXPECT_DOUBLE_EQ(sent.quantity, c.sent_quantity) << c.name;
        EXPECT_DOUBLE_EQ(sent.price, c.sent_price) << c.name;
        if (c.sent_trigger != 0) {
            EXPECT_DOUBLE_EQ(sent.order_type.trigger_price, c.sent_trigger) << c.name;
        }
        // Fatal, because the id is dereferenced below whether or not the caller gave one.
        ASSERT_TRUE(sent.client_order_id.has_value()) << c.name;
        if (c.client_id)
            EXPECT_EQ(sent.client_order_id->value, *c.client_id);
        else
            EXPECT_FALSE(sent.client_order_id->value.empty());
        // The answer carries the id that was sent, so a caller who gave none still learns under
        // which id the order went out.
        EXPECT_EQ(response->client_order_id, *sent.client_order_id) << c.name;
        // The caller's extras and "Referer", without the local trader's hints.
        auto expected = c.extra.value_or(zq_core::domain::ExtraParams{});
        // Erasing an absent key does nothing, so the same steps serve every case. In the second
        // case "theirs" is overwritten by "broker-7" while "other" stays "kept".
        expected.erase("market_price");
        expected.erase("stop_price");
        expected["Referer"] = c.referer;
        // Compared as an optional: a request without extras must also go out with a map, holding
        // "Referer" alone.
        EXPECT_EQ(sent.extra_params, std::optional(expected)) << c.name;
    }
    // Generated ids differ from order to order.
    EXPECT_NE(fakes->placed[1].client_order_id, fakes->placed[2].client_order_id);
    ::unsetenv("BYBIT_BROKER_CODE");
}

// A market order goes out priced at the run's current price once a candle has given one (as the local trader prices
// it): the estimate a market that takes a market buy as an amount of the quote coin needs. One with a price of its own
// keeps it.
TEST_F(ExchangeTraderTest, AMarketOrderGoesOutPricedAtTheCurrentPrice) {
    auto trader = built();
    ASSERT_TRUE(trader);
    zq_core::domain::OrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USDT");
    request.order_type = OrderType::market();
    request.quantity = 0.004;
    ASSERT_TRUE(run(trader->place_order(request)).has_value());
    // A market order without a price is not refused for that; it goes out with 0.
    EXPECT_EQ(fakes->placed.back().price, 0.0);  // no price known yet

    // The candle carries no open, high or low: the close is the price expected on the next order.
    const utils::DataRow candle{{"start", "1700000000000"}, {"close", "18906.8"}, {"volume", "3"}};
    ASSERT_TRUE(run(trader->update(candle, CurrencyPair("BTC", "USDT"))).has_value());
    ASSERT_TRUE(run(trader->place_order(request)).has_value());
    // Compared exactly: 18906.8 and 0.004 already fit one price decimal and three quantity
    // decimals, so the cut has to leave them as they are.
    EXPECT_EQ(fakes->placed.back().price, 18906.8);
    EXPECT_EQ(fakes->placed.back().quantity, 0.004);
    request.price = 19000;
    ASSERT_TRUE(run(trader->place_order(request)).has_value());
    EXPECT_EQ(fakes->placed.back().price, 19000);
    // A limit price below the last close is kept too, so the known price does not replace the
    // limit.
    request.order_type = OrderType::limit();
    request.price = 18000;
    ASSERT_TRUE(run(trader->place_order(request)).has_value());
    EXPECT_EQ(fakes->placed.back().price, 18000);
}

TEST_F(ExchangeTraderTest, PlacementRefusedBeforeSendingForUnknownSymbolOrUnsendableBrokerCode) {
    auto trader = built();
    ASSERT_TRUE(trader);
    zq_core::domain::OrderRequest request;
    // The account does know ETHUSDT from the fixture. The refusal therefore rests on the trader's
    // own symbols, which come from its single BTC/USDT candle topic.
    request.currency_pair = CurrencyPair("ETH", "USDT");
    request.quantity = 1;
    request.price = 1;
    auto unknown = run(trader->place_order(request));
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "Order refused: ETH/USDT is not a symbol this trader was built with");
    // A cancel of such a symbol is refused the same way; one of the trader's symbols goes out.
    zq_core::domain::CancelOrderRequest cancel;
    cancel.currency_pair = CurrencyPair("ETH", "USDT");
    cancel.order_id = zq_core::domain::ClientOrderId("c-1");
    auto unknown_cancel = run(trader->cancel_order(cancel));
    ASSERT_FALSE(unknown_cancel.has_value());
    EXPECT_EQ(unknown_cancel.error().message(), "Cancel refused: ETH/USDT is not a symbol this trader was built with");
    // A cancel of an unknown symbol must not reach the account, whatever order id it names.
    EXPECT_TRUE(fakes->cancelled.empty());
    // Only the pair changes, so the refusal above cannot be due to the order id.
    cancel.currency_pair = CurrencyPair("BTC", "USDT");
    EXPECT_TRUE(run(trader->cancel_order(cancel)).has_value());
    EXPECT_EQ(fakes->cancelled.size(), 1U);

    request.currency_pair = CurrencyPair("BTC", "USDT");
    ::setenv("BYBIT_BROKER_CODE", "code\r\nX-Injected: 1", 1);
    // The symbol is valid this time, which leaves the line break in the broker code as the reason
    // to refuse.
    auto injected = run(trader->place_order(request));
    ::unsetenv("BYBIT_BROKER_CODE");
    ASSERT_FALSE(injected.has_value());
    // The message names the variable, so the user knows what to correct, but does not repeat its
    // value.
    EXPECT_NE(injected.error().message().find("BYBIT_BROKER_CODE"), std::string::npos);
    EXPECT_EQ(injected.error().message().find("Injected"), std::string::npos);
    // Covers both refused placements, as nothing was placed successfully in this test.
    EXPECT_TRUE(fakes->placed.empty());
}

// A hedge-mode order names a position leg that an account in one-way mode has not: the venue refuses it (OKX's
// "posSide", COIN-M's "positionSide") or drops the leg (Bybit), so the trader refuses it first.
TEST_F(ExchangeTraderTest, AHedgeOrderOnATraderInOneWayModeIsRefusedBeforeSending) {
    // No candle topics are given, yet the trader takes BTC/USDT, as the second order shows; the
    // refusal is thus about the mode and not the symbol.
    auto trader = built(params_with({}, false));
    ASSERT_TRUE(trader);
    zq_core::domain::OrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USDT");
    request.order_type = OrderType::limit();
    request.quantity = 0.01;
    request.price = 27000;
    request.hedge_mode = true;
    auto refused = run(trader->send_order(request));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "Refused before sending: An order with hedge_mode=True on a Trader of bybit_linear in one-way mode "
              "(connected with hedge_mode=False): place it with hedge_mode=False, or connect a Trader with "
              "hedge_mode=True");
    EXPECT_TRUE(fakes->placed.empty());
    // The same request with only the flag changed goes out, which pins the refusal to the flag.
    request.hedge_mode = false;
    EXPECT_TRUE(run(trader->send_order(request)).has_value());
    EXPECT_EQ(fakes->placed.size(), 1U);
}

// OKX's inverse swaps count USD in lots of 100 (BTC-USD-SWAP: a contract of 100 USD, a lot of one contract): a
// quantity is cut to the lot in USD before it is booked or sent, whichever trader takes it, and one the cut leaves at
// nothing is refused in USD, the unit it was given in (the venue's own refusal counts contracts).
TEST_F(ExchangeTraderTest, AnOkxInverseQuantityIsCutToItsLotInUsdByEitherTrader) {
    const CurrencyPair pair("BTC", "USD");
    // A quantity precision of 0 alone would let 1050 through as a whole number; the quantity_step
    // of 100 set below is what cuts it.
    zq_core::domain::UnifiedSymbolInfo lots = info("BTC", "USD", 0, 1);
    lots.exchange = exchanges::OkxInverse;
    lots.tick_size = 0.1;
    lots.quantity_step = 100;
    // Numbers the client order ids, so that no two orders of the test share one, on either road.
    int orders = 0;
    const auto market_buy = [&](double quantity) {
        zq_core::domain::OrderRequest request;
        request.client_order_id = zq_core::domain::ClientOrderId("lot-" + std::to_string(++orders));
        request.currency_pair = pair;
        request.order_type = OrderType::market();
        request.quantity = quantity;
        request.price = 20000;
        request.extra_params = zq_core::domain::ExtraParams{};
        return request;
    };
    using Taken = std::expected<double, std::string>;  // the quantity booked or sent, or the refusal
    struct Road {
        std::string name;
        std::function<Taken(double)> take;
    };
    // The account keys its symbols by the exchange's own spelling, so the key is derived from the
    // pair and not written out.
    fakes->symbols.emplace(pair.to_exchange_symbol(exchanges::OkxInverse), lots);
    auto live = built(params_with({}), exchanges::OkxInverse);
    ASSERT_TRUE(live);
    records::BacktestStrategyParams backtest;
    backtest.exchange = exchanges::OkxInverse;
    backtest.candle_topics = {"candles-1m-BTC/USD-okx_inverse"};
    // The start equals the timestamp of the candle fed below, which puts that minute inside the
    // backtest's day.
    backtest.start_date = platform::text::UtcTime(std::chrono::milliseconds(1'700'000'000'000));
    backtest.end_date = backtest.start_date + 24h;
    backtest.initial_capital = 1;
    backtest.active_order_interval = 1;
    auto local = run(LocalTrader::create(backtest, symbol_info_from_table({{pair, lots}})));
    ASSERT_TRUE(local) << local.error().message();
    // A minute trading 1 BTC at 20,000: 20,000 USD, more than any order here.
    const utils::DataRow minute{{"start", "1700000000000"}, {"open", "20000"},  {"high", "20010"},
                                {"low", "19990"},           {"close", "20000"}, {"volume", "1"}};
    ASSERT_TRUE(run((*local)->update(minute, pair)));
    // Each road reads the quantity back from where it ended up, the request that reached the
    // account or the trade booked in the state, and not from the request it passed in.
    const std::vector<Road> roads{
        {"a live Trader",
         [&](double quantity) -> Taken {
             auto sent = run(live->send_order(market_buy(quantity)));
             if (!sent) return std::unexpected(sent.error().message());
             return fakes->placed.back().quantity;
         }},
        {"a backtest",
         [&](double quantity) -> Taken {
             auto placed = run((*local)->place_order(market_buy(quantity)));
             if (!placed) return std::unexpected(placed.error().message());
             return (*local)->state().trades.at(pair).trades().back().quantity;
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // 1050 USD is 10.5 lots, cut to 10, so 1000 is taken. 50 USD is half a lot, which the cut
        // brings to 0, so it is refused and not sent as an empty order.
        EXPECT_EQ(road.take(1050), Taken(1000));
        const Taken refused = road.take(50);
        ASSERT_FALSE(refused.has_value());
        // Only the ending is compared, which leaves each trader free to put its own prefix before
        // the common reason.
        EXPECT_THAT(refused.error(),
                    ::testing::EndsWith("Order quantity 50 is below the quantity step of BTC/USD (100 USD)"));
    }
}

// Follows the log through four placements in order: a filled-in market order, a stop order, a
// refusal and an answer that does not read. The counts are exact, so a line logged twice fails as
// well as a missing one.
TEST_F(ExchangeTraderTest, PlacementLogsAndFailures) {
    auto trader = built();
    ASSERT_TRUE(trader);
    const utils::DataRow candle{{"start", "1700000000000"}, {"close", "27000"}, {"volume", "3"}};
    ASSERT_TRUE(run(trader->update(candle, CurrencyPair("BTC", "USDT"))).has_value());
    zq_core::domain::OrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USDT");
    request.order_type = OrderType::market();
    request.quantity = 0.1;
    request.price = 27000;
    ASSERT_TRUE(run(trader->place_order(request)).has_value());
    const std::string target = "kestrelon::trader::exchange_trader";
    EXPECT_EQ(capture->count({.level = Level::Info, .target = target, .contains = "[PLACE_ORDER] OrderRequest {"}), 1U);
    EXPECT_EQ(capture->count({.level = Level::Info, .target = target, .contains = "[PLACED ORDER] Trade {"}), 1U);
    // The account holds the balance: no line states a figure of the trader's own.
    EXPECT_FALSE(capture->logged({.contains = "available_balance"})) << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "Available Balance"})) << capture->report();
    EXPECT_EQ(
        capture->count({.level = Level::Debug, .target = target, .contains = "[PLACE_ORDER] place order response: "}),
        1U);

    // Drops the market order's lines, so that the zero below speaks of the stop order alone.
    capture->clear();
    // The last close is 27000, so an upward trigger at 28000 has not been reached when the order
    // is placed.
    request.order_type = OrderType::stop_market(zq_core::domain::Direction::Up, 28000);
    ASSERT_TRUE(run(trader->place_order(request)).has_value());
    // No level is given: a stop order leaves no line at all under the trader's target, not even
    // the debug line of its response.
    EXPECT_EQ(capture->count({.target = target}), 0U) << capture->report();

    // Set anew before each placement that has to fail.
    fakes->refuse_next_request = GeneralError("insufficient balance");
    auto refused = run(trader->place_order(request));
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().message().find("insufficient balance"), std::string::npos);
    // The failure is logged under the utils target and not the trader's, with exactly the text the
    // caller receives, and once only.
    EXPECT_EQ(
        capture->count({.level = Level::Error, .target = "kestrelon::utils", .message = refused.error().message()}),
        1U);

    // An answer that does not read: the text is the client's, and the order it may have placed is named.
    request.client_order_id = zq_core::domain::ClientOrderId("kn-7");
    fakes->refuse_next_request = unanswered();
    auto unread = run(trader->place_order(request));
    ASSERT_FALSE(unread.has_value());
    EXPECT_EQ(unread.error().message(),
              "An error occurred while calling the exchange's rest API: " + unanswered().message());
    // The order is read from the error itself, so a caller need not parse the message to learn the
    // id. The pointer is checked first, since it is null for an error that names no order.
    const auto* sent = zq_core::domain::maybe_sent_order_of(unread.error());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->client_order_id, "kn-7");
    // The earlier plain refusal names none, which is how a caller tells the two failures apart.
    EXPECT_EQ(zq_core::domain::maybe_sent_order_of(refused.error()), nullptr);
}

// Goes the whole way from a strategy's request through dispatch, strategy and trader to the
// account, and checks that the possibly placed order survives each step back.
TEST_F(ExchangeTraderTest, AStrategysAnswerNamesTheOrderAPlacementMayHavePlaced) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto strategy = strategy::LiveStrategy::new_with_notification(trader, nullptr, {});
    trader::OrderParams params;
    params.quantity = 0.1;
    params.symbol = CurrencyPair("BTC", "USDT");
    // Under the client order id the trader gave it; a refusal names none.
    for (const bool may_have_been_sent : {true, false}) {
        fakes->refuse_next_request = may_have_been_sent ? unanswered() : GeneralError("insufficient balance");
        // Built anew in each round, because dispatch takes the request by move.
        runtime::StrategyRequest request = runtime::request::Order{platform::text::Uuid::new_v4(), params};
        auto answering = runtime::dispatch_strategy_request(*strategy, std::move(request));
        // std::get throws if the answer is of another kind, so a wrong response type fails the
        // test here.
        const auto answer = std::get<runtime::response::Order>(run(std::move(answering)));
        ASSERT_FALSE(answer.response.has_value());
        // Checked in both directions: a missing id after an unread answer fails, and so does an id
        // after a plain refusal. Fatal, because the id is dereferenced below.
        ASSERT_EQ(answer.maybe_sent.has_value(), may_have_been_sent);
        if (may_have_been_sent) {
            EXPECT_NE(answer.response.error().find("Type: MaybeSent"), std::string::npos);
            // The parameters held no client order id, so one found here was generated on the way.
            EXPECT_FALSE(answer.maybe_sent->empty());
        }
    }
}

// A strategy's take-profit and stop-loss go out cut to the tick (0.1) as its limit price does; an exit the cut leaves
// at nothing refuses the order before anything is sent.
TEST_F(ExchangeTraderTest, AnOpensExitsAreCutToTheTickAndRefusedWhenNothingIsLeft) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto strategy = strategy::LiveStrategy::new_with_notification(trader, nullptr, {});
    // Only the three prices vary; side, quantity and symbol stay valid, so a refusal can only be
    // about a price.
    const auto open = [&](std::optional<double> limit, std::optional<double> take_profit,
                          std::optional<double> stop_loss) {
        runtime::StrategyRequest request = runtime::request::Open{
            platform::text::Uuid::new_v4(), zq_core::domain::OrderSide::Buy, 0.01, limit, take_profit, stop_loss,
            CurrencyPair("BTC", "USDT")};
        return std::get<runtime::response::Open>(run(runtime::dispatch_strategy_request(*strategy, std::move(request))))
            .response;
    };
    struct Case {
        std::optional<double> limit, take_profit, stop_loss;
        std::string sent_take_profit, sent_stop_loss;
    };
    // The exits travel as text without trailing zeros: 26000.07 is cut to 26000.0 and sent as
    // "26000", and 27540.05 becomes "27540".
    for (const Case& c : {Case{std::nullopt, 27540.123, 26000.07, "27540.1", "26000"},
                          Case{26999.99, 27540.05, std::nullopt, "27540", ""}}) {
        ASSERT_TRUE(open(c.limit, c.take_profit, c.stop_loss).has_value());
        const auto& extra = fakes->placed.back().extra_params;
        ASSERT_TRUE(extra.has_value());
        EXPECT_EQ(extra->at("takeProfit"), c.sent_take_profit);
        if (c.stop_loss) {
            EXPECT_EQ(extra->at("stopLoss"), c.sent_stop_loss);
        } else {
            // An exit that was not asked for has no key at all, not an empty or zero value.
            EXPECT_FALSE(extra->contains("stopLoss"));
        }
    }
    // Taken after the successful orders, so the final comparison shows that neither refusal added
    // one.
    const std::size_t sent = fakes->placed.size();
    // 0.04 is less than one tick of 0.1 and is cut to 0, which is refused and not sent as a
    // take-profit at zero.
    const auto below_the_tick = open(std::nullopt, 0.04, std::nullopt);
    ASSERT_FALSE(below_the_tick.has_value());
    EXPECT_EQ(below_the_tick.error(),
              "Refused before sending: Order take-profit price 0.04 is below the price step of BTC/USDT (0.1)");
    // The limit and take-profit are valid here, so one bad exit is enough to refuse the whole
    // order. 0.09 would round to 0.1, but it is cut to 0.
    const auto stop_below_the_tick = open(26000.0, 27000.0, 0.09);
    ASSERT_FALSE(stop_below_the_tick.has_value());
    EXPECT_EQ(stop_below_the_tick.error(),
              "Refused before sending: Order stop-loss price 0.09 is below the price step of BTC/USDT (0.1)");
    EXPECT_EQ(fakes->placed.size(), sent);
}

TEST_F(ExchangeTraderTest, CancellationAnswersWithTheTradersExchangeAndNoRawAnswer) {
    auto trader = built();
    ASSERT_TRUE(trader);
    zq_core::domain::CancelOrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USDT");
    request.order_id = zq_core::domain::ClientOrderId("c-9");
    auto response = run(trader->cancel_order(request));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->exchange, exchanges::BybitLinear);
    // The request named only a client order id, so this exchange id comes from the account's
    // answer, while the client id is the caller's own.
    EXPECT_EQ(response->exchange_order_id.value, "ex-cancelled");
    EXPECT_EQ(response->client_order_id.value, "c-9");
    EXPECT_TRUE(response->orig.is_null());
}

// Calls the free function once per market and checks both the coin and the account type that were
// asked for, then repeats the question through a trader.
TEST_F(ExchangeTraderTest, BalanceIsAskedInTheMarketsSettlementCoin) {
    struct Case {
        Exchange exchange;
        bool unified;
        CurrencyPair symbol;
        std::string coin;
        // None means that the request carries no extra parameters at all.
        std::optional<std::string> account_type;
    };
    const CurrencyPair btc_usdt("BTC", "USDT");
    const CurrencyPair btc_usd("BTC", "USD");
    const CurrencyPair btc_usdc("BTC", "USDC");
    // For Bybit the unified flag mostly decides: UNIFIED when set, else SPOT for spot and CONTRACT
    // for the others. Inverse is asked as CONTRACT even with the flag set, and copy trading, like
    // the other venues, names no account type.
    const Case cases[] = {
        {exchanges::BybitLinear, true, btc_usdt, "USDT", "UNIFIED"},
        {exchanges::BybitLinear, false, btc_usdt, "USDT", "CONTRACT"},
        {exchanges::BybitInverse, true, btc_usd, "BTC", "CONTRACT"},
        {exchanges::BybitSpot, false, btc_usdt, "USDT", "SPOT"},
        {exchanges::BybitSpot, true, btc_usdt, "USDT", "UNIFIED"},
        {exchanges::BybitSpotMargin, false, btc_usdt, "USDT", "CONTRACT"},
        {exchanges::BybitSpotMargin, true, btc_usdt, "USDT", "UNIFIED"},
        {exchanges::BybitOption, false, btc_usdc, "USDC", "CONTRACT"},
        {exchanges::BybitOption, true, btc_usdc, "USDC", "UNIFIED"},
        {exchanges::BybitCopyTrade, false, btc_usdt, "USDT", std::nullopt},
        {exchanges::BinanceLinear, false, btc_usdt, "USDT", std::nullopt},
        {exchanges::BinanceInverse, false, btc_usd, "BTC", std::nullopt},
        {exchanges::BinanceOption, false, btc_usdt, "USDT", std::nullopt},
        {exchanges::OkxSpotMargin, false, btc_usdt, "USDT", std::nullopt},
        {exchanges::OkxOption, false, btc_usd, "BTC", std::nullopt},  // settled in the underlying's coin
    };
    for (const Case& c : cases) {
        const std::string name = platform::text::debug(c.exchange);
        // Cleared per case, so that the count of one below belongs to this market alone.
        fakes->balance_asks.clear();
        // The unrelated coin comes first, so taking the first balance would give 1. The wanted
        // coin holds two different figures, so reading the wrong one would give 90 and not 80.
        fakes->balances = {zq_core::domain::UnifiedBalance{c.exchange, "OTHER", 1, 1},
                           zq_core::domain::UnifiedBalance{c.exchange, c.coin, 90, 80}};
        auto client = testing::fake_rest_client(fakes);
        auto balance = run(fetch_balance(client, c.exchange, c.unified, c.symbol));
        ASSERT_TRUE(balance.has_value()) << name << ": " << balance.error().message();
        EXPECT_EQ(balance->available_balance, 80) << name;
        ASSERT_EQ(fakes->balance_asks.size(), 1U) << name;
        EXPECT_EQ(fakes->balance_asks[0].first, std::vector<std::string>{c.coin}) << name;
        if (c.account_type)
            EXPECT_EQ(fakes->balance_asks[0].second->at("account_type"), *c.account_type) << name;
        else
            EXPECT_FALSE(fakes->balance_asks[0].second.has_value()) << name;
    }
    auto client = testing::fake_rest_client(fakes);
    // An account that lists no such coin is an error naming the coin, not a balance of 0, which
    // would read as an empty account.
    fakes->balances.clear();
    auto missing = run(fetch_balance(client, exchanges::BybitLinear, true, CurrencyPair("BTC", "USDT")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "Failed to fetch USDT balance");

    // The trader asks with its own credential's exchange: an inverse account holds its base coin.
    fakes->symbols.emplace("BTCUSD", info("BTC", "USD", 0, 1));
    // The two figures differ again: the trader has to answer with the available 1.5 and not with
    // 2.
    fakes->balances = {zq_core::domain::UnifiedBalance{exchanges::BybitInverse, "BTC", 2, 1.5}};
    auto trader = built(params_with({}), exchanges::BybitInverse);
    ASSERT_TRUE(trader);
    auto available = run(trader->get_current_available_balance(CurrencyPair("BTC", "USD")));
    ASSERT_TRUE(available.has_value());
    EXPECT_EQ(*available, 1.5);
}

}  // namespace
}  // namespace trader_exchange_trader_orders_test
}  // namespace kestrelon::trader::exchange_trader_test
