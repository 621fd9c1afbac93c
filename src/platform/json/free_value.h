#pragma once

// A free JSON value: any JSON, owned. Objects keep their keys in ascending byte order (a key given twice
// keeps its last value), so writing one shows its keys sorted whatever order they were read in. Numbers keep
// their kind: a non-negative integer, a negative integer or a float. The debug form is the system's:
// `Null`, `Bool(true)`, `Number(1)`, `Number(1.5)`, `String("a")`, `Array [..]`, `Object {"a": ..}`.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/read.h"
#include "platform/json/write.h"

namespace platform::json {

class Number {
public:
    enum class Kind : std::uint8_t { unsigned_integer, signed_integer, floating };

    Number() = default;
    static Number from_u64(std::uint64_t v) { return Number(Kind::unsigned_integer, v, 0, 0); }
    // Non-negative values are kept as unsigned integers.
    static Number from_i64(std::int64_t v) {
        return v >= 0 ? from_u64(static_cast<std::uint64_t>(v)) : Number(Kind::signed_integer, 0, v, 0);
    }
    static Number from_f64(double v) { return Number(Kind::floating, 0, 0, v); }

    Kind kind() const { return kind_; }
    bool is_u64() const { return kind_ == Kind::unsigned_integer; }
    bool is_i64() const { return kind_ == Kind::signed_integer || (is_u64() && u_ <= INT64_MAX); }
    bool is_f64() const { return kind_ == Kind::floating; }
    std::uint64_t as_u64() const { return u_; }
    std::int64_t as_i64() const { return kind_ == Kind::signed_integer ? i_ : static_cast<std::int64_t>(u_); }
    double as_f64() const {
        switch (kind_) {
            case Kind::unsigned_integer: return static_cast<double>(u_);
            case Kind::signed_integer: return static_cast<double>(i_);
            default: return f_;
        }
    }
    // The JSON text: "1", "-2", "1.5" (null for a non-finite float).
    void write(std::string& out) const;

    friend bool operator==(const Number&, const Number&) = default;

private:
    Number(Kind kind, std::uint64_t u, std::int64_t i, double f) : kind_(kind), u_(u), i_(i), f_(f) {}
    Kind kind_ = Kind::unsigned_integer;
    std::uint64_t u_ = 0;
    std::int64_t i_ = 0;
    double f_ = 0;
};

class Value {
public:
    using Array = std::vector<Value>;
    using Object = std::map<std::string, Value, std::less<>>;

    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(bool v) : data_(v) {}
    Value(Number v) : data_(v) {}
    Value(int v) : data_(Number::from_i64(v)) {}
    Value(std::int64_t v) : data_(Number::from_i64(v)) {}
    Value(std::uint64_t v) : data_(Number::from_u64(v)) {}
    Value(double v) : data_(Number::from_f64(v)) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(std::string_view v) : data_(std::string(v)) {}
    Value(const char* v) : data_(std::string(v)) {}
    Value(Array v) : data_(std::move(v)) {}
    Value(Object v) : data_(std::move(v)) {}

    // A copy of a parsed value.
    static Value from(ValueRef value);

    bool is_null() const { return std::holds_alternative<std::monostate>(data_); }
    bool is_bool() const { return std::holds_alternative<bool>(data_); }
    bool is_number() const { return std::holds_alternative<Number>(data_); }
    bool is_string() const { return std::holds_alternative<std::string>(data_); }
    bool is_array() const { return std::holds_alternative<Array>(data_); }
    bool is_object() const { return std::holds_alternative<Object>(data_); }

    const bool* if_bool() const { return std::get_if<bool>(&data_); }
    const Number* if_number() const { return std::get_if<Number>(&data_); }
    const std::string* if_string() const { return std::get_if<std::string>(&data_); }
    const Array* if_array() const { return std::get_if<Array>(&data_); }
    const Object* if_object() const { return std::get_if<Object>(&data_); }
    Array* if_array() { return std::get_if<Array>(&data_); }
    Object* if_object() { return std::get_if<Object>(&data_); }

    // Object member by key, or nullptr.
    const Value* find(std::string_view key) const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
};

template <>
struct Reader<Value> {
    static std::string_view expecting() { return "any valid JSON value"; }
    static Result read(ValueRef value, Value& out) {
        out = Value::from(value);
        return {};
    }
};

template <>
struct Writer<Value> {
    static void write(Output& out, const Value& value);
};

template <>
struct Writer<Number> {
    static void write(Output& out, const Number& value);
};

}  // namespace platform::json

namespace platform::text {
template <class T>
struct Debug;
template <>
struct Debug<platform::json::Value> {
    static void write(std::string& out, const platform::json::Value& value);
};
template <>
struct Debug<platform::json::Number> {
    static void write(std::string& out, const platform::json::Number& value);
};
}  // namespace platform::text
