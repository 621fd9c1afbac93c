#pragma once

// The management messages' three forms, driven by their descriptors (one implementation for every message):
//
// - protobuf: `merge`/`decode` check the bytes against the descriptor first (the error texts and context pairs
//   of decode_error.h, nesting limit 100), then let libprotobuf parse them; unknown fields are dropped.
//   `encode` writes libprotobuf's bytes.
// - JSON over platform/json: every field under its proto name in number order, defaults included, absent
//   optional and message fields as null, int64 as numbers, google.protobuf.Value as the JSON value it holds;
//   read from an object (unknown members skipped) or from an array of the field values.
// - debug: `Name { field: value, ... }`; a field marked `(zq.management.secret)` shows only its name and a mask.
//
// Heavy (protobuf headers): include only inside src/zqapi_management and its tests.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <google/protobuf/message.h>

#include "platform/json/error.h"
#include "platform/json/value.h"
#include "platform/json/write.h"
#include "zqapi_management/decode_error.h"

namespace google::protobuf {
class Value;
}

namespace zqapi_management {

// What the debug form prints in place of a secret field's value.
inline constexpr std::string_view kSecretMask = "<redacted>";

// Merges `bytes` into `message`; all or nothing: on an error the message is unchanged.
std::expected<void, DecodeError> merge(google::protobuf::Message& message, std::string_view bytes);

template <class M>
std::expected<M, DecodeError> decode(std::string_view bytes) {
    M message;
    if (auto merged = merge(message, bytes); !merged) return std::unexpected(std::move(merged.error()));
    return message;
}

// Writes the encoding into `out` and returns its length; fails, writing nothing, when `out` is too small.
std::expected<std::size_t, EncodeError> encode(const google::protobuf::Message& message, std::span<std::uint8_t> out);
std::string encode_to_string(const google::protobuf::Message& message);

// JSON form. Writing fails only for an enumeration-typed int32 whose value has no text form ("Unknown variant 6").
platform::json::Result write_json(platform::json::Output& out, const google::protobuf::Message& message);
std::expected<std::string, platform::json::Error> to_json(const google::protobuf::Message& message);
// Reads into `message` (cleared first). `skip_member` names one object member to pass over (the envelope's "@type").
platform::json::Result read_json(platform::json::ValueRef value, google::protobuf::Message& message,
                                 std::string_view skip_member = {});
platform::json::Result read_json_text(std::string_view text, google::protobuf::Message& message);

template <class M>
platform::json::Expected<M> from_json(std::string_view text) {
    M message;
    if (auto read = read_json_text(text, message); !read) return std::unexpected(std::move(read.error()));
    return message;
}

// The JSON value a google.protobuf.Value holds, as text (a struct as an object, null and unset as null).
std::string value_to_json(const google::protobuf::Value& value);

// The one-line debug form, secrets masked.
std::string debug(const google::protobuf::Message& message);

}  // namespace zqapi_management
