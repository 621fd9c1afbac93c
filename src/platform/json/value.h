#pragma once

// The parsed form of a JSON text: a read-only tree that keeps everything the text says. Objects keep their
// members in text order, duplicates included; numbers keep their kind (an integer literal stays an exact
// signed or unsigned 64-bit integer, anything else is a double) and their literal text; every value knows
// where it stands in the text so that reading errors can name a line and column.
//
// A Document owns the tree and a copy of the text; ValueRef is a cheap handle to one value inside it and
// lives no longer than the Document.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/error.h"

namespace platform::json {

enum class Kind : std::uint8_t { null, boolean, int64, uint64, float64, string, array, object };

namespace detail {

// One value of the tree. Values are stored in text order (a container is followed by its whole subtree),
// so the next sibling of a value lies `subtree` nodes further on.
struct Node {
    Kind kind = Kind::null;
    bool boolean = false;
    // float64 only: an integer literal beyond the 64-bit range, whose text `string` and `size` then hold (its
    // double is worked out from the text on demand), so that wider integer readers take it exactly.
    bool wide_integer = false;
    std::uint32_t size = 0;     // string: length; array/object: number of elements/members
    std::uint32_t subtree = 1;  // nodes in this value's subtree, itself included
    std::uint32_t key_size = 0;
    const char* key = nullptr;  // object member: the (unescaped) key
    union {
        std::int64_t int64;
        std::uint64_t uint64;
        double float64;
        const char* string;  // unescaped text, `size` bytes
    };
    Node() : int64(0) {}
};

}  // namespace detail

class ValueRef;

// Iteration over the elements of an array or the members of an object.
class ValueIterator {
public:
    ValueIterator() = default;
    explicit ValueIterator(const detail::Node* node) : node_(node) {}
    ValueRef operator*() const;
    ValueIterator& operator++() {
        node_ += node_->subtree;
        return *this;
    }
    friend bool operator==(const ValueIterator&, const ValueIterator&) = default;

private:
    const detail::Node* node_ = nullptr;
};

class ValueRef {
public:
    ValueRef() = default;
    explicit ValueRef(const detail::Node* node) : node_(node) {}

    Kind kind() const { return node_->kind; }
    bool is_null() const { return node_->kind == Kind::null; }
    bool is_bool() const { return node_->kind == Kind::boolean; }
    bool is_string() const { return node_->kind == Kind::string; }
    bool is_array() const { return node_->kind == Kind::array; }
    bool is_object() const { return node_->kind == Kind::object; }
    bool is_number() const {
        return node_->kind == Kind::int64 || node_->kind == Kind::uint64 || node_->kind == Kind::float64;
    }
    bool is_integer() const { return node_->kind == Kind::int64 || node_->kind == Kind::uint64; }

    // Unchecked accessors: call only for the matching kind.
    bool as_bool() const { return node_->boolean; }
    std::int64_t as_int64() const { return node_->int64; }
    std::uint64_t as_uint64() const { return node_->uint64; }
    double as_double() const { return node_->wide_integer ? wide_integer_double() : node_->float64; }
    // A float64 value written as an integer literal beyond the 64-bit range ("-" and digits, or digits alone);
    // integer_literal() is then that text.
    bool is_wide_integer() const { return node_->kind == Kind::float64 && node_->wide_integer; }
    std::string_view integer_literal() const { return {node_->string, node_->size}; }
    std::string_view as_string() const { return {node_->string, node_->size}; }
    // Any number as a double (integers converted to the nearest double).
    double number_as_double() const {
        switch (node_->kind) {
            case Kind::int64: return static_cast<double>(node_->int64);
            case Kind::uint64: return static_cast<double>(node_->uint64);
            default: return as_double();
        }
    }

    // Arrays and objects: number of elements or members (duplicates counted), iteration, and lookup.
    std::size_t size() const { return node_->size; }
    ValueIterator begin() const { return ValueIterator(node_ + 1); }
    ValueIterator end() const { return ValueIterator(node_ + node_->subtree); }
    // Object member key (valid for values that are members of an object).
    std::string_view key() const { return {node_->key, node_->key_size}; }
    // First member with this key, or an invalid ref.
    ValueRef find(std::string_view key) const;
    // The n-th element of an array (linear walk).
    ValueRef at(std::size_t index) const;

    bool valid() const { return node_ != nullptr; }
    explicit operator bool() const { return valid(); }

    const detail::Node* node() const { return node_; }

private:
    double wide_integer_double() const;

    const detail::Node* node_ = nullptr;
};

inline ValueRef ValueIterator::operator*() const { return ValueRef(node_); }

// A parsed JSON text. Movable, not copyable.
class Document {
public:
    Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    ValueRef root() const { return ValueRef(nodes_.data()); }
    // The text the document was parsed from.
    std::string_view source() const { return {source_.get(), source_size_}; }
    bool contains(const ValueRef& value) const {
        return !nodes_.empty() && value.node() >= nodes_.data() && value.node() < nodes_.data() + nodes_.size();
    }

    // Where a value stands in the text: offsets of its first character, just past it, and (for an object
    // member) just past its key's closing quote. Worked out by a scan of the text: meant for error reports
    // and the rare reader that wants a number's literal text, not for every value.
    struct Span {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        std::uint32_t key_end = 0;
    };
    Span span(const ValueRef& value) const;
    // The literal text of a value as it stood in the source ("1.50", "-0", "1e3", "\"a\\u0041\"").
    std::string_view literal(const ValueRef& value) const {
        const Span s = span(value);
        return source().substr(s.begin, s.end - s.begin);
    }

private:
    friend class DocumentBuilder;
    // A heap copy of the text: values point into it, so it must not move with the Document.
    std::unique_ptr<char[]> source_;
    std::size_t source_size_ = 0;
    std::vector<detail::Node> nodes_;
    std::vector<std::unique_ptr<char[]>> strings_;  // storage of strings and keys that differ from the source
};

// Parses one JSON value with nothing but white space around it. Syntax errors carry the texts the system
// shows ("EOF while parsing a value", "trailing characters", "expected `,` or `}`", ...) with the position.
Expected<Document> parse(std::string_view text);

}  // namespace platform::json
