#include "zqapi_management/registry.h"

#include <algorithm>
#include <array>
#include <mutex>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "platform/json/value.h"
#include "zqapi_management/codec.h"
#include "zqapi_management/proto/services.pb.h"

namespace zqapi_management {

namespace {

namespace pb = google::protobuf;

constexpr std::string_view kModels = "zq.management.models";
constexpr std::string_view kServices = "zq.management.services";

// The registered messages in declaration order: (package, short name, type URL), all constant texts.
struct Registration {
    std::string_view package;
    std::string_view name;
    std::string_view type_url;
};

#define KN_MODEL(name) \
    Registration { kModels, #name, "type.googleapis.com/zq.management.models." #name }
#define KN_SERVICE(name) \
    Registration { kServices, #name, "type.googleapis.com/zq.management.services." #name }
constexpr std::array kRegistrations = {
    KN_MODEL(UserCredentials),
    KN_MODEL(User),
    KN_MODEL(Bot),
    KN_MODEL(Secret),
    KN_MODEL(SecretWithValue),
    KN_MODEL(SecretNameWithUserCredentials),
    KN_SERVICE(CreateUserRequest),
    KN_SERVICE(CreateUserResponse),
    KN_SERVICE(GetUserRequest),
    KN_SERVICE(GetUserResponse),
    KN_SERVICE(GetUsersByBotRequest),
    KN_SERVICE(GetUsersByBotResponse),
    KN_SERVICE(DeleteUserRequest),
    KN_SERVICE(DeleteUserResponse),
    KN_SERVICE(CreateBotRequest),
    KN_SERVICE(CreateBotResponse),
    KN_SERVICE(AddParameterRequest),
    KN_SERVICE(AddParameterResponse),
    KN_SERVICE(RemoveParameterRequest),
    KN_SERVICE(RemoveParameterResponse),
    KN_SERVICE(SetActiveParameterRequest),
    KN_SERVICE(SetActiveParameterResponse),
    KN_SERVICE(GetBotRequest),
    KN_SERVICE(GetBotResponse),
    KN_SERVICE(GetBotsByUserRequest),
    KN_SERVICE(GetBotsByUserResponse),
    KN_SERVICE(AssociateUsersRequest),
    KN_SERVICE(AssociateUsersResponse),
    KN_SERVICE(DeleteBotRequest),
    KN_SERVICE(DeleteBotResponse),
    KN_SERVICE(CreateSecretRequest),
    KN_SERVICE(CreateSecretResponse),
    KN_SERVICE(DeleteSecretRequest),
    KN_SERVICE(DeleteSecretResponse),
    KN_SERVICE(AssociateSecretsByBotRequest),
    KN_SERVICE(AssociateSecretsByBotResponse),
    KN_SERVICE(GetSecretsByUserRequest),
    KN_SERVICE(GetSecretsByUserResponse),
    KN_SERVICE(GetSecretsByBotRequest),
    KN_SERVICE(GetSecretsByBotResponse),
};
#undef KN_MODEL
#undef KN_SERVICE

class Object;

using Decoder = std::expected<std::unique_ptr<RegisteredMessage>, DecodeError> (*)(const Registration&,
                                                                                   std::string_view);
using JsonReader = std::expected<std::unique_ptr<RegisteredMessage>, platform::json::Error> (*)(
    const Registration&, platform::json::ValueRef);

struct Entry {
    const Registration* registration;
    const pb::Message* prototype;
    Decoder decoder;
    JsonReader json_reader;
};

class Object final : public RegisteredMessage {
public:
    Object(const Entry& entry, std::unique_ptr<pb::Message> message) : entry_(entry), message_(std::move(message)) {}

    std::string_view message_name() const override { return entry_.registration->name; }
    std::string_view package_name() const override { return entry_.registration->package; }
    std::string_view type_url() const override { return entry_.registration->type_url; }
    std::string_view registry_name() const override { return entry_.registration->type_url; }
    const void* type_id() const override { return entry_.prototype; }

    std::expected<std::unique_ptr<RegisteredMessage>, DecodeError> new_from_bytes(
        std::vector<std::uint8_t> bytes) const override {
        const std::vector<std::uint8_t> taken = std::move(bytes);
        return entry_.decoder(*entry_.registration,
                              std::string_view(reinterpret_cast<const char*>(taken.data()), taken.size()));
    }

    std::expected<std::vector<std::uint8_t>, EncodeError> encode_to_bytes() const override {
        std::vector<std::uint8_t> out(message_->ByteSizeLong());
        auto written = encode(*message_, out);
        if (!written) return std::unexpected(written.error());
        return out;
    }

    std::string debug() const override { return zqapi_management::debug(*message_); }
    std::size_t encoded_len() const override { return message_->ByteSizeLong(); }
    void clear() override { message_->Clear(); }
    platform::json::Result write_json(platform::json::Output& out) const override {
        return zqapi_management::write_json(out, *message_);
    }

private:
    const Entry& entry_;
    std::unique_ptr<pb::Message> message_;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> table;
    return table;
}

const Entry* find_entry(std::string_view type_url) {
    for (const Entry& entry : entries()) {
        if (entry.registration->type_url == type_url) return &entry;
    }
    return nullptr;
}

std::expected<std::unique_ptr<RegisteredMessage>, DecodeError> decode_entry(const Registration& registration,
                                                                            std::string_view bytes) {
    const Entry& entry = *find_entry(registration.type_url);
    std::unique_ptr<pb::Message> message(entry.prototype->New());
    if (auto merged = merge(*message, bytes); !merged) return std::unexpected(std::move(merged.error()));
    return std::make_unique<Object>(entry, std::move(message));
}

std::expected<std::unique_ptr<RegisteredMessage>, platform::json::Error> read_entry(const Registration& registration,
                                                                                    platform::json::ValueRef value) {
    const Entry& entry = *find_entry(registration.type_url);
    std::unique_ptr<pb::Message> message(entry.prototype->New());
    if (auto read = read_json(value, *message, "@type"); !read) return std::unexpected(std::move(read.error()));
    return std::make_unique<Object>(entry, std::move(message));
}

}  // namespace

void register_message_types() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Links the generated descriptors in; the lookups below find every message by its full name.
        const pb::Descriptor* anchor = zq::management::services::GetSecretsByUserResponse::descriptor();
        const pb::DescriptorPool* pool = anchor->file()->pool();
        std::vector<Entry>& table = entries();
        table.reserve(kRegistrations.size());
        for (const Registration& registration : kRegistrations) {
            const std::string full_name(registration.type_url.substr(kTypeUrlPrefix.size()));
            const pb::Descriptor* descriptor = pool->FindMessageTypeByName(full_name);
            if (descriptor == nullptr) continue;  // cannot happen: the names are the .proto files' own
            table.push_back(Entry{&registration, pb::MessageFactory::generated_factory()->GetPrototype(descriptor),
                                  &decode_entry, &read_entry});
        }
    });
}

std::size_t registry_entry_count() {
    std::size_t count = 0;
    for (const Entry& entry : entries()) count += (entry.decoder != nullptr) + (entry.json_reader != nullptr);
    return count;
}

std::vector<std::string_view> registered_type_urls() {
    std::vector<std::string_view> urls;
    for (const Entry& entry : entries()) urls.push_back(entry.registration->type_url);
    return urls;
}

std::unique_ptr<RegisteredMessage> new_message(std::string_view type_url) {
    const Entry* entry = find_entry(type_url);
    if (entry == nullptr) return nullptr;
    return std::make_unique<Object>(*entry, std::unique_ptr<pb::Message>(entry->prototype->New()));
}

std::expected<std::unique_ptr<RegisteredMessage>, RegistryError> unpack(const Envelope& envelope) {
    const Entry* entry = find_entry(envelope.type_url);
    if (entry == nullptr) return std::unexpected(RegistryError{"unknown type URL: " + envelope.type_url});
    auto decoded = entry->decoder(*entry->registration, envelope.value);
    if (!decoded) return std::unexpected(RegistryError{decoded.error().display()});
    return std::move(*decoded);
}

std::expected<Envelope, RegistryError> pack(const RegisteredMessage& message) {
    auto bytes = message.encode_to_bytes();
    if (!bytes) return std::unexpected(RegistryError{bytes.error().display()});
    return Envelope{std::string(message.type_url()), std::string(bytes->begin(), bytes->end())};
}

std::expected<std::string, platform::json::Error> envelope_to_json(const RegisteredMessage& message) {
    // The message's own object with "@type" put in front of its members.
    std::string members;
    platform::json::Output inner(members);
    if (auto written = message.write_json(inner); !written) return std::unexpected(std::move(written.error()));
    std::string out = "{\"@type\":";
    platform::json::write_escaped_string(out, message.registry_name());
    if (members.size() > 2) out += ',';
    out.append(members, 1);
    return out;
}

std::expected<Envelope, RegistryError> envelope_from_json(std::string_view text) {
    auto document = platform::json::parse(text);
    if (!document) return std::unexpected(RegistryError{document.error().display()});
    const platform::json::ValueRef root = document->root();
    const platform::json::ValueRef type = root.is_object() ? root.find("@type") : platform::json::ValueRef();
    if (!type || !type.is_string()) return std::unexpected(RegistryError{"missing field `@type`"});
    const Entry* entry = find_entry(type.as_string());
    if (entry == nullptr) return std::unexpected(RegistryError{"unknown type URL: " + std::string(type.as_string())});
    auto read = entry->json_reader(*entry->registration, root);
    if (!read) {
        platform::json::Error error = std::move(read.error());
        error.resolve(*document);
        return std::unexpected(RegistryError{error.display()});
    }
    return pack(**read);
}

}  // namespace zqapi_management
