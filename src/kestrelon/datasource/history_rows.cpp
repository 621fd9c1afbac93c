#include "kestrelon/datasource/history_rows.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "platform/json/read.h"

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

}  // namespace

void HistoryRowsReader::reserve(std::size_t length) {
    constexpr std::size_t kLargestReservation = std::size_t{1} << 30;  // the length is the peer's word
    try {
        body_.reserve(std::min(length, kLargestReservation));
    } catch (const std::bad_alloc&) {
        // Left to grow as the bytes arrive.
    }
}

void HistoryRowsReader::add(std::string_view bytes) {
    body_.append(bytes);
    read_on(false);
}

bool HistoryRowsReader::finish(HistoryRows& out) {
    read_on(true);
    if (state_ != State::End) return false;
    at_ = body_.data() + offset_;
    end_ = body_.data() + body_.size();
    skip_space();
    if (at_ != end_) return false;
    out = std::move(out_);
    return true;
}

// Takes steps while whole ones are there; a step short of bytes starts again from its beginning next time.
// Plain texts (printable ASCII without escapes, nearly all of them) are taken as they stand; any other text
// is handed whole to the JSON layer, whose rules decide what it says or that it is not valid.
void HistoryRowsReader::read_on(bool last) {
    if (body_.size() >= kLargestBody) state_ = State::Failed;
    while (state_ != State::End && state_ != State::Failed) {
        at_ = body_.data() + offset_;
        end_ = body_.data() + body_.size();
        starved_ = false;
        const Step result = step();
        if (result == Step::Failed || (result == Step::Starved && last)) {
            state_ = State::Failed;
            return;
        }
        if (result == Step::Starved) return;
        offset_ = static_cast<std::size_t>(at_ - body_.data());
    }
}

HistoryRowsReader::Step HistoryRowsReader::step() {
    switch (state_) {
        case State::Open:
            if (!take('{')) return failed();
            if (take('}')) {
                state_ = State::End;
                return Step::Done;
            }
            if (starved_) return Step::Starved;
            state_ = State::Key;
            return Step::Done;
        case State::Key: {
            std::string_view key;
            if (!text(key)) return failed();
            if (key == "_error") return Step::Failed;  // an error body: read the general way
            std::string topic(key);
            if (!take(':') || !take('[')) return failed();
            held_.clear();
            topic_ = std::move(topic);
            rows_.clear();
            state_ = State::FirstRow;
            return Step::Done;
        }
        case State::FirstRow:
        case State::NextRow: {
            const bool first = state_ == State::FirstRow;
            if (take(']')) {
                out_.insert_or_assign(std::move(topic_), std::move(rows_));  // a repeated topic: the last one wins
                rows_ = {};
                state_ = State::AfterTopic;
                return Step::Done;
            }
            if (starved_) return Step::Starved;
            if (!first && !take(',')) return failed();
            if (!row()) {
                builder_.discard();  // a row cut short is read again, whole, when more bytes are in
                held_.clear();
                return failed();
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
            return failed();
        case State::End:
        case State::Failed:
            break;
    }
    return Step::Failed;
}

// One row.
bool HistoryRowsReader::row() {
    if (!take('{')) return false;
    if (!take('}')) {
        for (;;) {
            std::string_view field;
            if (!text(field)) return false;
            builder_.key(field);
            if (!take(':') || !text(field)) return false;
            builder_.value(field);
            if (take(',')) continue;
            if (take('}')) break;
            return false;
        }
    }
    rows_.push_back(builder_.build());
    held_.clear();
    return true;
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
    while (p < end_ && kPlain[static_cast<unsigned char>(*p)]) ++p;
    if (p < end_ && *p == '"') {
        out = std::string_view(quote + 1, static_cast<std::size_t>(p - quote - 1));
        at_ = p + 1;
        return true;
    }
    // Escapes, control characters or non-ASCII bytes: the JSON layer reads the literal up to its closing
    // quote (the first one no backslash escapes).
    while (p < end_ && *p != '"') p += *p == '\\' ? 2 : 1;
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

bool read_history_rows(std::string_view body, HistoryRows& out) {
    HistoryRowsReader reader;
    reader.add(body);
    return reader.finish(out);
}

}  // namespace kestrelon::datasource
