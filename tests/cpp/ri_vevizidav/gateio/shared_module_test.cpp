// The Gate.io shared module: the endpoint table and identifiers, the signer on Gate.io's documented and derived
// vectors (checked against the stand-in's own recipe too), and the error hook's judgements.

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/endpoints.h"
#include "ri_vevizidav/gateio/error_handler.h"
#include "ri_vevizidav/gateio/headers_builder.h"
#include "ri_vevizidav/gateio/rest/connection.h"
#include "support/fixtures.h"
#include "support/gateio_stand_in.h"

namespace shared_module_test {
namespace {

using namespace ri_vevizidav::gateio;
using zq_core::client::rest::HeaderList;
using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::RequestToSign;
using zq_core::domain::Environment;
using zq_core::domain::ExchangeErrorKind;
namespace json = platform::json;

// Each row asks get_url for one market, environment and kind of endpoint. Addresses carry no
// scheme, and their paths are compared to the last character, so the trailing slash of the testnet
// option stream counts. The later checks cover the identifiers built from the same enums.
TEST(GateIoEndpoints, TableOfHostsAndRefusals) {
    struct Row {
        ApiType api;
        Environment environment;
        EndpointKind kind;
        std::string_view expected;  // the address, or the refusal
    };
    // The rows pin the cases that differ: linear and inverse contracts share a REST host but end
    // their stream paths in usdt and btc, and spot on the testnet answers REST on the futures
    // testnet host but refuses a stream. Demo is refused for REST and for streams alike.
    const Row rows[] = {
        {ApiType::LinearContract, Environment::Mainnet, EndpointKind::Rest, "fx-api.gateio.ws"},
        {ApiType::InverseContract, Environment::Mainnet, EndpointKind::Rest, "fx-api.gateio.ws"},
        {ApiType::Option, Environment::Mainnet, EndpointKind::Rest, "fx-api.gateio.ws"},
        {ApiType::Spot, Environment::Mainnet, EndpointKind::Rest, "api.gateio.ws"},
        {ApiType::Spot, Environment::Testnet, EndpointKind::Rest, "fx-api-testnet.gateio.ws"},
        {ApiType::LinearContract, Environment::Mainnet, EndpointKind::WebsocketPrivate, "fx-ws.gateio.ws/v4/ws/usdt"},
        {ApiType::InverseContract, Environment::Testnet, EndpointKind::WebsocketPublic,
         "fx-ws-testnet.gateio.ws/v4/ws/btc"},
        {ApiType::Option, Environment::Mainnet, EndpointKind::WebsocketPublic, "op-ws.gateio.live/v4/ws"},
        {ApiType::Option, Environment::Testnet, EndpointKind::WebsocketPrivate, "op-ws-testnet.gateio.live/v4/ws/"},
        {ApiType::Spot, Environment::Mainnet, EndpointKind::WebsocketPrivate, "api.gateio.ws/ws/v4/"},
        {ApiType::Spot, Environment::Testnet, EndpointKind::WebsocketPublic, spot_ws_testnet_refusal},
        {ApiType::Spot, Environment::Demo, EndpointKind::Rest, demo_refusal},
        {ApiType::LinearContract, Environment::Demo, EndpointKind::WebsocketPrivate, demo_refusal},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.expected));
        const auto url = get_url(row.api, row.environment, row.kind);
        // One column serves both outcomes: an address is compared as it stands, a failure by its
        // message. A refusal where an address was expected therefore fails with the refusal's text
        // in the output.
        EXPECT_EQ(url ? std::string(*url) : url.error().message(), row.expected);
    }
    EXPECT_EQ(default_client_id(ApiType::LinearContract), "gateio-linear_contract");
    EXPECT_EQ(default_client_id(ApiType::Option), "gateio-option");
    // The stream identifier is the plain client id with the kind of stream added, so
    // gateio-linear_contract gains -websocket-private.
    EXPECT_EQ(default_ws_client_id(ApiType::LinearContract, EndpointKind::WebsocketPrivate),
              "gateio-linear_contract-websocket-private");
    // The key names the market: the linear and inverse lists of one host never share an entry.
    EXPECT_EQ(*symbol_info_cache_key(ApiType::LinearContract, Environment::Mainnet, EndpointKind::Rest, "symbol_info"),
              "fx-api.gateio.ws_linear_contract_symbol_info");
    // The key is the host, the market and the name joined by underscores. On the testnet the host
    // part changes too, so entries of the two environments stay apart.
    EXPECT_EQ(*symbol_info_cache_key(ApiType::InverseContract, Environment::Testnet, EndpointKind::Rest, "symbol_info"),
              "fx-api-testnet.gateio.ws_inverse_contract_symbol_info");
    // With no host there is no key: the refusal comes back in place of a key built on an empty
    // host.
    EXPECT_EQ(symbol_info_cache_key(ApiType::LinearContract, Environment::Demo, EndpointKind::Rest, "symbol_info")
                  .error()
                  .message(),
              demo_refusal);
}

// Returns the value of the first header whose name matches exactly, case included. An absent
// header gives a visible marker rather than an empty string, so a failed comparison shows that the
// header was missing, not blank.
std::string header(const HeaderList& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (h.name == name) return h.value;
    }
    return "<none>";
}

// Turns a vector's method text back into the enum by trying method_text on each candidate, so the
// spelling is kept in one place. Text that matches none of the five falls back to Get, so a vector
// with another method needs that method added to the list.
HttpMethod method_of(std::string_view text) {
    for (const HttpMethod m :
         {HttpMethod::Get, HttpMethod::Post, HttpMethod::Put, HttpMethod::Delete, HttpMethod::Patch}) {
        if (platform::net::http::method_text(m) == text) return m;
    }
    return HttpMethod::Get;
}

// Gate.io's published signatures first, then the derived ones: our signer and the stand-in's recipe both give them.
// Every request of a client goes to the host it was given: with `rest_host`, the cross-margin account's too, never the
// production host signed with the account's key.
TEST(GateIoConnection, EveryRequestGoesToTheGivenHost) {
    const auto cache = zq_core::domain::new_string_cache(10);
    const auto endpoint = zq_core::client::rest::market_endpoint(linear_market);
    // The first pass gives no host and expects the production ones, the second gives a mirror with
    // a port. Without an override the two hosts differ, fx-api.gateio.ws for the market and
    // api.gateio.ws for cross margin; with it both become mirror.test:8443.
    for (const std::optional<std::string>& given :
         {std::optional<std::string>(), std::optional<std::string>("mirror.test:8443")}) {
        // Built anew in each pass, because open_connection is handed the account by move and its
        // contents can't be relied on afterwards.
        AccountSetup account{"key", "secret", std::nullopt, std::nullopt, Environment::Mainnet, {}};
        account.settings.rest_host = given;
        auto opened = open_connection(endpoint, cache, std::move(account));
        ASSERT_TRUE(opened) << opened.error().message();
        EXPECT_EQ(opened->connection.base_url(), given.value_or("fx-api.gateio.ws"));
        EXPECT_EQ(opened->connection.cross_margin_host(), given.value_or("api.gateio.ws"));
        EXPECT_EQ(*opened->connection.cross_margin_url("/api/v4/margin/cross/accounts"),
                  "https://" + given.value_or("api.gateio.ws") + "/api/v4/margin/cross/accounts");
    }
}

TEST(GateIoSigner, ReproducesTheDocumentedAndDerivedVectors) {
    // Counts the vectors really compared. Lists and entries are skipped without a failure below,
    // so a renamed list would otherwise let the test pass having checked nothing.
    std::size_t checked = 0;
    for (const char* file : {"gateio/auth/sign.documented-vectors.json", "gateio/auth/sign.derived-vectors.json"}) {
        KN_LOAD_FIXTURE(text, file);
        const auto vectors = json::from_str<json::Value>(*text);
        ASSERT_TRUE(vectors);
        const std::string secret = *vectors->find("secret")->if_string();
        // Points into the parsed document, which must outlive it. It is null when the file has no
        // common timestamp, and then each request vector must carry its own.
        const std::string* shared_time = vectors->find("timestamp") ? vectors->find("timestamp")->if_string() : nullptr;
        for (const char* list : {"vectors", "derived_with_documented_secret"}) {
            const json::Value* entries = vectors->find(list);
            // A file need not hold both lists, so a missing one is passed over; the total at the
            // end catches one that should have been there.
            if (entries == nullptr) continue;
            for (const json::Value& v : *entries->if_array()) {
                if (v.find("method") == nullptr) continue;  // a stream vector
                const std::string method = *v.find("method")->if_string();
                const std::string path = *v.find("url_path")->if_string();
                const std::string query = *v.find("query_string")->if_string();
                const std::string body = *v.find("body")->if_string();
                // A vector's own timestamp wins over the one shared by the file.
                const std::string timestamp =
                    v.find("timestamp") ? *v.find("timestamp")->if_string() : std::string(*shared_time);
                const std::string expected = *v.find("SIGN_hex")->if_string();
                SCOPED_TRACE(*v.find("name")->if_string());

                HeadersBuilderGateIo signer(ApiType::LinearContract, "key", secret, 5000);
                const RequestToSign request{.method = method_of(method), .path = path, .query = query, .body = body};
                HeaderList headers;
                // The time is passed in, not read from a clock, which makes the signature
                // repeatable. It goes in as a number and must come out in the Timestamp header as
                // the same text.
                signer.build_headers_at(headers, request, std::stoull(timestamp));
                EXPECT_EQ(header(headers, "SIGN"), expected);
                EXPECT_EQ(header(headers, "Timestamp"), timestamp);
                EXPECT_EQ(support::gateio_signature(secret, method, path, query, body, timestamp), expected);
                ++checked;
            }
        }
    }
    // The total over both files and both lists, stream vectors left out. Adding or removing a
    // request vector in the fixtures means changing this number.
    EXPECT_EQ(checked, 9u);
}

// What no published vector covers: a query beside a body (PUT, PATCH), a DELETE with its query, an empty secret.
// The signed text is always the five lines of what is sent, and both recipes agree.
TEST(GateIoSigner, SignsTheQueryAndBodyAsSentWhateverTheMethod) {
    struct Row {
        HttpMethod method;
        std::string_view query;
        std::string_view body;
        std::string_view secret;
    };
    // The last row has neither query nor body, and the Get row has an empty secret but still a
    // key, so it must be signed like the others.
    const Row rows[] = {
        {HttpMethod::Put, "", R"({"price":27000.5,"size":-2.0})", "s3cret"},
        {HttpMethod::Patch, "currency_pair=BTC_USDT&account=spot", R"({"amount":"1"})", "s3cret"},
        {HttpMethod::Delete, "contract=BTC_USDT&settle=usdt&side=ask", "", "s3cret"},
        {HttpMethod::Get, "contract=BTC_USDT&status=open", "", ""},
        {HttpMethod::Post, "", "", "s3cret"},
    };
    for (const Row& row : rows) {
        const std::string method(platform::net::http::method_text(row.method));
        SCOPED_TRACE(method + " " + std::string(row.query));
        HeadersBuilderGateIo signer(ApiType::LinearContract, "key", std::string(row.secret), 5000);
        const RequestToSign request{
            .method = row.method, .path = "/api/v4/futures/usdt/orders", .query = row.query, .body = row.body};
        HeaderList headers;
        signer.build_headers_at(headers, request, 1700000000);
        // Asserted before the indexing below, which would read past the end of a shorter list.
        ASSERT_EQ(headers.size(), 5u);
        EXPECT_EQ(headers[0].name, "KEY");
        EXPECT_EQ(headers[1].name, "SIGN");
        EXPECT_EQ(headers[2].name, "Timestamp");
        EXPECT_EQ(header(headers, "Content-Type"), "application/json");
        EXPECT_EQ(header(headers, "Accept"), "application/json");
        // 128 hex characters are 64 bytes, the length of a SHA-512 digest.
        EXPECT_EQ(headers[1].value.size(), 128u);
        EXPECT_EQ(headers[1].value, support::gateio_signature(row.secret, method, "/api/v4/futures/usdt/orders",
                                                              row.query, row.body, "1700000000"));
        const std::string text =
            HeadersBuilderGateIo::signed_text(method, request.path, row.query, row.body, "1700000000");
        // Five lines have four breaks between them. An empty query or body still keeps its line,
        // so the count holds for the Post row where both are empty, and no break follows the
        // timestamp.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
        EXPECT_TRUE(text.ends_with("\n1700000000"));
    }
}

TEST(GateIoSigner, DebugFormShowsNoSecretAndNoKeySignsNothing) {
    const HeadersBuilderGateIo signer(ApiType::LinearContract, "the-key", "planted-secret", 5000);
    // The whole text is compared, so a field added to the debug form fails here until someone has
    // looked at it. The key is shown, the secret is left out.
    EXPECT_EQ(platform::text::debug(signer),
              "HeadersBuilderGateIo { api_type: LinearContract, api_key: \"the-key\", recv_window: 5000 }");
    // An empty key is what turns signing off: only the two content headers remain, with no KEY,
    // SIGN or Timestamp.
    const HeadersBuilderGateIo public_data(ApiType::LinearContract, "", "", 5000);
    HeaderList headers;
    public_data.build_headers_at(headers, RequestToSign{.path = "/api/v4/futures/usdt/contracts"}, 1700000000);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].name, "Content-Type");
    EXPECT_EQ(headers[1].name, "Accept");
}

TEST(GateIoErrorHook, JudgesEachAnswerByItsLabel) {
    KN_LOAD_FIXTURE(documented, "gateio/common/error.invalid-param-value.response.json");
    struct Row {
        std::uint16_t status;
        std::string body;
        std::optional<ExchangeErrorKind> kind;  // none: no error
        std::string message;
    };
    const std::string html = "<html><body>502 Bad Gateway</body></html>";
    // Labels match exactly, so lower case or a leading space gives Unknown, with the label kept in
    // the text. A 200 is an error when label and message are both there, but not with a label
    // alone. The array form is read by position. A body that isn't a refusal is quoted after its
    // status, cut at 256 characters: of 2000, 1744 are reported as left out.
    const Row rows[] = {
        {400, *documented, ExchangeErrorKind::UnviableParameter,
         "INVALID_PARAM_VALUE: Invalid parameter `text` with value: abc"},
        {400, R"({"label":"INVALID_SIGNATURE","message":"x"})", ExchangeErrorKind::Authentication,
         "INVALID_SIGNATURE: x"},
        {200, R"({"label":"INVALID_SIGNATURE","message":"x"})", ExchangeErrorKind::Authentication,
         "INVALID_SIGNATURE: x"},
        {404, R"({"label":"ORDER_NOT_FOUND","message":"x"})", ExchangeErrorKind::OrderNotFound, "ORDER_NOT_FOUND: x"},
        {400, R"({"label":"ORDER_FINISHED","message":"x"})", ExchangeErrorKind::InvalidOrder, "ORDER_FINISHED: x"},
        {400, R"({"label":"INSUFFICIENT_AVAILABLE","message":"x"})", ExchangeErrorKind::InsufficientFunds,
         "INSUFFICIENT_AVAILABLE: x"},
        {400, R"({"label":"order_not_found","message":"x"})", ExchangeErrorKind::Unknown, "order_not_found: x"},
        {400, R"({"label":" NOT_FOUND","message":"x"})", ExchangeErrorKind::Unknown, " NOT_FOUND: x"},
        {400, R"({"label":"","message":"x"})", ExchangeErrorKind::Unknown, "x"},
        {400, R"(["TOO_MANY_ORDERS","x"])", ExchangeErrorKind::InvalidOrder, "TOO_MANY_ORDERS: x"},
        {200, "[]", std::nullopt, ""},
        {200, "{}", std::nullopt, ""},
        {200, R"({"label":"INVALID_KEY"})", std::nullopt, ""},
        {200, "", std::nullopt, ""},
        {502, html, ExchangeErrorKind::Unknown, "status 502, content: " + html},
        {500, "", ExchangeErrorKind::Unknown, "status 500, content: "},
        {400, std::string(2000, 'x'), ExchangeErrorKind::Unknown,
         "status 400, content: " + std::string(256, 'x') + " ... (1744 more bytes)"},
    };
    for (const Row& row : rows) {
        // Only the first 60 characters go into the trace, which keeps the 2000-character row
        // readable.
        SCOPED_TRACE(std::to_string(row.status) + " " + row.body.substr(0, 60));
        const auto error = error_from_response(futures_labels, row.status, row.body);
        // Must stop the test on a mismatch, since the lines below read both optionals. Rows that
        // expect no error end at the next line, and their empty message is never compared.
        ASSERT_EQ(error.has_value(), row.kind.has_value());
        if (!error) continue;
        EXPECT_EQ(error->kind(), *row.kind);
        EXPECT_EQ(error->message, row.message);
        // The numeric code stays unset even when a label was recognised; the label travels in the
        // message instead.
        EXPECT_FALSE(error->code.has_value());
    }
}

}  // namespace
}  // namespace shared_module_test
