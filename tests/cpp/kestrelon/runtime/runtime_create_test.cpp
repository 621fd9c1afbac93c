// Building a run: the trader's subscriptions, the strategy's initialisation and the exchange-keys file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kestrelon/runtime/runtime.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "kestrelon/services/default_services.h"
#include "platform/log/capture_sink.h"
#include "runtime_harness.h"

namespace kestrelon::runtime {
namespace runtime_runtime_create_test {
namespace {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using platform::log::Level;
using namespace testing;

// The key is what stands before the last bar, so "a|b|Normalized" is cut to "a|b" and keeps its
// first bar. A topic without a bar and one whose single bar comes first both give an empty key, so
// an empty key does not tell which of the two it was.
TEST(BufferKey, DropsTheLastBarPiece) {
    EXPECT_EQ(buffer_key("a|b|Normalized"), "a|b");
    EXPECT_EQ(buffer_key(kCandles), "candles-1h-BTC/USDT-bybit_linear");
    EXPECT_EQ(buffer_key("candles-1m-BTC/USDT-bybit"), "");
    EXPECT_EQ(buffer_key("|only"), "");
    EXPECT_EQ(buffer_key(""), "");
    EXPECT_TRUE(is_candle_topic(kCandles));
    EXPECT_FALSE(is_candle_topic("Candles-1m-BTC/USDT-bybit"));
}

// Two journals are read here: the trader's own, which records per-kind subscriptions, and
// `h.journal`, which holds the strategy's "init". The fake trader offers its in-order stream by
// default and does not journal that subscription, which is why the first list is expected to be
// empty although the run does listen to its trader.
TEST(RuntimeCreate, BacktestSubscribesInOrderInitialisesAndSetsHedgeMode) {
    platform::log::ScopedCapture capture;
    Harness h;
    auto runtime = h.build(backtest_params());
    // Its events come from the in-order stream alone: no per-kind subscription (nobody would read it).
    EXPECT_EQ(h.trader->journal.entries(), std::vector<std::string>{});
    EXPECT_TRUE(h.journal->contains("init"));
    EXPECT_TRUE(h.trader->state().hedge_mode);  // the run's own mode, on its trader
    // The filter gives a target and nothing else, so a second line from the runtime at whatever
    // level would break the count. The next expectation then says which line the one counted is.
    EXPECT_EQ(capture->count({.target = "kestrelon::runtime"}), 1u) << capture->report();
    EXPECT_TRUE(
        capture->logged({.level = Level::Info, .message = "Spawned an async task for handling strategy requests"}));
}

// Subscriptions come before the strategy's initialisation, and the first one refused ends the
// construction with the trader's own message unchanged.
TEST(RuntimeCreate, AFailedSubscriptionStopsTheConstruction) {
    Harness h;
    h.trader->fail_trade_subscription = true;
    h.trader->gives_order = false;  // a trader without an in-order stream: its events come by kind
    auto made = h.create(backtest_params());
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), "no trades today");
    // The fake journals a subscription before it decides to refuse it, so the failed
    // "subscribe_trade" is listed. The market-update and active-order subscriptions are missing
    // from the list because construction stopped there.
    EXPECT_EQ(h.trader->journal.entries(), (std::vector<std::string>{"subscribe_order_update", "subscribe_trade"}));
    EXPECT_FALSE(h.journal->contains("init"));
}

// Each case puts one state of the file on disk, creates a run over it and checks three things: the
// start of the error, the ERROR line logged, and that the trader was not yet subscribed to.
TEST(RuntimeCreate, ExchangeKeysFileChecks) {
    struct Case {
        RuntimeMode mode;
        std::optional<std::string> content;  // none: no such file
        std::string error;                   // prefix of the error
        std::string logged;                  // prefix of the ERROR line, "" for none
        bool directory = false;              // the path is a directory
    };
    // These are bare objects, not lists. A case adds the brackets itself, which lets the same text
    // serve as a good entry, as an unclosed list ("[" + mainnet) and as the wrong top-level type
    // (mainnet alone).
    const std::string mainnet = R"({"exchange":"bybit_linear","api_key":"k","api_secret":"s","environment":"mainnet"})";
    const std::string testnet = R"({"exchange":"bybit_linear","api_key":"k","api_secret":"s","environment":"testnet"})";
    const std::string demo = R"({"exchange":"bybit_linear","api_key":"k","api_secret":"s","environment":"demo"})";
    // The cases share this one path, so each has to clear what the one before it left.
    const std::string path = ::testing::TempDir() + "exchange_keys_test.json";
    // Every error names the file, a missing one with what the system says of it.
    const std::string missing = "Failed to open the exchange-keys file " + path + ": No such file or directory";
    // It ends with the colon and space, so a case appends the parser's or the system's reason to
    // it.
    const std::string unreadable = "Failed to read the exchange-keys file " + path + ": ";
    const std::string file = "The exchange-keys file " + path;
    const std::string in_file = " in the exchange-keys file " + path;
    // Errors are compared as prefixes, which lets a case stop at "column " and leave out a number
    // that depends on the length of the JSON. The empty list is the one case that expects no ERROR
    // line.
    const std::vector<Case> cases{
        {RuntimeMode::Live, std::nullopt, missing, "Failed to open exchange-keys file from provided path "},
        {RuntimeMode::LiveTestnet, std::nullopt, missing, "Failed to open exchange api-keys file from provided path "},
        {RuntimeMode::Live, std::nullopt, unreadable + "Is a directory (os error 21)",
         "Failed to read the exchange-keys file ", true},
        {RuntimeMode::Live, "", unreadable + "EOF while parsing a value at line 1 column 0",
         "Failed to parse exchange api-keys from user-inputed file: "},
        {RuntimeMode::Live, "[" + mainnet, unreadable + "EOF while parsing a list at line 1 column ",
         "Failed to parse exchange api-keys from user-inputed file: "},
        {RuntimeMode::Live, mainnet, unreadable + "invalid type: map, expected a sequence",
         "Failed to parse exchange api-keys from user-inputed file: "},
        {RuntimeMode::Live, "[" + mainnet + "," + mainnet + "]", "Provided more than one key" + in_file,
         "Only one exchange is supported for exchange-keys from json feature as of right now."},
        {RuntimeMode::Live, "[]", "No exchange api-keys found" + in_file, ""},
        // A key of another environment than the run's, named with the run's, whichever the key's is.
        {RuntimeMode::Live, "[" + testnet + "]", file + " holds keys for testnet while the Live run trades mainnet",
         file + " holds keys for testnet while the Live run trades mainnet"},
        {RuntimeMode::LiveTestnet, "[" + mainnet + "]",
         file + " holds keys for mainnet while the LiveTestnet run trades testnet",
         file + " holds keys for mainnet while the LiveTestnet run trades testnet"},
        {RuntimeMode::Live, "[" + demo + "]", file + " holds keys for demo while the Live run trades mainnet",
         file + " holds keys for demo while the Live run trades mainnet"},
        {RuntimeMode::LiveTestnet, "[" + demo + "]",
         file + " holds keys for demo while the LiveTestnet run trades testnet",
         file + " holds keys for demo while the LiveTestnet run trades testnet"},
        // A run trades its own exchange, never the one the file names.
        {RuntimeMode::Live, R"([{"exchange":"binance_linear","api_key":"k","api_secret":"s","environment":"mainnet"}])",
         file + " holds keys for binance_linear while the run trades bybit_linear",
         file + " holds keys for binance_linear while the run trades bybit_linear"},
        // An empty key or secret is refused here, not by the exchange.
        {RuntimeMode::Live, R"([{"exchange":"bybit_linear","api_key":"","api_secret":"s","environment":"mainnet"}])",
         file + " holds an empty `api_key`", file + " holds an empty `api_key`"},
        {RuntimeMode::Live, R"([{"exchange":"bybit_linear","api_key":"k","api_secret":"","environment":"mainnet"}])",
         file + " holds an empty `api_secret`", file + " holds an empty `api_secret`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.value_or(c.directory ? "<directory>" : "<missing>"));
        // The previous case may have left a file or a directory. Without the removal a "missing"
        // case would find a file, and a file could not be written where a directory still stands.
        std::filesystem::remove_all(path);
        if (c.directory) std::filesystem::create_directory(path);
        // An empty string still counts as content: it creates a file of zero bytes, while an
        // absent value creates none. The temporary stream is closed at the end of this statement,
        // so the text is on disk before the run reads it.
        if (c.content) std::ofstream(path) << *c.content;
        platform::log::ScopedCapture capture;
        Harness h;
        LiveParams live;
        live.params.exchange_keys_path = path;
        RuntimeParams params = live;
        // The testnet parameters wrap the same live ones, so the path of the keys file reaches
        // both modes.
        if (c.mode == RuntimeMode::LiveTestnet) params = LiveTestnetParams{live};
        auto made = h.create(std::move(params));
        ASSERT_FALSE(made);
        EXPECT_TRUE(made.error().message().starts_with(c.error)) << made.error().message();
        if (!c.logged.empty()) {
            EXPECT_TRUE(capture->logged({.level = Level::Error, .contains = c.logged})) << capture->report();
        }
        // An empty journal shows that the file is refused before the run makes a per-kind
        // subscription to its trader.
        EXPECT_TRUE(h.trader->journal.entries().empty());
    }
    std::filesystem::remove_all(path);
    // The file holds secrets: errors and log lines about it say what is wrong and where, never what it holds.
    const std::vector<std::pair<std::string, std::string>> leaks{
        {R"([{"exchange":"bybit_linear","api_key":987654321012,"api_secret":"s","environment":"mainnet"}])",
         "invalid type: integer, expected a string at line 1 column "},
        {R"([{"exchange":"bybit_linear","api_key":"k","api_secret":"s","environment":"987654321012"}])",
         "unknown variant, expected "},
        {R"([{"exchange":"bybit_linear","api_key":"k","api_secret":["987654321012"],"environment":"mainnet"}])",
         "invalid type: sequence, expected a string"},
        {R"([{"exchange":"bybit_linear","api_key":"k","api_secret":"987654321012","environment":"mainnet"},])",
         "trailing comma"},
    };
    // The digits 987654321012 stand in a different field each time: as a number for the key, as
    // the environment, inside a list for the secret, and as a well-formed secret before a trailing
    // comma. A parser message that quotes the offending value would therefore show them. Opening
    // the stream truncates the file, so no removal is needed between rounds.
    for (const auto& [content, error] : leaks) {
        SCOPED_TRACE(content);
        std::ofstream(path) << content;
        platform::log::ScopedCapture capture;
        Harness h;
        LiveParams live;
        live.params.exchange_keys_path = path;
        auto made = h.create(live);
        ASSERT_FALSE(made);
        // The reason is searched for anywhere in the message, since the message need not begin
        // with it.
        EXPECT_NE(made.error().message().find(error), std::string::npos) << made.error().message();
        EXPECT_EQ(made.error().message().find("987654321012"), std::string::npos) << made.error().message();
        EXPECT_TRUE(capture->logged({.level = Level::Error, .contains = "Failed to parse exchange api-keys"}));
        // This filter names no level, so the digits are looked for in every captured line and not
        // just in the errors.
        EXPECT_FALSE(capture->logged({.contains = "987654321012"})) << capture->report();
    }

    // One credential of the run's exchange and environment passes, from a file others may read too (with a warning).
    std::ofstream(path) << "[" << mainnet << "]";
    // The read bit for others is added explicitly because the process's umask may have withheld it
    // when the file was created. `add` leaves the owner's permissions as they are, so the run can
    // still open the file.
    std::filesystem::permissions(path, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    platform::log::ScopedCapture capture;
    Harness h;
    LiveParams live;
    live.params.exchange_keys_path = path;
    EXPECT_TRUE(h.create(live));
    EXPECT_TRUE(capture->logged({.level = Level::Warn, .contains = "may be read by other users"})) << capture->report();
}

// Uses the default services in place of the fakes, so the lookup of the credentials is the real
// one. With a secret id and no keys file the run turns to the management service, and the missing
// variable ends the creation.
TEST(RuntimeCreate, LiveCredentialsComeFromTheManagementServiceWithoutAKeysFile) {
    ::unsetenv("MANAGEMENT_API_URL");
    Harness h;
    auto services = kestrelon::services::default_services();
    LiveParams live;
    live.secret_id = "s-1";
    auto made = run(Runtime::create(live, h.handler, services));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), "`MANAGEMENT_API_URL` must be defined in the environment for using Trader");

    // Neither a keys file nor a secret: the run says what it lacks, whatever the management service would answer.
    ::setenv("MANAGEMENT_API_URL", "http://127.0.0.1:1", 1);
    // With the variable set, the earlier error can no longer be the answer. Clearing the id leaves
    // the run with neither source of credentials.
    live.secret_id.clear();
    // The variable is removed right after this call and before the assertions, because a failed
    // ASSERT returns from the test and would leave it set for the tests that follow in the same
    // process.
    made = run(Runtime::create(live, h.handler, services));
    ::unsetenv("MANAGEMENT_API_URL");
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(),
              "The run has no exchange credentials: give `exchange_keys` (the path of a keys file) or `secret_id` and "
              "`access_token` (the account's secret in the management service)");
}

// A server that only records the account it was given, and cannot listen.
class AccountRecordingServer final : public CopyTradeServer {
public:
    // The sending half of the channel is dropped at once, so this feed carries no updates.
    Awaitable<CopyTradeFeed> subscribe_copy_trade_updates() override {
        co_return CopyTradeFeed{platform::async::broadcast<CopyTradeUpdate>(1).second,
                                std::make_shared<CopyTradeDrops>()};
    }
    // The refusal makes the start of the run come back with an error instead of running on, and
    // its text reappears at the end of the message the test expects.
    Awaitable<RuntimeResult<void>> listen() override { co_return std::unexpected(RuntimeError("not listening")); }
    Awaitable<RuntimeResult<void>> start_server() override { co_return RuntimeResult<void>{}; }
    Awaitable<RuntimeResult<void>> following_thread() override { co_return RuntimeResult<void>{}; }
    Awaitable<void> close() override { co_return; }
};

// The account a Live run trades on reaches its copy-trading server, for no follower to be made on it.
TEST(RuntimeCreate, TheRunsAccountReachesItsCopyTradingServer) {
    Harness h;
    // The services are built here, not by the harness, so that the copy-trading factory can be
    // replaced before the run is created from them.
    auto services = fake_services(h.trader, h.journal, h.market_data, h.configure);
    const auto keys = serve_leader_secret(services);
    // Shared, because the factory below is copied into the services and has to write where the
    // test can read. It stays empty until the factory is called.
    auto given = std::make_shared<std::optional<std::string>>();
    services.copy_trade_server = [given](platform::async::Executor, BroadcastReceiver<LeaderEvent>,
                                         records::LiveStrategyParams, std::optional<std::string> account,
                                         ExchangeTraderService) -> std::shared_ptr<CopyTradeServer> {
        *given = std::move(account);
        return std::make_shared<AccountRecordingServer>();
    };
    LiveParams live;
    live.secret_id = "s-1";
    auto made = run(Runtime::create(live, h.handler, services));
    ASSERT_TRUE(made) << made.error().message();
    // Creating the run succeeds and the server's refusal appears only on starting it, so this
    // waits for the start to return before the recorded account is compared.
    auto started = start_in_background(**made).get();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message(), "The copy-trading server cannot start: not listening");
    EXPECT_EQ(*given, zq_core::domain::account_of(keys));
}

}  // namespace
}  // namespace runtime_runtime_create_test
}  // namespace kestrelon::runtime
