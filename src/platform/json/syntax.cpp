/*
 * Two independent recursive walks over JSON text, plus the number conversion they rest on. Checker
 * enforces the grammar: its methods share one cursor and return an optional error, and the first
 * one set passes straight up through the recursion to become the result. SpanWalker checks no
 * syntax and relies on the text being valid already; it only moves a cursor and notes where values
 * begin and end. Document::span runs that second walk over the document's source and picks the
 * entry whose position matches the node's index. parse_json_double also serves Checker, which uses
 * it to decide whether a literal fits a double.
 */
#include "platform/json/syntax.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/json/value.h"

namespace platform::json {

// The sign is taken off first and put back at the end, so -0 comes out as negative zero. An empty
// literal or a lone minus sign yields none, because from_chars finds no digits.
std::optional<double> parse_json_double(std::string_view literal) {
    double value = 0;
    const char* first = literal.data();
    const char* last = literal.data() + literal.size();
    const bool negative = first != last && *first == '-';
    if (negative) ++first;  // from_chars takes no '+' and we give it no '-' either, for uniform handling
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars reports the same error for both directions and leaves value unchanged, so the
    // sign of the exponent decides: 1e-400 gives 0, -1e-400 gives -0.0 and 1e400 gives none.
    if (ec == std::errc::result_out_of_range) {
        // Too small is zero; too large has no double.
        const std::string_view rest(first, static_cast<std::size_t>(last - first));
        const auto e = rest.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-') return negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    // A literal counts only if all of it was used; 1.5x stops at the x and gives none.
    if (ec != std::errc() || ptr != last) return std::nullopt;
    // from_chars also accepts the words inf and nan, which are not JSON numbers.
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

namespace {

// A walk over the text with the rules and the error texts of the system's reader.
class Checker {
public:
    explicit Checker(std::string_view text) : text_(text) {}

    Error run() {
        if (auto e = value(0)) return *e;
        skip_blank();
        // One value is the whole text, and only blanks may follow it.
        if (index_ < text_.size()) return peek_error("trailing characters");
        return Error("invalid JSON text");
    }

private:
    using Fault = std::optional<Error>;

    bool at_end() const { return index_ >= text_.size(); }
    // Callers test at_end() first; there is no bounds check here.
    char peek() const { return text_[index_]; }
    void skip_blank() {
        while (!at_end() && (peek() == ' ' || peek() == '\n' || peek() == '\t' || peek() == '\r')) ++index_;
    }

    // Position of the last character consumed.
    Error error(std::string_view message) const { return positioned(message, index_); }
    // Position of the next character.
    Error peek_error(std::string_view message) const { return positioned(message, std::min(index_ + 1, text_.size())); }
    Error positioned(std::string_view message, std::size_t index) const {
        std::size_t line = 1, column = 0;
        for (std::size_t i = 0; i < index; ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return Error(std::string(message)).with_position(line, column);
    }

    // Chooses the rule by the first character. Literals, numbers with a minus sign and strings are
    // entered with that character already consumed; arrays, objects and unsigned numbers are
    // entered still standing on it. Success is an empty Fault, with the cursor just past the
    // value.
    Fault value(std::size_t depth) {
        skip_blank();
        if (at_end()) return peek_error("EOF while parsing a value");
        switch (peek()) {
            case 'n': ++index_; return ident("ull");
            case 't': ++index_; return ident("rue");
            case 'f': ++index_; return ident("alse");
            case '-': ++index_; return number(false);
            case '"': ++index_; return string();
            case '[': return array(depth);
            case '{': return object(depth);
            default:
                if (peek() >= '0' && peek() <= '9') return number(true);
                return peek_error("expected value");
        }
    }

    // The character is consumed before it is compared, so the error position includes the wrong
    // one: "nulx" fails at column 4, while "nul" ends early at column 3.
    Fault ident(std::string_view rest) {
        for (char expected : rest) {
            if (at_end()) return error("EOF while parsing a value");
            const char c = text_[index_++];
            if (c != expected) return error("expected ident");
        }
        return std::nullopt;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    Fault number(bool positive) {
        // After a minus sign the cursor is already one past the start, so step back to keep the
        // sign in the literal.
        const std::size_t start = positive ? index_ : index_ - 1;
        if (at_end()) return error("invalid number");
        const char first = text_[index_++];
        // A leading zero must stand alone before any fraction or exponent: 0.5 passes, 01 fails at
        // column 2.
        if (first == '0') {
            if (!at_end() && digit(peek())) return peek_error("invalid number");
        } else if (digit(first)) {
            while (!at_end() && digit(peek())) ++index_;
        } else {
            return error("invalid number");
        }
        if (!at_end() && peek() == '.') {
            ++index_;
            // At least one digit must follow the point. "1." reports the end of the text, "1.x" an
            // invalid number at column 3.
            if (at_end() || !digit(peek())) {
                if (at_end()) return error("EOF while parsing a value");
                return peek_error("invalid number");
            }
            while (!at_end() && digit(peek())) ++index_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++index_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++index_;
            if (at_end()) return error("EOF while parsing a value");
            if (!digit(text_[index_++])) return error("invalid number");
            while (!at_end() && digit(peek())) ++index_;
        }
        const std::string_view literal = text_.substr(start, index_ - start);
        // A plain integer of up to 19 characters is far below the largest double, so it skips the
        // conversion. Anything with a fraction or exponent, or longer, is converted to find
        // overflow; 1e400 is refused here after the whole literal has been consumed.
        if (literal.find_first_of(".eE") != std::string_view::npos || literal.size() > 19) {
            if (!parse_json_double(literal)) return error("number out of range");
        }
        return std::nullopt;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads exactly four hex digits, highest first: 00e9 builds 0, 0, 14, then 14 * 16 + 9 = 233.
    Fault hex4(unsigned& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return error("EOF while parsing a string");
            const int h = hex(text_[index_++]);
            if (h < 0) return error("invalid escape");
            out = out * 16 + static_cast<unsigned>(h);
        }
        return std::nullopt;
    }

    // Length of a valid UTF-8 sequence starting at `i`, or 0.
    std::size_t utf8_length(std::size_t i) const {
        const auto b = static_cast<unsigned char>(text_[i]);
        std::size_t n = 0;
        unsigned min = 0, cp = 0;
        if (b < 0x80) return 1;
        if ((b & 0xE0) == 0xC0) {
            n = 2;
            cp = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3;
            cp = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4;
            cp = b & 0x07;
            min = 0x10000;
        } else
            return 0;
        // Checked before the loop, so a sequence cut off by the end of the text is refused without
        // reading past it.
        if (i + n > text_.size()) return 0;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(text_[i + k]);
            if ((c & 0xC0) != 0x80) return 0;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and
        // values above 0x10FFFF are refused too. E2 82 AC gives 0x20AC, which is at least 0x800,
        // so its length is 3.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        return n;
    }

    // Entered just past the opening quote and left just past the closing one; object keys use it
    // as well as string values.
    Fault string() {
        for (;;) {
            if (at_end()) return error("EOF while parsing a string");
            const char c = peek();
            if (c == '"') {
                ++index_;
                return std::nullopt;
            }
            if (c == '\\') {
                ++index_;
                if (at_end()) return error("EOF while parsing a string");
                const char e = text_[index_++];
                switch (e) {
                    case '"':
                    case '\\':
                    case '/':
                    case 'b':
                    case 'f':
                    case 'n':
                    case 'r':
                    case 't': break;
                    case 'u': {
                        unsigned cp = 0;
                        if (auto f = hex4(cp)) return f;
                        if (cp >= 0xDC00 && cp <= 0xDFFF) return error("lone leading surrogate in hex escape");
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            if (at_end()) return error("EOF while parsing a string");
                            if (peek() != '\\') return error("unexpected end of hex escape");
                            ++index_;
                            if (at_end()) return error("EOF while parsing a string");
                            if (text_[index_++] != 'u') return error("unexpected end of hex escape");
                            unsigned low = 0;
                            if (auto f = hex4(low)) return f;
                            if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape");
                        }
                        break;
                    }
                    default: return error("invalid escape");
                }
                continue;
            }
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                ++index_;
                return error("control character (\\u0000-\\u001F) found while parsing a string");
            }
            const std::size_t n = utf8_length(index_);
            if (n == 0) {
                ++index_;
                return error("invalid unicode code point");
            }
            index_ += n;
        }
    }

    Fault array(std::size_t depth) {
        ++index_;
        // The outermost container arrives with depth 0, so 127 nested levels pass and the 128th
        // fails, arrays and objects counted together. This also bounds the recursion of the walk
        // itself.
        if (depth + 1 > syntax_max_depth) return error("recursion limit exceeded");
        bool first = true;
        for (;;) {
            skip_blank();
            if (at_end()) return peek_error("EOF while parsing a list");
            if (peek() == ']') {
                ++index_;
                return std::nullopt;
            }
            if (!first) {
                if (peek() != ',') return peek_error("expected `,` or `]`");
                ++index_;
                skip_blank();
                if (at_end()) return peek_error("EOF while parsing a value");
                // Tested here because value() would call the bracket "expected value". "[1,]"
                // gives a trailing comma at column 4.
                if (peek() == ']') return peek_error("trailing comma");
            }
            first = false;
            if (auto f = value(depth + 1)) return f;
        }
    }

    Fault object(std::size_t depth) {
        ++index_;
        if (depth + 1 > syntax_max_depth) return error("recursion limit exceeded");
        bool first = true;
        for (;;) {
            skip_blank();
            if (at_end()) return peek_error("EOF while parsing an object");
            if (peek() == '}') {
                if (!first) {
                    ++index_;
                    return std::nullopt;
                }
                ++index_;
                return std::nullopt;
            }
            if (!first) {
                if (peek() != ',') return peek_error("expected `,` or `}`");
                ++index_;
                skip_blank();
            }
            if (at_end()) return peek_error("EOF while parsing a value");
            // Reached only after a comma, as an empty or finished object has returned above.
            if (peek() == '}') return peek_error("trailing comma");
            if (peek() != '"') return peek_error("key must be a string");
            first = false;
            ++index_;
            if (auto f = string()) return f;
            skip_blank();
            if (at_end()) return peek_error("EOF while parsing an object");
            if (peek() != ':') return peek_error("expected `:`");
            ++index_;
            if (auto f = value(depth + 1)) return f;
        }
    }

    std::string_view text_;
    std::size_t index_ = 0;
};

// Records the spans of a valid text's values in writing order.
class SpanWalker {
public:
    explicit SpanWalker(std::string_view text) : text_(text) {}

    std::vector<TextSpan> run() {
        value(0);
        // Moves the result out, so a walker is good for one run.
        return std::move(spans_);
    }

private:
    void skip_blank() {
        while (i_ < text_.size() && (text_[i_] == ' ' || text_[i_] == '\n' || text_[i_] == '\t' || text_[i_] == '\r'))
            ++i_;
    }
    void skip_string() {  // at the opening quote
        ++i_;
        while (i_ < text_.size() && text_[i_] != '"') i_ += text_[i_] == '\\' ? 2 : 1;
        ++i_;
    }
    // For {"a":[1,2]} the entries are the object 0 to 11, the array 5 to 10 with key_end 4, then 1
    // at 6 to 7 and 2 at 8 to 9. Keys get no entry of their own. Array elements and the outermost
    // value carry key_end 0, which no real key can have.
    void value(std::uint32_t key_end) {
        skip_blank();
        // The entry is added before the contents to keep writing order, and its end is filled in
        // last. An index is kept rather than a reference, since nested values may make the vector
        // reallocate.
        const std::size_t slot = spans_.size();
        spans_.push_back({static_cast<std::uint32_t>(i_), 0, key_end});
        const char c = text_[i_];
        if (c == '"') {
            skip_string();
        } else if (c == '[') {
            ++i_;
            skip_blank();
            while (i_ < text_.size() && text_[i_] != ']') {
                value(0);
                skip_blank();
                if (text_[i_] == ',') ++i_;
                skip_blank();
            }
            ++i_;
        } else if (c == '{') {
            ++i_;
            skip_blank();
            while (i_ < text_.size() && text_[i_] != '}') {
                skip_string();
                const auto key = static_cast<std::uint32_t>(i_);
                skip_blank();
                ++i_;  // ':'
                value(key);
                skip_blank();
                if (text_[i_] == ',') ++i_;
                skip_blank();
            }
            ++i_;
        } else {
            // A number, true, false or null has no closing mark, so it runs up to the next
            // separator, closing bracket or blank.
            while (i_ < text_.size() && text_[i_] != ',' && text_[i_] != ']' && text_[i_] != '}' && text_[i_] != ' ' &&
                   text_[i_] != '\n' && text_[i_] != '\t' && text_[i_] != '\r')
                ++i_;
        }
        spans_[slot].end = static_cast<std::uint32_t>(i_);
    }

    std::string_view text_;
    std::size_t i_ = 0;
    std::vector<TextSpan> spans_;
};

}  // namespace

Error syntax_error(std::string_view text) { return Checker(text).run(); }

std::vector<TextSpan> text_spans(std::string_view text) { return SpanWalker(text).run(); }

Document::Span Document::span(const ValueRef& value) const {
    // Must come first: the pointer difference below has meaning only for a node inside this
    // document's own array. A foreign value gets an empty span.
    if (!contains(value)) return {};
    const std::size_t index = static_cast<std::size_t>(value.node() - nodes_.data());
    // The lookup holds only while nodes_ keeps one node per value in the order text_spans writes
    // them. Every call walks the whole source again, so looking up many values this way repeats
    // that cost.
    const auto spans = text_spans(source());
    if (index >= spans.size()) return {};
    const TextSpan& s = spans[index];
    return {s.begin, s.end, s.key_end};
}

}  // namespace platform::json
