// The one set of row checks on every road a row of the market-data service comes by: a backtest's history, a live
// run's warm-up, its stream and the history it asks again for what the stream missed, and a data topic's history,
// stream and history asked again. Each road is served the same rows as the service's own text, read by the clients'
// readers: it takes the same rows and refuses the same ones in the same words, so a road that skips a check fails here
// by its name. The live roads judge by a present of their own.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestrelon/runtime/runtime.h"
#include "platform/log/capture_sink.h"
#include "runtime_harness.h"
#include "zq_core/utils/time.h"

namespace kestrelon::runtime {
namespace row_roads_test {
namespace {

using platform::log::Level;
using namespace testing;

const std::string kTopic = "candles-1m-BTC/USDT-bybit|Normalized";

// A row of the service as JSON text, of a start on the grid.
using RowText = std::function<std::string(std::int64_t start)>;

// A one-minute candle from `start` whose members after "start" are `rest`; `start_text` as the row writes it.
std::string candle_text(const std::string& start_text, std::int64_t start, const std::string& rest) {
    return R"({"start":)" + start_text + R"(,"end":")" + std::to_string(start + kMinute - 1) +
           R"(","open":"100","high":"101","low":"99",)" + rest + "}";
}
std::string good_candle(std::int64_t start) {
    return candle_text("\"" + std::to_string(start) + "\"", start, R"("close":"100","volume":"5","confirm":"true")");
}
std::string good_data(std::int64_t start) { return R"({"start":")" + std::to_string(start) + R"(","value":"1"})"; }
// A stream message of `topic` and the row `row` (JSON text).
std::string message(const std::string& topic, const std::string& row) { return R"([")" + topic + R"(",)" + row + "]"; }

// A start a day ahead of the machine's clock, on the minute.
std::int64_t tomorrow() {
    const auto now = static_cast<std::int64_t>(zq_core::utils::now_millis());
    return (now + 86'400'000) / kMinute * kMinute;
}

// What a road did with a row: what the run said (its failure and its WARN lines), and whether a handler's window held
// the row's start.
struct Outcome {
    std::string said;
    bool taken = false;
};

// Whether a handler call of `journal` had a window holding a row of `start`.
bool window_holds(const std::vector<std::string>& journal, std::int64_t start) {
    const std::string wanted = std::to_string(start);
    for (const auto& entry : journal) {
        const auto open = entry.find("=[");
        if (open == std::string::npos) continue;
        std::string starts = entry.substr(open + 2, entry.size() - open - 3);
        for (std::size_t at = 0; at <= starts.size();) {
            const auto comma = std::min(starts.find(',', at), starts.size());
            if (starts.substr(at, comma - at) == wanted) return true;
            at = comma + 1;
        }
    }
    return false;
}

Outcome outcome_of(Harness& h, const platform::log::CaptureSink& capture, const RuntimeResult<void>& result,
                   std::int64_t start) {
    Outcome out;
    if (!result) out.said = result.error().message() + "\n";
    for (const auto& line : capture.events()) {
        if (line.level <= Level::Info) out.said += line.message + "\n";
    }
    out.taken = window_holds(h.journal->entries(), start);
    return out;
}

// A backtest of one candle topic (and a data topic) whose span answer holds the row.
Outcome history_road(const RowText& row, bool data_row) {
    platform::log::ScopedCapture capture;
    Harness h;
    BacktestParams backtest = backtest_params();
    backtest.params.candle_topics = {kTopic};
    backtest.params.datasource_topics = data_row ? std::vector<std::string>{kData} : std::vector<std::string>{};
    backtest.params.end_date = at(kStart + 3 * kMinute);
    backtest.params.data_count = 2;
    h.market_data->warm_up_start = at(kStart);
    h.market_data->warm_up_text[kTopic] =
        "[" + good_candle(kStart - 2 * kMinute) + "," + good_candle(kStart - kMinute) + "]";
    const std::int64_t at_start = data_row ? kStart + kMinute / 2 : kStart;
    const std::string first = data_row ? good_candle(kStart) : row(kStart);
    h.market_data->candle_text[kTopic] =
        "[" + first + "," + good_candle(kStart + kMinute) + "," + good_candle(kStart + 2 * kMinute) + "]";
    if (data_row) h.market_data->data_text.push_back({{kData, "[" + row(at_start) + "]"}});
    auto runtime = h.build(backtest);
    auto running = start_in_background(*runtime);
    const auto result = running.get();
    return outcome_of(h, capture.sink(), result, at_start);
}

// The live roads: the candles' and the data topic's, each from the minute `kT`, judged by a present half a minute into
// the minute after the next.
constexpr std::int64_t kT = 100 * kMinute;
constexpr std::int64_t kD = 1'000;  // a data topic's starts: no grid
constexpr std::int64_t kPresent = kT + 2 * kMinute + kMinute / 2;

// A live run of one candle topic and a data topic: `serve` sets up its answers and sends what its stream sends, and
// the run goes on until a handler's window holds `last` (or the run ends).
Outcome live_road(const std::function<void(FakeMarketData&)>& serve, std::int64_t start, std::int64_t last) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.adjust = [](RuntimeServices& services) { services.present = [] { return std::uint64_t{kPresent}; }; };
    PaperParams paper;
    paper.params.candle_topics = {kTopic};
    paper.params.datasource_topics = {kData};
    paper.params.data_count = 3;
    auto runtime = h.build(paper);
    serve(*h.market_data);
    auto running = start_in_background(*runtime);
    const bool ended = !support::wait_until([&] {
        return window_holds(h.journal->entries(), last) ||
               running.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    EXPECT_FALSE(ended) << "the run neither ended nor took its last row";
    runtime->interrupt();
    const auto result = running.get();
    return outcome_of(h, capture.sink(), result, start);
}

Outcome warm_up_road(const RowText& row) {
    return live_road(
        [&](FakeMarketData& m) {
            m.candle_text[kTopic] = "[" + good_candle(kT - 3 * kMinute) + "," + row(kT - 2 * kMinute) + "," +
                                    good_candle(kT - kMinute) + "]";
            m.data_text.push_back({{kData, "[" + good_data(kD) + "]"}});
            m.push_text(message(kTopic, good_candle(kT)));
        },
        kT - 2 * kMinute, kT);
}

Outcome stream_road(const RowText& row) {
    return live_road(
        [&](FakeMarketData& m) {
            m.candle_text[kTopic] = "[" + good_candle(kT - 2 * kMinute) + "," + good_candle(kT - kMinute) + "]";
            m.data_text.push_back({{kData, "[" + good_data(kD) + "]"}});
            m.push_text(message(kTopic, row(kT)));
            m.push_text(message(kTopic, good_candle(kT + kMinute)));
        },
        kT, kT + kMinute);
}

Outcome reask_road(const RowText& row) {
    return live_road(
        [&](FakeMarketData& m) {
            m.candle_text[kTopic] = "[" + good_candle(kT - 2 * kMinute) + "]";
            // The stream's first candle comes a minute after the next: the history is asked again up to it.
            m.warm_up_start = at(kT);
            m.warm_up_text[kTopic] = "[" + row(kT - kMinute) + "]";
            m.data_text.push_back({{kData, "[" + good_data(kD) + "]"}});
            m.push_text(message(kTopic, good_candle(kT)));
        },
        kT - kMinute, kT);
}

Outcome data_history_road(const RowText& row) {
    return live_road(
        [&](FakeMarketData& m) {
            m.candle_text[kTopic] = "[" + good_candle(kT - kMinute) + "]";
            m.data_text.push_back({{kData, "[" + good_data(kD) + "," + row(kD + 1) + "]"}});
            m.push_text(message(kData, good_data(kD + 2)));
        },
        kD + 1, kD + 2);
}

Outcome data_stream_road(const RowText& row) {
    return live_road(
        [&](FakeMarketData& m) {
            m.candle_text[kTopic] = "[" + good_candle(kT - kMinute) + "]";
            m.data_text.push_back({{kData, "[" + good_data(kD) + "]"}});
            m.push_text(message(kData, row(kD + 1)));
            m.push_text(message(kData, good_data(kD + 2)));
        },
        kD + 1, kD + 2);
}

Outcome data_reask_road(const RowText& row) {
    return live_road(
        [&](FakeMarketData& m) {
            m.candle_text[kTopic] = "[" + good_candle(kT - kMinute) + "]";
            m.data_text.push_back({{kData, "[" + good_data(kD) + "]"}});
            // Asked again after the stream was subscribed again.
            m.data_text.push_back({{kData, "[" + good_data(kD) + "," + row(kD + 1) + "]"}});
            m.push_resubscribed();
            m.push_text(message(kData, good_data(kD + 2)));
        },
        kD + 1, kD + 2);
}

struct Road {
    std::string name;
    bool candles;  // a candle topic's road, else a data topic's
    bool live;     // judged by the machine's clock
    std::function<Outcome(const RowText&)> serve;
};

struct Case {
    std::string name;
    bool candles;
    RowText row;
    std::vector<std::string> fault;  // what every road says of the row; empty: every road takes it
    bool live_only = false;          // a backtest's history is cut by its own span, not by the present
};

TEST(RowRoads, EveryRoadTakesAndRefusesARowByTheOneSetOfRowChecks) {
    const std::vector<Road> roads{
        {"a backtest's history", true, false, [](const RowText& row) { return history_road(row, false); }},
        {"a live run's warm-up", true, true, warm_up_road},
        {"the stream", true, true, stream_road},
        {"the history asked again for the candles the stream missed", true, true, reask_road},
        {"a backtest's history of a data topic", false, false,
         [](const RowText& row) { return history_road(row, true); }},
        {"a data topic's warm-up", false, true, data_history_road},
        {"a data topic's stream", false, true, data_stream_road},
        {"a data topic's history asked again after the stream was down", false, true, data_reask_road},
    };
    const auto quoted = [](std::int64_t start) { return "\"" + std::to_string(start) + "\""; };
    const std::vector<Case> cases{
        {"a candle without \"confirm\" whose end is past",
         true,
         [&](std::int64_t s) { return candle_text(quoted(s), s, R"("close":"100","volume":"5")"); },
         {}},
        {"a close of \"abc\"",
         true,
         [&](std::int64_t s) { return candle_text(quoted(s), s, R"("close":"abc","volume":"5","confirm":"true")"); },
         {R"("close" is "abc", not a number)"}},
        {"a start that is a JSON number",
         true,
         [&](std::int64_t s) {
             return candle_text(std::to_string(s), s, R"("close":"100","volume":"5","confirm":"true")");
         },
         {"\"start\" is ", "not a JSON string"}},
        {"a \"confirm\" that is a JSON true",
         true,
         [&](std::int64_t s) { return candle_text(quoted(s), s, R"("close":"100","volume":"5","confirm":true)"); },
         {R"("confirm" is true, not a JSON string)"}},
        {"a close named twice",
         true,
         [&](std::int64_t s) {
             return candle_text(quoted(s), s, R"("close":"100","close":"100.5","volume":"5","confirm":"true")");
         },
         {R"("close" is named twice in the row)"}},
        {"a candle a day ahead",
         true,
         [&](std::int64_t) {
             return candle_text(quoted(tomorrow()), tomorrow(), R"("close":"100","volume":"5","confirm":"true")");
         },
         {"ahead of the present"},
         true},
        // Its close after the present, whatever "confirm" says: never taken as closed before it (the stream holds
        // it until then).
        {"a candle marked closed before its close",
         true,
         [&](std::int64_t) {
             const std::int64_t open = kPresent / kMinute * kMinute;
             return candle_text(quoted(open), open, R"("close":"100","volume":"5","confirm":"true")");
         },
         {"marked closed before its close"},
         true},
        {"a data row", false, [](std::int64_t s) { return good_data(s); }, {}},
        {"a data row whose start is a JSON number",
         false,
         [](std::int64_t s) { return R"({"start":)" + std::to_string(s) + R"(,"value":"1"})"; },
         {"\"start\" is ", "not a JSON string"}},
        {"a data row naming its value twice",
         false,
         [&](std::int64_t s) { return R"({"start":)" + quoted(s) + R"(,"value":"1","value":"2"})"; },
         {R"("value" is named twice in the row)"}},
        {"a data row without a start",
         false,
         [](std::int64_t) { return std::string(R"({"value":"1"})"); },
         {"Start time not present in data."}},
        {"a data row a day ahead",
         false,
         [](std::int64_t) { return good_data(tomorrow()); },
         {"ahead of the present"},
         true},
    };
    for (const auto& road : roads) {
        for (const auto& one : cases) {
            if (one.candles != road.candles || (one.live_only && !road.live)) continue;
            SCOPED_TRACE(road.name + ": " + one.name);
            const Outcome outcome = road.serve(one.row);
            if (one.fault.empty()) {
                EXPECT_TRUE(outcome.taken) << outcome.said;
                EXPECT_EQ(outcome.said.find("Left out the"), std::string::npos) << outcome.said;
                continue;
            }
            for (const auto& fragment : one.fault)
                EXPECT_NE(outcome.said.find(fragment), std::string::npos) << outcome.said;
            EXPECT_FALSE(outcome.taken) << outcome.said;
        }
    }
}

}  // namespace
}  // namespace row_roads_test
}  // namespace kestrelon::runtime
