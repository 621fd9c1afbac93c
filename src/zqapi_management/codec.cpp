#include "zqapi_management/codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/struct.pb.h>

#include "platform/json/read.h"
#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "platform/text/utf8.h"
#include "zqapi_management/proto/options.pb.h"

namespace zqapi_management {

namespace {

namespace pb = google::protobuf;
namespace json = platform::json;
using FD = pb::FieldDescriptor;

constexpr int kRecursionLimit = 100;

// The management messages add their (message, field) pair to errors; map entry records and the well-known types
// add none.
bool adds_context(const pb::Descriptor* descriptor) {
    return !descriptor->options().map_entry() && descriptor->full_name().starts_with("zq.management.");
}

bool is_value(const pb::Descriptor* descriptor) { return descriptor == pb::Value::descriptor(); }

// ---------------------------------------------------------------------------------------------------------
// Decoding: the bytes are checked against the descriptor before libprotobuf parses them.

constexpr std::string_view kWireTypeNames[] = {"Varint",     "SixtyFourBit", "LengthDelimited",
                                               "StartGroup", "EndGroup",     "ThirtyTwoBit"};

int expected_wire_type(const FD* field) {
    switch (field->type()) {
        case FD::TYPE_DOUBLE:
        case FD::TYPE_FIXED64:
        case FD::TYPE_SFIXED64: return 1;
        case FD::TYPE_FLOAT:
        case FD::TYPE_FIXED32:
        case FD::TYPE_SFIXED32: return 5;
        case FD::TYPE_STRING:
        case FD::TYPE_BYTES:
        case FD::TYPE_MESSAGE: return 2;
        case FD::TYPE_GROUP: return 3;
        default: return 0;
    }
}

class Checker {
public:
    explicit Checker(const std::uint8_t* buffer_end) : buffer_end_(buffer_end) {}

    // Checks one message's fields in [p, end); `depth` counts the levels below the message decoding started with.
    std::expected<void, DecodeError> message(const pb::Descriptor* descriptor, const std::uint8_t*& p,
                                             const std::uint8_t* end, int depth) {
        while (p < end) {
            auto key = read_key(p);
            if (!key) return std::unexpected(std::move(key.error()));
            const int wire_type = static_cast<int>(*key & 7);
            const int number = static_cast<int>(*key >> 3);
            if (wire_type == 4) return fail("unexpected end group tag");
            const FD* field = descriptor->FindFieldByNumber(number);
            if (field == nullptr) {
                if (auto skipped = skip(wire_type, number, p, depth); !skipped) return skipped;
            } else if (auto read = known(field, wire_type, p, depth); !read) {
                DecodeError error = std::move(read.error());
                if (adds_context(descriptor)) error.push_context(descriptor->name(), field->name());
                return std::unexpected(std::move(error));
            }
            if (p > end) return fail("delimited length exceeded");
        }
        return {};
    }

private:
    static std::unexpected<DecodeError> fail(std::string text) { return std::unexpected(DecodeError(std::move(text))); }

    std::expected<std::uint64_t, DecodeError> varint(const std::uint8_t*& p) {
        std::uint64_t value = 0;
        for (int i = 0; i < 10; ++i) {
            if (p >= buffer_end_) return fail("invalid varint");
            const std::uint8_t byte = *p++;
            if (i == 9 && byte > 1) return fail("invalid varint");
            value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) return value;
        }
        return fail("invalid varint");
    }

    std::expected<std::uint64_t, DecodeError> read_key(const std::uint8_t*& p) {
        auto key = varint(p);
        if (!key) return key;
        if (*key > 0xFFFFFFFFull) return fail("invalid key value: " + std::to_string(*key));
        const std::uint64_t wire_type = *key & 7;
        if (wire_type > 5) return fail("invalid wire type value: " + std::to_string(wire_type));
        if ((*key >> 3) == 0) return fail("invalid tag value: 0");
        return key;
    }

    std::expected<void, DecodeError> advance(const std::uint8_t*& p, std::uint64_t count) {
        if (count > static_cast<std::uint64_t>(buffer_end_ - p)) return fail("buffer underflow");
        p += count;
        return {};
    }

    std::expected<std::uint64_t, DecodeError> length(const std::uint8_t*& p) {
        auto size = varint(p);
        if (!size) return size;
        if (*size > static_cast<std::uint64_t>(buffer_end_ - p)) return fail("buffer underflow");
        return size;
    }

    std::expected<void, DecodeError> skip(int wire_type, int number, const std::uint8_t*& p, int depth) {
        switch (wire_type) {
            case 0: {
                auto v = varint(p);
                if (!v) return std::unexpected(std::move(v.error()));
                return {};
            }
            case 1: return advance(p, 8);
            case 5: return advance(p, 4);
            case 2: {
                auto size = length(p);
                if (!size) return std::unexpected(std::move(size.error()));
                p += *size;
                return {};
            }
            case 3: {
                if (depth + 1 > kRecursionLimit) return fail("recursion limit reached");
                for (;;) {
                    auto key = read_key(p);
                    if (!key) return std::unexpected(std::move(key.error()));
                    const int inner_type = static_cast<int>(*key & 7);
                    const int inner_number = static_cast<int>(*key >> 3);
                    if (inner_type == 4) {
                        if (inner_number != number) return fail("unexpected end group tag");
                        return {};
                    }
                    if (auto skipped = skip(inner_type, inner_number, p, depth + 1); !skipped) return skipped;
                }
            }
            default: return fail("unexpected end group tag");
        }
    }

    std::expected<void, DecodeError> known(const FD* field, int wire_type, const std::uint8_t*& p, int depth) {
        int expected = expected_wire_type(field);
        // A packed list of numbers arrives length-delimited.
        const bool packed = field->is_packable() && wire_type == 2;
        if (wire_type != expected && !packed) {
            return fail(std::string("invalid wire type: ") + std::string(kWireTypeNames[wire_type]) + " (expected " +
                        std::string(kWireTypeNames[expected]) + ")");
        }
        if (packed) {
            auto size = length(p);
            if (!size) return std::unexpected(std::move(size.error()));
            const std::uint8_t* end = p + *size;
            while (p < end) {
                auto element = expected == 0 ? skip(0, 0, p, depth) : advance(p, expected == 1 ? 8 : 4);
                if (!element) return element;
            }
            if (p > end) return fail("delimited length exceeded");
            return {};
        }
        switch (expected) {
            case 0: {
                auto v = varint(p);
                if (!v) return std::unexpected(std::move(v.error()));
                return {};
            }
            case 1: return advance(p, 8);
            case 5: return advance(p, 4);
            default: break;
        }
        auto size = length(p);
        if (!size) return std::unexpected(std::move(size.error()));
        const std::uint8_t* end = p + *size;
        if (field->type() == FD::TYPE_STRING) {
            const std::string_view text(reinterpret_cast<const char*>(p), *size);
            if (!platform::text::is_valid_utf8(text)) return fail("invalid string value: data is not UTF-8 encoded");
            p = end;
            return {};
        }
        if (field->type() == FD::TYPE_BYTES) {
            p = end;
            return {};
        }
        if (depth + 1 > kRecursionLimit) return fail("recursion limit reached");
        if (auto nested = message(field->message_type(), p, end, depth + 1); !nested) return nested;
        if (p > end) return fail("delimited length exceeded");
        return {};
    }

    const std::uint8_t* buffer_end_;
};

// ---------------------------------------------------------------------------------------------------------
// Enumeration-typed int32 fields (`(zq.management.enum_type)`).

const pb::EnumDescriptor* enum_of(const FD* field) {
    if (field->cpp_type() != FD::CPPTYPE_INT32) return nullptr;
    const std::string& name = field->options().GetExtension(zq::management::enum_type);
    if (name.empty()) return nullptr;
    return pb::DescriptorPool::generated_pool()->FindEnumTypeByName(name);
}

bool has_text_form(const pb::EnumValueDescriptor* value) {
    return !value->options().GetExtension(zq::management::no_text_form);
}

// ARBITRAGE_TP -> ArbitrageTp.
std::string pascal_case(std::string_view name) {
    std::string out;
    bool upper = true;
    for (char c : name) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? c : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        upper = false;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Map fields, seen as lists of entry records: entries sorted by key for the JSON and debug forms.

std::vector<const pb::Message*> sorted_entries(const pb::Message& message, const FD* field) {
    const pb::Reflection* reflection = message.GetReflection();
    const int count = reflection->FieldSize(message, field);
    std::vector<const pb::Message*> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) entries.push_back(&reflection->GetRepeatedMessage(message, field, i));
    const FD* key = field->message_type()->map_key();
    std::ranges::stable_sort(entries, [key](const pb::Message* a, const pb::Message* b) {
        return a->GetReflection()->GetString(*a, key) < b->GetReflection()->GetString(*b, key);
    });
    return entries;
}

// ---------------------------------------------------------------------------------------------------------
// JSON writing

json::Result write_message(json::Output& out, const pb::Message& message);

void write_value(json::Output& out, const pb::Value& value) {
    switch (value.kind_case()) {
        case pb::Value::kNumberValue: out.number(value.number_value()); return;
        case pb::Value::kStringValue: out.string(value.string_value()); return;
        case pb::Value::kBoolValue: out.boolean(value.bool_value()); return;
        case pb::Value::kStructValue: {
            std::vector<const std::string*> keys;
            for (const auto& [key, _] : value.struct_value().fields()) keys.push_back(&key);
            std::ranges::sort(keys, [](const std::string* a, const std::string* b) { return *a < *b; });
            out.begin_object();
            for (const std::string* key : keys) {
                out.key(*key);
                write_value(out, value.struct_value().fields().at(*key));
            }
            out.end_object();
            return;
        }
        case pb::Value::kListValue:
            out.begin_array();
            for (const pb::Value& element : value.list_value().values()) write_value(out, element);
            out.end_array();
            return;
        default: out.null(); return;
    }
}

json::Result write_scalar(json::Output& out, const pb::Message& message, const FD* field, int index) {
    const pb::Reflection* r = message.GetReflection();
    const bool repeated = index >= 0;
    switch (field->cpp_type()) {
        case FD::CPPTYPE_STRING:
            out.string(repeated ? r->GetRepeatedString(message, field, index) : r->GetString(message, field));
            return {};
        case FD::CPPTYPE_INT64:
            out.integer(repeated ? r->GetRepeatedInt64(message, field, index) : r->GetInt64(message, field));
            return {};
        case FD::CPPTYPE_UINT64:
            out.integer(repeated ? r->GetRepeatedUInt64(message, field, index) : r->GetUInt64(message, field));
            return {};
        case FD::CPPTYPE_INT32: {
            const std::int32_t number =
                repeated ? r->GetRepeatedInt32(message, field, index) : r->GetInt32(message, field);
            if (const pb::EnumDescriptor* type = enum_of(field)) {
                const pb::EnumValueDescriptor* value = type->FindValueByNumber(number);
                if (value == nullptr || !has_text_form(value))
                    return std::unexpected(json::Error("Unknown variant " + std::to_string(number)));
                out.string(value->name());
                return {};
            }
            out.integer(static_cast<std::int64_t>(number));
            return {};
        }
        case FD::CPPTYPE_UINT32:
            out.integer(static_cast<std::uint64_t>(repeated ? r->GetRepeatedUInt32(message, field, index)
                                                            : r->GetUInt32(message, field)));
            return {};
        case FD::CPPTYPE_BOOL:
            out.boolean(repeated ? r->GetRepeatedBool(message, field, index) : r->GetBool(message, field));
            return {};
        case FD::CPPTYPE_DOUBLE:
            out.number(repeated ? r->GetRepeatedDouble(message, field, index) : r->GetDouble(message, field));
            return {};
        case FD::CPPTYPE_FLOAT:
            out.number(repeated ? r->GetRepeatedFloat(message, field, index) : r->GetFloat(message, field));
            return {};
        case FD::CPPTYPE_ENUM:
            out.integer(static_cast<std::int64_t>(repeated ? r->GetRepeatedEnumValue(message, field, index)
                                                           : r->GetEnumValue(message, field)));
            return {};
        case FD::CPPTYPE_MESSAGE: {
            const pb::Message& nested =
                repeated ? r->GetRepeatedMessage(message, field, index) : r->GetMessage(message, field);
            if (is_value(field->message_type())) {
                write_value(out, static_cast<const pb::Value&>(nested));
                return {};
            }
            return write_message(out, nested);
        }
    }
    return {};
}

json::Result write_field(json::Output& out, const pb::Message& message, const FD* field) {
    const pb::Reflection* r = message.GetReflection();
    if (field->is_map()) {
        const FD* value_field = field->message_type()->map_value();
        out.begin_object();
        for (const pb::Message* entry : sorted_entries(message, field)) {
            out.key(entry->GetReflection()->GetString(*entry, field->message_type()->map_key()));
            if (auto written = write_scalar(out, *entry, value_field, -1); !written) return written;
        }
        out.end_object();
        return {};
    }
    if (field->is_repeated()) {
        out.begin_array();
        for (int i = 0, n = r->FieldSize(message, field); i < n; ++i) {
            if (auto written = write_scalar(out, message, field, i); !written) return written;
        }
        out.end_array();
        return {};
    }
    if (field->has_presence() && !r->HasField(message, field)) {
        out.null();
        return {};
    }
    return write_scalar(out, message, field, -1);
}

json::Result write_message(json::Output& out, const pb::Message& message) {
    const pb::Descriptor* descriptor = message.GetDescriptor();
    out.begin_object();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FD* field = descriptor->field(i);
        out.key(field->name());
        if (auto written = write_field(out, message, field); !written) return written;
    }
    out.end_object();
    return {};
}

// ---------------------------------------------------------------------------------------------------------
// JSON reading

json::Result read_message(json::ValueRef value, pb::Message& message, std::string_view skip_member);

void read_value(json::ValueRef value, pb::Value& out) {
    switch (value.kind()) {
        case json::Kind::null: out.set_null_value(pb::NULL_VALUE); return;
        case json::Kind::boolean: out.set_bool_value(value.as_bool()); return;
        case json::Kind::string: out.set_string_value(std::string(value.as_string())); return;
        case json::Kind::array: {
            pb::ListValue* list = out.mutable_list_value();
            for (json::ValueRef element : value) read_value(element, *list->add_values());
            return;
        }
        case json::Kind::object: {
            pb::Struct* fields = out.mutable_struct_value();
            for (json::ValueRef member : value) {
                pb::Value& slot = (*fields->mutable_fields())[std::string(member.key())];
                slot.Clear();
                read_value(member, slot);
            }
            return;
        }
        default: out.set_number_value(value.number_as_double()); return;
    }
}

std::string_view struct_name(const pb::Descriptor* descriptor) { return descriptor->name(); }

// Reads one element of a field (a singular field's value, a list element or a map entry's value) into the
// message; `slot` is the message for message-typed elements.
json::Result read_scalar(json::ValueRef value, pb::Message& message, const FD* field, bool add) {
    const pb::Reflection* r = message.GetReflection();
    switch (field->cpp_type()) {
        case FD::CPPTYPE_STRING: {
            std::string text;
            if (auto read = json::Reader<std::string>::read(value, text); !read) return read;
            add ? r->AddString(&message, field, std::move(text)) : r->SetString(&message, field, std::move(text));
            return {};
        }
        case FD::CPPTYPE_INT64: {
            std::int64_t number = 0;
            if (auto read = json::Reader<std::int64_t>::read(value, number); !read) return read;
            add ? r->AddInt64(&message, field, number) : r->SetInt64(&message, field, number);
            return {};
        }
        case FD::CPPTYPE_UINT64: {
            std::uint64_t number = 0;
            if (auto read = json::Reader<std::uint64_t>::read(value, number); !read) return read;
            add ? r->AddUInt64(&message, field, number) : r->SetUInt64(&message, field, number);
            return {};
        }
        case FD::CPPTYPE_INT32: {
            std::int32_t number = 0;
            if (const pb::EnumDescriptor* type = enum_of(field)) {
                if (!value.is_string()) return std::unexpected(json::detail::type_error(value, "a string"));
                std::vector<std::string_view> forms;
                const pb::EnumValueDescriptor* found = nullptr;
                for (int i = 0; i < type->value_count(); ++i) {
                    const pb::EnumValueDescriptor* candidate = type->value(i);
                    if (!has_text_form(candidate)) continue;
                    forms.push_back(candidate->name());
                    if (found == nullptr && candidate->name() == value.as_string()) found = candidate;
                }
                if (found == nullptr) return std::unexpected(json::Error::unknown_variant(value.as_string(), forms));
                number = found->number();
            } else if (auto read = json::Reader<std::int32_t>::read(value, number); !read) {
                return read;
            }
            add ? r->AddInt32(&message, field, number) : r->SetInt32(&message, field, number);
            return {};
        }
        case FD::CPPTYPE_UINT32: {
            std::uint32_t number = 0;
            if (auto read = json::Reader<std::uint32_t>::read(value, number); !read) return read;
            add ? r->AddUInt32(&message, field, number) : r->SetUInt32(&message, field, number);
            return {};
        }
        case FD::CPPTYPE_BOOL: {
            bool flag = false;
            if (auto read = json::Reader<bool>::read(value, flag); !read) return read;
            add ? r->AddBool(&message, field, flag) : r->SetBool(&message, field, flag);
            return {};
        }
        case FD::CPPTYPE_DOUBLE:
        case FD::CPPTYPE_FLOAT: {
            double number = 0;
            if (auto read = json::Reader<double>::read(value, number); !read) return read;
            if (field->cpp_type() == FD::CPPTYPE_FLOAT) {
                add ? r->AddFloat(&message, field, static_cast<float>(number))
                    : r->SetFloat(&message, field, static_cast<float>(number));
            } else {
                add ? r->AddDouble(&message, field, number) : r->SetDouble(&message, field, number);
            }
            return {};
        }
        case FD::CPPTYPE_ENUM: {
            std::int32_t number = 0;
            if (auto read = json::Reader<std::int32_t>::read(value, number); !read) return read;
            add ? r->AddEnumValue(&message, field, number) : r->SetEnumValue(&message, field, number);
            return {};
        }
        case FD::CPPTYPE_MESSAGE: {
            pb::Message* nested = add ? r->AddMessage(&message, field) : r->MutableMessage(&message, field);
            if (is_value(field->message_type())) {
                read_value(value, static_cast<pb::Value&>(*nested));
                return {};
            }
            return read_message(value, *nested, {});
        }
    }
    return {};
}

json::Result read_field(json::ValueRef value, pb::Message& message, const FD* field) {
    const pb::Reflection* r = message.GetReflection();
    if (field->is_map()) {
        if (!value.is_object()) return std::unexpected(json::detail::type_error(value, "a map"));
        const pb::Descriptor* entry_type = field->message_type();
        std::vector<std::string_view> keys;
        for (json::ValueRef member : value) {
            // A key given twice keeps the later value.
            const auto seen = std::ranges::find(keys, member.key());
            pb::Message* entry = seen == keys.end() ? r->AddMessage(&message, field)
                                                    : r->MutableRepeatedMessage(&message, field, seen - keys.begin());
            if (seen == keys.end()) keys.push_back(member.key());
            entry->Clear();
            entry->GetReflection()->SetString(entry, entry_type->map_key(), std::string(member.key()));
            if (auto read = read_scalar(member, *entry, entry_type->map_value(), false); !read) return read;
        }
        return {};
    }
    if (field->is_repeated()) {
        if (!value.is_array()) return std::unexpected(json::detail::type_error(value, "a sequence"));
        for (json::ValueRef element : value) {
            if (auto read = read_scalar(element, message, field, true); !read) return read;
        }
        return {};
    }
    if (field->has_presence() && value.is_null()) {
        r->ClearField(&message, field);
        return {};
    }
    return read_scalar(value, message, field, false);
}

// Fields that a JSON object may leave out: optional scalars and message fields.
bool may_be_missing(const FD* field) { return !field->is_repeated() && field->has_presence(); }

json::Result read_message(json::ValueRef value, pb::Message& message, std::string_view skip_member) {
    const pb::Descriptor* descriptor = message.GetDescriptor();
    const std::string expecting = "struct " + std::string(struct_name(descriptor));
    const int count = descriptor->field_count();
    if (value.is_array()) {
        if (value.size() < static_cast<std::size_t>(count)) {
            return std::unexpected(json::Error::invalid_length(
                value.size(), expecting + " with " + std::to_string(count) + (count == 1 ? " element" : " elements")));
        }
        if (value.size() > static_cast<std::size_t>(count))
            return std::unexpected(json::Error::invalid_length(value.size(), "fewer elements in array"));
        int i = 0;
        for (json::ValueRef element : value) {
            if (auto read = read_field(element, message, descriptor->field(i++)); !read) return read;
        }
        return {};
    }
    if (!value.is_object()) return std::unexpected(json::detail::type_error(value, expecting));
    std::vector<bool> seen(count, false);
    for (json::ValueRef member : value) {
        if (!skip_member.empty() && member.key() == skip_member) continue;
        const FD* field = descriptor->FindFieldByName(std::string(member.key()));
        if (field == nullptr) continue;
        if (seen[field->index()]) return std::unexpected(json::Error::duplicate_field(field->name()));
        seen[field->index()] = true;
        if (auto read = read_field(member, message, field); !read) return read;
    }
    for (int i = 0; i < count; ++i) {
        if (!seen[i] && !may_be_missing(descriptor->field(i)))
            return std::unexpected(json::Error::missing_field(descriptor->field(i)->name()));
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------
// Debug form

void debug_message(std::string& out, const pb::Message& message);

void debug_value(std::string& out, const pb::Value& value) {
    switch (value.kind_case()) {
        case pb::Value::kNullValue: out += "Null"; return;
        case pb::Value::kNumberValue: platform::text::write_float_debug(out, value.number_value()); return;
        case pb::Value::kStringValue: platform::text::write_str_debug(out, value.string_value()); return;
        case pb::Value::kBoolValue: out += value.bool_value() ? "true" : "false"; return;
        case pb::Value::kStructValue: {
            std::vector<const std::string*> keys;
            for (const auto& [key, _] : value.struct_value().fields()) keys.push_back(&key);
            std::ranges::sort(keys, [](const std::string* a, const std::string* b) { return *a < *b; });
            out += '{';
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (i) out += ", ";
                platform::text::write_str_debug(out, *keys[i]);
                out += ": ";
                debug_value(out, value.struct_value().fields().at(*keys[i]));
            }
            out += '}';
            return;
        }
        case pb::Value::kListValue: {
            out += '[';
            for (int i = 0; i < value.list_value().values_size(); ++i) {
                if (i) out += ", ";
                debug_value(out, value.list_value().values(i));
            }
            out += ']';
            return;
        }
        default: out += "Unset"; return;
    }
}

void debug_scalar(std::string& out, const pb::Message& message, const FD* field, int index) {
    const pb::Reflection* r = message.GetReflection();
    const bool repeated = index >= 0;
    switch (field->cpp_type()) {
        case FD::CPPTYPE_STRING:
            platform::text::write_str_debug(
                out, repeated ? r->GetRepeatedString(message, field, index) : r->GetString(message, field));
            return;
        case FD::CPPTYPE_INT64:
            out += std::to_string(repeated ? r->GetRepeatedInt64(message, field, index) : r->GetInt64(message, field));
            return;
        case FD::CPPTYPE_UINT64:
            out +=
                std::to_string(repeated ? r->GetRepeatedUInt64(message, field, index) : r->GetUInt64(message, field));
            return;
        case FD::CPPTYPE_INT32: {
            const std::int32_t number =
                repeated ? r->GetRepeatedInt32(message, field, index) : r->GetInt32(message, field);
            const pb::EnumDescriptor* type = enum_of(field);
            const pb::EnumValueDescriptor* value = type ? type->FindValueByNumber(number) : nullptr;
            out += value ? pascal_case(value->name()) : std::to_string(number);
            return;
        }
        case FD::CPPTYPE_UINT32:
            out +=
                std::to_string(repeated ? r->GetRepeatedUInt32(message, field, index) : r->GetUInt32(message, field));
            return;
        case FD::CPPTYPE_BOOL:
            out +=
                (repeated ? r->GetRepeatedBool(message, field, index) : r->GetBool(message, field)) ? "true" : "false";
            return;
        case FD::CPPTYPE_DOUBLE:
            platform::text::write_float_debug(
                out, repeated ? r->GetRepeatedDouble(message, field, index) : r->GetDouble(message, field));
            return;
        case FD::CPPTYPE_FLOAT:
            platform::text::write_float_debug(
                out, repeated ? r->GetRepeatedFloat(message, field, index) : r->GetFloat(message, field));
            return;
        case FD::CPPTYPE_ENUM:
            out += std::to_string(repeated ? r->GetRepeatedEnumValue(message, field, index)
                                           : r->GetEnumValue(message, field));
            return;
        case FD::CPPTYPE_MESSAGE: {
            const pb::Message& nested =
                repeated ? r->GetRepeatedMessage(message, field, index) : r->GetMessage(message, field);
            if (is_value(field->message_type())) {
                debug_value(out, static_cast<const pb::Value&>(nested));
            } else {
                debug_message(out, nested);
            }
            return;
        }
    }
}

void debug_field(std::string& out, const pb::Message& message, const FD* field) {
    const pb::Reflection* r = message.GetReflection();
    if (field->is_map()) {
        out += '{';
        bool first = true;
        for (const pb::Message* entry : sorted_entries(message, field)) {
            if (!first) out += ", ";
            first = false;
            platform::text::write_str_debug(
                out, entry->GetReflection()->GetString(*entry, field->message_type()->map_key()));
            out += ": ";
            debug_scalar(out, *entry, field->message_type()->map_value(), -1);
        }
        out += '}';
        return;
    }
    if (field->is_repeated()) {
        out += '[';
        for (int i = 0, n = r->FieldSize(message, field); i < n; ++i) {
            if (i) out += ", ";
            debug_scalar(out, message, field, i);
        }
        out += ']';
        return;
    }
    if (field->has_presence()) {
        if (!r->HasField(message, field)) {
            out += "None";
            return;
        }
        out += "Some(";
        debug_scalar(out, message, field, -1);
        out += ')';
        return;
    }
    debug_scalar(out, message, field, -1);
}

void debug_message(std::string& out, const pb::Message& message) {
    const pb::Descriptor* descriptor = message.GetDescriptor();
    out += descriptor->name();
    if (descriptor->field_count() == 0) return;
    out += " { ";
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FD* field = descriptor->field(i);
        if (i) out += ", ";
        out += field->name();
        out += ": ";
        if (field->options().GetExtension(zq::management::secret)) {
            out += kSecretMask;
        } else {
            debug_field(out, message, field);
        }
    }
    out += " }";
}

}  // namespace

std::expected<void, DecodeError> merge(google::protobuf::Message& message, std::string_view bytes) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* end = begin + bytes.size();
    const std::uint8_t* p = begin;
    Checker checker(end);
    if (auto checked = checker.message(message.GetDescriptor(), p, end, 0); !checked) return checked;
    // The bytes are sound; libprotobuf's own nesting limit must not differ from the check's.
    pb::io::CodedInputStream input(begin, static_cast<int>(bytes.size()));
    input.SetRecursionLimit(4 * kRecursionLimit);
    if (!message.MergePartialFromCodedStream(&input)) return std::unexpected(DecodeError("recursion limit reached"));
    message.DiscardUnknownFields();
    return {};
}

std::expected<std::size_t, EncodeError> encode(const google::protobuf::Message& message, std::span<std::uint8_t> out) {
    const std::size_t size = message.ByteSizeLong();
    if (size > out.size()) return std::unexpected(EncodeError{size, out.size()});
    message.SerializeWithCachedSizesToArray(out.data());
    return size;
}

std::string encode_to_string(const google::protobuf::Message& message) {
    std::string out;
    out.resize(message.ByteSizeLong());
    message.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}

platform::json::Result write_json(platform::json::Output& out, const google::protobuf::Message& message) {
    return write_message(out, message);
}

std::expected<std::string, platform::json::Error> to_json(const google::protobuf::Message& message) {
    std::string text;
    platform::json::Output out(text);
    if (auto written = write_message(out, message); !written) return std::unexpected(std::move(written.error()));
    return text;
}

platform::json::Result read_json(platform::json::ValueRef value, google::protobuf::Message& message,
                                 std::string_view skip_member) {
    message.Clear();
    return read_message(value, message, skip_member);
}

platform::json::Result read_json_text(std::string_view text, google::protobuf::Message& message) {
    auto document = platform::json::parse(text);
    if (!document) return std::unexpected(std::move(document.error()));
    if (auto read = read_json(document->root(), message); !read) {
        platform::json::Error error = std::move(read.error());
        error.resolve(*document);
        message.Clear();
        return std::unexpected(std::move(error));
    }
    return {};
}

std::string value_to_json(const google::protobuf::Value& value) {
    std::string text;
    platform::json::Output out(text);
    write_value(out, value);
    return text;
}

std::string debug(const google::protobuf::Message& message) {
    std::string out;
    debug_message(out, message);
    return out;
}

}  // namespace zqapi_management
