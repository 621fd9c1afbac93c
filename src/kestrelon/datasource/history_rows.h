#pragma once

// The fast read of a history answer: the body's JSON read straight into rows, without the value tree, while
// the body is still arriving. Each piece is read where it lies; only a step cut by a piece boundary is read
// from a small stitched copy.
//
//     HistoryRowsReader reader;
//     reader.add(std::move(piece));        // as the pieces arrive: reads every row complete so far
//     if (reader.finish(rows)) ...         // the body has ended: the rows, or false and
//     ... reader.body() ...                // the whole body for the general reader

#include <cstddef>
#include <deque>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kestrelon/datasource/stream_item.h"
#include "kestrelon/utils/data_row.h"

namespace kestrelon::datasource {

using utils::HistoricalData;

// What the reader hands each row to as soon as it is read (a backtest's checks, kestrelon/runtime/history_checks.h),
// so that a row is checked while it is at hand, not in a pass of its own over a million rows.
class HistoryRowCheck {
public:
    virtual ~HistoryRowCheck() = default;
    // A topic's list begins: false keeps its rows as they come, unchecked.
    virtual bool begin(std::string_view topic) = 0;
    // The row just read, of the topic begun last: false leaves it out of the answer.
    virtual bool keep(const utils::DataRow& row) = 0;
    // The answer is read another way after all (the general reader): what was checked is forgotten.
    virtual void forget() = 0;
};

// Reads `{"<topic>": [{"<key>": "<text>", ...}, ...], ...}`. Anything else — a syntax fault, a value that is not text,
// a topic or a row member named twice, another shape, an object with an "_error" member — makes `finish` false; the
// caller then says the fault the reader names (`fault`), or reads `body()` the general way, which names the others.
//
// Memory stays with the rows: the body's bytes are kept only while they are few (`kKeptBody`), for the
// general reader; past that, each piece is let go once read. A read fails at the first step that cannot
// belong to an answer, and says where (`failed_at`, `failure_bytes`), so the caller can stop the download.
class HistoryRowsReader {
public:
    // Each row read goes through `check` (which outlives the reader), when one is given.
    explicit HistoryRowsReader(HistoryRowCheck* check = nullptr) : check_(check) {}

    // The bytes kept for the general reader: enough for any error body the service sends.
    static constexpr std::size_t kKeptBody = std::size_t{1} << 20;
    // The longest text (a value, a key, a topic) and the longest row an answer may hold: a market-data value is
    // a number or a short word. Beyond either the read fails, naming the limit (`failure_limit`), and the
    // download stops.
    static constexpr std::size_t kLongestText = std::size_t{64} << 10;
    static constexpr std::size_t kLongestRow = std::size_t{1} << 20;

    // Takes the next bytes of the body and reads on.
    void add(std::string piece);
    void add(std::string_view bytes) { add(std::string(bytes)); }
    // The body has ended: true with the rows in `out`, or false.
    bool finish(HistoricalData& out);
    // Every byte added, in one piece, while `holds_body()`.
    std::string body() const;
    // Whether every byte added is still kept (at most `kKeptBody` were added).
    bool holds_body() const { return !dropped_; }

    // The read has failed: what follows cannot make the answer readable.
    bool failed() const { return state_ == State::Failed; }
    // The failure may be the service's error body (a one-element list, or an "_error" member), which the
    // general reader must see whole.
    bool may_be_refusal() const { return may_be_refusal_; }
    // The offset of the step that failed, and the bytes from there on (at most 32).
    std::size_t failed_at() const { return failed_at_; }
    const std::string& failure_bytes() const { return failure_bytes_; }
    // The limit the failed step broke ("a value longer than 65536 bytes"); empty for any other failure.
    const std::string& failure_limit() const { return failure_limit_; }
    // What the answer holds that no history answer does, when that failed the read: a row member whose value is not
    // text (`the history of <topic> row <start>: "trades" is 17, not a JSON string: ...`, the row's place in its list
    // when no start came before it), a topic the answer names twice or a member a row names twice (see
    // `topic_named_twice`, `member_named_twice`): what was sent cannot be read one way. Empty for any other failure.
    const std::string& fault() const { return fault_; }

private:
    friend  // The unread message's own text (`message`) is left to the caller, which knows how to show it.
        std::expected<StreamRow, UnreadMessage>
        read_stream_message(std::string_view text);

    enum class State { Open, Key, FirstRow, NextRow, AfterTopic, End, Failed };
    enum class Step { Done, Starved, Failed };

    void read_piece(std::string_view data, bool last);
    std::size_t run(const char* base, std::size_t begin, std::size_t size, std::size_t stop_at, bool last,
                    bool& starved);
    Step step();
    bool row();
    void skip_space();
    bool take(char c);
    bool text(std::string_view& out);
    void not_text(std::string_view key, std::string_view start);
    struct RuleText {
        std::string_view history;
        std::string_view stream;
    };
    void say_row_fault(std::string_view start, std::size_t place, std::string what, RuleText rule);
    Step failed_step() const { return starved_ ? Step::Starved : Step::Failed; }
    void fail(const char* base, std::size_t offset, std::size_t size);

    std::vector<std::string> pieces_;  // the body as it came, while it is short
    bool dropped_ = false;             // pieces were let go: the body is no longer held
    std::size_t size_ = 0;
    std::size_t base_offset_ = 0;  // offset in the body of the bytes `run` reads
    std::size_t failed_at_ = 0;
    std::string failure_bytes_;
    std::string failure_limit_;
    std::string fault_;
    std::string fault_start_;  // the "start" of the row `fault_` names, when it gave one before the fault
    bool stream_ = false;      // reads one stream message: faults are worded for the stream
    bool may_be_refusal_ = false;
    std::string carry_;        // the bytes of a step that the last piece cut short
    std::size_t waiting_ = 0;  // of them, the bytes added since the step was last read
    State state_ = State::Open;
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    bool starved_ = false;  // the step ran out of bytes
    std::string topic_;
    std::vector<utils::DataRow> rows_;
    std::size_t rows_read_ = 0;  // of the topic's list, kept or not
    HistoricalData out_;
    std::deque<std::string> held_;  // unescaped texts of the row being read (the builder only views them)
    utils::DataRowBuilder builder_;
    HistoryRowCheck* check_ = nullptr;
    bool checking_ = false;  // the topic being read is checked
};

// One message of the live stream, `["<topic>", {"<key>": "<text>", ...}]`, read by the rules a history answer's rows
// are read by: every value a JSON string, each key once. A message that holds no row of a topic says what is wrong,
// worded for the stream: `"start" is 17, not a JSON string: every value of a row must be a JSON string`, `"close" is
// named twice in the row: a row names each member once`, or, for any other shape, `not a stream message of a topic
// and a row ["<topic>", {...}]: <what it is>`.
// The unread message's own text (`message`) is left to the caller, which knows how to show it.
std::expected<StreamRow, UnreadMessage> read_stream_message(std::string_view text);

// The whole body at once.
bool read_history_rows(std::string_view body, HistoricalData& out, HistoryRowCheck* check = nullptr);

// How a fault names a row of a history answer: its "start" in RFC 3339 when it reads as one, else its place in its
// topic's list (`place`, from 1).
std::string history_row_name(std::string_view start, std::size_t place);
// What is said of an answer that names a topic twice ("not a history answer: it names the topic <topic> twice: ..."),
// and of a row that names a member twice ("the history of <topic> row <row>: "close" is named twice in the row: ...").
std::string topic_named_twice(std::string_view topic);
std::string member_named_twice(std::string_view topic, std::string_view row, std::string_view key);

}  // namespace kestrelon::datasource
