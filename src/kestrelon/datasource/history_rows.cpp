#include "kestrelon/datasource/history_rows.h"

#include <deque>
#include <utility>

#include "platform/json/read.h"

namespace kestrelon::datasource {

namespace {

using Rows = std::map<std::string, std::vector<utils::DataRow>>;

// Walks the one shape a history answer has. Plain texts (printable ASCII without escapes, nearly all of them)
// are taken as they stand; any other text is handed whole to the JSON layer, whose rules decide what it
// says or that it is not valid. Anything off the shape stops the walk.
class HistoryScanner {
public:
    explicit HistoryScanner(std::string_view body) : at_(body.data()), end_(body.data() + body.size()) {}

    bool read(Rows& out) {
        if (!take('{')) return false;
        if (take('}')) return at_end();
        for (;;) {
            std::string_view key;
            if (!text(key)) return false;
            if (key == "_error") return false;  // an error body: read the general way
            std::string topic(key);
            held_.clear();
            if (!take(':') || !take('[')) return false;
            std::vector<utils::DataRow> rows;
            if (!take(']')) {
                for (;;) {
                    if (!row(rows)) return false;
                    if (take(',')) continue;
                    if (take(']')) break;
                    return false;
                }
            }
            out.insert_or_assign(std::move(topic), std::move(rows));  // a repeated topic: the last one wins
            if (take(',')) continue;
            if (take('}')) return at_end();
            return false;
        }
    }

private:
    bool row(std::vector<utils::DataRow>& rows) {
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
        rows.push_back(builder_.build());
        held_.clear();
        return true;
    }

    void skip_space() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }
    bool take(char c) {
        skip_space();
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }
    bool at_end() {
        skip_space();
        return at_ == end_;
    }

    // A string, viewed in the body or (unescaped) in `held_`.
    bool text(std::string_view& out) {
        skip_space();
        if (at_ == end_ || *at_ != '"') return false;
        const char* const quote = at_;
        const char* p = quote + 1;
        for (; p < end_; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                out = std::string_view(quote + 1, static_cast<std::size_t>(p - quote - 1));
                at_ = p + 1;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) break;
        }
        // Escapes, control characters or non-ASCII bytes: the JSON layer reads the literal up to its closing
        // quote (the first one no backslash escapes).
        while (p < end_ && *p != '"') p += *p == '\\' ? 2 : 1;
        if (p >= end_) return false;
        const std::string_view literal(quote, static_cast<std::size_t>(p + 1 - quote));
        auto unescaped = platform::json::from_str<std::string>(literal);
        if (!unescaped) return false;
        out = held_.emplace_back(std::move(*unescaped));
        at_ = p + 1;
        return true;
    }

    const char* at_;
    const char* end_;
    std::deque<std::string> held_;  // unescaped texts of the row being read (the builder only views them)
    utils::DataRowBuilder builder_;
};

}  // namespace

bool read_history_rows(std::string_view body, Rows& out) {
    if (body.size() >= 0xFFFFFFF0u) return false;  // beyond what the JSON layer reads
    Rows rows;
    if (!HistoryScanner(body).read(rows)) return false;
    out = std::move(rows);
    return true;
}

}  // namespace kestrelon::datasource
