// The management messages' JSON form (writing and reading, with the reader's error texts) and debug form.

#include <gtest/gtest.h>

#include <google/protobuf/struct.pb.h>

#include "zqapi_management/codec.h"
#include "zqapi_management/proto/services.pb.h"

namespace zqapi_management {
namespace json_debug_test {
namespace {

namespace models = zq::management::models;
namespace services = zq::management::services;

// Folds the result into one string so that a single comparison covers both outcomes. A failed
// write comes back as "error: " plus its message, which no JSON object can equal, since an object
// starts with a brace.
std::string json_of(const google::protobuf::Message& message) {
    auto text = to_json(message);
    return text ? *text : "error: " + text.error().message();
}

// Yields the plain word "read" when the text is accepted, so input that should have been refused
// shows up as a mismatch. M cannot be deduced from the argument and has to be named in the call.
template <class M>
std::string read_error(std::string_view text) {
    auto read = from_json<M>(text);
    return read ? "read" : read.error().message();
}

TEST(ManagementJson, WritesEveryFieldInOrderWithDefaults) {
    models::Version any;
    // A type has to be set here, because the default 0 has no text form and writing would fail.
    any.set_strategy_type(1);
    services::CreateSecretRequest request;
    services::GetUserResponse no_user;
    models::Secret metadata_null;
    // Metadata is set here, but to a null value. It must give the same JSON as a Secret whose
    // metadata was left unset.
    metadata_null.mutable_metadata()->set_null_value(google::protobuf::NULL_VALUE);
    // Number values are doubles, so 1 is written as 1.0. Merely touching mutable_struct_value()
    // selects an empty struct, which is written as {}.
    services::CreateSecretResponse values;
    (*values.mutable_values())["a"].set_number_value(1);
    (*values.mutable_values())["b"].mutable_struct_value();
    models::Parameters no_versions;
    no_versions.set_active("b");

    EXPECT_EQ(
        json_of(models::Secret()),
        R"({"id":"","email":"","name":"","metadata":null,"last_accessed_at":null,"created_at":0,"updated_at":0})");
    EXPECT_EQ(json_of(any), R"({"description":null,"strategy_type":"ANY","strategy":{},"params":{}})");
    EXPECT_EQ(json_of(request), R"({"name":"","metadata":{},"secret":null})");
    EXPECT_EQ(json_of(no_user), R"({"user":null})");
    EXPECT_EQ(json_of(metadata_null), R"({"id":"","email":"","name":"","metadata":null,"last_accessed_at":null,)"
                                      R"("created_at":0,"updated_at":0})");
    // Protobuf leaves the iteration order of its maps undefined, yet the exact comparison needs
    // "a" before "b".
    EXPECT_EQ(json_of(values), R"({"secret":null,"values":{"a":1.0,"b":{}}})");
    EXPECT_EQ(json_of(no_versions), R"({"active":"b","versions":{}})");
    EXPECT_EQ(json_of(services::GetSecretsByUserRequest()), "{}");
}

TEST(ManagementJson, StrategyTypesWithoutTextFormFailWriting) {
    // 0 is the unset default, and 6 is refused although 7 has a text form. The setter takes a
    // plain number, so a message can hold values that cannot be written.
    for (int number : {0, 6, 8, 9, 42, -1}) {
        models::Version version;
        version.set_strategy_type(number);
        EXPECT_EQ(json_of(version), "error: Unknown variant " + std::to_string(number));
        services::AddParameterRequest holder;
        *holder.mutable_parameter() = version;
        // The failure of a nested message fails the whole write and keeps its text unchanged, with
        // no path put in front.
        EXPECT_EQ(json_of(holder), "error: Unknown variant " + std::to_string(number));
    }
    // An unset parameter is written as null without visiting the default Version, whose type 0
    // would have failed.
    EXPECT_EQ(json_of(services::AddParameterRequest()), R"({"parameter":null,"active":false})");
}

TEST(ManagementJson, ReadsObjectsAndArrays) {
    // Metadata and last_accessed_at may be left out, and the unknown member "x" is skipped
    // together with its array.
    auto secret =
        from_json<models::Secret>(R"({"id":"s","email":"e","name":"n","created_at":1,"updated_at":2,"x":[1]})");
    ASSERT_TRUE(secret.has_value());
    EXPECT_EQ(secret->id(), "s");
    EXPECT_FALSE(secret->has_metadata());
    EXPECT_FALSE(secret->has_last_accessed_at());

    // An explicit null reads as unset, so a null metadata value that is written and read back
    // comes back as no metadata.
    auto with_null =
        from_json<models::Secret>(R"({"id":"","email":"","name":"","metadata":null,"created_at":0,"updated_at":0})");
    ASSERT_TRUE(with_null.has_value());
    EXPECT_FALSE(with_null->has_metadata());

    // Inside a map a repeated key is accepted and the last value wins, here 2, whereas a repeated
    // message field is an error. A null inside the map is kept as an entry.
    auto metadata = from_json<services::CreateSecretRequest>(R"({"name":"n","metadata":{"a":1,"b":null,"a":2}})");
    ASSERT_TRUE(metadata.has_value());
    EXPECT_EQ(metadata->metadata().at("a").number_value(), 2.0);
    EXPECT_EQ(metadata->metadata().at("b").kind_case(), google::protobuf::Value::kNullValue);
    EXPECT_FALSE(metadata->has_secret());

    // An array fills the fields by position: name, metadata, secret.
    auto array = from_json<services::CreateSecretRequest>(R"(["n", {}, {"type":"x","data":{}}])");
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(array->secret().type(), "x");
    auto version = from_json<models::Version>(R"([null, "MEAN_REVERSION", {}, {}])");
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->strategy_type(), 4);
    EXPECT_EQ(from_json<models::Version>(R"({"strategy_type":"PARADIGM_ARBITRAGE","strategy":{},"params":{}})")
                  ->strategy_type(),
              7);

    // A message without fields skips whatever members the object has and also accepts an empty
    // array.
    EXPECT_TRUE(from_json<services::GetSecretsByUserRequest>(R"({"anything":[1,2]})").has_value());
    EXPECT_TRUE(from_json<services::GetSecretsByUserRequest>("[]").has_value());
    EXPECT_TRUE(from_json<services::GetSecretsByUserResponse>(R"({"secrets":[]})").has_value());
}

TEST(ManagementJson, ReaderErrors) {
    // Shared tail of both unknown-variant errors. The order of the names is part of the expected
    // text.
    const std::string forms =
        "expected one of `ANY`, `LIQUIDITY_PROVIDER`, `ARBITRAGE_TP`, `MEAN_REVERSION`, `DOUBLE_DEMA`, "
        "`PARADIGM_ARBITRAGE`";
    // The optional secret is missing too, but the error names metadata, which is required even
    // though it may be empty.
    EXPECT_EQ(read_error<services::CreateSecretRequest>(R"({"name":"n"})"), "missing field `metadata`");
    EXPECT_EQ(read_error<services::CreateSecretRequest>(R"({"name":"n","name":"m","metadata":{}})"),
              "duplicate field `name`");
    // The repeat is caught although both values are null, so the check cannot rest on whether the
    // field already holds a value.
    EXPECT_EQ(read_error<services::CreateBotResponse>(R"({"bot":null,"bot":null,"secret":""})"),
              "duplicate field `bot`");
    // The array form needs its optional elements too: leaving out secret is fine in an object but
    // not here.
    EXPECT_EQ(read_error<services::CreateSecretRequest>(R"(["n", {}])"),
              "invalid length 2, expected struct CreateSecretRequest with 3 elements");
    EXPECT_EQ(read_error<services::CreateBotResponse>(R"([null])"),
              "invalid length 1, expected struct CreateBotResponse with 2 elements");
    EXPECT_EQ(read_error<models::User>(R"(["a","b",null,1])"),
              "invalid length 4, expected struct User with 5 elements");
    EXPECT_EQ(read_error<services::GetUserRequest>("[1]"), "invalid length 1, expected fewer elements in array");
    EXPECT_EQ(read_error<services::CreateSecretRequest::StoredSecret>(R"({"data":{}})"), "missing field `type`");
    // Null does not stand for an empty map here, unlike null for the metadata of a Secret, which
    // reads as unset.
    EXPECT_EQ(read_error<services::CreateSecretRequest::StoredSecret>(R"({"type":"x","data":null})"),
              "invalid type: null, expected a map");
    EXPECT_EQ(read_error<services::GetSecretsByUserResponse>(R"({"secrets":null})"),
              "invalid type: null, expected a sequence");
    // The null secret is accepted, so the error is about the next field.
    EXPECT_EQ(read_error<models::SecretWithValue>(R"({"secret":null})"), "missing field `values`");
    EXPECT_EQ(read_error<models::Bot>(R"({"id":"","name":"","created_at":0,"updated_at":0})"),
              "missing field `is_running`");
    EXPECT_EQ(read_error<models::Secret>("5"), "invalid type: integer `5`, expected struct Secret");
    // Names are matched with regard to case: MEAN_REVERSION reads as 4, its lower-case spelling is
    // refused.
    EXPECT_EQ(read_error<models::Version>(R"({"strategy_type":"mean_reversion","strategy":{},"params":{}})"),
              "unknown variant `mean_reversion`, " + forms);
    EXPECT_EQ(read_error<models::Version>(R"({"strategy_type":"WEBHOOK","strategy":{},"params":{}})"),
              "unknown variant `WEBHOOK`, " + forms);
    // The number 4 is what the message stores for MEAN_REVERSION, but JSON must give the name.
    EXPECT_EQ(read_error<models::Version>(R"({"strategy_type":4,"strategy":{},"params":{}})"),
              "invalid type: integer `4`, expected a string");
    // The camel-case spelling counts as an unknown member and is skipped, so the error reports the
    // real field as missing.
    EXPECT_EQ(read_error<models::Version>(R"({"strategyType":"ANY","strategy":{},"params":{}})"),
              "missing field `strategy_type`");
    // The number is 2^63, one more than the largest i64, and must be refused rather than wrap to a
    // negative value.
    EXPECT_EQ(read_error<models::User>(R"({"id":"","email":"","created_at":9223372036854775808,"updated_at":0})"),
              "invalid value: integer `9223372036854775808`, expected i64");
}

TEST(ManagementDebug, ShowsFieldsAndMasksSecrets) {
    models::UserCredentials credentials;
    credentials.set_email("a");
    // The planted texts are distinctive, so a value that escapes masking is easy to spot in the
    // failure output.
    credentials.set_password("planted-password");
    services::CreateSecretRequest request;
    request.set_name("n");
    request.mutable_secret()->set_type("x");
    (*request.mutable_secret()->mutable_data())["api_secret"].set_string_value("planted-secret");
    // The whole map is masked, keys included: "k" must not appear either.
    services::CreateSecretResponse response;
    (*response.mutable_values())["k"].set_string_value("planted-value");
    services::CreateBotResponse bot;
    bot.set_secret("planted-bot-secret");
    // The debug form gives text for 0 and 42, the numbers for which to_json returns an error.
    models::Version version;
    models::Version unnamed;
    unnamed.set_strategy_type(42);

    EXPECT_EQ(debug(credentials), "UserCredentials { email: \"a\", password: <redacted> }");
    // Masking is per field: the type of the stored secret stays readable and its data does not. A
    // set optional message is wrapped in Some(...), an unset one shows None.
    EXPECT_EQ(debug(request),
              "CreateSecretRequest { name: \"n\", metadata: {}, secret: Some(StoredSecret { type: \"x\", data: "
              "<redacted> }) }");
    EXPECT_EQ(debug(response), "CreateSecretResponse { secret: None, values: <redacted> }");
    EXPECT_EQ(debug(bot), "CreateBotResponse { bot: None, secret: <redacted> }");
    EXPECT_EQ(debug(version), "Version { description: None, strategy_type: Unspecified, strategy: {}, params: {} }");
    EXPECT_EQ(debug(unnamed), "Version { description: None, strategy_type: 42, strategy: {}, params: {} }");
    EXPECT_EQ(debug(services::GetSecretsByUserRequest()), "GetSecretsByUserRequest");
    services::AssociateUsersRequest emails;
    // An empty string still counts as an element and is shown as a pair of quotes.
    emails.add_emails("");
    emails.add_emails("a");
    EXPECT_EQ(debug(emails), "AssociateUsersRequest { emails: [\"\", \"a\"] }");
}

}  // namespace
}  // namespace json_debug_test
}  // namespace zqapi_management
