// The Bybit request signer: its header sets, what it signs, and Bybit's documented recipe checked against the
// recorded signing vectors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/headers_builder.h"
#include "support/fixtures.h"

namespace ri_vevizidav::bybit {
namespace headers_builder_test {
namespace {

namespace json = platform::json;
using zq_core::client::rest::HeaderField;
using zq_core::client::rest::HeaderList;
using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::RequestToSign;

struct SignVector {
    std::string name;
    std::string string_to_sign;
    std::string hmac_sha256_hex;
};
struct SignVectors {
    std::string api_secret;
    std::vector<SignVector> vectors;
};

// Returns the first match. The marker for a missing header keeps it apart from one that is present
// with an empty value, a difference the Referer checks rely on.
std::string header(const HeaderList& headers, std::string_view name) {
    for (const HeaderField& h : headers) {
        if (h.name == name) return h.value;
    }
    return "(absent)";
}

// Keeps order and duplicates, so comparing with a list fails on an extra, missing, repeated or
// moved header.
std::vector<std::string> names(const HeaderList& headers) {
    std::vector<std::string> out;
    for (const HeaderField& h : headers) out.push_back(h.name);
    return out;
}

}  // namespace
}  // namespace headers_builder_test
}  // namespace ri_vevizidav::bybit

// A specialization has to be declared in a namespace that encloses its template, so the test
// namespaces are closed above and reopened below. It must also come before the first from_str call
// that needs it.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::headers_builder_test::SignVector> {
    using T = ri_vevizidav::bybit::headers_builder_test::SignVector;
    // The quoted names are the keys looked up in the fixture's JSON, so they have to match that
    // file and not just the members.
    static constexpr auto description =
        json::record<T>("SignVector", json::field(&T::name, "name"), json::field(&T::string_to_sign, "string_to_sign"),
                        json::field(&T::hmac_sha256_hex, "hmac_sha256_hex"));
};
template <>
struct platform::json::Describe<ri_vevizidav::bybit::headers_builder_test::SignVectors> {
    using T = ri_vevizidav::bybit::headers_builder_test::SignVectors;
    // The vectors member is a list of SignVector, so reading it relies on the description given
    // just above.
    static constexpr auto description =
        json::record<T>("SignVectors", json::field(&T::api_secret, "api_secret"), json::field(&T::vectors, "vectors"));
};

namespace ri_vevizidav::bybit {
namespace headers_builder_test {
namespace {

TEST(BybitSigning, RecordedVectors) {
    KN_LOAD_FIXTURE(body, "bybit/v5/auth/sign.derived-vectors.json");
    auto vectors = json::from_str<SignVectors>(*body);
    ASSERT_TRUE(vectors) << vectors.error().display();
    // Only the secret matters here: sign takes the finished text, and the key and window given to
    // the constructor are not added to it.
    const HeadersBuilderBybit signer(ApiType::LinearV5, "key", vectors->api_secret, 5000);
    for (const SignVector& v : vectors->vectors) EXPECT_EQ(signer.sign(v.string_to_sign), v.hmac_sha256_hex) << v.name;
}

TEST(BybitSigning, GetSignsTheQueryAsSent) {
    // The order/realtime vector: timestamp, key and window of the documented request, its query.
    KN_LOAD_FIXTURE(body, "bybit/v5/auth/sign.derived-vectors.json");
    auto vectors = json::from_str<SignVectors>(*body);
    ASSERT_TRUE(vectors);
    // The key and the window are both part of the signed text, so changing either would no longer
    // give the recorded signature.
    const HeadersBuilderBybit signer(ApiType::LinearV5, "xxxxxxxxxxxxxxxxxx", vectors->api_secret, 5000);
    RequestToSign request;
    request.method = HttpMethod::Get;
    request.url = "https://api.bybit.com/v5/order/realtime?symbol=ETHUSDT&category=linear&openOnly=0&limit=1";
    request.path = "/v5/order/realtime";
    // The parameters are not in alphabetical order, and that is the point: the signature covers
    // the query exactly as it is sent, so sorting it before signing would break the match.
    request.query = "symbol=ETHUSDT&category=linear&openOnly=0&limit=1";
    HeaderList headers;
    // The time is passed in, which makes the signature repeatable. The signed text is the
    // timestamp, the key, the window and then the query, with nothing between them.
    signer.build_headers_at(headers, request, 1672219525810);
    EXPECT_EQ(names(headers), (std::vector<std::string>{"X-BAPI-SIGN", "X-BAPI-API-KEY", "X-BAPI-TIMESTAMP",
                                                        "X-BAPI-RECV-WINDOW", "Content-Type", "Referer"}));
    EXPECT_EQ(header(headers, "X-BAPI-SIGN"), "fc1e2329aa6f5ae7e75f95a6f628bae9f09b073c06cc54618e64d7e5d0841e50");
    EXPECT_EQ(header(headers, "X-BAPI-API-KEY"), "xxxxxxxxxxxxxxxxxx");
    EXPECT_EQ(header(headers, "X-BAPI-TIMESTAMP"), "1672219525810");
    EXPECT_EQ(header(headers, "X-BAPI-RECV-WINDOW"), "5000");
    EXPECT_EQ(header(headers, "Content-Type"), "application/json");
    // The header is there with an empty value; a missing one would read "(absent)".
    EXPECT_EQ(header(headers, "Referer"), "");
}

TEST(BybitSigning, PayloadByMethod) {
    const HeadersBuilderBybit signer(ApiType::LinearV5, "k", "s", 15000);
    const std::string body = R"({"category":"linear"})";
    struct Case {
        HttpMethod method;
        // Both are views, into literals or into the body string above, which therefore has to
        // outlive the table.
        std::string_view query;
        std::string_view body;
        std::string signed_payload;
    };
    // GET and DELETE sign the query, POST and PUT sign the body, and the other part is ignored
    // even when it is set. The DELETE row with "a=1" and a body therefore signs
    // "1700000000123k15000a=1".
    const Case cases[] = {
        {HttpMethod::Get, "", "", ""},
        {HttpMethod::Get, "a=1&b=2", "", "a=1&b=2"},
        {HttpMethod::Delete, "a=1", body, "a=1"},
        {HttpMethod::Post, "a=1", body, body},
        {HttpMethod::Post, "", "", ""},
        {HttpMethod::Put, "", body, body},
    };
    for (const Case& c : cases) {
        RequestToSign request;
        request.method = c.method;
        request.query = c.query;
        request.body = c.body;
        HeaderList headers;
        signer.build_headers_at(headers, request, 1700000000123);
        EXPECT_EQ(header(headers, "X-BAPI-SIGN"), signer.sign("1700000000123k15000" + c.signed_payload))
            << platform::net::http::method_text(c.method) << " " << c.query;
    }
    // Every attempt is stamped anew.
    RequestToSign request;
    HeaderList first;
    HeaderList second;
    signer.build_headers_at(first, request, 1);
    signer.build_headers_at(second, request, 2);
    EXPECT_NE(header(first, "X-BAPI-SIGN"), header(second, "X-BAPI-SIGN"));
    // build_headers takes no timestamp, so the exact value cannot be predicted and only its form
    // is checked: SHA-256 gives 32 bytes, written as 64 lowercase hex digits.
    const std::string live = [&] {
        HeaderList headers;
        signer.build_headers(headers, request);
        return header(headers, "X-BAPI-SIGN");
    }();
    EXPECT_EQ(live.size(), 64u);
    EXPECT_EQ(live.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(BybitSigning, RefererAndUnsignedApis) {
    zq_core::client::rest::HeaderParams extra;
    extra["Referer"] = platform::json::Value("broker-7");
    extra["Other"] = platform::json::Value("x");
    RequestToSign request;
    request.method = HttpMethod::Post;
    // The request holds only a pointer to the parameters, so they must stay alive while headers
    // are built.
    request.extra = &extra;

    HeaderList signed_headers;
    HeadersBuilderBybit(ApiType::SpotV5, "k", "s", 5000).build_headers_at(signed_headers, request, 1);
    EXPECT_EQ(header(signed_headers, "Referer"), "broker-7");
    // Of the extra parameters only Referer becomes a header; other names are dropped without an
    // error.
    EXPECT_EQ(header(signed_headers, "Other"), "(absent)");

    HeaderList spot;
    HeadersBuilderBybit(ApiType::Spot, "k", "s", 5000).build_headers_at(spot, request, 1);
    // For this type no key, timestamp or signature header is added at all, although the builder
    // was given a key and a secret.
    EXPECT_EQ(names(spot), (std::vector<std::string>{"Referer"}));

    HeaderList contract_post;
    HeadersBuilderBybit(ApiType::LinearContract, "k", "s", 5000).build_headers_at(contract_post, request, 1);
    // This type is not signed through headers either, but a POST declares a form body, where the
    // signed V5 request above declares JSON.
    EXPECT_EQ(names(contract_post), (std::vector<std::string>{"Content-Type", "Referer"}));
    EXPECT_EQ(header(contract_post, "Content-Type"), "application/x-www-form-urlencoded");

    // The same request is reused as a GET without extras: the content type goes away, while
    // Referer stays with an empty value.
    request.method = HttpMethod::Get;
    request.extra = nullptr;
    HeaderList contract_get;
    HeadersBuilderBybit(ApiType::LinearContract, "k", "s", 5000).build_headers_at(contract_get, request, 1);
    EXPECT_EQ(names(contract_get), (std::vector<std::string>{"Referer"}));
    EXPECT_EQ(header(contract_get, "Referer"), "");
}

TEST(BybitSigning, DebugFormHidesTheSecret) {
    const HeadersBuilderBybit signer(ApiType::LinearV5, "my-key", "planted-secret-123", 15000);
    const std::string text = platform::text::debug(signer);
    // The API key is printed in full, but the signing key shows only its algorithm.
    EXPECT_EQ(text, R"(HeadersBuilderBybit { api_type: LinearV5, api_key: "my-key", recv_window: 15000, )"
                    R"(rkey: HMAC_SHA256, parameter_map: {} })");
    // Kept apart from the exact text above, so the secret is still looked for if the expected
    // format is edited.
    EXPECT_EQ(text.find("planted-secret"), std::string::npos);
    // An empty secret still gives a key.
    EXPECT_EQ(HeadersBuilderBybit(ApiType::LinearV5, "k", "", 1).sign("x").size(), 64u);
}

}  // namespace
}  // namespace headers_builder_test
}  // namespace ri_vevizidav::bybit
