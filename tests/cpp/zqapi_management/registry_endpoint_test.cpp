// The type registry of the management messages, and the parsing of the service's address.

#include <gtest/gtest.h>

#include <set>

#include "zqapi_management/endpoint.h"
#include "zqapi_management/registry.h"

namespace zqapi_management {
namespace registry_endpoint_test {
namespace {

// Fills the registry before the tests that look types up. The endpoint test needs no registry and
// so does without this fixture.
class ManagementRegistry : public testing::Test {
protected:
    void SetUp() override { register_message_types(); }
};

TEST_F(ManagementRegistry, HoldsEightyEntriesUnderDistinctConstantUrls) {
    register_message_types();  // idempotent
    // SetUp has already registered once, so this count follows at least two calls. Registration
    // that appended its entries again would give 160 or more.
    EXPECT_EQ(registry_entry_count(), 80u);
    const auto urls = registered_type_urls();
    // Stops the test on a wrong size, because front() and back() below are undefined on an empty
    // list.
    ASSERT_EQ(urls.size(), 40u);
    // A set drops duplicates, so an unchanged size of 40 proves the URLs distinct.
    EXPECT_EQ(std::set<std::string_view>(urls.begin(), urls.end()).size(), 40u);
    EXPECT_EQ(urls.front(), "type.googleapis.com/zq.management.models.UserCredentials");
    EXPECT_EQ(urls.back(), "type.googleapis.com/zq.management.services.GetSecretsByBotResponse");
    // These types exist as messages but cannot be created by URL. The lookup answers with a null
    // pointer.
    for (const char* unregistered : {"zq.management.models.Version", "zq.management.models.Parameters",
                                     "zq.management.services.CreateSecretRequest.StoredSecret"}) {
        EXPECT_EQ(new_message(std::string(kTypeUrlPrefix) + unregistered), nullptr) << unregistered;
    }
}

TEST_F(ManagementRegistry, EveryMessageRoundTripsThroughItsForms) {
    // The loop runs over the registry itself, so a newly registered type is covered without a
    // change here. A failed ASSERT ends the whole test, leaving the later URLs unchecked.
    for (std::string_view url : registered_type_urls()) {
        SCOPED_TRACE(url);
        auto message = new_message(url);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->type_url(), url);
        EXPECT_EQ(message->registry_name(), url);
        EXPECT_EQ(std::string(kTypeUrlPrefix) + std::string(message->package_name()) + "." +
                      std::string(message->message_name()),
                  url);
        // Bytes: a default message encodes to nothing and decodes from nothing to an object of the same type.
        auto encoded = message->encode_to_bytes();
        ASSERT_TRUE(encoded.has_value());
        EXPECT_TRUE(encoded->empty());
        auto decoded = message->new_from_bytes({});
        ASSERT_TRUE(decoded.has_value());
        // The decoded object is held through a general interface, so the type id shows its
        // concrete type and the debug text its contents.
        EXPECT_EQ((*decoded)->type_id(), message->type_id());
        EXPECT_EQ((*decoded)->debug(), message->debug());
        // Envelope: packed, unpacked; its JSON form read back (with "@type" first or last) to the same envelope.
        auto envelope = pack(*message);
        ASSERT_TRUE(envelope.has_value());
        auto unpacked = unpack(*envelope);
        ASSERT_TRUE(unpacked.has_value());
        EXPECT_EQ((*unpacked)->type_id(), message->type_id());
        auto json = envelope_to_json(*message);
        // Default messages must be writable here. Version, whose default is not, is not
        // registered.
        ASSERT_TRUE(json.has_value()) << json.error().message();
        EXPECT_TRUE(json->starts_with(R"({"@type":")" + std::string(url) + "\""));
        auto back = envelope_from_json(*json);
        ASSERT_TRUE(back.has_value()) << back.error().text;
        EXPECT_EQ(*back, *envelope);
        // An envelope with no members is the URL plus 12 characters: 10 before it, then the
        // closing quote and brace. A longer text has members, which start after the comma at
        // offset size + 12. With the single member "name":"" the text is 22 longer than the URL,
        // and the substring takes 22 - 13 = 9 characters.
        if (json->size() > url.size() + 12) {
            const std::string members = json->substr(url.size() + 12, json->size() - url.size() - 13);
            // With the type last, the reader meets the members before it knows which message they
            // belong to.
            const std::string type_last = "{" + members + R"(,"@type":")" + std::string(url) + "\"}";
            auto last = envelope_from_json(type_last);
            ASSERT_TRUE(last.has_value()) << type_last;
            EXPECT_EQ(*last, *envelope);
        }
    }
}

TEST_F(ManagementRegistry, AnEmptyMessageIsOnlyItsTypeAndUnknownTypesAreRefused) {
    auto message = new_message("type.googleapis.com/zq.management.services.GetBotRequest");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(*envelope_to_json(*message), R"({"@type":"type.googleapis.com/zq.management.services.GetBotRequest"})");
    auto envelope = envelope_from_json(R"({"@type":"type.googleapis.com/zq.management.services.GetBotRequest"})");
    ASSERT_TRUE(envelope.has_value());
    EXPECT_TRUE(envelope->value.empty());
    // The empty value would decode as a default message, so the refusal comes from the type alone.
    EXPECT_FALSE(unpack(Envelope{"type.googleapis.com/zq.management.models.Version", ""}).has_value());
    // The bytes announce field 1 as five bytes long, but nothing follows. The error names the
    // field where decoding stopped.
    auto bad = unpack(Envelope{"type.googleapis.com/zq.management.models.User", "\x0A\x05"});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().text, "failed to decode Protobuf message: User.id: buffer underflow");
}

TEST(ManagementEndpoint, ParsesAddressesAsUris) {
    struct Case {
        std::string url;
        bool ok;
        bool tls;
        std::string host;
        int port;
    };
    // Without a port, https gives 443, and path and query are dropped. Brackets around an IPv6
    // host are removed. A missing scheme, a port above 65535, an empty port and a user part are
    // refused. The last three values of refused rows are fillers that are not compared.
    const std::vector<Case> cases = {
        {"https://host:8443", true, true, "host", 8443},
        {"https://host", true, true, "host", 443},
        {"https://host/path?x=1", true, true, "host", 443},
        {"http://127.0.0.1:50051", true, false, "127.0.0.1", 50051},
        {"http://[::1]:9", true, false, "::1", 9},
        {"host:8443", false, false, "", 0},
        {"https://", false, false, "", 0},
        {"https://host:99999", false, false, "", 0},
        {"https://host:", false, false, "", 0},
        {"https://ho st", false, false, "", 0},
        {"https://user@host", false, false, "", 0},
        {"ftp://host", false, false, "", 0},
        {"not a uri", false, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto endpoint = parse_endpoint(c.url);
        // Must stop on a mismatch, since the lines below read either the error or the endpoint
        // according to c.ok.
        ASSERT_EQ(endpoint.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(endpoint.error().text, "invalid URI");
            continue;
        }
        EXPECT_EQ(endpoint->tls, c.tls);
        EXPECT_EQ(endpoint->host, c.host);
        EXPECT_EQ(endpoint->port, c.port);
    }
    // The target puts back the brackets that host lacks, as "::1:9" would not show where the port
    // begins.
    EXPECT_EQ(parse_endpoint("http://[::1]:9")->target(), "[::1]:9");
    for (const char* host : {"localhost", "127.0.0.1", "127.1.2.3", "::1"}) EXPECT_TRUE(is_loopback_host(host)) << host;
    for (const char* host : {"10.0.0.1", "example.com", "::2", "128.0.0.1"})
        EXPECT_FALSE(is_loopback_host(host)) << host;
}

}  // namespace
}  // namespace registry_endpoint_test
}  // namespace zqapi_management
