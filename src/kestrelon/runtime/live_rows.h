#pragma once

// How a live run takes the rows of its market-data stream as a backtest takes the history's: each row through the one
// set of row checks (history_checks.h), judged by the run's present; each candle once, none before its close; the
// candles the stream misses found at the row that says they closed (an update of a later candle, or the closed one
// after them), with what they are owed to; each symbol's price of the candle that closed last; and a data topic's
// window oldest first, no row in it twice.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kestrelon/datasource/stream_item.h"
#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/utils/data_row.h"
#include "kestrelon/utils/ring_buffer.h"

namespace kestrelon::runtime {

// Candles of a topic that neither the history nor the stream gave: [from, before), `count` of them on its grid;
// `closed`: found at a closed candle after them (they will not come by the stream), else at an update of a later
// candle (the last of them may still come, late).
struct MissingCandles {
    std::uint64_t from = 0;
    std::uint64_t before = 0;
    std::uint64_t count = 0;
    bool closed = true;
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

// A candle of the stream marked closed before its close, held until then (`LiveTopic::hold`).
struct HeldCandle {
    utils::DataRow row;
    std::uint64_t start = 0;
    std::uint64_t close = 0;
    Told told;
};

// What a candle of a start not after the last one delivered is to its topic.
enum class Behind {
    Again,  // delivered already (or the warm-up's): not delivered again, said at DEBUG
    Late,   // of a stretch the run went on without, said: it came after later candles
    Old,    // older than the first candle the run has: never delivered
};

// One topic of the run's stream, and what the stream has told of it so far.
class LiveTopic {
public:
    // `order`: the topic's place among the run's topics, which orders candles of one close and length.
    LiveTopic(std::string name, const PriceTicks& ticks, std::size_t order = 0);

    const std::string& name() const { return name_; }
    const std::string& key() const { return key_; }  // its buffer's (topic_buffers.h)
    std::size_t order() const { return order_; }
    bool candles() const { return check_.candles(); }
    std::optional<zq_core::domain::Interval> interval() const { return check_.interval(); }

    // What the row is by the one set of row checks, judged by the present `now_ms`, or why it is left out.
    std::expected<RowVerdict, RowFault> check(const utils::DataRow& row, std::uint64_t now_ms);

    // A candle topic: the start of the last closed candle delivered (the warm-up's last until the stream's first).
    std::optional<std::uint64_t> last() const { return last_; }
    // Whether a candle of `start` is behind the last one delivered, and how (said by `say_behind`); none when it is
    // after it.
    std::optional<Behind> behind(std::uint64_t start) const;
    // The closed candle of `start` is delivered: the stream's (with what had been told when it came, which a later
    // hole is owed to no more), or the history's (`told` none).
    void delivered(std::uint64_t start, std::optional<Told> told);
    // The warm-up's history ends with the candle of `last` (in the window or not, with `data_count` 0), its window
    // beginning at `first`.
    void joined(std::uint64_t first, std::uint64_t last);

    // The candles a row of a candle that starts at `start` finds missing after the last one delivered (none before
    // the first): a closed candle (`closed`), or an update of the open candle, says that every candle before it has
    // closed. From that one's close, or from where the last stretch found ended, to before `start`; each stretch is
    // found once, but for a tail neither the history nor the stream gave (`leave_tail`), which the closed candle after
    // it finds again.
    std::optional<MissingCandles> missing_before(std::uint64_t start, bool closed);
    // The candles from `from` on of the stretch found last are neither in the history asked again nor the stream's
    // yet: the stream may still send the last of them; the closed candle after them finds them again.
    void leave_tail(std::uint64_t from) { tail_ = from; }
    // Candles the run goes on without, said: [from, before).
    void went_without(std::uint64_t from, std::uint64_t before);

    // What a hole found at a row that came when `now` had been told is owed to: what was told since the last candle
    // of the stream delivered.
    HoleCause cause(const Told& now) const;
    // A row of it was left out.
    void left_out() { ++left_out_; }

    // The history asked again for this topic has not answered yet (for `asked()`, a candle topic's): its rows wait
    // (in the order they came).
    bool asking() const { return asking_; }
    void set_asking(bool asking, std::optional<MissingCandles> asked = std::nullopt) {
        asking_ = asking;
        asked_ = asked;
    }
    const std::optional<MissingCandles>& asked() const { return asked_; }
    std::deque<WaitingRow>& waiting() { return waiting_; }

    // A candle marked closed before its close, held until then: the one held, which a row of its start replaces.
    std::optional<HeldCandle>& held() { return held_; }

    // A data topic: whether the history asked again last gave a row of `start` (from the newest its window held
    // then, `since`, to the last it gave), which the stream may send again; `fetched_since` begins such a stretch and
    // `fetched_one` notes a row it gave.
    bool fetched(std::uint64_t start) const {
        return fetched_ && start >= fetched_->first && start <= fetched_->second;
    }
    void fetched_since(std::uint64_t since) { fetched_.emplace(since, since); }
    void fetched_one(std::uint64_t start) {
        if (fetched_) fetched_->second = std::max(fetched_->second, start);
    }

private:
    std::string name_;
    std::string key_;
    std::size_t order_ = 0;
    RowCheck check_;
    std::optional<std::uint64_t> first_;  // the first candle the run has
    std::optional<std::uint64_t> last_;
    bool streamed_ = false;                                        // a closed candle of the stream was delivered
    std::uint64_t found_to_ = 0;                                   // where the last stretch found ended
    std::optional<std::uint64_t> tail_;                            // see `leave_tail`
    std::deque<std::pair<std::uint64_t, std::uint64_t>> without_;  // the latest stretches gone without, said
    std::size_t left_out_ = 0;                                     // rows of it left out so far
    Told mark_;  // what had been told when the last candle of the stream came
    bool asking_ = false;
    std::optional<MissingCandles> asked_;
    std::deque<WaitingRow> waiting_;
    std::optional<HeldCandle> held_;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> fetched_;

    friend class LiveTopics;
};

// What of a stretch found missing the history is asked for: its latest candles (`asked`, at most the window's
// `capacity`, `data_count`); the candles before them (`beyond`) are gone without, said at once.
struct StretchAsk {
    MissingCandles asked;
    std::optional<MissingCandles> beyond;  // those not asked for
};
StretchAsk ask_of(const MissingCandles& missing, zq_core::domain::Interval interval, std::uint64_t capacity);

// The topics a run subscribed, by name, and what the stream told that names none of them.
class LiveTopics {
public:
    LiveTopics(const std::vector<std::string>& topics, const PriceTicks& ticks);

    // The topic of that name; none for one the run did not subscribe, whose first row is said at WARN (the rest at
    // DEBUG).
    LiveTopic* find(const std::string& name, const utils::DataRow& row);
    // The topic of that name, none for one the run did not subscribe (said nowhere).
    LiveTopic* get(const std::string& name);

    // Each candle topic joins the stream to its warm-up: its window's candles and the warm-up answer's last
    // (`joins`, by topic: where the warm-up's history ends, in the window or not), and each symbol's price is from
    // the latest close among them.
    void start_from(const utils::RingBuffers& windows, const std::map<std::string, std::uint64_t, std::less<>>& joins);

    // A message of the stream that holds no row is left out, said at WARN (naming its topic, when it names one, its
    // start, when one came, what is wrong and the message); one naming a topic counts among that topic's causes.
    void left_out(const datasource::UnreadMessage& message);

    // The stream was subscribed again.
    void stream_down() { ++down_; }

    // What the stream has told so far, for a row of `topic` that comes now.
    Told told(const LiveTopic& topic) const { return Told{topic.left_out_, down_, unread_}; }

    std::map<std::string, LiveTopic, std::less<>>& all() { return topics_; }

    // Whether a candle of `symbol` whose price is of the moment `moment` (a closed candle's close; an update of the
    // open candle's start, which it is surely after) is the symbol's price: not when the price is of a later
    // moment already (a coarser candle, of the stream or asked again, after a finer one that closed later; an update
    // of a coarser candle after a finer candle closed within it). One of the same moment is: a backtest replays the
    // longer interval last.
    bool moves_price(const zq_core::domain::CurrencyPair& symbol, std::uint64_t moment);

private:
    std::map<std::string, LiveTopic, std::less<>> topics_;
    std::unordered_map<zq_core::domain::CurrencyPair, std::uint64_t> priced_at_;  // the moment of each symbol's price
    std::set<std::string, std::less<>> strangers_;  // topics not subscribed whose rows came
    std::size_t unread_ = 0;                        // messages naming no topic left out
    std::size_t down_ = 0;                          // times the stream was subscribed again
};

// The WARN line of a row left out, naming its topic, its start (when that reads) and what is wrong, then the row.
void warn_row_left_out(const std::string& topic, const utils::DataRow& row, const RowFault& fault);

// The WARN line of candles the run goes on without, with their cause; `asked`: how the history asked again for them
// ended ("not in the history asked again", "the history could not be asked again", `not_asked_text`).
void warn_missing(const std::string& topic, const MissingCandles& missing, const HoleCause& cause,
                  std::string_view asked);
// Why candles beyond the latest `capacity` of a stretch were not asked for: "the history is asked again for the
// latest 3 only (data_count)".
std::string not_asked_text(std::uint64_t capacity);

// Says what a candle of `start` behind the last one delivered (`last`) is: DEBUG for one delivered already (a
// service sends the last again on subscribing), WARN for a late one or one older than the run's first candle, which
// is left out.
void say_behind(const std::string& topic, std::uint64_t start, std::uint64_t last, Behind behind);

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
