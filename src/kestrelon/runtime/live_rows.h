#pragma once

// How a live run takes the rows of its market-data stream as a backtest takes the history's: each row checked as the
// history's rows are (history_checks.h), a candle not ahead of the present by more than its interval, each candle
// once, the candles the stream misses said, and a data topic's window oldest first, no row in it twice.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/utils/data_row.h"
#include "kestrelon/utils/ring_buffer.h"

namespace kestrelon::runtime {

// Candles of a topic that neither the history nor the stream gave: [from, before), `count` of them on its grid.
struct MissingCandles {
    std::uint64_t from = 0;
    std::uint64_t before = 0;
    std::uint64_t count = 0;
};

// One topic of the run's stream, and what the stream has told of it so far.
class LiveTopic {
public:
    LiveTopic(std::string name, const PriceTicks& ticks);

    const std::string& name() const { return name_; }
    const std::string& key() const { return key_; }  // its buffer's (topic_buffers.h)
    bool candles() const { return check_.candles(); }
    std::optional<zq_core::domain::Interval> interval() const { return check_.interval(); }

    // The row's start, or why it is left out: the history's checks, and for a candle a start ahead of the present
    // (`now_ms`) by more than its interval, which no service has yet.
    std::expected<std::uint64_t, RowFault> check(const utils::DataRow& row, std::uint64_t now_ms);

    // The candles a candle row that starts at `start` finds missing after the last one delivered (`last`, its start;
    // none before the first), from that one's close, or from where the last stretch said ended, to before `start`.
    // Each stretch is found once: a later row of the same start finds none.
    std::optional<MissingCandles> missing_before(std::optional<std::uint64_t> last, std::uint64_t start);

    // Whether a row of the topic that was not delivered before has come from the stream: until then, what it finds
    // missing lies between the warm-up and the stream.
    bool joined() const { return joined_; }
    void join() { joined_ = true; }

private:
    std::string name_;
    std::string key_;
    RowCheck check_;
    std::optional<std::uint64_t> said_to_;  // where the last stretch said missing ended
    bool joined_ = false;
};

// The topics a run subscribed, by name.
class LiveTopics {
public:
    LiveTopics(const std::vector<std::string>& topics, const PriceTicks& ticks);

    // The topic of that name; none for one the run did not subscribe, whose first row is said at WARN (the rest at
    // DEBUG).
    LiveTopic* find(const std::string& name, const utils::DataRow& row);

private:
    std::map<std::string, LiveTopic, std::less<>> topics_;
    std::set<std::string, std::less<>> strangers_;  // topics not subscribed whose rows came
};

// Whether a candle of `window` (its topic's buffer, oldest first) that starts at `start` was delivered already: it
// does not start after the newest candle the window holds (the warm-up's last, then the stream's). Said at DEBUG.
bool delivered_already(const utils::RingBuffer<utils::DataRow>& window, const std::string& topic, std::uint64_t start);

// The WARN line of a row left out, naming its topic, its start (when that reads) and what is wrong, then the row.
void warn_row_left_out(const std::string& topic, const utils::DataRow& row, const RowFault& fault);

// The WARN line of candles the run goes on without; `at_joint`: between the warm-up and the stream.
void warn_missing(const std::string& topic, const MissingCandles& missing, bool at_joint);

// Where a data row that starts at `start` went in its topic's window, which holds the rows oldest first, those of one
// start in the order they came, as a backtest's does.
enum class DataPlace {
    Appended,  // the newest
    Inserted,  // a late row, put in its place
    Repeat,    // the same as a row of its start the window holds: left out
    TooOld,    // older than every row of a full window: left out
};
DataPlace place_data_row(utils::RingBuffer<utils::DataRow>& window, utils::DataRow row, std::uint64_t start);

// Says what `place_data_row` did when it was not the usual append: INFO for a late row put in its place, WARN for a
// row left out.
void say_data_place(const std::string& topic, const utils::DataRow& row, std::uint64_t start, DataPlace place);

}  // namespace kestrelon::runtime
