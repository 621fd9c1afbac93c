// A live run learns that a candle closed from the stream's rows (an update of a later candle, or the closed one after
// it) and has every candle it did not get asked of the history then, on every interval, delivered in the backtest's
// order (by close, at one close the shorter interval first) whichever answer comes first; each symbol's price is the
// candle that closed last; a data topic's rows published while the warm-up was read are asked for as candles are. Each
// row is a road a candle comes by: the joint of the warm-up and the stream, an outage, the stream's own order, the
// history asked again answering late, the joint with `data_count` 0, and a data topic's joint.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestrelon/runtime/runtime.h"
#include "platform/log/capture_sink.h"
#include "runtime_harness.h"

namespace kestrelon::runtime {
namespace live_closes_test {
namespace {

using platform::log::Level;
using namespace testing;

// Every road counts from this moment because a candle of each interval closes exactly on it: the
// 1m one started at kH − 1 minute, the 5m one at kH − 5 minutes and the 1h one at kH − 1 hour.
// Three candles with one close are what put the "shorter interval first" rule to the test.
constexpr std::int64_t kH = kStart + 3 * kHour;  // on every interval's grid

// One candle series under its two names: `topic`, with the "|Normalized" ending, is what the
// service is fed and held by, and `key`, without it, is what the journal's handler entries carry.
// `length` is in milliseconds, as the starts are.
struct Interval {
    std::string topic;
    std::string key;
    std::int64_t length;
};
const Interval k1m{"candles-1m-BTC/USDT-bybit|Normalized", "candles-1m-BTC/USDT-bybit", kMinute};
const Interval k5m{"candles-5m-BTC/USDT-bybit|Normalized", "candles-5m-BTC/USDT-bybit", 5 * kMinute};
const Interval k1h{"candles-1h-BTC/USDT-bybit|Normalized", "candles-1h-BTC/USDT-bybit", kHour};

// The row's "end" is set to its last millisecond, so it fits the interval: a 5m candle at kH ends
// at kH + 299,999. A `confirm` of "false" makes the row an update of a candle still open; the
// default makes it a closed one.
utils::DataRow candle_of(const Interval& interval, std::int64_t start, std::optional<std::string> confirm = "true") {
    auto row = candle(std::to_string(start), std::move(confirm));
    row.insert_or_assign("end", std::to_string(start + interval.length - 1));
    return row;
}

// The journal's entries as the case expects them: a price (`Update`) and a handler call.
std::string price(std::int64_t start) { return "update:BTC/USDT@" + std::to_string(start); }
// `starts` is the whole window the handler is given, oldest first, the candle that just closed
// last. A case therefore checks what the window still holds as well as which candle was delivered.
std::string closed(const Interval& interval, std::initializer_list<std::int64_t> starts) {
    std::string out = "on_candle_closed:" + interval.key + ":BTC/USDT:" + interval.key + "=[";
    for (const auto start : starts) out += (out.back() == '[' ? "" : ",") + std::to_string(start);
    return out + "]";
}
// The data topic's counterpart of `closed`: again the full window, oldest first, here with small
// whole numbers as starts, since only their order matters.
std::string data_call(std::initializer_list<int> starts) {
    std::string out = "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=[";
    for (const auto start : starts) out += (out.back() == '[' ? "" : ",") + std::to_string(start);
    return out + "]";
}

// One road's run: the service's candles and present, the run's present, and what the case does to the stream.
struct Road {
    Harness h;
    // Atomic because the run reads it from the background while the case moves it on through
    // `now`.
    std::atomic<std::uint64_t> present{0};
    platform::log::ScopedCapture capture;

    // Both ends are included, so `to` is the start of the last candle, not its close. Candles
    // later than the warm-up reaches are listed too, for the asks made afterwards to find.
    void series(const Interval& interval, std::int64_t from, std::int64_t to) {
        for (std::int64_t start = from; start <= to; start += interval.length) {
            h.market_data->series[interval.topic].push_back(candle_of(interval, start));
        }
    }
    void now(std::int64_t ms) { present = static_cast<std::uint64_t>(ms); }
    void push(const Interval& interval, std::int64_t start, std::optional<std::string> confirm = "true") {
        h.market_data->push(interval.topic, candle_of(interval, start, std::move(confirm)));
    }
    // Waits until the history has been asked again `count` times for candles (the warm-up's ask not counted).
    void asked(std::size_t count) {
        // The count runs from the start of the road and is not reset, so a second ask is awaited
        // with `asked(2)`. Waiting for it before a release makes sure the asks are really
        // outstanding together.
        support::eventually(
            "the candle requests",
            [&] {
                std::size_t asks = 0;
                for (const auto& entry : h.market_data->journal.entries()) {
                    if (entry.starts_with("candles:") && !entry.contains(":none:")) ++asks;
                }
                return asks;
            },
            ::testing::Ge(count));
    }
    // Waits until an answer has waited for another ask `count` times.
    void waited(std::size_t count) {
        // Counted from the road's start as well, and read off the run's Debug line: a change to
        // that line's wording has to be made here too, or the wait cannot be met.
        support::eventually(
            "an answer waiting for another",
            [&] { return capture->count({.level = Level::Debug, .contains = "may give earlier ones"}); },
            ::testing::Ge(count));
    }
};

// A road is told in two steps, `setup` and `run`, and judged by two lists. `calls` is compared
// whole and in order, so an extra price fails the case as a lacking one does; an empty `said` also
// demands that no line tells of candles the run goes on without.
struct Case {
    std::string road;
    std::size_t data_count;
    std::vector<std::string> topics;
    std::vector<std::string> data_topics;
    std::function<void(Road&)> setup;  // before the run starts
    std::function<void(Road&)> run;    // once its stream is connected
    std::vector<std::string> calls;    // the prices and the handler calls, in order
    std::vector<std::string> said;     // WARN lines' parts
};

TEST(LiveCloses, EveryCandleTheRunLearnsHasClosedIsDeliveredAtOnceInTheBacktestsOrderOnEveryRoadAndInterval) {
    const std::vector<std::string> all{k1m.topic, k5m.topic, k1h.topic};
    const std::vector<Case> cases{
        {"the joint: each interval's candle that closed while the warm-up was read, asked at the update of the next "
         "candle, the answers coming in the reverse order",
         2,
         all,
         {},
         [](Road& r) {
             r.series(k1m, kH - 5 * kMinute, kH + 2 * kMinute);
             r.series(k5m, kH - 20 * kMinute, kH + 5 * kMinute);
             r.series(k1h, kH - 3 * kHour, kH);
             // The service stands 30 seconds before kH, so the last candles closed for the warm-up
             // start at kH − 2 minutes (1m), kH − 10 minutes (5m) and kH − 2 hours (1h). The run's
             // present is already past kH, which leaves one closed candle per interval in the gap.
             r.h.market_data->series_now = kH - 30'000;
             r.now(kH + 30'000);
         },
         [](Road& r) {
             // All three answers are held before the first push, so none can arrive until each
             // interval has asked.
             for (const auto* interval : {&k1m, &k5m, &k1h}) r.h.market_data->hold(interval->topic);
             r.push(k1h, kH, "false");
             r.push(k5m, kH, "false");
             r.push(k1m, kH, "false");
             r.asked(3);
             // The longest interval answers first, yet its candle closes at kH like the other two
             // and must come last. It has to wait for the 5m and the 1m answers, then the 5m one
             // for the 1m answer; only the last release lets all three out, 1m, 5m, 1h.
             r.h.market_data->release(k1h.topic);
             r.waited(1);
             r.h.market_data->release(k5m.topic);
             r.waited(2);
             r.h.market_data->release(k1m.topic);
             // The closed candle of kH is pushed only after the last of the joint's calls, so that
             // it cannot mix with them. It closes at kH + 1 minute, hence the present moved just
             // past that.
             r.h.sees(closed(k1h, {kH - 2 * kHour, kH - kHour}));
             r.now(kH + kMinute + 1'000);
             r.push(k1m, kH);
         },
         {price(kH - 2 * kHour), price(kH - 10 * kMinute), price(kH - 2 * kMinute), price(kH - kMinute),
          closed(k1m, {kH - 2 * kMinute, kH - kMinute}), price(kH - 5 * kMinute),
          closed(k5m, {kH - 10 * kMinute, kH - 5 * kMinute}), price(kH - kHour),
          closed(k1h, {kH - 2 * kHour, kH - kHour}), price(kH), price(kH), price(kH), price(kH),
          closed(k1m, {kH - kMinute, kH})},
         {}},
        {"an outage: the candles of each interval the stream missed, asked at the update after it, the latest "
         "data_count of them",
         2,
         all,
         {},
         [](Road& r) {
             r.series(k1m, kH - 5 * kMinute, kH + 12 * kMinute);
             r.series(k5m, kH - 20 * kMinute, kH + 10 * kMinute);
             r.series(k1h, kH - 3 * kHour, kH);
             // At kH + 2.5 minutes the warm-up's last candles are the 1m one of kH + 1 minute and
             // the 5m and 1h ones that closed at kH. The first expected prices show the tie: 5m
             // before 1h, then the 1m candle, which closed later.
             r.h.market_data->series_now = kH + 2 * kMinute + 30'000;
             r.now(kH + 2 * kMinute + 30'000);
         },
         [](Road& r) {
             r.push(k1m, kH + 2 * kMinute, "false");
             r.push(k5m, kH, "false");
             r.push(k1h, kH, "false");
             r.h.sees(price(kH + 2 * kMinute));
             r.now(kH + 3 * kMinute + 1'000);
             r.push(k1m, kH + 2 * kMinute);
             r.h.sees(closed(k1m, {kH + kMinute, kH + 2 * kMinute}));
             // Up to here the 1m series is whole through kH + 2 minutes; what closes from now
             // until the next push is what the outage hides.
             r.h.market_data->push_resubscribed();
             r.now(kH + 11 * kMinute + 30'000);
             r.h.market_data->hold(k1m.topic);
             r.h.market_data->hold(k5m.topic);
             // The 1m candles of kH + 3 to kH + 10 minutes have closed unseen. With `data_count` 2
             // only those of +9 and +10 are asked for, and the six from +3 to +8 are the ones the
             // warning counts.
             r.push(k1m, kH + 11 * kMinute, "false");
             r.push(k5m, kH + 10 * kMinute, "false");
             r.push(k1h, kH, "false");
             // Two asks and not three: the 1h candle of kH is still open, so that interval has
             // missed nothing.
             r.asked(2);
             // The 1m answer waits because the 5m one may hold earlier closes, and it does: the 5m
             // candle of kH closes at kH + 5 minutes, before the 1m candle of kH + 9, which closes
             // at kH + 10.
             r.h.market_data->release(k1m.topic);
             r.waited(1);
             r.h.market_data->release(k5m.topic);
         },
         {price(kH - 5 * kMinute), price(kH - kHour), price(kH + kMinute), price(kH + 2 * kMinute),
          price(kH + 2 * kMinute), closed(k1m, {kH + kMinute, kH + 2 * kMinute}), price(kH),
          closed(k5m, {kH - 5 * kMinute, kH}), price(kH + 9 * kMinute),
          closed(k1m, {kH + 2 * kMinute, kH + 9 * kMinute}), price(kH + 5 * kMinute),
          closed(k5m, {kH, kH + 5 * kMinute}), price(kH + 10 * kMinute),
          closed(k1m, {kH + 9 * kMinute, kH + 10 * kMinute}), price(kH + 11 * kMinute)},
         {"The stream did not send 6 candles of candles-1m-BTC/USDT-bybit from 2023-11-14T03:03:00Z to before "
          "2023-11-14T03:09:00Z (the stream was down meanwhile, and the history is asked again for the latest 2 only "
          "(data_count)): the run goes on without them"}},
        {"the stream's order: a coarser candle sent after a finer one that closed later is no price",
         2,
         all,
         {},
         [](Road& r) {
             r.series(k1m, kH - 5 * kMinute, kH + 5 * kMinute);
             r.series(k5m, kH - 20 * kMinute, kH);
             r.series(k1h, kH - 3 * kHour, kH - kHour);
             r.h.market_data->series_now = kH + 3 * kMinute + 30'000;
             r.now(kH + 6 * kMinute + 1'000);
         },
         [](Road& r) {
             for (const auto minutes : {3, 4, 5}) r.push(k1m, kH + minutes * kMinute);
             // This candle closes at kH + 5 minutes, but the 1m candle of kH + 5 minutes, closing
             // at kH + 6, has already set the price. The handler is still called for it; only the
             // price entry is absent.
             r.push(k5m, kH);
         },
         {price(kH - 5 * kMinute), price(kH - kHour), price(kH + 2 * kMinute), price(kH + 3 * kMinute),
          closed(k1m, {kH + 2 * kMinute, kH + 3 * kMinute}), price(kH + 4 * kMinute),
          closed(k1m, {kH + 3 * kMinute, kH + 4 * kMinute}), price(kH + 5 * kMinute),
          closed(k1m, {kH + 4 * kMinute, kH + 5 * kMinute}), closed(k5m, {kH - 5 * kMinute, kH})},
         {}},
        {"the history asked again for a coarser candle, answering after finer ones that closed later: no price",
         2,
         all,
         {},
         [](Road& r) {
             r.series(k1m, kH - 5 * kMinute, kH + 2 * kMinute);
             r.series(k5m, kH - 20 * kMinute, kH);
             r.series(k1h, kH - 3 * kHour, kH - kHour);
             r.h.market_data->series_now = kH - 30'000;
             r.now(kH + 2 * kMinute + 1'000);
         },
         [](Road& r) {
             // The 5m candle of kH − 5 minutes is asked for and kept back while the stream goes
             // on.
             r.h.market_data->hold(k5m.topic);
             r.push(k5m, kH, "false");
             r.asked(1);
             // These follow the warm-up's last 1m candle, kH − 2 minutes, without a gap, so they
             // need no ask and are delivered while the 5m answer is still held. When it comes, its
             // candle closed at kH, behind the price of kH + 1 minute, and so calls the handler
             // without a price.
             for (const auto minutes : {-1, 0, 1}) r.push(k1m, kH + minutes * kMinute);
             r.h.sees(closed(k1m, {kH, kH + kMinute}));
             r.h.market_data->release(k5m.topic);
         },
         {price(kH - 2 * kHour), price(kH - 10 * kMinute), price(kH - 2 * kMinute), price(kH - kMinute),
          closed(k1m, {kH - 2 * kMinute, kH - kMinute}), price(kH), closed(k1m, {kH - kMinute, kH}),
          price(kH + kMinute), closed(k1m, {kH, kH + kMinute}), closed(k5m, {kH - 10 * kMinute, kH - 5 * kMinute})},
         {}},
        {"the joint, the history a candle behind: the last candle it does not give yet is asked again once the "
         "closed candle after it has come, and said only if it still does not",
         3,
         {k1m.topic},
         {},
         [](Road& r) {
             // The series stops at kH − 2 minutes although the candle of kH − 1 minute has closed
             // by the run's present, so the first ask gets only part of what it wants.
             r.series(k1m, kH - 5 * kMinute, kH - 2 * kMinute);
             r.h.market_data->series_now = kH - 90'000;
             r.now(kH + 30'000);
         },
         [](Road& r) {
             r.h.market_data->hold(k1m.topic);
             r.push(k1m, kH, "false");
             r.asked(1);
             r.h.market_data->release(k1m.topic);
             // The first answer must be dealt with before the series grows, or it could already
             // give the candle that the second ask is there to fetch.
             r.h.sees(price(kH));
             r.h.market_data->hold(k1m.topic);
             r.h.market_data->series[k1m.topic].push_back(candle_of(k1m, kH - kMinute));  // the history has it now
             r.now(kH + kMinute + 1'000);
             // The closed candle of kH is not delivered over the gap: it waits for the second
             // answer, so kH − 1 minute gets its price and call first. That price comes after one
             // of kH, which was only an update of the open candle.
             r.push(k1m, kH);
             r.asked(2);
             r.h.market_data->release(k1m.topic);
         },
         {price(kH - 3 * kMinute), price(kH - 2 * kMinute),
          closed(k1m, {kH - 4 * kMinute, kH - 3 * kMinute, kH - 2 * kMinute}), price(kH), price(kH - kMinute),
          closed(k1m, {kH - 3 * kMinute, kH - 2 * kMinute, kH - kMinute}), price(kH),
          closed(k1m, {kH - 2 * kMinute, kH - kMinute, kH})},
         {}},
        {"the joint with data_count 0: the warm-up's last candle, in no window, is where the stream joins it",
         0,
         {k1m.topic},
         {},
         [](Road& r) {
             r.series(k1m, kH - 5 * kMinute, kH);
             // The warm-up ends at kH − 2 minutes, and with `data_count` 0 that candle gives no
             // price and enters no window. It still marks where the series stood, so only the
             // candle of kH − 1 minute is delivered before the update's price.
             r.h.market_data->series_now = kH - 30'000;
             r.now(kH + 30'000);
         },
         [](Road& r) { r.push(k1m, kH, "false"); },
         {price(kH - kMinute), closed(k1m, {kH - kMinute}), price(kH)},
         {}},
        {"a data topic's joint: the row published while the warm-up was read, asked for as the stream begins",
         2,
         {k1m.topic},
         {kData},
         [](Road& r) {
             r.series(k1m, kH - 5 * kMinute, kH - 2 * kMinute);
             r.h.market_data->series_now = kH - 30'000;
             r.now(kH + 30'000);
             const auto rows = [](std::string list) { return std::map<std::string, std::string>{{kData, list}}; };
             // The two answers overlap at row 2, as a later ask would. Row 2 is already in the
             // window from the warm-up, so only row 3 is new and the first call shows 2 and 3.
             r.h.market_data->data_text = {rows(R"([{"start":"1","value":"1"},{"start":"2","value":"1"}])"),
                                           rows(R"([{"start":"2","value":"1"},{"start":"3","value":"1"}])")};
         },
         [](Road& r) {
             // Row 2 comes a third time here and must cause no call; row 4 then moves the window
             // of two on to 3 and 4.
             r.h.market_data->push(kData, {{"start", "2"}, {"value", "1"}});  // the newest, sent again on subscribing
             r.h.market_data->push(kData, {{"start", "4"}, {"value", "1"}});
         },
         {price(kH - 2 * kMinute), data_call({2, 3}), data_call({3, 4})},
         {}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.road);
        Road road;
        // Set before `build`, and reading `present` anew at each call, so that a road's `now`
        // takes effect in the middle of the run.
        road.h.adjust = [&](RuntimeServices& services) { services.present = [&] { return road.present.load(); }; };
        one.setup(road);
        PaperParams paper;
        paper.params.candle_topics = one.topics;
        paper.params.datasource_topics = one.data_topics;
        paper.params.data_count = one.data_count;
        auto runtime = road.h.build(paper);
        auto running = start_in_background(*runtime);
        support::eventually(
            "the stream's connection", [&] { return road.h.market_data->journal.entries(); },
            ::testing::Contains(::testing::StartsWith("connect:")));
        one.run(road);
        // The last expected entry marks the end of the road, so it must not occur earlier in the
        // same list, or the run would be interrupted too soon.
        road.h.sees(one.calls.back());
        runtime->interrupt();
        // The run has ended once this returns, so the journal read below no longer grows.
        EXPECT_TRUE(running.get());
        std::vector<std::string> calls;
        for (const auto& entry : road.h.journal->entries()) {
            if (entry.starts_with("update:") || entry.starts_with("on_candle_closed:") ||
                entry.starts_with("on_datasource_interval:")) {
                calls.push_back(entry);
            }
        }
        EXPECT_EQ(calls, one.calls) << road.capture->report();
        for (const auto& part : one.said) {
            EXPECT_TRUE(road.capture->logged({.level = Level::Warn, .contains = part})) << road.capture->report();
        }
        // Wrong on every road: a candle that is merely late must not be reported as never sent,
        // and a row met twice at a joint is dropped without a warning.
        for (const auto* wrong : {"the service sent none", "repeats a row its window holds"}) {
            EXPECT_FALSE(road.capture->logged({.level = Level::Warn, .contains = wrong})) << road.capture->report();
        }
        // Left out where a warning is expected, since the outage's own line contains these words.
        if (one.said.empty()) {
            EXPECT_FALSE(road.capture->logged({.level = Level::Warn, .contains = "the run goes on without"}))
                << road.capture->report();
        }
    }
}

}  // namespace
}  // namespace live_closes_test
}  // namespace kestrelon::runtime
