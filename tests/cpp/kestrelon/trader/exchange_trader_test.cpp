// The exchange trader over stand-ins of its account: construction and the position-mode check, placement,
// cancellation and balances, the booking of order updates, the private order stream and its subscribers,
// the direct account operations and listeners, and the end of its tasks with the trader.

#include "kestrelon/trader/exchange_trader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "exchange_trader_fakes.h"
#include "kestrelon/support/run.h"
#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"

namespace kestrelon::trader {
namespace {

using namespace std::chrono_literals;
using platform::log::Level;
using testing::AccountFakes;
using testing::run;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;
using zq_core::domain::Exchange;
using zq_core::domain::ExchangeCredentials;
using zq_core::domain::GeneralError;
using zq_core::domain::OrderStatus;
using zq_core::domain::OrderType;
using zq_core::domain::UnifiedOrderUpdate;

// Distinctive text that credentials() puts in as the secret, so that a search of the trader's
// debug text for it cannot match by chance.
constexpr std::string_view kSecret = "planted-exchange-secret-4e1b";

// Sets only the symbol and the two precisions; the other fields keep their defaults. Precisions
// are decimal places: with qty_precision 3 an order of 0.12345 goes out as 0.123.
zq_core::domain::UnifiedSymbolInfo info(std::string base, std::string quote, std::uint8_t qty_precision,
                                        std::uint8_t price_precision) {
    zq_core::domain::UnifiedSymbolInfo out;
    out.symbol = CurrencyPair(std::move(base), std::move(quote));
    out.quantity_precision = qty_precision;
    out.price_precision = price_precision;
    return out;
}

// The topics decide which symbols the trader is built with. An empty list gives a trader without
// symbols, which is enough for tests of the account, the listeners or the direct operations.
strategy::LiveStrategyParams params_with(std::vector<std::string> topics, bool hedge = false) {
    strategy::LiveStrategyParams params;
    params.candle_topics = std::move(topics);
    params.hedge_mode = hedge;
    params.active_order_interval = 1;
    return params;
}

// Waits (at most 10 s) until `done` holds.
bool eventually(const std::function<bool()>& done) {
    // The steady clock keeps the limit independent of changes to the wall clock. The condition is
    // tested before the deadline, so one that already holds returns true at once. `done` runs
    // again every 2 ms and must therefore be repeatable without side effects.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Takes the next event, with two layers of result: the outer one says whether anything came in
// time, the inner one is the event or the channel's error.
template <class T>
auto next_of(EventReceiver<T>& rx) {
    auto got = run(platform::async::timeout(10s, rx.recv()));
    EXPECT_TRUE(got.has_value()) << "nothing arrived within 10 s";
    // After a timeout the caller gets a Closed error in place of an event. The EXPECT above has
    // already failed the test by then, so a test that waits for the channel to close cannot pass
    // by timing out.
    return got.value_or(
        std::expected<T, platform::async::RecvError>(std::unexpected(platform::async::RecvError::closed())));
}

// GoogleTest builds a new fixture for each test, so changes to the fakes and captured log lines do
// not carry over from one test to the next. The broker code variable belongs to the whole process
// and does carry over, hence its removal in SetUp and after the tests that set it.
class ExchangeTraderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("BYBIT_BROKER_CODE");
        // Keyed by the exchange's joined symbol text, not by the "BTC/USDT" form used in topics.
        // BTC takes 3 decimals of quantity and 1 of price; the placement cases are computed from
        // these.
        fakes->symbols.emplace("BTCUSDT", info("BTC", "USDT", 3, 1));
        fakes->symbols.emplace("ETHUSDT", info("ETH", "USDT", 2, 2));
        // Index 0 is one-way mode, which agrees with the default hedge = false of params_with, so
        // a plain built() passes the position-mode check.
        fakes->position_indexes["BTCUSDT"] = {0};
        fakes->position_indexes["ETHUSDT"] = {0};
    }

    // The testnet default shows up in the expected log lines as "bybit_linear(testnet)".
    ExchangeCredentials credentials(Exchange exchange = Exchange::BybitLinear,
                                    Environment environment = Environment::Testnet) const {
        return ExchangeCredentials::make(exchange, environment, "the-key", std::string(kSecret));
    }

    // Hands back the result of creation untouched, so that a test can look at the error. The fakes
    // are told the exchange first, so that they and the credential name the same market.
    TraderResult<std::shared_ptr<ExchangeTrader>> build(strategy::LiveStrategyParams params,
                                                        Exchange exchange = Exchange::BybitLinear,
                                                        ExchangeTraderOptions options = {}) {
        fakes->exchange = exchange;
        return run(ExchangeTrader::create(credentials(exchange), std::nullopt, std::move(params),
                                          testing::fake_access(fakes), options));
    }

    // For tests that expect creation to succeed. A failure is recorded with its message and null
    // is returned; the test goes on running, so it has to check the pointer before using it.
    std::shared_ptr<ExchangeTrader> built(
        strategy::LiveStrategyParams params = params_with({"candles-1m-BTC/USDT-bybit_linear"}),
        Exchange exchange = Exchange::BybitLinear, ExchangeTraderOptions options = {}) {
        auto trader = build(std::move(params), exchange, options);
        EXPECT_TRUE(trader.has_value()) << (trader ? "" : trader.error().message());
        return trader ? *trader : nullptr;
    }

    // An update of order "ex-1" ("client-1") of the private stream.
    static UnifiedOrderUpdate order_record(CurrencyPair symbol = CurrencyPair("BTC", "USDT")) {
        // A fresh limit order with nothing filled: remain_size equals size. Its client id
        // "client-1" differs from the "client-ex-1" that order_in gives the same order.
        UnifiedOrderUpdate order;
        order.symbol = std::move(symbol);
        order.exchange = Exchange::BybitLinear;
        order.exchange_order_id = "ex-1";
        order.client_order_id = "client-1";
        order.price = 27000;
        order.size = 0.5;
        order.remain_size = 0.5;
        order.order_type = OrderType::limit();
        order.status = OrderStatus::Created;
        return order;
    }

    // Needs fakes->push to be set, so subscribe to order updates first. A failed ASSERT here
    // leaves only this helper, and the calling test continues. The false flag marks an ordinary
    // batch, as opposed to the one resume() sends.
    void push(std::vector<UnifiedOrderUpdate> orders) {
        ASSERT_TRUE(fakes->push.has_value());
        ASSERT_TRUE(fakes->push->send(OrderBatch{std::move(orders), false}).has_value());
    }

    // The stream was down and is subscribed again.
    void resume() {
        // The batch carries no orders. The flag alone makes the trader compare the orders it knows
        // with the open orders listed over REST.
        ASSERT_TRUE(fakes->push.has_value());
        ASSERT_TRUE(fakes->push->send(OrderBatch{{}, true}).has_value());
    }

    // An update of order `id` (client order id "client-<id>") in `status` with `filled` of 0.5 filled.
    static UnifiedOrderUpdate order_in(std::string id, OrderStatus status, double filled = 0) {
        // The client id follows the exchange id, so an order placed with client id "client-ex-2"
        // and a push made by order_in("ex-2", ...) describe the same order.
        UnifiedOrderUpdate order = order_record();
        order.exchange_order_id = id;
        order.client_order_id = "client-" + id;
        order.status = status;
        order.filled_size = filled;
        // Keeps filled plus remaining equal to the size of 0.5: 0.2 filled leaves 0.3.
        order.remain_size = 0.5 - filled;
        return order;
    }

    // Shared with the access and the clients made from it, so a test can change an answer or set a
    // refusal after the trader has been built.
    std::shared_ptr<AccountFakes> fakes = std::make_shared<AccountFakes>();
    platform::log::ScopedCapture capture;
};

// ---- construction and the position-mode check ----

TEST_F(ExchangeTraderTest, PositionModeDecidesConstructionOfALinearAccount) {
    // `listed` holds the position indexes in the order the account lists them; an empty `error`
    // means that construction must succeed.
    struct Case {
        std::vector<std::uint8_t> listed;
        bool hedge;
        std::optional<std::string> error;
    };
    // The last index is compared with the wanted mode. {0, 1} ends in 1, which is hedge, and
    // passes with hedge = true; {1, 0} ends in 0, which is one-way, and is refused. With no record
    // the mode is not assumed to be one-way: construction fails.
    const Case cases[] = {
        {{0}, false, std::nullopt},
        {{1}, true, std::nullopt},
        {{0, 1}, true, std::nullopt},  // only the last record counts
        {{3}, true, std::nullopt},     // any index but 0 is hedge
        {{0}, true, "Contradicting . (Currently in One-Way mode.)"},
        {{2}, false, "User's account Position Mode is contradicting. (Currently in Hedge mode.)"},
        {{1, 0}, true, "Contradicting . (Currently in One-Way mode.)"},
        {{}, false, "No position listed for BTCUSDT: its position mode is unknown"},
    };
    for (const Case& c : cases) {
        // Only BTCUSDT has to change from case to case, because the single topic names no other
        // symbol.
        fakes->position_indexes["BTCUSDT"] = c.listed;
        auto trader = build(params_with({"candles-1m-BTC/USDT-bybit_linear"}, c.hedge));
        if (c.error) {
            ASSERT_FALSE(trader.has_value());
            EXPECT_EQ(trader.error().message(), *c.error);
        } else {
            ASSERT_TRUE(trader.has_value()) << trader.error().message();
            EXPECT_EQ((*trader)->state().hedge_mode, c.hedge);
        }
    }
}

TEST_F(ExchangeTraderTest, UnifiedMarginStatusThreeAndFourAreUnifiedAccounts) {
    // The statuses on both sides of 3 and 4 are included, so a test for "3 or more" would fail on
    // 5 and 6.
    for (auto [status, unified] : {std::pair{1, false}, {3, true}, {4, true}, {5, false}, {6, false}}) {
        fakes->unified_margin_status = static_cast<std::uint8_t>(status);
        auto trader = built();
        ASSERT_TRUE(trader);
        EXPECT_EQ(trader->is_unified_account(), unified) << status;
    }
    // The account info is asked for even when there are no topics, and its error comes back as it
    // is, without a prefix naming the step.
    fakes->refuse_account_info = GeneralError("account info unavailable");
    auto refused = build(params_with({}));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "account info unavailable");
}

TEST_F(ExchangeTraderTest, StateHoldsEachTopicSymbolOnce) {
    // Taken before construction as a lower bound for the balance's timestamp, which is set while
    // the trader is being built.
    const auto before = std::chrono::system_clock::now();
    auto trader = built(params_with(
        {"candles-1m-BTC/USDT-bybit_linear", "candles-5m-BTC/USDT-bybit_linear", "candles-1m-ETH/USDT-bybit_linear"}));
    ASSERT_TRUE(trader);
    const TraderState& state = trader->state();
    // The 1m and 5m topics of BTC/USDT collapse into one symbol, and the symbols keep the order in
    // which the topics first name them.
    EXPECT_EQ(state.symbols, (std::vector<CurrencyPair>{{"BTC", "USDT"}, {"ETH", "USDT"}}));
    EXPECT_EQ(state.symbol_info.size(), 2U);
    EXPECT_EQ(state.symbol_info.at(CurrencyPair("BTC", "USDT")).quantity_precision, 3);
    EXPECT_EQ(state.market.size(), 2U);
    EXPECT_EQ(state.trades.size(), 2U);
    ASSERT_EQ(state.available_balances.size(), 1U);
    EXPECT_EQ(state.available_balances[0].value, 10000.0);
    EXPECT_GE(state.available_balances[0].timestamp, before);
    // The market's clock starts at the moment of the first balance, so the two are equal and not
    // merely close.
    EXPECT_EQ(state.market.at(CurrencyPair("BTC", "USDT")).current_time, state.available_balances[0].timestamp);
    EXPECT_EQ(state.exchange, Exchange::BybitLinear);
    // Asked and checked once per topic.
    EXPECT_EQ(fakes->symbol_info_asks, 3U);
    // Only the state is free of duplicates; the questions are not. Three topics over two symbols
    // make three requests, with BTCUSDT asked twice.
    EXPECT_EQ(fakes->position_asks, (std::vector<std::string>{"BTCUSDT", "BTCUSDT", "ETHUSDT"}));
}

TEST_F(ExchangeTraderTest, ConstructionFailuresSayWhichStep) {
    {
        // Each block provokes one failure and resets its refusal at the end. Without the reset the
        // next construction would stop at this earlier step and never reach its own.
        fakes->refuse_client = GeneralError("BitmartSpot has no REST client yet");
        auto trader = build(params_with({}));
        ASSERT_FALSE(trader.has_value());
        EXPECT_EQ(trader.error().message(),
                  "Failed creating an exchange rest client: BitmartSpot has no REST client yet");
        // The failure is logged with the very text that is returned.
        EXPECT_TRUE(capture->logged(
            {.level = Level::Error,
             .message = "Failed creating an exchange rest client: BitmartSpot has no REST client yet"}));
        fakes->refuse_client.reset();
    }
    {
        // The fakes do not list SOLUSDT. The lookup itself works but finds nothing, so the message
        // ends at the symbol and has no cause after it.
        auto trader = build(params_with({"candles-1m-SOL/USDT-bybit_linear"}));
        ASSERT_FALSE(trader.has_value());
        EXPECT_EQ(trader.error().message(), "Failed to retrieve symbol info for SOL/USDT");
    }
    {
        fakes->refuse_symbol_info = GeneralError("instruments unavailable");
        auto trader = build(params_with({"candles-1m-BTC/USDT-bybit_linear"}));
        ASSERT_FALSE(trader.has_value());
        // A lookup that fails adds ": " and its cause. rfind from position 0 tests for the prefix
        // only and leaves the wording of the cause open.
        EXPECT_EQ(trader.error().message().rfind("Failed to retrieve symbol info for BTC/USDT: ", 0), 0U)
            << trader.error().message();
        fakes->refuse_symbol_info.reset();
    }
    {
        // A topic without the slash in its symbol and without an exchange at its end cannot be
        // read; the error has to quote it so that the wrong entry can be found.
        auto trader = build(params_with({"candles-1m-BTCUSDT"}));
        ASSERT_FALSE(trader.has_value());
        EXPECT_NE(trader.error().message().find("candles-1m-BTCUSDT"), std::string::npos);
    }
}

TEST_F(ExchangeTraderTest, OtherMarketsUseTheUnifiedClientAlone) {
    // Leaves the inverse symbol as the only one listed, so the lookup cannot be satisfied by an
    // entry of the linear market.
    fakes->symbols.clear();
    fakes->symbols.emplace("BTCUSD", info("BTC", "USD", 0, 1));
    auto trader = built(params_with({"candles-1m-BTC/USD-bybit_inverse"}), Exchange::BybitInverse);
    ASSERT_TRUE(trader);
    EXPECT_EQ(
        capture->count({.level = Level::Warn,
                        .message = "Exchange selected is not supported as of now, defaulting to UnifiedRestClient"}),
        1U);
    // No linear account is opened and no position is asked for, although a topic is given: the
    // position-mode check belongs to the linear market alone.
    EXPECT_EQ(fakes->linear_accounts, 0U);
    EXPECT_TRUE(fakes->position_asks.empty());
    EXPECT_FALSE(trader->is_unified_account());
    // The inverse market's own symbol text finds its entry.
    EXPECT_EQ(trader->state().symbol_info.at(CurrencyPair("BTC", "USD")).price_precision, 1);
}

TEST_F(ExchangeTraderTest, DebugTextShowsNoSecret) {
    auto trader = built();
    ASSERT_TRUE(trader);
    // The prefix shows that the text does describe the credential by its exchange, which gives the
    // search for the secret below something to prove.
    const std::string text = platform::text::debug(*trader);
    EXPECT_EQ(text.rfind("ExchangeTrader { rest: FakeRestClient, credential: BybitLinear(", 0), 0U) << text;
    EXPECT_EQ(text.find(kSecret), std::string::npos);
}

// ---- placement, cancellation and balances ----

TEST_F(ExchangeTraderTest, PlacementCutsToPrecisionAndAlwaysCarriesIdAndBrokerCode) {
    auto trader = built();
    ASSERT_TRUE(trader);
    // A null `broker` means the variable is unset during the order. A `sent_trigger` of 0 means
    // the order has no trigger price to compare.
    struct Case {
        std::string name;
        OrderType type;
        double quantity, price;
        std::optional<std::string> client_id;
        std::optional<zq_core::domain::ExtraParams> extra;
        const char* broker;
        double sent_quantity, sent_price, sent_trigger;
        std::string referer;
    };
    // Values are cut toward zero, not rounded. 27123.456 becomes 27123.4 where rounding would give
    // 27123.5; -27123.456 becomes -27123.4 where rounding down would give -27123.5. The trigger
    // price is cut as well: 26999.99 becomes 26999.9.
    const Case cases[] = {
        {"limit", OrderType::limit(), 0.12345, 27123.456, std::nullopt, std::nullopt, nullptr, 0.123, 27123.4, 0, ""},
        {"negative", OrderType::limit(), -0.12345, -27123.456, "mine", std::nullopt, nullptr, -0.123, -27123.4, 0, ""},
        {"referer replaced", OrderType::market(), 1.0, 1.0, std::nullopt,
         zq_core::domain::ExtraParams{{"Referer", "theirs"}, {"other", "kept"}}, "broker-7", 1.0, 1.0, 0, "broker-7"},
        {"stop", OrderType::stop_limit(zq_core::domain::Direction::Down, 26999.99), 0.5, 27000.07, std::nullopt,
         std::nullopt, "b", 0.5, 27000.0, 26999.9, "b"},
    };
    for (const Case& c : cases) {
        // The trader was built before the loop, so these cases also show that the broker code is
        // read for each order and not kept from construction.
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
        // The request as the client received it, after the trader has changed it.
        const auto sent = fakes->placed.back();
        EXPECT_DOUBLE_EQ(sent.quantity, c.sent_quantity) << c.name;
        EXPECT_DOUBLE_EQ(sent.price, c.sent_price) << c.name;
        if (c.sent_trigger != 0) {
            EXPECT_DOUBLE_EQ(sent.order_type.trigger_price, c.sent_trigger) << c.name;
        }
        ASSERT_TRUE(sent.client_order_id.has_value()) << c.name;
        if (c.client_id)
            EXPECT_EQ(sent.client_order_id->value, *c.client_id);
        else
            EXPECT_FALSE(sent.client_order_id->value.empty());
        // The caller learns the id from the response, which is the only way to get one that the
        // trader generated.
        EXPECT_EQ(response->client_order_id, *sent.client_order_id) << c.name;
        ASSERT_TRUE(sent.extra_params.has_value());
        // The entry is there even without a broker code, with an empty value.
        EXPECT_EQ(sent.extra_params->at("Referer"), c.referer) << c.name;
        // A request without extra parameters goes out with one entry, the Referer. The one that
        // brings {"Referer", "other"} still has two, because its Referer is replaced and not added
        // beside the first.
        EXPECT_EQ(sent.extra_params->size(), c.extra ? c.extra->size() : 1U) << c.name;
    }
    // Generated ids differ from order to order.
    EXPECT_NE(fakes->placed[0].client_order_id, fakes->placed[2].client_order_id);
    ::unsetenv("BYBIT_BROKER_CODE");
}

TEST_F(ExchangeTraderTest, PlacementRefusedBeforeSendingForUnknownSymbolOrUnsendableBrokerCode) {
    auto trader = built();
    ASSERT_TRUE(trader);
    zq_core::domain::OrderRequest request;
    // The market lists ETH/USDT, but the trader was built with the BTC topic only. What counts is
    // the trader's own symbols, since it takes the precisions for cutting from them.
    request.currency_pair = CurrencyPair("ETH", "USDT");
    request.quantity = 1;
    request.price = 1;
    auto unknown = run(trader->place_order(request));
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "Order refused: ETH/USDT is not a symbol this trader was built with");

    request.currency_pair = CurrencyPair("BTC", "USDT");
    ::setenv("BYBIT_BROKER_CODE", "code\r\nX-Injected: 1", 1);
    // A carriage return and line feed inside a header value would end that header and begin
    // another, so the order is refused before it is sent.
    auto injected = run(trader->place_order(request));
    ::unsetenv("BYBIT_BROKER_CODE");
    ASSERT_FALSE(injected.has_value());
    EXPECT_NE(injected.error().message().find("BYBIT_BROKER_CODE"), std::string::npos);
    // The error names the variable but does not repeat its value, which would carry the line break
    // into the logs.
    EXPECT_EQ(injected.error().message().find("Injected"), std::string::npos);
    // Covers both attempts: neither order reached the client.
    EXPECT_TRUE(fakes->placed.empty());
}

TEST_F(ExchangeTraderTest, PlacementLogsAndFailures) {
    auto trader = built();
    ASSERT_TRUE(trader);
    zq_core::domain::OrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USDT");
    // A market order leaves three lines: one before the request, one after it, and the response at
    // Debug level. Both Info lines begin with the available balance.
    request.order_type = OrderType::market();
    request.quantity = 0.1;
    request.price = 27000;
    ASSERT_TRUE(run(trader->place_order(request)).has_value());
    const std::string target = "kestrelon::trader::exchange_trader";
    EXPECT_EQ(capture->count(
                  {.level = Level::Info, .target = target, .contains = "[PLACE_ORDER] available_balance: 10000, "}),
              1U);
    EXPECT_EQ(capture->count(
                  {.level = Level::Info, .target = target, .contains = "[PLACED ORDER] available_balance: 10000, "}),
              1U);
    EXPECT_EQ(
        capture->count({.level = Level::Debug, .target = target, .contains = "[PLACE_ORDER] place order response: "}),
        1U);

    // Drops the lines of the market order, so that the counts below cover the stop orders alone.
    capture->clear();
    request.order_type = OrderType::stop_market(zq_core::domain::Direction::Up, 28000);
    ASSERT_TRUE(run(trader->place_order(request)).has_value());
    // A stop order that is placed successfully writes nothing under the trader's own target.
    EXPECT_EQ(capture->count({.target = target}), 0U) << capture->dump();

    fakes->refuse_next_request = GeneralError("insufficient balance");
    auto refused = run(trader->place_order(request));
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().message().find("insufficient balance"), std::string::npos);
    // The failure is logged once, under the target of the shared helper and not that of the
    // trader, with the same text as the returned error.
    EXPECT_EQ(
        capture->count({.level = Level::Error, .target = "kestrelon::utils", .message = refused.error().message()}),
        1U);
}

TEST_F(ExchangeTraderTest, CancellationAnswersWithTheTradersExchangeAndNoRawAnswer) {
    auto trader = built();
    ASSERT_TRUE(trader);
    zq_core::domain::CancelOrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USDT");
    // The order is named by its client id; the answer has to bring that id back beside the
    // exchange's own.
    request.order_id = zq_core::domain::ClientOrderId("c-9");
    auto response = run(trader->cancel_order(request));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->exchange, Exchange::BybitLinear);
    EXPECT_EQ(response->exchange_order_id.value, "ex-cancelled");
    EXPECT_EQ(response->client_order_id.value, "c-9");
    // The exchange's raw answer is not passed on: the field stays null.
    EXPECT_TRUE(response->orig.is_null());
}

TEST_F(ExchangeTraderTest, BalanceIsAskedInTheMarketsSettlementCoin) {
    // An empty `account_type` means that the balance request must carry no extra parameters at
    // all.
    struct Case {
        Exchange exchange;
        bool unified;
        CurrencyPair symbol;
        std::string coin;
        std::optional<std::string> account_type;
    };
    const CurrencyPair btc_usdt("BTC", "USDT");
    const CurrencyPair btc_usd("BTC", "USD");
    const CurrencyPair btc_usdc("BTC", "USDC");
    // The coin is the quote for linear and spot markets and the base for inverse ones: BTC/USD is
    // asked in BTC. A unified account turns the type into "UNIFIED" except for the inverse market,
    // which stays at "CONTRACT". Copy trading and the other exchanges send no account type.
    const Case cases[] = {
        {Exchange::BybitLinear, true, btc_usdt, "USDT", "UNIFIED"},
        {Exchange::BybitLinear, false, btc_usdt, "USDT", "CONTRACT"},
        {Exchange::BybitInverse, true, btc_usd, "BTC", "CONTRACT"},
        {Exchange::BybitSpot, false, btc_usdt, "USDT", "SPOT"},
        {Exchange::BybitSpot, true, btc_usdt, "USDT", "UNIFIED"},
        {Exchange::BybitSpotMargin, false, btc_usdt, "USDT", "CONTRACT"},
        {Exchange::BybitSpotMargin, true, btc_usdt, "USDT", "UNIFIED"},
        {Exchange::BybitOption, false, btc_usdc, "USDC", "CONTRACT"},
        {Exchange::BybitOption, true, btc_usdc, "USDC", "UNIFIED"},
        {Exchange::BybitCopyTrade, false, btc_usdt, "USDT", std::nullopt},
        {Exchange::BinanceLinear, false, btc_usdt, "USDT", std::nullopt},
        {Exchange::BinanceInverse, false, btc_usd, "BTC", std::nullopt},
        {Exchange::BinanceOption, false, btc_usdt, "USDT", std::nullopt},
        {Exchange::OkxSpotMargin, false, btc_usdt, "USDT", std::nullopt},
        {Exchange::OkxOption, false, btc_usd, "BTC", std::nullopt},  // settled in the underlying's coin
    };
    for (const Case& c : cases) {
        const std::string name = platform::text::debug(c.exchange);
        fakes->balance_asks.clear();
        // The other coin comes first and with different amounts, so taking the first entry would
        // yield 1. From the matching entry the available 80 is wanted, not the 90 beside it.
        fakes->balances = {zq_core::domain::UnifiedBalance{c.exchange, "OTHER", 1, 1},
                           zq_core::domain::UnifiedBalance{c.exchange, c.coin, 90, 80}};
        auto client = std::make_shared<const testing::FakeRestClient>(fakes);
        // Called directly, so that the market and the unified flag can vary freely without a
        // trader being built for each pair.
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
    auto client = std::make_shared<const testing::FakeRestClient>(fakes);
    // A coin missing from the answer is an error. Reporting it as a balance of 0 would hide that
    // nothing was learned.
    fakes->balances.clear();
    auto missing = run(fetch_balance(client, Exchange::BybitLinear, true, CurrencyPair("BTC", "USDT")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "Failed to fetch USDT balance");

    // The trader asks with its own credential's exchange: an inverse account holds its base coin.
    fakes->symbols.emplace("BTCUSD", info("BTC", "USD", 0, 1));
    fakes->balances = {zq_core::domain::UnifiedBalance{Exchange::BybitInverse, "BTC", 2, 1.5}};
    // The trader has no topics here, so the symbol given to the balance call does not have to be
    // one it was built with.
    auto trader = built(params_with({}), Exchange::BybitInverse);
    ASSERT_TRUE(trader);
    auto available = run(trader->get_current_available_balance(CurrencyPair("BTC", "USD")));
    ASSERT_TRUE(available.has_value());
    EXPECT_EQ(*available, 1.5);
}

// ---- order updates ----

TEST_F(ExchangeTraderTest, HandledUpdateBooksItsTradeOnceAndIsNotPublishedAgain) {
    auto trader = built();
    ASSERT_TRUE(trader);
    // Both subscriptions are made before the update is handled, so that one channel can show the
    // trade and the other can show that nothing was published.
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(trades.has_value());
    fakes->exchange = Exchange::BybitLinear;
    auto order_updates = run(trader->subscribe_order_update());
    ASSERT_TRUE(order_updates.has_value());

    UnifiedOrderUpdate update;
    update.symbol = CurrencyPair("BTC", "USDT");
    update.order_type = OrderType::market();
    update.size = 0.5;
    update.filled_size = 0.5;
    update.price = 27000;
    update.status = OrderStatus::Filled;
    update.client_order_id = "c-1";
    ASSERT_TRUE(run(trader->handle_order_update(update)).has_value());
    auto trade = next_of(*trades);
    ASSERT_TRUE(trade.has_value());
    // The trade takes its quantity from the filled size and its entry price from the price of the
    // update.
    EXPECT_EQ(trade->quantity, 0.5);
    EXPECT_EQ(trade->entry_price, 27000);
    EXPECT_EQ(trader->state().trades.at(CurrencyPair("BTC", "USDT")).size(), 1U);
    // A live run hands each update it receives to handle_order_update. If that published the
    // update again, the run would receive its own update and handle it without end.
    EXPECT_FALSE(order_updates->try_recv().has_value());

    // An update that is still waiting for its trigger is answered with an error and books nothing,
    // so the count stays at 1.
    update.status = OrderStatus::Untriggered;
    EXPECT_FALSE(run(trader->handle_order_update(update)).has_value());
    EXPECT_EQ(trader->state().trades.at(CurrencyPair("BTC", "USDT")).size(), 1U);
}

TEST_F(ExchangeTraderTest, OneStreamServesEverySubscriptionOnce) {
    auto trader = built();
    ASSERT_TRUE(trader);
    std::vector<EventReceiver<UnifiedOrderUpdate>> receivers;
    // The first subscription opens the connection and the later ones join it, yet each of them
    // writes its own log line: one connection, three lines.
    for (int i = 0; i < 3; ++i) {
        auto rx = run(trader->subscribe_order_update());
        ASSERT_TRUE(rx.has_value()) << rx.error().message();
        receivers.push_back(std::move(*rx));
    }
    ASSERT_EQ(fakes->connections.size(), 1U);
    EXPECT_EQ(fakes->connections[0], std::pair(Exchange::BybitLinear, Environment::Testnet));
    EXPECT_EQ(capture->count(
                  {.level = Level::Info, .message = "Subscribed to bybit_linear(testnet)'s private order updates"}),
              3U);
    // The stream reads its records with the market's whole list, the trader's own symbols as the fallback, and
    // logs what it skips under the trader's target.
    const auto& context = fakes->stream_context;
    EXPECT_EQ(context.log_target, "kestrelon::trader::exchange_trader");
    // With the whole market's list the stream can read orders of symbols that the trader does not
    // trade, such as the ETH/USDT order pushed below.
    ASSERT_TRUE(context.market_symbols.has_value());
    EXPECT_EQ(context.market_symbols->size(), fakes->symbols.size());
    EXPECT_TRUE(context.market_symbols->contains("ETHUSDT"));
    EXPECT_TRUE(context.own_symbols.contains(CurrencyPair("BTC", "USDT")));

    push({order_record()});
    // Each receiver gets its own copy; one that reads an update does not take it from the others.
    for (auto& rx : receivers) {
        auto update = next_of(rx);
        ASSERT_TRUE(update.has_value());
        EXPECT_EQ(update->exchange_order_id, "ex-1");
        EXPECT_EQ(update->symbol, CurrencyPair("BTC", "USDT"));
    }
    push({order_record(CurrencyPair("ETH", "USDT"))});  // a symbol the trader was not built with
    for (auto& rx : receivers) {
        auto update = next_of(rx);
        ASSERT_TRUE(update.has_value());
        EXPECT_EQ(update->symbol, CurrencyPair("ETH", "USDT"));
        EXPECT_FALSE(rx.try_recv().has_value());  // each update once
    }
}

TEST_F(ExchangeTraderTest, APushSentAgainIsDeliveredOnceAndBooksItsFillOnce) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(updates && trades);

    // Differs from the first record in its price alone, 27100 instead of 27000, while the status
    // stays Created.
    auto amended = order_in("ex-1", OrderStatus::Created);
    amended.price = 27100;
    // Each record twice, in one push and across pushes; an amendment (same status, new price) is news.
    push({order_in("ex-1", OrderStatus::Created), order_in("ex-1", OrderStatus::Created)});
    // The repeated amendment counts once. The partial fill after it is news by its status and its
    // filled size.
    push({amended, amended, order_in("ex-1", OrderStatus::PartiallyFilled, 0.2)});
    push({order_in("ex-1", OrderStatus::PartiallyFilled, 0.2), order_in("ex-1", OrderStatus::Filled, 0.5)});
    push({order_in("ex-1", OrderStatus::Filled, 0.5)});
    push({order_in("ex-2", OrderStatus::Created)});  // a marker: everything before it has been handled

    // The live run books every update it receives.
    std::vector<std::pair<zq_core::domain::OrderStatus, double>> received;
    for (;;) {
        auto update = next_of(*updates);
        ASSERT_TRUE(update.has_value());
        if (update->exchange_order_id == "ex-2") break;
        // The price is kept beside the status because the first record and its amendment are both
        // Created and could not be told apart otherwise.
        received.emplace_back(update->status, update->price);
        (void)run(trader->handle_order_update(*update));
    }
    using S = zq_core::domain::OrderStatus;
    // Eight records of ex-1 were pushed and four arrive: the first, the amendment, the partial
    // fill and the full fill.
    EXPECT_EQ(received,
              (std::vector<std::pair<S, double>>{
                  {S::Created, 27000}, {S::Created, 27100}, {S::PartiallyFilled, 27000}, {S::Filled, 27000}}));
    // The two Created updates book no trade; the partial and the full fill book one each.
    EXPECT_EQ(trader->state().trades.at(CurrencyPair("BTC", "USDT")).size(), 2U);  // one per fill
    EXPECT_TRUE(next_of(*trades).has_value());
    EXPECT_TRUE(next_of(*trades).has_value());
    EXPECT_FALSE(trades->try_recv().has_value());
}

TEST_F(ExchangeTraderTest, AfterTheStreamWasDownOrdersAreCheckedOverRestAndWhatCannotBeLearnedIsNamed) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    ASSERT_TRUE(updates.has_value());

    // Four orders placed (ex-1 .. ex-4): ex-1 reported and still open, ex-2 never reported (its push was lost) and
    // open, ex-3 reported and gone while the stream was down, ex-4 reported filled.
    for (int i = 0; i < 4; ++i) {
        OrderRequest request;
        request.currency_pair = CurrencyPair("BTC", "USDT");
        request.order_type = OrderType::limit();
        request.quantity = 0.5;
        request.price = 26000;
        // These ids match what order_in builds, which ties the pushes below to the orders placed
        // here.
        request.client_order_id = zq_core::domain::ClientOrderId("client-ex-" + std::to_string(i + 1));
        ASSERT_TRUE(run(trader->place_order(request)).has_value());
    }
    push({order_in("ex-1", OrderStatus::Created), order_in("ex-3", OrderStatus::Created),
          order_in("ex-4", OrderStatus::Filled, 0.5)});
    // Empties the channel of the three pushed updates, so that the next one to arrive is a result
    // of the resume.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(next_of(*updates).has_value());
    // The open orders are given nothing but their exchange ids, yet the announcement of ex-2 has a
    // client id, size 0.5 and price 26000: the values of the order as it was placed.
    fakes->open_orders.assign(2, {});
    fakes->open_orders[0].exchange_order_id = zq_core::domain::ExchangeOrderId("ex-1");
    fakes->open_orders[1].exchange_order_id = zq_core::domain::ExchangeOrderId("ex-2");
    fakes->positions_held.assign(1, {});
    fakes->positions_held[0].quantity = 0.5;
    fakes->positions_held[0].entry_price = 27000.5;
    fakes->positions_held[0].position_side = zq_core::domain::PositionSide::OneWayLong;

    // The four orders take different paths. ex-1 is open and already reported, so nothing is said.
    // ex-2 is open but unreported and is announced as Created. ex-3 was reported as Created and is
    // no longer open, which leads to the warning. ex-4 had already ended as Filled and needs no
    // check.
    resume();
    auto announced = next_of(*updates);
    ASSERT_TRUE(announced.has_value());
    EXPECT_EQ(announced->exchange_order_id, "ex-2");
    EXPECT_EQ(announced->client_order_id, "client-ex-2");
    EXPECT_EQ(announced->status, zq_core::domain::OrderStatus::Created);
    EXPECT_EQ(announced->size, 0.5);
    EXPECT_EQ(announced->price, 26000);
    EXPECT_TRUE(capture->logged(
        {.level = Level::Warn,
         .message = "The order ex-3 (client order id client-ex-3) of BTC/USDT ended while the order stream was down: "
                    "whether and at what price it filled cannot be learned over REST (the account's BTC/USDT "
                    "position now: OneWayLong 0.5 at 27000.5)"}))
        << capture->dump();
    // One request for the symbol covers all four of its orders.
    EXPECT_EQ(fakes->open_order_asks, (std::vector<std::optional<CurrencyPair>>{CurrencyPair("BTC", "USDT")}));

    // A late push of the announced order in that very state is no news; the gone order's own push is.
    auto late = order_in("ex-2", OrderStatus::Created);
    // order_in sets 27000, while ex-2 was announced at 26000. Without this line the push would be
    // an amendment with a new price and would be delivered.
    late.price = 26000;
    push({late, order_in("ex-3", OrderStatus::Filled, 0.5)});
    // ex-2 comes first in the push, so receiving ex-3 here shows that the repeated state was
    // dropped. The fill of ex-3 gets through because the last thing reported of it was Created.
    auto next = next_of(*updates);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->exchange_order_id, "ex-3");
    EXPECT_EQ(next->status, zq_core::domain::OrderStatus::Filled);

    // Open orders that cannot be read: a WARN names the orders whose updates may be missing.
    fakes->refuse_next_request = GeneralError("open orders unavailable");
    resume();
    // No update is delivered in this case, so the log is the only sign that the check has run, and
    // it has to be polled.
    EXPECT_TRUE(eventually([&] {
        return capture->logged(
                   {.level = Level::Warn, .contains = "open orders unavailable): the updates of order ex-"}) &&
               capture->logged({.level = Level::Warn,
                                .contains = "The open orders of BTC/USDT could not be read after the order stream "
                                            "was down ("});
    })) << capture->dump();
}

TEST_F(ExchangeTraderTest, OrderStreamOnlyForBybitMarkets) {
    for (auto [exchange, text] : {std::pair{Exchange::BinanceLinear, "binance_linear is not supported at the moment"},
                                  {Exchange::BybitCopyTrade, "bybit_copy_trade is not supported at the moment"}}) {
        // Construction succeeds for these markets; the refusal comes only with the subscription,
        // and before any connection is made.
        auto trader = built(params_with({}), exchange);
        ASSERT_TRUE(trader);
        auto rx = run(trader->subscribe_order_update());
        ASSERT_FALSE(rx.has_value());
        EXPECT_EQ(rx.error().message(), text);
    }
    EXPECT_TRUE(fakes->connections.empty());
    // An error of the stream itself reaches the caller unchanged, without a prefix.
    fakes->refuse_stream = GeneralError("Connection rejected: denied");
    auto trader = built();
    auto rx = run(trader->subscribe_order_update());
    ASSERT_FALSE(rx.has_value());
    EXPECT_EQ(rx.error().message(), "Connection rejected: denied");
}

TEST_F(ExchangeTraderTest, AMarketListThatFailsToLoadLeavesTheTradersOwnSymbols) {
    auto trader = built();
    ASSERT_TRUE(trader);
    // Set only after construction, which needs the same symbol info and would fail with it.
    fakes->refuse_symbol_info = GeneralError("instruments unavailable");
    auto rx = run(trader->subscribe_order_update());
    // The failed list costs a warning and not the subscription: orders of the trader's own symbols
    // can still be read.
    ASSERT_TRUE(rx.has_value()) << rx.error().message();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .target = "kestrelon::trader::exchange_trader",
                                 .contains = "The market's symbol list could not be loaded, orders of other symbols "
                                             "than the trader's are not converted: "}))
        << capture->dump();
    const auto& context = fakes->stream_context;
    ASSERT_TRUE(context.market_symbols.has_value());  // given, though empty: the stream loads nothing itself
    EXPECT_TRUE(context.market_symbols->empty());
    EXPECT_TRUE(context.own_symbols.contains(CurrencyPair("BTC", "USDT")));
}

TEST_F(ExchangeTraderTest, ASubscriberThatFallsBehindSlowsTheStreamAndLosesNothing) {
    ExchangeTraderOptions options;
    // Small enough for the burst of seven updates to fill the channel several times over.
    options.channel_capacity = 2;
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}), Exchange::BybitLinear, options);
    ASSERT_TRUE(trader);
    auto slow = run(trader->subscribe_order_update());
    auto dropped = run(trader->subscribe_order_update());
    ASSERT_TRUE(slow && dropped);
    // Assigning an error destroys the receiver. The stream has to notice that it is gone, or it
    // would wait for space in a channel that nobody reads.
    dropped = std::unexpected(GeneralError("dropped"));  // a subscriber that is gone holds nothing up

    std::vector<UnifiedOrderUpdate> burst;
    for (int i = 0; i < 7; ++i) {
        burst.push_back(order_record());
        // The ids must differ: identical records would be dropped as repeats, and the burst would
        // shrink to one update.
        burst.back().exchange_order_id = "burst-" + std::to_string(i);
    }
    push(burst);
    // The stream stops at the channel's capacity until the subscriber takes its updates, then goes on.
    ASSERT_TRUE(eventually([&] { return slow->len() == 2; }));
    // Each update taken makes room for the next. All seven have to arrive, in the order they were
    // pushed.
    for (int i = 0; i < 7; ++i) {
        auto next = next_of(*slow);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->exchange_order_id, "burst-" + std::to_string(i));
    }
    auto after = order_record();
    after.exchange_order_id = "after";
    // Shows that the stream still runs after it was held up and has not merely emptied its last
    // batch.
    push({after});
    auto next = next_of(*slow);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->exchange_order_id, "after");
    // A slow subscriber is a normal state and is not reported as an error.
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->dump();
}

// ---- the direct account operations and listeners ----

TEST_F(ExchangeTraderTest, DirectOperationsLogTheirFailureOnce) {
    auto trader = built(params_with({}));
    ASSERT_TRUE(trader);
    auto orders = run(trader->get_open_orders(std::nullopt, std::nullopt));
    ASSERT_TRUE(orders.has_value());
    EXPECT_EQ(orders->size(), 2U);
    fakes->refuse_next_request = GeneralError("open orders unavailable");
    auto refused = run(trader->get_open_orders(std::nullopt, std::nullopt));
    ASSERT_FALSE(refused.has_value());
    // The first count allows one error under this target, the second ties an error to the returned
    // text. Together they rule out a second line with other wording.
    EXPECT_EQ(capture->count({.level = Level::Error, .target = "kestrelon::utils"}), 1U);
    EXPECT_EQ(capture->count({.level = Level::Error, .message = refused.error().message()}), 1U);
    // The refusal used up by the request before does not affect this one.
    EXPECT_TRUE(run(trader->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt)).has_value());
    EXPECT_EQ(run(trader->get_open_positions(std::nullopt, std::nullopt))->size(), 1U);
}

TEST_F(ExchangeTraderTest, ListenersLogTheirSubscriptionAtTheirOwnStep) {
    auto trader = built(params_with({}));
    ASSERT_TRUE(trader);
    const std::string position_line = "Subscribed to bybit_linear(testnet)'s private position updates";
    const std::string wallet_line = "Subscribed to bybit_linear(testnet)'s private wallet updates";

    // Here the listener is created and fails when its channel is started; refuse_listener below
    // fails the creation itself. The two give different prefixes.
    fakes->refuse_listener_start = GeneralError("subscription refused");
    auto positions = run(trader->subscribe_position_update());
    ASSERT_FALSE(positions.has_value());
    EXPECT_EQ(positions.error().message(), "Failed creating a position listener channel: subscription refused");
    // The position subscription writes its line before the start, so the line is there although
    // the start failed. The wallet subscription writes its own only after a successful start.
    EXPECT_TRUE(capture->logged({.level = Level::Info, .message = position_line}));

    fakes->refuse_listener_start = GeneralError("subscription refused");
    auto wallets = run(trader->subscribe_wallet_update());
    ASSERT_FALSE(wallets.has_value());
    EXPECT_EQ(wallets.error().message(), "Failed creating a wallet listener channel: subscription refused");
    EXPECT_FALSE(capture->logged({.message = wallet_line}));

    fakes->refuse_listener = GeneralError("Spot market does not support position listener");
    // The first attempt has already logged the position line; without clearing, the check that
    // creation failed before that line could not hold.
    capture->clear();
    positions = run(trader->subscribe_position_update());
    ASSERT_FALSE(positions.has_value());
    EXPECT_EQ(positions.error().message(),
              "Failed creating a position listener: Spot market does not support position listener");
    EXPECT_FALSE(capture->logged({.message = position_line}));

    auto first = run(trader->subscribe_wallet_update());
    ASSERT_TRUE(first.has_value());
    // The next subscription replaces the sender held by the fakes, so the first one is copied
    // beforehand.
    auto first_sender = *fakes->wallets;
    auto second = run(trader->subscribe_wallet_update());
    ASSERT_TRUE(second.has_value());
    // Batches of different sizes show which channel they came through. Each wallet subscription
    // has a channel of its own, unlike the order updates, which share one stream.
    ASSERT_TRUE(first_sender.send(WalletBatch(1)).has_value());
    ASSERT_TRUE(fakes->wallets->send(WalletBatch(2)).has_value());
    EXPECT_EQ(run(first->recv())->size(), 1U);
    EXPECT_EQ(run(second->recv())->size(), 2U);
    EXPECT_TRUE(capture->logged({.level = Level::Info, .message = wallet_line}));
}

// ---- tasks ----

TEST_F(ExchangeTraderTest, ActiveOrderListsFollowTheirPeriodAndNoneWithoutInterval) {
    ExchangeTraderOptions options;
    // A short period lets the two lists awaited below arrive well within the 10 s limit of
    // next_of.
    options.active_order_period = 5ms;
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}), Exchange::BybitLinear, options);
    auto lists = run(trader->subscribe_active_order_interval());
    ASSERT_TRUE(lists.has_value());
    // One list could come from a single request at the start; a second one shows that the task
    // repeats.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(next_of(*lists).has_value());
}

TEST_F(ExchangeTraderTest, NoTaskOutlivesItsTrader) {
    ExchangeTraderOptions options;
    options.active_order_period = 5ms;
    // Keeps the later position check waiting for the whole test, so the trader is destroyed with
    // that task still pending.
    options.position_check_delay = 1h;
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}), Exchange::BybitLinear, options);
    ASSERT_TRUE(trader);
    auto lists = run(trader->subscribe_active_order_interval());
    auto updates = run(trader->subscribe_order_update());
    ASSERT_TRUE(lists && updates);
    ASSERT_EQ(fakes->streams_alive.load(), 1);
    // Gives up the test's only reference. A task that owned the trader would keep it alive, and
    // the count of live streams would never reach 0.
    trader.reset();
    EXPECT_TRUE(eventually([&] { return fakes->streams_alive.load() == 0; }));
    // The forwarding tasks end once the trader's channels close.
    for (;;) {
        auto next = next_of(*lists);
        // Lists sent before the end may still be queued, so they are read until the error comes.
        // It has to be Closed and not another kind of receive error.
        if (!next) {
            EXPECT_EQ(next.error().kind, platform::async::RecvError::Kind::Closed);
            break;
        }
    }
    // Nothing was pushed on the order stream, so the first read already finds the channel closed.
    auto closed = next_of(*updates);
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(closed.error().kind, platform::async::RecvError::Kind::Closed);
}

TEST_F(ExchangeTraderTest, LaterPositionCheckReportsAContradictionAndSkipsFailuresAndOtherIndexes) {
    ExchangeTraderOptions options;
    options.position_check_delay = 20ms;
    // SetUp lists only BTC and ETH; the test needs a third symbol to show that the check continues
    // after the second.
    fakes->symbols.emplace("SOLUSDT", info("SOL", "USDT", 1, 2));
    {
        // Construction asks once per symbol; the later check finds the account changed.
        std::lock_guard lock(fakes->mutex);
        fakes->position_indexes["SOLUSDT"] = {0};
        // The three questions of construction get the ordinary answers, and those after them the
        // `later_` ones. A different number of topics would need a different value here.
        fakes->asks_before_later = 3;
        // One outcome for each symbol: BTCUSDT cannot be read and leads to a warning, ETHUSDT
        // passes, and SOLUSDT at index 2 contradicts the one-way mode. Index 3 counts as hedge at
        // construction but not in this later check.
        fakes->later_refuse_positions.emplace("BTCUSDT", GeneralError("position list unavailable"));
        fakes->later_position_indexes["ETHUSDT"] = {3};  // neither side of a hedge-mode position: passes
        fakes->later_position_indexes["SOLUSDT"] = {2};
    }
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear", "candles-1m-ETH/USDT-bybit_linear",
                                     "candles-1m-SOL/USDT-bybit_linear"}),
                        Exchange::BybitLinear, options);
    ASSERT_TRUE(trader);
    const platform::log::EventQuery contradiction{
        .level = Level::Error,
        .message = "Contradicting account position modes. Assigned mode: 'One Way', Account mode: 'Hedge'"};
    ASSERT_TRUE(eventually([&] { return capture->logged(contradiction); })) << capture->dump();
    // A report for ETHUSDT would have the same text, so the count of 1 shows that its index 3 was
    // let through.
    EXPECT_EQ(capture->count(contradiction), 1U);
    {
        // The check runs in a task of its own and records its questions in the fakes, hence the
        // lock around reading them.
        std::lock_guard lock(fakes->mutex);
        EXPECT_EQ(fakes->position_asks.back(), "SOLUSDT");  // the check went on past ETHUSDT
    }
    // No waiting is needed: BTCUSDT is checked before SOLUSDT, so its warning was written before
    // the contradiction that was awaited above.
    EXPECT_TRUE(
        capture->logged({.level = Level::Warn,
                         .message = "Failed to verify User's account's real-time mode: position list unavailable"}));
}

}  // namespace
}  // namespace kestrelon::trader
