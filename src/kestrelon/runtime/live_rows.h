#pragma once

// How a live run takes the rows of its market-data stream as a backtest takes the history's: each row through the one
// set of row checks (history_checks.h), judged by the machine's clock; each candle once; the candles the stream misses
// found at the closed candle after them, with what they are owed to; and a data topic's window oldest first, no row in
// it twice.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kestrelon/datasource/stream_item.h"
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

// What a stretch of missing candles is owed to, as its WARNING says.
struct HoleCause {
    bool at_joint = false;     // it lies between the warm-up and the stream's first candle
    bool stream_down = false;  // the stream was subscribed again meanwhile
    std::size_t left_out = 0;  // rows of the topic the checks left out meanwhile
    std::size_t unread = 0;    // messages naming no topic left out meanwhile
};

// "closed while the warm-up was read", "the stream was down meanwhile", "1 row of it was left out, said above", "2
// messages of the stream could not be read, said above", joined with "; "; "the service sent none" when none applies.
std::string cause_text(const HoleCause& cause);

// What the stream had told when a row came, counted from the run's start: rows of the row's topic left out, times the
// stream was subscribed again, messages naming no topic left out. A hole found at a row is owed to what was told
// between the last candle delivered and that row.
struct Told {
    std::size_t left_out = 0;
    std::size_t down = 0;
    std::size_t unread = 0;
};

// A row of a topic that waits behind the history asked again for that topic, with what had been told when it came;
// none: the stream was subscribed again there (a data topic's history is asked again from there).
struct WaitingRow {
    std::optional<utils::DataRow> row;
    RowVerdict verdict;
    Told told;
};

// One topic of the run's stream, and what the stream has told of it so far.
class LiveTopic {
public:
    LiveTopic(std::string name, const PriceTicks& ticks);

    const std::string& name() const { return name_; }
    const std::string& key() const { return key_; }  // its buffer's (topic_buffers.h)
    bool candles() const { return check_.candles(); }
    std::optional<zq_core::domain::Interval> interval() const { return check_.interval(); }

    // What the row is by the one set of row checks, judged by the present `now_ms`, or why it is left out.
    std::expected<RowVerdict, RowFault> check(const utils::DataRow& row, std::uint64_t now_ms);

    // A candle topic: the start of the last closed candle delivered (the warm-up's last until the stream's first), and
    // whether a candle of `start` is one of those delivered already (said at DEBUG).
    std::optional<std::uint64_t> last() const { return last_; }
    bool delivered_already(std::uint64_t start) const;
    // The closed candle of `start` is delivered: the stream's (with what had been told when it came, which a later
    // hole is owed to no more), or the history's (`told` none).
    void delivered(std::uint64_t start, std::optional<Told> told);

    // The candles a closed candle that starts at `start` finds missing after the last one delivered (none before the
    // first), from that one's close, or from where the last stretch found ended, to before `start`. Each stretch is
    // found once.
    std::optional<MissingCandles> missing_before(std::uint64_t start);

    // What a hole found at a row that came when `now` had been told is owed to: what was told since the last candle
    // of the stream delivered.
    HoleCause cause(const Told& now) const;
    // A row of it was left out.
    void left_out() { ++left_out_; }

    // The history asked again for this topic has not answered yet: its rows wait (in the order they came).
    bool asking() const { return asking_; }
    void set_asking(bool asking) { asking_ = asking; }
    std::deque<WaitingRow>& waiting() { return waiting_; }

    // A data topic: whether the history asked again gave a row of `start` or a later one, which the stream may send
    // again; `fetched` notes one it gave.
    bool fetched(std::uint64_t start) const { return fetched_to_ && start <= *fetched_to_; }
    void fetched_one(std::uint64_t start) { fetched_to_ = std::max(fetched_to_.value_or(0), start); }

private:
    std::string name_;
    std::string key_;
    RowCheck check_;
    std::optional<std::uint64_t> last_;
    bool streamed_ = false;                 // a closed candle of the stream was delivered
    std::optional<std::uint64_t> said_to_;  // where the last stretch found ended
    std::size_t left_out_ = 0;              // rows of it left out so far
    Told mark_;                             // what had been told when the last candle of the stream came
    bool asking_ = false;
    std::deque<WaitingRow> waiting_;
    std::optional<std::uint64_t> fetched_to_;

    friend class LiveTopics;
};

// The topics a run subscribed, by name, and what the stream told that names none of them.
class LiveTopics {
public:
    LiveTopics(const std::vector<std::string>& topics, const PriceTicks& ticks);

    // The topic of that name; none for one the run did not subscribe, whose first row is said at WARN (the rest at
    // DEBUG).
    LiveTopic* find(const std::string& name, const utils::DataRow& row);
    // The topic of that name, none for one the run did not subscribe (said nowhere).
    LiveTopic* get(const std::string& name);

    // Each candle topic's last candle is its window's newest (the warm-up's last), when it has one.
    void start_from(const utils::RingBuffers& windows);

    // A message of the stream that holds no row is left out, said at WARN (naming its topic, when it names one, its
    // start, when one came, what is wrong and the message); one naming a topic counts among that topic's causes.
    void left_out(const datasource::UnreadMessage& message);

    // The stream was subscribed again.
    void stream_down() { ++down_; }

    // What the stream has told so far, for a row of `topic` that comes now.
    Told told(const LiveTopic& topic) const { return Told{topic.left_out_, down_, unread_}; }

    std::map<std::string, LiveTopic, std::less<>>& all() { return topics_; }

private:
    std::map<std::string, LiveTopic, std::less<>> topics_;
    std::set<std::string, std::less<>> strangers_;  // topics not subscribed whose rows came
    std::size_t unread_ = 0;                        // messages naming no topic left out
    std::size_t down_ = 0;                          // times the stream was subscribed again
};

// The WARN line of a row left out, naming its topic, its start (when that reads) and what is wrong, then the row.
void warn_row_left_out(const std::string& topic, const utils::DataRow& row, const RowFault& fault);

// The WARN line of candles the run goes on without, with their cause; `asked`: how the history asked again for them
// ended ("not in the history asked again", "the history could not be asked again").
void warn_missing(const std::string& topic, const MissingCandles& missing, const HoleCause& cause,
                  std::string_view asked);

// Where a data row that starts at `start` went in its topic's window, which holds the rows oldest first, those of one
// start in the order they came, as a backtest's does. `row` is moved from only when it is placed: a row left out is
// still the caller's, to say.
enum class DataPlace {
    Appended,  // the newest
    Inserted,  // a late row, put in its place
    Repeat,    // the same as a row of its start the window holds: left out
    TooOld,    // older than every row of a full window: left out
};
DataPlace place_data_row(utils::RingBuffer<utils::DataRow>& window, utils::DataRow&& row, std::uint64_t start);

// Says what `place_data_row` did when it was not the usual append: INFO for a late row put in its place, WARN for a
// row left out (DEBUG for a repeat of one the history asked again gave: `fetched`).
void say_data_place(const std::string& topic, const utils::DataRow& row, std::uint64_t start, DataPlace place,
                    bool fetched = false);

}  // namespace kestrelon::runtime
