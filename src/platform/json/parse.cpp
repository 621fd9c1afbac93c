/*
 * Turns JSON text into a flat array of nodes in text order, driven by the events of a streaming
 * parser. The text is copied into the document first and the parser runs over that copy, because
 * nodes keep pointers into it. A key arrives before its value and waits until the value's node is
 * added. A container's node is added when it opens and gets its counts when it closes. If the
 * parser stops early, the document is dropped and the error is worked out from the text.
 */
#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <cstring>
#include <system_error>

#include "platform/json/syntax.h"
#include "platform/json/value.h"

namespace platform::json {

namespace {

// Apart from the depth limit the library's defaults hold, so comments and trailing commas are
// syntax errors.
boost::json::parse_options options() {
    boost::json::parse_options o;
    o.max_depth = syntax_max_depth;
    return o;
}

}  // namespace

// Builds a Document from the parser's events. Strings that need no unescaping point into the document's copy
// of the text; the others are copied into blocks owned by the document.
class DocumentBuilder {
public:
    // The document must already hold its text: the bounds taken here are what store() tests
    // against.
    explicit DocumentBuilder(Document& document) : document_(document) {
        const std::string_view source = document_.source();
        source_begin_ = source.data();
        source_end_ = source.data() + source.size();
        document_.nodes_.reserve(source.size() / 6 + 4);
    }

    static Expected<Document> parse(std::string_view text);

    // ---- handler interface of boost::json::basic_parser ----
    static constexpr std::size_t max_object_size = 0xFFFFFFFFu;
    static constexpr std::size_t max_array_size = 0xFFFFFFFFu;
    static constexpr std::size_t max_key_size = 0xFFFFFFFFu;
    static constexpr std::size_t max_string_size = 0xFFFFFFFFu;

    bool on_document_begin(boost::json::error_code&) { return true; }
    bool on_document_end(boost::json::error_code&) { return true; }

    bool on_array_begin(boost::json::error_code&) {
        open(Kind::array);
        return true;
    }
    bool on_array_end(std::size_t n, boost::json::error_code&) {
        close(n);
        return true;
    }
    bool on_object_begin(boost::json::error_code&) {
        open(Kind::object);
        return true;
    }
    bool on_object_end(std::size_t n, boost::json::error_code&) {
        close(n);
        return true;
    }

    bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        // A string that arrives in pieces is gathered here. The last piece comes through
        // on_string, and store() joins it on: "ab" then "c" is stored as "abc".
        scratch_.append(s.data(), s.size());
        in_parts_ = true;
        return true;
    }
    bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        detail::Node& node = add(Kind::string);
        const auto [data, size] = store(s);
        node.string = data;
        node.size = size;
        return true;
    }
    bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        scratch_.append(s.data(), s.size());
        in_parts_ = true;
        return true;
    }
    bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        const auto [data, size] = store(s);
        // Held for the next add(). store() never returns null, even for an empty key, so null can
        // mean that no key is waiting.
        pending_key_ = data;
        pending_key_size_ = size;
        return true;
    }

    bool on_number_part(boost::json::string_view s, boost::json::error_code&) {
        number_.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, boost::json::string_view, boost::json::error_code&) {
        // The value arrives already converted; digits left here would be put in front of a later
        // double.
        number_.clear();
        // Non-negative integers are unsigned, whichever way the parser delivers them.
        if (i >= 0) {
            add(Kind::uint64).uint64 = static_cast<std::uint64_t>(i);
        } else {
            add(Kind::int64).int64 = i;
        }
        return true;
    }
    bool on_uint64(std::uint64_t u, boost::json::string_view, boost::json::error_code&) {
        number_.clear();
        add(Kind::uint64).uint64 = u;
        return true;
    }
    bool on_double(double, boost::json::string_view s, boost::json::error_code& ec) {
        // The double is parsed again from its text so that it is always the nearest one to the literal.
        std::string_view text(s.data(), s.size());
        if (!number_.empty()) {
            number_.append(text);
            text = number_;
        }
        const auto parsed = parse_json_double(text);
        number_.clear();
        if (!parsed) {
            ec = boost::json::error::exponent_overflow;
            return false;
        }
        if (text.find_first_of(".eE") == std::string_view::npos) {
            // An integer too wide for 64 bits: its text is kept for the wider integer readers.
            const auto [data, size] = store(boost::json::string_view(text.data(), text.size()));
            // For example 18446744073709551616, one above the largest unsigned 64-bit value, has
            // no point or exponent and lands here. The node's float64 is left unset, so readers
            // must check wide_integer first and convert the text.
            detail::Node& node = add(Kind::float64);
            node.wide_integer = true;
            node.string = data;
            node.size = size;
            return true;
        }
        add(Kind::float64).float64 = *parsed;
        return true;
    }
    bool on_bool(bool b, boost::json::error_code&) {
        add(Kind::boolean).boolean = b;
        return true;
    }
    bool on_null(boost::json::error_code&) {
        add(Kind::null);
        return true;
    }
    bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

private:
    detail::Node& add(Kind kind) {
        auto& nodes = document_.nodes_;
        detail::Node& node = nodes.emplace_back();
        node.kind = kind;
        if (pending_key_ != nullptr) {
            node.key = pending_key_;
            node.key_size = pending_key_size_;
            pending_key_ = nullptr;
        }
        return node;
    }
    void open(Kind kind) {
        add(kind);
        // An index rather than a reference, because adding the children can reallocate the node
        // array.
        open_.push_back(static_cast<std::uint32_t>(document_.nodes_.size() - 1));
    }
    void close(std::size_t n) {
        const std::uint32_t index = open_.back();
        open_.pop_back();
        detail::Node& node = document_.nodes_[index];
        node.size = static_cast<std::uint32_t>(n);
        // Counts the container itself and everything nested in it, so index plus subtree is the
        // node after it. In [[1],2] the inner array is node 1 and closes with 3 nodes present,
        // giving 2; the outer one closes with 4, giving 4.
        node.subtree = static_cast<std::uint32_t>(document_.nodes_.size() - index);
    }

    std::pair<const char*, std::uint32_t> store(boost::json::string_view last) {
        std::string_view text(last.data(), last.size());
        if (in_parts_) {
            scratch_.append(text);
            text = scratch_;
        } else if (text.data() >= source_begin_ && text.data() + text.size() <= source_end_) {
            // No copy and no terminator: the closing quote or other text follows directly, so the
            // size must travel with the pointer.
            return {text.data(), static_cast<std::uint32_t>(text.size())};
        }
        // The array is zero-filled, so the spare byte ends the copy with a NUL.
        auto block = std::make_unique<char[]>(text.size() + 1);
        std::memcpy(block.get(), text.data(), text.size());
        const char* data = block.get();
        document_.strings_.push_back(std::move(block));
        // Only after the copy, since text may be a view of scratch_.
        scratch_.clear();
        in_parts_ = false;
        return {data, static_cast<std::uint32_t>(text.size())};
    }

    Document& document_;
    const char* source_begin_ = nullptr;
    const char* source_end_ = nullptr;
    std::vector<std::uint32_t> open_;
    const char* pending_key_ = nullptr;
    std::uint32_t pending_key_size_ = 0;
    std::string scratch_;
    bool in_parts_ = false;
    std::string number_;
};

Expected<Document> DocumentBuilder::parse(std::string_view text) {
    Document document;
    // Keeps lengths, counts and node indexes within 32 bits, as no text holds more values than
    // characters; the narrowing casts above rely on it.
    if (text.size() >= 0xFFFFFFF0u) return std::unexpected(Error("number out of range"));
    // Strings without escapes point into the document's own copy of the text.
    document.source_ = std::make_unique_for_overwrite<char[]>(text.size() + 1);
    std::memcpy(document.source_.get(), text.data(), text.size());
    document.source_[text.size()] = '\0';
    document.source_size_ = text.size();
    const std::string_view source = document.source();
    // Constructs the builder inside the parser from document, so the source has to be in place by
    // now.
    boost::json::basic_parser<DocumentBuilder> parser(options(), document);
    boost::json::error_code ec;
    // The false says that no more text follows, so an unfinished value is an error instead of a
    // pause.
    const std::size_t used = parser.write_some(false, source.data(), source.size(), ec);
    // write_some stops without an error after one complete value, so the length check is what
    // refuses {} x. The parser's error code only signals failure; its kind is not passed on.
    if (ec || used != source.size()) return std::unexpected(syntax_error(source));
    return document;
}

Document::Document() = default;
// The text and the copied strings live in heap blocks that change owner without moving, so the
// pointers in the nodes stay valid.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Expected<Document> parse(std::string_view text) { return DocumentBuilder::parse(text); }

}  // namespace platform::json
