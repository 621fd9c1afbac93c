// End to end against the Python market-data stand-in (tests/fakes/market_data.py), started as a child
// process on a free port: history of several topics, refused credentials, a stalled answer, the live
// stream through drops, and a live run's candles through reconnections that send candles again. Runs with the
// Python the build found (`make test` installs aiohttp for it); fails when that Python cannot run the stand-in.

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "kestrelon/datasource/client.h"
#include "kestrelon/datasource/test_env.h"
#include "kestrelon/runtime/runtime_harness.h"
#include "kestrelon/services/default_services.h"
#include "platform/net/http/http_client.h"
#include "platform/text/debug.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/fixtures.h"
#include "support/run_coroutine.h"

namespace kestrelon::datasource {
namespace datasource_python_stand_in_test {
namespace {

namespace asio = boost::asio;
namespace http = platform::net::http;
using namespace std::chrono_literals;
using testing::ScopedEnv;

const std::filesystem::path repository = support::source_root();
const std::string python = support::python_executable();

// The stand-in as a child process; stopped (by its own process id) when the object goes.
class PythonStandIn {
public:
    explicit PythonStandIn(std::vector<std::string> extra_arguments) {
        const std::string script = (repository / "tests/fakes/market_data.py").string();
        std::vector<std::string> arguments{python,      script,    "--port",       "0",
                                           "--api-key", "the-key", "--api-secret", "the-secret"};
        arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
        // First line: "market-data stand-in listening: http://127.0.0.1:<port> (history), ws://... (live)"; waited
        // for at most 30 s, so a stand-in that cannot start fails the test instead of hanging it.
        process_ = std::make_unique<support::ChildProcess>(std::move(arguments), std::chrono::seconds(30));
        std::smatch match;
        if (std::regex_search(process_->first_line, match,
                              std::regex(R"((http://127\.0\.0\.1:\d+) \(history\), (ws://\S+) \(live\))"))) {
            http_url = match[1];
            ws_url = match[2];
        }
    }
    PythonStandIn(const PythonStandIn&) = delete;
    PythonStandIn& operator=(const PythonStandIn&) = delete;

    bool running() const { return !http_url.empty(); }

    // POSTs (or DELETEs, for an empty text) the fault modes; the answer's body.
    std::string set_faults(const std::string& json) {
        return control(json.empty() ? http::Method::Delete : http::Method::Post, "/_control/faults", json);
    }
    std::string stats() { return control(http::Method::Get, "/_control/stats", ""); }

    std::string http_url;
    std::string ws_url;

private:
    std::string control(http::Method method, const std::string& path, const std::string& body) {
        std::string answer;
        support::run_coroutine([&]() -> asio::awaitable<void> {
            http::HttpClient client(http::ClientOptions{.allow_plain_http_to_loopback = true});
            http::Request request{.method = method, .url = http_url + path, .headers = {}, .body = body};
            if (!body.empty()) request.headers.push_back({"Content-Type", "application/json"});
            auto response = co_await client.send(std::move(request));
            if (!response) co_return;
            auto text = co_await response->body(5s);
            if (text) answer = std::move(*text);
        });
        return answer;
    }

    std::unique_ptr<support::ChildProcess> process_;
};

DataSourceOptions quick_options() {
    DataSourceOptions options;
    options.connect_timeout = 2s;
    options.stall_timeout = 2s;
    options.body_timeout = 2s;
    options.first_backoff = 10ms;
    options.max_backoff = 50ms;
    return options;
}

HistoryResult fetch_candles(std::vector<std::string> topics, std::uint64_t count, std::string secret = "the-secret",
                            DataSourceOptions options = quick_options()) {
    HistoryResult result = std::unexpected(zq_core::domain::GeneralError("not run"));
    support::run_coroutine([&]() -> asio::awaitable<void> {
        using namespace std::chrono;
        const zq_core::utils::DateTime end = sys_days(year(2024) / March / 1);
        auto fetching =
            fetch_historical_candles(std::move(topics), count, end, "the-key", std::move(secret), std::move(options));
        result = co_await std::move(fetching);
    });
    return result;
}

class PythonStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stand-in needs aiohttp; without it every test here fails with this message.
        ASSERT_EQ(std::system(("'" + python + "' -c 'import aiohttp' >/dev/null 2>&1").c_str()), 0)
            << python << " cannot import aiohttp: run `make deps`";
    }
};

TEST_F(PythonStandInTest, HistoryOfSeveralTopicsRefusalsAndStall) {
    PythonStandIn stand_in({"--ping-interval", "0"});
    ASSERT_TRUE(stand_in.running());
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", stand_in.http_url);
    const std::string minute = "candles-1m-BTC/USDT-bybit|Normalized";
    const std::string hour = "candles-1h-ETH/USDT-bybit|Normalized";

    auto history = fetch_candles({minute, hour}, 500);
    ASSERT_TRUE(history.has_value()) << history.error().message();
    for (const auto& [topic, step] : {std::pair{minute, 60'000ll}, std::pair{hour, 3'600'000ll}}) {
        const auto& rows = history->at(topic);
        ASSERT_EQ(rows.size(), 500u) << topic;
        const auto millis = [](std::string_view text) { return std::stoll(std::string(text)); };
        EXPECT_EQ(millis(rows.back().at("end")) + 1, 1709251200000) << topic;  // ends at the given time
        for (std::size_t i = 1; i < rows.size(); ++i) {
            ASSERT_EQ(millis(rows[i].at("start")) - millis(rows[i - 1].at("start")), step) << topic;
        }
        EXPECT_EQ(rows.front().at("confirm"), "true");
    }
    // The same window is the same data.
    EXPECT_EQ(fetch_candles({minute}, 500)->at(minute), history->at(minute));

    EXPECT_EQ(fetch_candles({minute}, 5, "wrong").error().message(), R"(DatasourceError { _error: "Unauthorized" })");

    stand_in.set_faults(R"({"http_stall":true})");
    DataSourceOptions impatient = quick_options();
    impatient.body_timeout = 200ms;
    auto stalled = fetch_candles({minute}, 5, "the-secret", impatient);
    ASSERT_FALSE(stalled.has_value());
    EXPECT_NE(stalled.error().get_if<http::HttpError>(), nullptr) << stalled.error().message();
    stand_in.set_faults("");
    EXPECT_TRUE(fetch_candles({minute}, 5).has_value());
}

// Every spelling of an interval a run takes reaches the service in a text the service reads, on the history's road
// and the live stream's, and its rows come back under the topic as the run wrote it. A row per spelling, each of a
// symbol of its own, all in one request and one subscription.
TEST_F(PythonStandInTest, EveryIntervalSpellingIsAskedAsTheServiceReadsItOnEveryRoad) {
    struct Spelling {
        const char* interval;
        const char* base;
        std::int64_t step_ms;  // between two candles' starts; 0: a calendar month
    };
    constexpr std::int64_t day = 86'400'000;
    const Spelling spellings[] = {
        {"d", "BTC", day},     {"1D", "ETH", day},       {"D", "SOL", day},     {"3D", "BNB", 3 * day},
        {"w", "XRP", 7 * day}, {"1W", "DOGE", 7 * day},  {"W", "ADA", 7 * day}, {"m", "DOT", 0},
        {"M", "LTC", 0},       {"60", "TRX", 3'600'000},
    };
    std::vector<std::string> topics;
    for (const auto& s : spellings) {
        topics.push_back(std::string("candles-") + s.interval + "-" + s.base + "/USDT-bybit|Normalized");
    }
    PythonStandIn stand_in({"--ping-interval", "0", "--live-period", "0.005"});
    ASSERT_TRUE(stand_in.running());
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", stand_in.http_url);
    ScopedEnv address("DATASOURCE_WS_URL", stand_in.ws_url);

    auto history = fetch_candles(topics, 2);
    ASSERT_TRUE(history.has_value()) << history.error().message();
    std::set<std::string> streamed;
    std::vector<std::string> others;  // items under a topic the run did not name
    support::run_coroutine([&]() -> asio::awaitable<void> {
        DataSourceClient client(quick_options());
        auto connecting = client.connect_stream("the-key", "the-secret", topics);
        auto stream = co_await std::move(connecting);
        if (!stream) {
            ADD_FAILURE() << stream.error().display();
            co_return;
        }
        while (streamed.size() < topics.size() && others.size() < 5) {
            auto item = co_await stream->next();
            const auto* row = item ? std::get_if<StreamRow>(&*item) : nullptr;
            if (row == nullptr) continue;
            if (std::ranges::find(topics, row->first) == topics.end()) {
                others.push_back(row->first + " " + platform::text::debug(row->second));
            } else {
                streamed.insert(row->first);
            }
        }
    });
    EXPECT_EQ(others, std::vector<std::string>{});
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const std::string& topic = topics[i];
        SCOPED_TRACE(topic);
        EXPECT_TRUE(streamed.contains(topic)) << "the live stream";
        ASSERT_TRUE(history->contains(topic)) << "the history";
        const auto& rows = history->at(topic);
        ASSERT_EQ(rows.size(), 2u);
        const auto start = [&](std::size_t row) { return std::stoll(std::string(rows[row].at("start"))); };
        const std::int64_t step = spellings[i].step_ms != 0 ? spellings[i].step_ms : 31 * day;  // January 2024
        EXPECT_EQ(start(1) - start(0), step);
    }
}

TEST_F(PythonStandInTest, LiveStreamSurvivesDropsWithoutDuplicates) {
    constexpr int rows_per_connection = 4;
    PythonStandIn stand_in({"--ping-interval", "0", "--live-period", "0.005"});
    ASSERT_TRUE(stand_in.running());
    stand_in.set_faults("{\"ws_drop_after\":" + std::to_string(rows_per_connection) + "}");
    ScopedEnv address("DATASOURCE_WS_URL", stand_in.ws_url);
    const std::string topic = "candles-1m-BTC/USDT-bybit|Normalized";

    // `Resubscribed` marks each reconnection.
    std::vector<int> rows_between_reconnections{0};
    support::run_coroutine([&]() -> asio::awaitable<void> {
        DataSourceClient client(quick_options());
        auto connecting = client.connect_stream("the-key", "the-secret", {topic});
        auto stream = co_await std::move(connecting);
        if (!stream) {
            ADD_FAILURE() << stream.error().display();
            co_return;
        }
        while (rows_between_reconnections.size() < 4) {
            auto item = co_await stream->next();
            if (!item) continue;
            if (std::holds_alternative<Resubscribed>(*item)) {
                rows_between_reconnections.push_back(0);
            } else {
                const auto* row = std::get_if<StreamRow>(&*item);
                EXPECT_TRUE(row && row->first == topic);
                ++rows_between_reconnections.back();
            }
        }
    });
    // Each connection delivers exactly the rows the server sent on it: none lost, none twice.
    for (std::size_t i = 0; i + 1 < rows_between_reconnections.size(); ++i) {
        EXPECT_EQ(rows_between_reconnections[i], rows_per_connection) << "connection " << i;
    }
    const std::string stats = stand_in.stats();
    // Every connection subscribed again to the same topics.
    std::size_t subscriptions = 0;
    for (std::size_t at = stats.find("[\"" + topic + "\"]"); at != std::string::npos;
         at = stats.find("[\"" + topic + "\"]", at + 1)) {
        ++subscriptions;
    }
    EXPECT_GE(subscriptions, 4u) << stats;
}

TEST_F(PythonStandInTest, StreamAnswersPingsAndReportsRefusedCredentials) {
    PythonStandIn stand_in({"--ping-interval", "0.02", "--live-period", "0.01"});
    ASSERT_TRUE(stand_in.running());
    ScopedEnv address("DATASOURCE_WS_URL", stand_in.ws_url);
    support::run_coroutine([&]() -> asio::awaitable<void> {
        DataSourceClient client(quick_options());
        std::vector<std::string> topics{"candles-1m-BTC/USDT-bybit|Normalized"};
        auto refused = client.connect_stream("the-key", "wrong", topics);
        auto stream = co_await std::move(refused);
        if (!stream) co_return;
        auto first = co_await stream->next();
        const auto* refusal = first ? std::get_if<StreamRow>(&*first) : nullptr;
        EXPECT_TRUE(refusal && refusal->first == "invalid_topic");

        auto accepted = client.connect_stream("the-key", "the-secret", topics);
        auto live = co_await std::move(accepted);
        if (!live) co_return;
        for (int rows = 0; rows < 12;) {
            auto item = co_await live->next();
            if (item) ++rows;
        }
    });
    const std::string stats = stand_in.stats();
    // Pings were answered with their payload.
    const auto pongs = stats.find("\"pongs_received\"");
    ASSERT_NE(pongs, std::string::npos) << stats;
    const auto listed = stats.substr(pongs, stats.find(']', pongs) - pongs);
    EXPECT_NE(listed.find("kestrelon-fake"), std::string::npos) << stats;
}

// The starts of the window of each `on_candle_closed` call the journal holds, in call order.
std::vector<std::vector<long long>> delivered_windows(const std::vector<std::string>& journal) {
    std::vector<std::vector<long long>> windows;
    for (const std::string& entry : journal) {
        if (!entry.starts_with("on_candle_closed:")) continue;
        std::vector<long long>& window = windows.emplace_back();
        std::string_view starts(entry);
        starts = starts.substr(starts.find("=[") + 2);
        starts.remove_suffix(1);
        for (std::size_t at = 0; at < starts.size();) {
            const std::size_t comma = std::min(starts.find(',', at), starts.size());
            window.push_back(std::stoll(std::string(starts.substr(at, comma - at))));
            at = comma + 1;
        }
    }
    return windows;
}

TEST_F(PythonStandInTest, LiveRunDeliversEachCandleOnceThroughReconnectionsThatSendCandlesAgain) {
    constexpr long long minute = 60'000;
    PythonStandIn stand_in({"--ping-interval", "0", "--live-period", "0.01", "--updates-per-candle", "2"});
    ASSERT_TRUE(stand_in.running());
    // Every connection first sends the two last confirmed candles again, and is dropped after two live candles.
    stand_in.set_faults(R"({"ws_drop_after":6,"ws_resend_confirmed":2})");
    ScopedEnv host("DATASOURCE_RESTFUL_HOST", stand_in.http_url);
    ScopedEnv address("DATASOURCE_WS_URL", stand_in.ws_url);
    const std::string topic = "candles-1m-BTC/USDT-bybit|Normalized";

    runtime::testing::Harness h;
    auto services = runtime::testing::fake_services(h.trader, h.journal, h.market_data);
    services.market_data = services::default_services().market_data;
    runtime::PaperParams paper;
    paper.params.candle_topics = {topic};
    paper.params.data_count = 3;
    paper.params.api_key = "the-key";
    paper.params.api_secret = "the-secret";
    auto made = kestrelon::testing::run(runtime::Runtime::create(paper, h.handler, services));
    ASSERT_TRUE(made) << made.error().message();
    auto running = runtime::testing::start_in_background(**made);
    const auto connections = [&] {
        std::smatch match;
        const std::string stats = stand_in.stats();
        return std::regex_search(stats, match, std::regex(R"("ws_connections": (\d+))")) ? std::stoi(match[1]) : 0;
    };
    // Told by the checks below when it does not come: the run is stopped first.
    (void)support::wait_until([&] { return delivered_windows(h.journal->entries()).size() >= 8 && connections() >= 4; },
                              60s);
    (*made)->interrupt();
    EXPECT_TRUE(running.get());

    // Each candle once, the next minute every time (the stand-in goes on where it was dropped), and every window
    // the latest three minutes, oldest first.
    const auto windows = delivered_windows(h.journal->entries());
    ASSERT_GE(windows.size(), 8u) << ::testing::PrintToString(h.journal->entries());
    EXPECT_GE(connections(), 4) << stand_in.stats();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto& window = windows[i];
        ASSERT_EQ(window.size(), 3u) << "call " << i;
        EXPECT_EQ(window[1] - window[0], minute) << "call " << i;
        EXPECT_EQ(window[2] - window[1], minute) << "call " << i;
        if (i > 0) {
            EXPECT_EQ(window.back() - windows[i - 1].back(), minute) << "call " << i;
        }
    }
}

}  // namespace
}  // namespace datasource_python_stand_in_test
}  // namespace kestrelon::datasource
