#pragma once

// The process-wide registry of the 40 registered management messages, keyed by type URL, for the packed envelope
// (google.protobuf.Any): unpack an envelope's bytes into a message object whose type the holder does not know,
// pack one, and write and read the envelope's JSON form ({"@type": url, ...the message's members}).
//
// Filled by `register_message_types()`, which the Python module calls once at initialisation (an explicit call,
// so no linker can drop it); nothing is registered later and nothing is removed. Light: no protobuf header.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/error.h"
#include "platform/json/write.h"
#include "zqapi_management/decode_error.h"

namespace zqapi_management {

// The standard type-URL prefix of the envelope type.
inline constexpr std::string_view kTypeUrlPrefix = "type.googleapis.com/";

// A management message object handled without its concrete type. The name operations return constant texts.
class RegisteredMessage {
public:
    virtual ~RegisteredMessage() = default;

    virtual std::string_view message_name() const = 0;
    virtual std::string_view package_name() const = 0;
    virtual std::string_view type_url() const = 0;
    virtual std::expected<std::unique_ptr<RegisteredMessage>, DecodeError> new_from_bytes(
        std::vector<std::uint8_t> bytes) const = 0;
    virtual std::expected<std::vector<std::uint8_t>, EncodeError> encode_to_bytes() const = 0;
    virtual std::string_view registry_name() const = 0;

    // Identifies the concrete message type (the same value for every object of one type).
    virtual const void* type_id() const = 0;
    virtual std::string debug() const = 0;
    virtual std::size_t encoded_len() const = 0;
    virtual void clear() = 0;
    virtual platform::json::Result write_json(platform::json::Output& out) const = 0;
};

// The packed envelope.
struct Envelope {
    std::string type_url;
    std::string value;
    friend bool operator==(const Envelope&, const Envelope&) = default;
};

// The registry's errors: an unknown type URL, or the message's own decode or JSON error.
struct RegistryError {
    std::string text;
    const std::string& display() const { return text; }
};

// Registers the decoder and JSON-reader entries of every management message. Idempotent.
void register_message_types();

// Decoder entries and JSON-reader entries together (80 once registered).
std::size_t registry_entry_count();

// The registered type URLs in declaration order.
std::vector<std::string_view> registered_type_urls();

// A message of the registered type with every field at its default; nothing for an unknown URL.
std::unique_ptr<RegisteredMessage> new_message(std::string_view type_url);

std::expected<std::unique_ptr<RegisteredMessage>, RegistryError> unpack(const Envelope& envelope);
std::expected<Envelope, RegistryError> pack(const RegisteredMessage& message);
std::expected<std::string, platform::json::Error> envelope_to_json(const RegisteredMessage& message);
// Reads the envelope's JSON form ("@type" may stand anywhere among the members) and packs the message it names.
std::expected<Envelope, RegistryError> envelope_from_json(std::string_view text);

}  // namespace zqapi_management
