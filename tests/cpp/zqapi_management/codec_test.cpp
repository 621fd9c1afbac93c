// The management messages' protobuf, JSON and debug forms, from the byte, JSON and error examples of each rule.

#include <gtest/gtest.h>

#include <google/protobuf/struct.pb.h>

#include "zqapi_management/codec.h"
#include "zqapi_management/proto/services.pb.h"

namespace zqapi_management {
namespace codec_test {
namespace {

namespace models = zq::management::models;
namespace services = zq::management::services;
using google::protobuf::Message;

// "0A 01 61" -> the three bytes.
std::string bytes(std::string_view hex) {
    std::string out;
    // The loop head has no increment because the step varies: one character for a space, two for a
    // hex pair. Digits must come in pairs, since a lone last digit would be read as a byte of its
    // own.
    for (std::size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// A failed decode marks the test as failed but returns a default message, so the caller's
// remaining checks still run without dereferencing an empty result.
template <class M>
M decoded(const std::string& input) {
    auto message = decode<M>(input);
    EXPECT_TRUE(message.has_value()) << (message ? "" : message.error().display());
    return message ? *message : M();
}

TEST(ManagementCodec, EncodesTheExamplesAndDecodesThemBack) {
    models::UserCredentials credentials;
    credentials.set_email("a");
    credentials.set_password("b");

    // These fields track presence: a value set to zero or to an empty string is still written,
    // here as 18 00, while a field that was not set takes no bytes.
    models::User logged_in;
    logged_in.set_last_logged_in_at(0);
    models::User created;
    // A negative number is sign-extended to 64 bits before it is written as a varint, so -1 takes
    // ten bytes after the key: nine FF and a final 01. The 32-bit strategy type below behaves the
    // same way.
    created.set_created_at(-1);

    models::Bot bot;
    // Calling the mutable accessor is enough to mark a submessage as present; it is then written
    // with length 0, as 1A 00.
    bot.mutable_parameters();
    bot.set_is_running(true);

    models::Secret secret;
    secret.set_id("s");
    secret.set_created_at(1);
    models::Secret unset_metadata;
    unset_metadata.mutable_metadata();
    models::Secret null_metadata;
    // An explicit null differs from a Value with no kind set: null is written as 22 02 08 00, the
    // unset one as 22 00.
    null_metadata.mutable_metadata()->set_null_value(google::protobuf::NULL_VALUE);

    models::SecretWithValue exchange_type;
    (*exchange_type.mutable_values())["type"].set_string_value("exchange");
    models::SecretWithValue default_secret;
    default_secret.mutable_secret();

    models::Version any;
    any.set_strategy_type(1);
    models::Version empty_description;
    empty_description.set_description("");
    models::Version webhook;
    webhook.set_strategy_type(6);
    models::Version negative;
    negative.set_strategy_type(-1);
    models::Parameters default_version;
    (*default_version.mutable_versions())["a"];
    models::Parameters active;
    active.set_active("b");
    models::SecretNameWithUserCredentials named;
    named.set_name("a");
    named.mutable_user_credentials();

    services::CreateSecretRequest stored;
    stored.mutable_secret()->set_type("x");
    (*stored.mutable_secret()->mutable_data())["a"].set_null_value(google::protobuf::NULL_VALUE);
    services::CreateSecretRequest unset_entry;
    (*unset_entry.mutable_secret()->mutable_data())["a"];
    services::CreateSecretRequest default_stored;
    default_stored.mutable_secret();
    services::AssociateSecretsByBotResponse success;
    success.set_success(true);
    services::GetSecretsByUserResponse two_secrets;
    // Each element of a repeated field is written even when it is empty, so two default secrets
    // give 0A 00 twice. The empty email below is kept for the same reason.
    two_secrets.add_secrets();
    two_secrets.add_secrets();
    services::AddParameterRequest add_parameter;
    add_parameter.mutable_parameter();
    add_parameter.set_active(true);
    services::AssociateUsersRequest emails;
    emails.add_emails("");
    emails.add_emails("a");
    services::GetUserResponse default_user;
    default_user.mutable_user();

    // A key byte is the field number times 8 plus the wire type, so 12 is field 2,
    // length-delimited. In the exchange case the entry length 12 is 18 in decimal: 6 bytes for the
    // key "type", 2 for the value's key and length, and 10 for the value itself. The table holds
    // pointers, so the messages above must outlive it.
    const std::vector<std::pair<const Message*, std::string>> cases = {
        {&credentials, bytes("0A 01 61 12 01 62")},
        {&logged_in, bytes("18 00")},
        {&created, bytes("20 FF FF FF FF FF FF FF FF FF 01")},
        {&bot, bytes("1A 00 20 01")},
        {&secret, bytes("0A 01 73 30 01")},
        {&unset_metadata, bytes("22 00")},
        {&null_metadata, bytes("22 02 08 00")},
        {&exchange_type, bytes("12 12 0A 04") + "type" + bytes("12 0A 1A 08") + "exchange"},
        {&default_secret, bytes("0A 00")},
        {&any, bytes("10 01")},
        {&empty_description, bytes("0A 00")},
        {&webhook, bytes("10 06")},
        {&negative, bytes("10 FF FF FF FF FF FF FF FF FF 01")},
        // libprotobuf writes a map entry's default value too (the shorter form decodes to the same map, below).
        {&default_version, bytes("12 05 0A 01 61 12 00")},
        {&active, bytes("0A 01 62")},
        {&named, bytes("0A 01 61 12 00")},
        {&stored, bytes("1A 0C 0A 01 78 12 07 0A 01 61 12 02 08 00")},
        {&unset_entry, bytes("1A 07 12 05 0A 01 61 12 00")},
        {&default_stored, bytes("1A 00")},
        {&success, bytes("08 01")},
        {&two_secrets, bytes("0A 00 0A 00")},
        {&add_parameter, bytes("0A 00 10 01")},
        {&emails, bytes("0A 00 0A 01 61")},
        {&default_user, bytes("0A 00")},
        {&services::GetSecretsByUserRequest::default_instance(), ""},
        {&models::Bot::default_instance(), ""},
    };
    for (const auto& [message, expected] : cases) {
        SCOPED_TRACE(debug(*message));
        EXPECT_EQ(encode_to_string(*message), expected);
        EXPECT_EQ(message->ByteSizeLong(), expected.size());
        // New() creates an empty message of the same concrete type behind the base pointer, which
        // lets one loop decode every case. The comparison goes through the serialized bytes, so it
        // also tells a present but empty field from an absent one.
        std::unique_ptr<Message> back(message->New());
        ASSERT_TRUE(merge(*back, expected).has_value());
        EXPECT_EQ(back->SerializeAsString(), message->SerializeAsString());
    }
}

TEST(ManagementCodec, EncodingIntoAShortBufferWritesNothing) {
    models::UserCredentials credentials;
    credentials.set_email("a");
    // The message needs three bytes, 0A 01 61. The filler differs from 0A, so a partial write
    // would show in the first byte.
    std::array<std::uint8_t, 2> room{0xEE, 0xEE};
    auto written = encode(credentials, room);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().required, 3u);
    EXPECT_EQ(written.error().remaining, 2u);
    EXPECT_EQ(room[0], 0xEE);
}

TEST(ManagementCodec, DecodingMergesOccurrencesAndDropsUnknownFields) {
    // The same text twice keeps the second; a message field twice combines both; a map key twice keeps the later.
    EXPECT_EQ(decoded<models::User>(bytes("0A 01 61 0A 01 62")).id(), "b");
    // The first occurrence of field 1 carries the id "a", the second carries 30 05, which is
    // created_at 5. Replacing instead of merging would lose the id.
    const auto merged = decoded<services::DeleteSecretResponse>(bytes("0A 03 0A 01 61 0A 02 30 05"));
    EXPECT_EQ(merged.secret().id(), "a");
    EXPECT_EQ(merged.secret().created_at(), 5);
    // Both entries have the key "a"; the first value is "x" and the second "y". Map entries with
    // equal keys replace each other and are not merged as message fields are.
    const auto map =
        decoded<services::CreateSecretRequest>(bytes("12 08 0A 01 61 12 03 1A 01 78 12 08 0A 01 61 12 03 1A 01 79"));
    ASSERT_EQ(map.metadata().size(), 1u);
    EXPECT_EQ(map.metadata().at("a").string_value(), "y");
    // An entry of length 0 still adds an element, with the default key "" and a value that has no
    // kind set.
    const auto empty_key = decoded<services::CreateSecretRequest>(bytes("12 00"));
    ASSERT_EQ(empty_key.metadata().count(""), 1u);
    EXPECT_EQ(empty_key.metadata().at("").kind_case(), google::protobuf::Value::KIND_NOT_SET);
    EXPECT_EQ(decoded<services::GetBotsByUserResponse>(bytes("0A 00 0A 00")).bots_size(), 2);
    // Any non-zero varint reads as true, here 2. In the next input the field occurs twice and the
    // later 0 wins.
    EXPECT_TRUE(decoded<services::AssociateUsersResponse>(bytes("08 02")).success());
    EXPECT_FALSE(decoded<services::AssociateUsersResponse>(bytes("08 01 08 00")).success());
    // A strategy type keeps the low 32 bits of its varint.
    EXPECT_EQ(decoded<models::Version>(bytes("10 81 80 80 80 10")).strategy_type(), 1);
    // Parameters: a second key in the entry wins; unknown field 3 of the entry is skipped.
    const auto versions = decoded<models::Parameters>(bytes("12 08 0A 01 61 0A 01 62 18 01"));
    ASSERT_EQ(versions.versions().size(), 1u);
    EXPECT_EQ(versions.versions().count("b"), 1u);

    // Map entries that leave out an empty key or an unset/default value.
    const auto short_version = decoded<models::Parameters>(bytes("12 03 0A 01 61"));
    ASSERT_EQ(short_version.versions().count("a"), 1u);
    EXPECT_EQ(short_version.versions().at("a").SerializeAsString(), "");
    const auto any_under_empty_key = decoded<models::Parameters>(bytes("12 04 12 02 10 01"));
    ASSERT_EQ(any_under_empty_key.versions().count(""), 1u);
    EXPECT_EQ(any_under_empty_key.versions().at("").strategy_type(), 1);
    const auto unset_value = decoded<services::CreateSecretRequest>(bytes("1A 05 12 03 0A 01 61"));
    EXPECT_EQ(unset_value.secret().data().at("a").kind_case(), google::protobuf::Value::KIND_NOT_SET);

    // Unknown fields (15 varint, 99 length-delimited, a group) are read past and gone after re-encoding.
    const auto user = decoded<models::User>(bytes("78 05 9A 06 01 7A 0A 01 61 7B 08 01 7C"));
    EXPECT_EQ(user.id(), "a");
    EXPECT_EQ(encode_to_string(user), bytes("0A 01 61"));
    // An empty message decodes from any well-formed input.
    decoded<services::GetSecretsByUserRequest>(bytes("08 01 12 00"));
}

TEST(ManagementCodec, DecodeErrorsCarryTheirTextsAndContextPairs) {
    // The byte FF cannot occur in UTF-8, so appending it to a length of 1 makes a string field of
    // the right size with invalid content.
    const std::string not_utf8 = bytes("FF");
    struct Case {
        std::string name;
        std::function<std::expected<void, DecodeError>(const std::string&)> decode;
        std::string input;
        // The full display() text, or empty when the input must decode. Context pairs run from the
        // innermost message outward, and a map entry adds no pair of its own: a bad key names just
        // CreateSecretRequest.metadata.
        std::string text;
    };
    // The argument serves only to name a message type. The returned function decodes into a fresh
    // message on each call, so no case sees fields left by another.
    auto as = [](auto prototype) {
        return [](const std::string& input) -> std::expected<void, DecodeError> {
            decltype(prototype) message;
            return merge(message, input);
        };
    };
    // Errors found while reading a field's key carry no context pair, because no field is known
    // yet. A length beyond the whole input is a buffer underflow, while a nested length that
    // passes the end of its enclosing record is reported as exceeded, even if more input follows.
    // In the last group case, 84 01 is 132, the end of group 16, which cannot close group 15.
    const std::vector<Case> cases = {
        {"a secret's id inside SecretWithValue", as(models::SecretWithValue()), bytes("0A 03 0A 01") + not_utf8,
         "failed to decode Protobuf message: Secret.id: SecretWithValue.secret: invalid string value: data is not "
         "UTF-8 encoded"},
        {"a name three levels down", as(services::GetSecretsByUserResponse()), bytes("0A 05 0A 03 1A 01") + not_utf8,
         "failed to decode Protobuf message: Secret.name: SecretWithValue.secret: GetSecretsByUserResponse.secrets: "
         "invalid string value: data is not UTF-8 encoded"},
        {"a stored secret's type", as(services::CreateSecretRequest()), bytes("1A 03 0A 01") + not_utf8,
         "failed to decode Protobuf message: StoredSecret.type: CreateSecretRequest.secret: invalid string value: "
         "data is not UTF-8 encoded"},
        {"wrong wire type of a known field", as(models::Secret()), bytes("32 00"),
         "failed to decode Protobuf message: Secret.created_at: invalid wire type: LengthDelimited (expected Varint)"},
        {"strategy type as length-delimited", as(models::Parameters()), bytes("12 04 12 02 12 00"),
         "failed to decode Protobuf message: Version.strategy_type: Parameters.versions: invalid wire type: "
         "LengthDelimited (expected Varint)"},
        {"repeated users with wire type 0", as(services::GetUsersByBotResponse()), bytes("08 01"),
         "failed to decode Protobuf message: GetUsersByBotResponse.users: invalid wire type: Varint (expected "
         "LengthDelimited)"},
        {"a map key that is not UTF-8", as(services::CreateSecretRequest()), bytes("12 03 0A 01") + not_utf8,
         "failed to decode Protobuf message: CreateSecretRequest.metadata: invalid string value: data is not UTF-8 "
         "encoded"},
        {"eleven-byte varint", as(models::User()), bytes("20 FF FF FF FF FF FF FF FF FF FF 01"),
         "failed to decode Protobuf message: User.created_at: invalid varint"},
        {"key byte cut off", as(models::User()), bytes("80"), "failed to decode Protobuf message: invalid varint"},
        {"length past the input", as(models::User()), bytes("0A 05 61"),
         "failed to decode Protobuf message: User.id: buffer underflow"},
        {"nested field past its record", as(models::SecretWithValue()), bytes("0A 02 0A 03 61 62 63"),
         "failed to decode Protobuf message: SecretWithValue.secret: delimited length exceeded"},
        {"wire type 7", as(models::User()), bytes("0F"),
         "failed to decode Protobuf message: invalid wire type value: 7"},
        {"field number 0", as(models::User()), bytes("00"), "failed to decode Protobuf message: invalid tag value: 0"},
        {"key above 32 bits", as(models::User()), bytes("80 80 80 80 80 01"),
         "failed to decode Protobuf message: invalid key value: 34359738368"},
        {"end group closing nothing", as(models::User()), bytes("7C"),
         "failed to decode Protobuf message: unexpected end group tag"},
        {"group closed by another number", as(models::User()), bytes("7B 84 01"),
         "failed to decode Protobuf message: unexpected end group tag"},
        {"unknown field with the wrong type is skipped, nothing fails", as(models::User()), bytes("7A 00"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = c.decode(c.input);
        if (c.text.empty()) {
            EXPECT_TRUE(result.has_value());
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().display(), c.text);
        }
    }
}

TEST(ManagementCodec, NestingIsLimitedTo100Levels) {
    auto delimited = [](char key, const std::string& body) {
        std::string out(1, key);
        // Writes the length as a varint, low seven bits first, with the high bit set while more
        // follow: 200 becomes C8 01. One byte would not do, as the nested bodies here grow past
        // 127 bytes.
        for (std::size_t n = body.size();; n >>= 7) {
            if (n < 0x80) {
                out.push_back(static_cast<char>(n));
                break;
            }
            out.push_back(static_cast<char>((n & 0x7F) | 0x80));
        }
        return out + body;
    };
    // Secret (level 0) -> metadata Value (1) -> ListValue (2) -> Value (3) ...: k lists put the last Value at 1 + 2k.
    auto secret_with_lists = [&](int lists) {
        std::string value = bytes("08 00");
        // Builds from the inside out, since each length must be known before its prefix is
        // written. Each round wraps the value as a list element (0A) and then as the list kind of
        // an outer Value (32), which adds two levels.
        for (int i = 0; i < lists; ++i) value = delimited('\x32', delimited('\x0A', value));
        return delimited('\x22', value);
    };
    models::Secret secret;
    // 49 lists put the last Value at level 99, within the limit; 50 put it at level 101 and must
    // fail. Depth comes from the input, so merging into the same secret twice does not affect the
    // result.
    EXPECT_TRUE(merge(secret, secret_with_lists(49)).has_value());
    auto failed = merge(secret, secret_with_lists(50));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().description(), "recursion limit reached");
}

TEST(ManagementCodec, MergeIsAllOrNothing) {
    models::User user;
    user.set_id("kept");
    // The email field is complete and valid before the varint of field 4 is cut off. The failure
    // must therefore discard a field that was already read, and leave the earlier id in place.
    ASSERT_FALSE(merge(user, bytes("12 01 61 20 80")).has_value());
    EXPECT_EQ(user.id(), "kept");
    EXPECT_EQ(user.email(), "");
}

}  // namespace
}  // namespace codec_test
}  // namespace zqapi_management
