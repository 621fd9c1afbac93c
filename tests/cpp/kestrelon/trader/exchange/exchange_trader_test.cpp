// The exchange trader over stand-ins of its account: construction and the position-mode check.

#include "exchange_trader_fixture.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace kestrelon::trader::exchange_trader_test {

namespace exchanges = zq_core::domain::exchanges;
namespace trader_exchange_trader_test {
namespace {

TEST_F(ExchangeTraderTest, PositionModeDecidesConstructionOfALinearAccount) {
    // Each names the account's mode and the run's.
    const std::string kAskedHedge =
        "The account trades BTCUSDT in one-way mode, but this run asks for hedge mode (hedge_mode=True): switch the "
        "account's position mode or the run's hedge_mode";
    const std::string kAskedOneWay =
        "The account trades BTCUSDT in hedge mode, but this run asks for one-way mode (hedge_mode=False): switch the "
        "account's position mode or the run's hedge_mode";
    // `listed` holds the position indexes the account reports, in order, `hedge` the mode of the
    // run, and `error` the whole expected message, with nothing meaning that construction
    // succeeds.
    struct Case {
        std::vector<std::uint8_t> listed;
        bool hedge;
        std::optional<std::string> error;
        bool follower = false;  // a copy-trading follower's account: only its own mode can change
    };
    // The order of the indexes decides: {0, 1} ends in 1, counts as hedge and suits a hedge run,
    // while {1, 0} ends in 0, counts as one-way and is refused for the same run. An empty list is
    // refused even for a one-way run, so a missing position is not taken for index 0. The follower
    // cases repeat two plain mismatches and change only the advice in the message.
    const Case cases[] = {
        {{0}, false, std::nullopt},
        {{1}, true, std::nullopt},
        {{0, 1}, true, std::nullopt},  // only the last record counts
        {{3}, true, std::nullopt},     // any index but 0 is hedge
        {{0}, true, kAskedHedge},
        {{2}, false, kAskedOneWay},
        {{1, 0}, true, kAskedHedge},
        {{}, false, "No position listed for BTCUSDT: its position mode is unknown"},
        {{2},
         false,
         "The account trades BTCUSDT in hedge mode, but the leader's run trades in one-way mode (hedge_mode=False): "
         "switch the account's position mode to one-way mode to follow it",
         true},
        {{0},
         true,
         "The account trades BTCUSDT in one-way mode, but the leader's run trades in hedge mode (hedge_mode=True): "
         "switch the account's position mode to hedge mode to follow it",
         true},
    };
    for (const Case& c : cases) {
        fakes->position_indexes["BTCUSDT"] = c.listed;
        auto params = params_with({"candles-1m-BTC/USDT-bybit_linear"}, c.hedge);
        // Having a follower id is what selects the follower's wording; the outcome of the check
        // stays the same.
        if (c.follower) params.follower_user_id = "auth0|user0";
        auto trader = build(params);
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
    for (auto [status, unified] : {std::pair{1, false}, {3, true}, {4, true}, {5, false}, {6, false}}) {
        fakes->unified_margin_status = static_cast<std::uint8_t>(status);
        auto trader = built();
        ASSERT_TRUE(trader);
        EXPECT_EQ(trader->is_unified_account(), unified) << status;
    }
    // Without the account's information the trader cannot tell whether the account is unified, so
    // construction fails instead of assuming one or the other.
    fakes->refuse_account_info = GeneralError("account info unavailable");
    auto refused = build(params_with({}));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "Failed to read the account's information: account info unavailable");
}

// Two of the three topics are for BTC/USDT, differing only in their interval. The state keeps one
// entry per symbol, so its containers hold 2, while the requests are made per topic and come to 3.
// A change that removes duplicates before asking would break the last two checks and not the
// state.
TEST_F(ExchangeTraderTest, StateHoldsEachTopicSymbolOnce) {
    // Taken before construction so that the market's current_time can be shown to start at the
    // real time of building, not at a default such as the epoch.
    const auto before = std::chrono::system_clock::now();
    auto trader = built(params_with(
        {"candles-1m-BTC/USDT-bybit_linear", "candles-5m-BTC/USDT-bybit_linear", "candles-1m-ETH/USDT-bybit_linear"}));
    ASSERT_TRUE(trader);
    const TraderState& state = trader->state();
    EXPECT_EQ(state.symbols, (std::vector<CurrencyPair>{{"BTC", "USDT"}, {"ETH", "USDT"}}));
    EXPECT_EQ(state.symbol_info.size(), 2U);
    EXPECT_EQ(state.symbol_info.at(CurrencyPair("BTC", "USDT")).quantity_precision, 3);
    EXPECT_EQ(state.market.size(), 2U);
    EXPECT_EQ(state.trades.size(), 2U);
    EXPECT_TRUE(state.available_balances.empty());  // the account holds the balance
    EXPECT_GE(state.market.at(CurrencyPair("BTC", "USDT")).current_time, before);
    EXPECT_EQ(state.exchange, exchanges::BybitLinear);
    // Asked and checked once per topic.
    EXPECT_EQ(fakes->symbol_info_asks, 3U);
    EXPECT_EQ(fakes->position_asks, (std::vector<std::string>{"BTCUSDT", "BTCUSDT", "ETHUSDT"}));
}

TEST_F(ExchangeTraderTest, ConstructionFailuresSayWhichStep) {
    {
        fakes->refuse_client = GeneralError("BitmartSpot has no REST client yet");
        auto trader = build(params_with({}));
        ASSERT_FALSE(trader.has_value());
        EXPECT_EQ(trader.error().message(),
                  "Failed creating an exchange rest client: BitmartSpot has no REST client yet");
        EXPECT_TRUE(capture->logged(
            {.level = Level::Error,
             .message = "Failed creating an exchange rest client: BitmartSpot has no REST client yet"}));
        fakes->refuse_client.reset();
    }
    {
        // The lookup itself succeeds here but holds no SOL entry, so the message ends at the
        // symbol. In the next block the request fails, and its cause follows after a colon.
        auto trader = build(params_with({"candles-1m-SOL/USDT-bybit_linear"}));
        ASSERT_FALSE(trader.has_value());
        EXPECT_EQ(trader.error().message(), "Failed to retrieve symbol info for SOL/USDT");
    }
    {
        fakes->refuse_symbol_info = GeneralError("instruments unavailable");
        auto trader = build(params_with({"candles-1m-BTC/USDT-bybit_linear"}));
        ASSERT_FALSE(trader.has_value());
        EXPECT_EQ(trader.error().message().rfind("Failed to retrieve symbol info for BTC/USDT: ", 0), 0U)
            << trader.error().message();
        fakes->refuse_symbol_info.reset();
    }
    {
        // This topic has no slash between base and quote, so it cannot be read as a pair. Only the
        // presence of the topic in the message is fixed, not the wording around it.
        auto trader = build(params_with({"candles-1m-BTCUSDT"}));
        ASSERT_FALSE(trader.has_value());
        EXPECT_NE(trader.error().message().find("candles-1m-BTCUSDT"), std::string::npos);
    }
}

// The linear client serves the position check and the unified-account question. A market without
// it skips both: no positions are asked for, and is_unified_account() answers false instead of
// failing.
TEST_F(ExchangeTraderTest, OtherMarketsUseTheUnifiedClientAlone) {
    fakes->symbols.clear();
    // The entry is filed under the inverse market's text BTCUSD, while the state is read by the
    // pair BTC/USD. The last argument, 1, is the price precision expected back at the end of the
    // test.
    fakes->symbols.emplace("BTCUSD", info("BTC", "USD", 0, 1));
    auto trader = built(params_with({"candles-1m-BTC/USD-bybit_inverse"}), exchanges::BybitInverse);
    ASSERT_TRUE(trader);
    // Said at DEBUG only: the market is supported, with the client every market has.
    EXPECT_EQ(capture->count({.level = Level::Debug,
                              .message = "bybit_inverse(testnet) is traded through its unified REST client"}),
              1U)
        << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Warn})) << capture->report();
    EXPECT_EQ(fakes->linear_accounts, 0U);
    EXPECT_TRUE(fakes->position_asks.empty());
    EXPECT_FALSE(trader->is_unified_account());
    // The inverse market's own symbol text finds its entry.
    EXPECT_EQ(trader->state().symbol_info.at(CurrencyPair("BTC", "USD")).price_precision, 1);
}

TEST_F(ExchangeTraderTest, DebugTextShowsNoSecret) {
    auto trader = built();
    ASSERT_TRUE(trader);
    const std::string text = platform::text::debug(*trader);
    // rfind with position 0 can match only at the start, so this is a prefix test. What follows
    // the prefix is left open, except that the secret must not occur anywhere in it.
    EXPECT_EQ(text.rfind("ExchangeTrader { rest: FakeRestClient, credential: BybitLinear(", 0), 0U) << text;
    EXPECT_EQ(text.find(kSecret), std::string::npos);
}

// Where the API key alone grants access (Gmex's key is the whole credential, Paradigm's the bearer token), the debug
// text masks it as it leaves out the secret.
TEST_F(ExchangeTraderTest, DebugTextShowsNoKeyThatIsACredential) {
    const std::string planted = "planted-key-is-the-credential-5c2d";
    const struct {
        Exchange exchange;
        const char* topic;
    } markets[] = {{exchanges::GmexSpot, "candles-1m-BTC/USDT-gmex_spot"},
                   {exchanges::ParadigmFutureSpreadDashboard, "candles-1m-BTC/USDT-paradigm_future_spread_dashboard"}};
    for (const auto& market : markets) {
        SCOPED_TRACE(market.topic);
        fakes->exchange = market.exchange;
        fakes->symbols.clear();
        fakes->symbols.emplace(CurrencyPair("BTC", "USDT").to_exchange_symbol(market.exchange),
                               info("BTC", "USDT", 3, 1));
        // create() is called directly because the key has to be the planted one and the
        // environment mainnet, as the expected text below says.
        auto trader = run(ExchangeTrader::create(
            ExchangeCredentials::make(market.exchange, Environment::Mainnet, planted, std::string(kSecret)),
            std::nullopt, params_with({market.topic}), testing::fake_access(fakes), {}));
        ASSERT_TRUE(trader) << trader.error().message();
        const std::string text = platform::text::debug(**trader);
        // Absence alone would also hold if the credential were missing from the text altogether.
        // The second check makes sure that it is shown, with its key replaced by the mask.
        EXPECT_EQ(text.find(planted), std::string::npos) << text;
        EXPECT_NE(text.find("{ api_key: ***, environment: mainnet }"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace trader_exchange_trader_test
}  // namespace kestrelon::trader::exchange_trader_test
