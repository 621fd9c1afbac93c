/*
 * Converts free JSON values between their forms: a parsed document into an owned tree, and that
 * tree into JSON output or debug text. Value::from copies a ValueRef recursively, and the writers
 * walk the result the same way, testing which alternative a value holds. Numbers branch on their
 * kind in each direction, so integers are never routed through a double.
 */
#include "platform/json/free_value.h"

#include <charconv>

#include "platform/text/debug.h"
#include "platform/text/float.h"

namespace platform::json {

// Only the field that matches kind_ is meaningful. 24 bytes hold any 64-bit integer with its sign,
// so the integer conversions can't run out of room.
void Number::write(std::string& out) const {
    char buffer[24];
    switch (kind_) {
        case Kind::unsigned_integer: {
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, u_);
            out.append(buffer, end);
            break;
        }
        case Kind::signed_integer: {
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, i_);
            out.append(buffer, end);
            break;
        }
        case Kind::floating: text::write_float_json(out, f_); break;
    }
}

// Strings and keys are copied, so the result stays usable after the document is gone. The
// recursion goes as deep as the input is nested.
Value Value::from(ValueRef value) {
    switch (value.kind()) {
        case json::Kind::null: return Value();
        case json::Kind::boolean: return Value(value.as_bool());
        // from_i64 stores non-negative values as unsigned, so 5 compares equal whether the parser
        // reported it as int64 or uint64.
        case json::Kind::int64: return Value(Number::from_i64(value.as_int64()));
        case json::Kind::uint64: return Value(Number::from_u64(value.as_uint64()));
        case json::Kind::float64: return Value(Number::from_f64(value.as_double()));
        case json::Kind::string: return Value(std::string(value.as_string()));
        case json::Kind::array: {
            Array items;
            items.reserve(value.size());
            for (ValueRef item : value) items.push_back(from(item));
            return Value(std::move(items));
        }
        case json::Kind::object: {
            Object members;
            // Assigning over an existing key makes the last duplicate win: {"a":1,"a":2} keeps 2.
            // A plain insert would keep 1.
            for (ValueRef member : value) members.insert_or_assign(std::string(member.key()), from(member));
            return Value(std::move(members));
        }
    }
    return Value();
}

// Returns null both for a value that isn't an object and for a missing key; a member that holds
// JSON null gives a valid pointer to a null Value. The map's transparent comparison looks the view
// up without building a string. The pointer lasts only as long as the member stays in the map.
const Value* Value::find(std::string_view key) const {
    const Object* object = if_object();
    if (!object) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
}

void Writer<Number>::write(Output& out, const Number& value) {
    switch (value.kind()) {
        case Number::Kind::unsigned_integer: out.integer(value.as_u64()); break;
        case Number::Kind::signed_integer: out.integer(value.as_i64()); break;
        case Number::Kind::floating: out.number(value.as_f64()); break;
    }
}

// At most one branch applies, as a Value holds a single alternative. An alternative added to the
// variant needs a branch here and in the debug writer, or it would write nothing.
void Writer<Value>::write(Output& out, const Value& value) {
    if (value.is_null()) {
        out.null();
    } else if (const bool* b = value.if_bool()) {
        out.boolean(*b);
    } else if (const Number* n = value.if_number()) {
        Writer<Number>::write(out, *n);
    } else if (const std::string* s = value.if_string()) {
        out.string(*s);
    } else if (const Value::Array* a = value.if_array()) {
        out.begin_array();
        for (const Value& item : *a) write(out, item);
        out.end_array();
    } else if (const Value::Object* o = value.if_object()) {
        out.begin_object();
        for (const auto& [key, item] : *o) {
            // The key goes out before its value, and the map's order makes the keys ascend.
            out.key(key);
            write(out, item);
        }
        out.end_object();
    }
}

}  // namespace platform::json

namespace platform::text {

void Debug<platform::json::Number>::write(std::string& out, const platform::json::Number& value) {
    out.append("Number(");
    // Floats use the debug format here, whereas Number::write gives the JSON form; integers look
    // the same in both.
    if (value.is_f64()) {
        write_float_debug(out, value.as_f64());
    } else {
        value.write(out);
    }
    out.push_back(')');
}

void Debug<platform::json::Value>::write(std::string& out, const platform::json::Value& value) {
    using platform::json::Value;
    if (value.is_null()) {
        out.append("Null");
    } else if (const bool* b = value.if_bool()) {
        out.append(*b ? "Bool(true)" : "Bool(false)");
    } else if (const auto* n = value.if_number()) {
        // The number writer adds its own "Number(...)" wrapper, so none is added here.
        Debug<platform::json::Number>::write(out, *n);
    } else if (const std::string* s = value.if_string()) {
        out.append("String(");
        write_str_debug(out, *s);
        out.push_back(')');
    } else if (const Value::Array* a = value.if_array()) {
        out.append("Array ");
        DebugList list(out);
        for (const Value& item : *a) list.entry(item);
        list.finish();
    } else if (const Value::Object* o = value.if_object()) {
        out.append("Object ");
        DebugMap map(out);
        for (const auto& [key, item] : *o) map.entry(key, item);
        map.finish();
    }
}

}  // namespace platform::text
