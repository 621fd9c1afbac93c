#include "kestrelon/datasource/history_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/json/read.h"
#include "platform/text/datetime.h"
#include "platform/text/debug.h"

namespace kestrelon::datasource {

namespace {

// Beyond what the JSON layer reads: such a body goes the general way, which says so.
constexpr std::size_t kLargestBody = 0xFFFFFFF0u;

// The bytes a text takes as they stand: printable ASCII except the quote and the backslash.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

// The first byte of [p, end) that a text does not take as it stands, read eight bytes at a time: a history's texts
// are short and many (eighteen to a candle row), and a byte loop mispredicts its end once for each.
const char* plain_run_end(const char* p, const char* end) {
    constexpr std::uint64_t kEvery = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = kEvery * 0x80;
    // The bytes of `word` below `bound` (those equal to `byte` when `word` is xor-ed with it and `bound` is 1): the
    // lowest set bit is at the first such byte (a bit above it may be set by a borrow).
    const auto bytes_below = [](std::uint64_t word, unsigned char bound) {
        return (word - kEvery * bound) & ~word & kHigh;
    };
    const auto zero_bytes = [&](std::uint64_t word) { return bytes_below(word, 1); };
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
        const std::uint64_t stops = zero_bytes(word ^ (kEvery * '"')) | zero_bytes(word ^ (kEvery * '\\')) |
                                    bytes_below(word, 0x20) | (word & kHigh);
        if (stops != 0) return p + std::countr_zero(stops) / 8;
        p += 8;
    }
    while (p < end && kPlain[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// A fault of a history answer's row: the topic, the row, what is wrong and the rule it breaks.
std::string history_row_fault(std::string_view topic, std::string_view row, std::string_view what,
                              std::string_view rule) {
    return "the history of " + std::string(topic) + " row " + std::string(row) + ": " + std::string(what) + ": " +
           std::string(rule);
}

constexpr std::string_view kHistoryMemberOnce = "a history row names each member once";

}  // namespace

void HistoryRowsReader::add(std::string piece) {
    size_ += piece.size();
    if (size_ >= kLargestBody && state_ != State::Failed) {
        base_offset_ = size_ - piece.size();
        fail(piece.data(), 0, 0);
    }
    pieces_.push_back(std::move(piece));
    if (state_ != State::Failed) read_piece(pieces_.back(), false);
    // Read pieces are no longer needed once the body is too long to be an error body; a step they cut short
    // is in `carry_`.
    if (size_ > kKeptBody) {
        pieces_.clear();
        dropped_ = true;
    }
}

bool HistoryRowsReader::finish(HistoricalData& out) {
    if (state_ != State::Failed) {
        if (!carry_.empty()) {
            read_piece({}, true);
        } else if (state_ != State::End) {
            failed_at_ = size_;  // the body ended between two steps of the answer
            state_ = State::Failed;
        }
    }
    if (state_ != State::End) return false;
    out = std::move(out_);
    return true;
}

void HistoryRowsReader::fail(const char* base, std::size_t offset, std::size_t size) {
    constexpr std::size_t kShown = 32;
    state_ = State::Failed;
    failed_at_ = base_offset_ + offset;
    failure_bytes_.assign(base + offset, std::min(kShown, size - offset));
}

std::string HistoryRowsReader::body() const {
    std::string whole;
    whole.reserve(size_);
    for (const auto& piece : pieces_) whole += piece;
    return whole;
}

// Reads `data` (the next piece; empty with `last` for the carried bytes alone). Steps that start in the
// carried bytes read from a copy of them with the piece's first bytes (more when a step needs more); the
// rest of the piece is read where it lies, and a step it cuts short is carried to the next piece. A carried
// step is read again only once at least as many bytes as it holds (and kStitch) have come after it: read
// again on every small piece, a long step cut into many pieces took time quadratic in its length.
void HistoryRowsReader::read_piece(std::string_view data, bool last) {
    constexpr std::size_t kStitch = 4096;
    if (!carry_.empty() && !last && waiting_ + data.size() < std::max(kStitch, carry_.size() - waiting_)) {
        carry_.append(data);
        waiting_ += data.size();
        return;
    }
    waiting_ = 0;
    const std::size_t data_offset = size_ - data.size();  // where `data` starts in the body
    std::size_t used = 0;                                 // bytes of `data` read so far
    bool starved = false;
    while (!carry_.empty()) {
        const std::size_t more = std::min(data.size() - used, std::max(kStitch, carry_.size()));
        const bool whole_piece = used + more == data.size();
        if (more == 0 && !last) return;
        std::string stitched = carry_;
        stitched.append(data.substr(used, more));
        const std::size_t carried = carry_.size();
        base_offset_ = data_offset + used - carried;
        used += more;
        const std::size_t stopped = run(stitched.data(), 0, stitched.size(), carried, last && whole_piece, starved);
        if (state_ == State::Failed) return;
        if (stopped >= carried) {  // the next step starts in this piece
            carry_.clear();
            used = used - more + (stopped - carried);
            break;
        }
        carry_ = stitched.substr(stopped);
        if (whole_piece) return;  // the step needs the next piece too
    }
    if (data.empty()) return;
    base_offset_ = data_offset;
    const std::size_t stopped = run(data.data(), used, data.size(), data.size(), last, starved);
    if (starved && state_ != State::Failed) carry_.assign(data.substr(stopped));
}

// Takes steps over [base + begin, base + size) while whole ones are there, and stops before a step that would
// start at `stop_at` or later: where it stopped. A step short of bytes stops it with `starved` (with `last`
// that fails the read) and is read again from its beginning when more bytes are in. Past the answer's end only
// blanks may follow. Plain texts (printable ASCII without escapes, nearly all of them) are taken as they
// stand; any other text is handed whole to the JSON layer, whose rules decide what it says or that it is not
// valid.
std::size_t HistoryRowsReader::run(const char* base, std::size_t begin, std::size_t size, std::size_t stop_at,
                                   bool last, bool& starved) {
    starved = false;
    std::size_t offset = begin;
    while (state_ != State::End && state_ != State::Failed) {
        if (offset >= stop_at) return offset;
        at_ = base + offset;
        end_ = base + size;
        starved_ = false;
        const Step result = step();
        if (result == Step::Failed || (result == Step::Starved && last)) {
            fail(base, offset, size);
            return offset;
        }
        if (result == Step::Starved) {
            starved = true;
            return offset;
        }
        offset = static_cast<std::size_t>(at_ - base);
    }
    if (state_ == State::End) {
        at_ = base + offset;
        end_ = base + size;
        skip_space();
        if (at_ != end_) fail(base, static_cast<std::size_t>(at_ - base), size);
        return size;
    }
    return offset;
}

HistoryRowsReader::Step HistoryRowsReader::step() {
    switch (state_) {
        case State::Open:
            if (!take('{')) {
                may_be_refusal_ = at_ != end_ && *at_ == '[';  // ["<message>"]
                return failed_step();
            }
            if (take('}')) {
                state_ = State::End;
                return Step::Done;
            }
            if (starved_) return Step::Starved;
            state_ = State::Key;
            return Step::Done;
        case State::Key: {
            std::string_view key;
            if (!text(key)) return failure_limit_.empty() ? failed_step() : Step::Failed;
            if (key == "_error") {  // an error body: read the general way
                may_be_refusal_ = true;
                return Step::Failed;
            }
            std::string topic(key);
            if (!take(':') || !take('[')) return failed_step();
            if (out_.contains(topic)) {  // its rows could be either list's, or both: it cannot be read one way
                fault_ = topic_named_twice(topic);
                return Step::Failed;
            }
            held_.clear();
            checking_ = check_ != nullptr && check_->begin(topic);
            topic_ = std::move(topic);
            rows_.clear();
            rows_read_ = 0;
            state_ = State::FirstRow;
            return Step::Done;
        }
        case State::FirstRow:
        case State::NextRow: {
            const bool first = state_ == State::FirstRow;
            const char* const start = at_;
            if (take(']')) {
                out_.emplace(std::move(topic_), std::move(rows_));
                rows_ = {};
                state_ = State::AfterTopic;
                return Step::Done;
            }
            if (starved_) return Step::Starved;
            if (!first && !take(',')) return failed_step();
            const bool read = row();
            // A row cut short is read again from its start when more bytes are in: it is carried whole, so
            // its bytes so far are bounded too.
            const bool cut_short = !read && starved_;
            if (failure_limit_.empty() && (read || cut_short) &&
                static_cast<std::size_t>((read ? at_ : end_) - start) > kLongestRow) {
                failure_limit_ = "a row longer than " + std::to_string(kLongestRow) + " bytes";
            }
            if (!read || !failure_limit_.empty()) {
                builder_.discard();
                held_.clear();
                return failure_limit_.empty() ? failed_step() : Step::Failed;
            }
            state_ = State::NextRow;
            return Step::Done;
        }
        case State::AfterTopic:
            if (take(',')) {
                state_ = State::Key;
                return Step::Done;
            }
            if (starved_) return Step::Starved;
            if (take('}')) {
                state_ = State::End;
                return Step::Done;
            }
            return failed_step();
        case State::End:
        case State::Failed: break;
    }
    return Step::Failed;
}

// One row.
bool HistoryRowsReader::row() {
    if (!take('{')) return false;
    std::string_view start;  // the row's "start", once read
    if (!take('}')) {
        for (;;) {
            std::string_view key;
            if (!text(key)) return false;
            builder_.key(key);
            std::string_view value;
            if (!take(':')) return false;
            if (!text(value)) {
                if (!starved_ && at_ != end_ && *at_ != '"') not_text(key, start);
                return false;
            }
            builder_.value(value);
            if (key == "start") start = value;
            if (take(',')) continue;
            if (take('}')) break;
            return false;
        }
    }
    ++rows_read_;
    utils::DataRow read = builder_.build();
    if (const auto repeated = builder_.repeated_key()) {  // which of its values is the row's cannot be told
        std::string what;
        platform::text::write_str_debug(what, *repeated);
        say_row_fault(start, rows_read_, what + " is named twice in the row",
                      {kHistoryMemberOnce, "a row names each member once"});
        return false;
    }
    if (!checking_ || check_->keep(read)) rows_.push_back(std::move(read));
    held_.clear();
    return true;
}

// The member `key` of the row being read holds a value that is not text (at `at_`): say so, naming the topic and
// the row.
void HistoryRowsReader::not_text(std::string_view key, std::string_view start) {
    constexpr std::size_t kShown = 32;
    const std::string_view rest(at_, std::min(static_cast<std::size_t>(end_ - at_), kShown));
    std::string value;
    if (rest.front() == '{') {
        value = "an object";
    } else if (rest.front() == '[') {
        value = "an array";
    } else {
        value = rest.substr(0, rest.find_first_of(",}] \t\r\n"));
    }
    std::string what;
    platform::text::write_str_debug(what, key);
    say_row_fault(start, rows_read_ + 1, what + " is " + value + ", not a JSON string",
                  {"every value of a history row must be a JSON string", "every value of a row must be a JSON string"});
}

// Says what is wrong with the row being read (its "start" when one came, else its place in its list): `what`, then
// the rule it breaks, as a history answer's fault words it or as a stream message's does.
void HistoryRowsReader::say_row_fault(std::string_view start, std::size_t place, std::string what, RuleText rule) {
    fault_start_ = start;
    if (stream_) {
        fault_ = what + ": " + std::string(rule.stream);
        return;
    }
    fault_ = history_row_fault(topic_, history_row_name(start, place), what, rule.history);
}

void HistoryRowsReader::skip_space() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
}

bool HistoryRowsReader::take(char c) {
    skip_space();
    if (at_ == end_) {
        starved_ = true;
        return false;
    }
    if (*at_ != c) return false;
    ++at_;
    return true;
}

// A string, viewed in the body or (unescaped) in `held_`.
bool HistoryRowsReader::text(std::string_view& out) {
    skip_space();
    if (at_ == end_) {
        starved_ = true;
        return false;
    }
    if (*at_ != '"') return false;
    const char* const quote = at_;
    const char* p = quote + 1;
    // A text that is still open past the limit fails here, whether its end has arrived or not: its literal
    // (quotes included) may span at most kLongestText + 2 bytes.
    constexpr std::size_t kLongestLiteral = kLongestText + 2;
    const char* const scan_end =
        static_cast<std::size_t>(end_ - quote) > kLongestLiteral ? quote + kLongestLiteral : end_;
    const auto too_long = [&] {
        failure_limit_ = "a value longer than " + std::to_string(kLongestText) + " bytes";
        return false;
    };
    p = plain_run_end(p, scan_end);
    if (static_cast<std::size_t>(p - quote) >= kLongestLiteral) return too_long();
    if (p < end_ && *p == '"') {
        out = std::string_view(quote + 1, static_cast<std::size_t>(p - quote - 1));
        at_ = p + 1;
        return true;
    }
    // Escapes, control characters or non-ASCII bytes: the JSON layer reads the literal up to its closing
    // quote (the first one no backslash escapes).
    while (p < scan_end && *p != '"') p += *p == '\\' ? 2 : 1;
    if (static_cast<std::size_t>(p - quote) >= kLongestLiteral) return too_long();
    if (p >= end_) {
        starved_ = true;
        return false;
    }
    const std::string_view literal(quote, static_cast<std::size_t>(p + 1 - quote));
    auto unescaped = platform::json::from_str<std::string>(literal);
    if (!unescaped) return false;
    out = held_.emplace_back(std::move(*unescaped));
    at_ = p + 1;
    return true;
}

std::expected<StreamRow, UnreadMessage> read_stream_message(std::string_view text) {
    HistoryRowsReader reader;
    reader.stream_ = true;
    reader.at_ = text.data();
    reader.end_ = text.data() + text.size();
    UnreadMessage fault;
    const auto shape = [&](std::string_view what) {
        fault.fault = "not a stream message of a topic and a row [\"<topic>\", {...}]: " + std::string(what);
        return std::unexpected(std::move(fault));
    };
    if (!reader.take('[')) return shape("it is no JSON array");
    std::string_view topic;
    if (!reader.text(topic)) return shape("its first element is no topic (a JSON string)");
    fault.topic = topic;
    reader.topic_ = topic;
    if (!reader.take(',')) return shape("it holds no row after its topic");
    reader.skip_space();
    if (reader.at_ == reader.end_ || *reader.at_ != '{') return shape("its second element is no row (a JSON object)");
    if (!reader.row()) {
        if (reader.fault_.empty()) return shape("its row is no JSON object of texts");
        fault.start = reader.fault_start_;
        fault.fault = std::move(reader.fault_);
        return std::unexpected(std::move(fault));
    }
    if (!reader.take(']')) return shape("it holds more than a topic and a row");
    reader.skip_space();
    if (reader.at_ != reader.end_) return shape("more follows the message");
    return StreamRow(std::move(fault.topic), std::move(reader.rows_.back()));
}

bool read_history_rows(std::string_view body, HistoricalData& out, HistoryRowCheck* check) {
    HistoryRowsReader reader(check);
    reader.add(body);
    return reader.finish(out);
}

std::string history_row_name(std::string_view start, std::size_t place) {
    std::uint64_t millis = 0;
    const auto [end, ec] = std::from_chars(start.data(), start.data() + start.size(), millis);
    if (!start.empty() && ec == std::errc{} && end == start.data() + start.size() &&
        millis <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return platform::text::format_rfc3339(std::chrono::sys_time<std::chrono::milliseconds>(
            std::chrono::milliseconds(static_cast<std::int64_t>(millis))));
    }
    return std::to_string(place);
}

std::string topic_named_twice(std::string_view topic) {
    return "not a history answer: it names the topic " + std::string(topic) +
           " twice: a history answer holds each topic once, with all its rows";
}

std::string member_named_twice(std::string_view topic, std::string_view row, std::string_view key) {
    std::string what;
    platform::text::write_str_debug(what, key);
    return history_row_fault(topic, row, what + " is named twice in the row", kHistoryMemberOnce);
}

}  // namespace kestrelon::datasource
