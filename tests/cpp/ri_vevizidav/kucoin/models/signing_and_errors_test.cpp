// KuCoin's signer on the documented example and the derived vectors (checked by our signer and by the stand-in's
// own recipe), the error hook, the envelope, and the host table.

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/kucoin/endpoints.h"
#include "ri_vevizidav/kucoin/error_handler.h"
#include "ri_vevizidav/kucoin/headers_builder.h"
#include "ri_vevizidav/kucoin/models/response.h"
#include "ri_vevizidav/kucoin/ws/private/message_builder.h"
#include "support/fixtures.h"
#include "support/kucoin_stand_in.h"
#include "zq_core/client/rest/headers_builder.h"
#include "zq_core/domain/exchanges/kucoin.h"

namespace models_signing_and_errors_test {
namespace {

namespace json = platform::json;
using namespace ri_vevizidav::kucoin;
using zq_core::client::rest::HeaderList;
using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::RequestToSign;
using zq_core::domain::Environment;
using zq_core::domain::ExchangeErrorKind;

// A copy of the text under `key`. A missing key and a value that isn't a text, a number for
// instance, both give an empty string, so a caller can't tell the two apart.
std::string text_of(const json::Value& object, std::string_view key) {
    const json::Value* found = object.find(key);
    return found != nullptr && found->if_string() != nullptr ? *found->if_string() : std::string();
}

// The value of the first header with exactly this name, compared with case. A header that wasn't
// set gives an empty string, which then fails the comparison with a recorded signature.
std::string header(const HeaderList& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (h.name == name) return h.value;
    }
    return {};
}

// The request a prehash text stands for: timestamp, method, path, "?" query, body.
RequestToSign request_of(std::string_view prehash, std::string_view timestamp) {
    // The timestamp is cut off by length alone, without comparing it. If the prehash began with
    // something else, the signing_text comparison in the test would show it. A timestamp longer
    // than the prehash makes substr throw.
    std::string_view rest = prehash.substr(timestamp.size());
    RequestToSign request;
    // There is no separator between method and path, so the method is found by trying the known
    // texts as prefixes. None of the three begins another, so their order doesn't matter. A vector
    // with a further method needs it added here.
    for (const HttpMethod method : {HttpMethod::Delete, HttpMethod::Post, HttpMethod::Get}) {
        const std::string_view text = platform::net::http::method_text(method);
        if (rest.starts_with(text)) {
            request.method = method;
            rest.remove_prefix(text.size());
            break;
        }
    }
    // The first brace is taken as the start of the body, so this suits JSON object bodies and
    // targets without braces. After the method, /api/v1/orders?a=1{"b":2} has its brace at 18: the
    // target is the first 18 characters, the path /api/v1/orders, the query a=1 and the body
    // {"b":2}.
    const std::size_t body_start = rest.find('{');
    // Without a body body_start is npos, and substr(0, npos) keeps the whole rest. The path below
    // relies on the same rule when there is no question mark.
    const std::string_view target = rest.substr(0, body_start);
    request.body = body_start == std::string_view::npos ? std::string_view() : rest.substr(body_start);
    request.path = target.substr(0, target.find('?'));
    // The question mark itself is left out of the query; signing_text has to put it back for the
    // texts to match.
    request.query =
        target.find('?') == std::string_view::npos ? std::string_view() : target.substr(target.find('?') + 1);
    return request;
}

// Takes each recorded prehash apart into a request, has the signer build the prehash again, and
// compares the signature of both implementations with the recorded one.
TEST(KucoinSigning, DocumentedAndDerivedVectorsSignAlikeInOurSignerAndTheStandIns) {
    KN_LOAD_FIXTURE(documented_text, "kucoin/auth/sign.documented-vector.json");
    KN_LOAD_FIXTURE(derived_text, "kucoin/auth/sign.derived-vectors.json");
    const json::Value documented = *json::from_str<json::Value>(*documented_text);
    const json::Value derived = *json::from_str<json::Value>(*derived_text);

    struct Vector {
        std::string secret, timestamp, prehash, signature;
    };
    // The documented example comes first. It carries its own secret and timestamp, while the
    // derived vectors added below share one of each, kept at the top of their file.
    std::vector<Vector> vectors{{text_of(documented, "KC-API-SECRET"), text_of(documented, "TIMESTAMP"),
                                 text_of(documented, "STRING-TO-SIGN"), text_of(documented, "KC-API-SIGN")}};
    for (const json::Value& v : *derived.find("vectors")->if_array()) {
        // Entries with no prehash aren't request signatures and are left out; the next test picks
        // its entries by `plain`.
        if (v.find("prehash") == nullptr) continue;
        vectors.push_back({text_of(derived, "api_secret"), text_of(derived, "timestamp"), text_of(v, "prehash"),
                           text_of(v, "sign_base64")});
    }
    // The documented vector counts as one, so at least five must come from the derived file.
    // Without this floor, renamed keys in the fixture would leave a loop that checks next to
    // nothing and still passes.
    ASSERT_GE(vectors.size(), 6u);
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.prehash);
        const RequestToSign request = request_of(v.prehash, v.timestamp);
        // A round trip: the request was cut from this very text, so any difference in how the
        // signer joins timestamp, method, path, query and body shows here, before a signature
        // hides where it lies.
        EXPECT_EQ(HeadersBuilderKucoin::signing_text(v.timestamp, request), v.prehash);
        // Key and passphrase are fillers; the recorded signature depends on the secret and the
        // prehash alone.
        HeadersBuilderKucoin signer(KucoinMarket::Spot, "key", v.secret, "passphrase");
        HeaderList headers;
        // The timestamp is handed in and not taken from a clock, which is what makes the signature
        // repeatable.
        signer.build_headers_at(headers, request, v.timestamp);
        EXPECT_EQ(header(headers, "KC-API-SIGN"), v.signature);
        EXPECT_EQ(header(headers, "KC-API-TIMESTAMP"), v.timestamp);
        EXPECT_EQ(support::kucoin_signature(v.secret, v.prehash), v.signature);
    }
}

// Signs one request twice at neighbouring timestamps to tell the headers that depend on the time
// from those that don't.
TEST(KucoinSigning, PassphraseTravelsSignedAndEachAttemptCarriesItsOwnTimestamp) {
    KN_LOAD_FIXTURE(derived_text, "kucoin/auth/sign.derived-vectors.json");
    const json::Value derived = *json::from_str<json::Value>(*derived_text);
    std::size_t checked = 0;
    for (const json::Value& v : *derived.find("vectors")->if_array()) {
        if (v.find("plain") == nullptr) continue;
        // An entry's own secret goes before the one the file shares among its vectors.
        const std::string secret = v.find("api_secret") ? text_of(v, "api_secret") : text_of(derived, "api_secret");
        HeadersBuilderKucoin signer(KucoinMarket::Spot, "key", secret, text_of(v, "plain"));
        RequestToSign request;
        request.path = "/api/v1/accounts";
        HeaderList first;
        HeaderList second;
        // The two timestamps are one apart, 1547015186532 and 1547015186533, with the same signer
        // and request. The signatures must differ, while the passphrase header must be the same
        // signed text in both, not the plain passphrase.
        signer.build_headers_at(first, request, "1547015186532");
        signer.build_headers_at(second, request, "1547015186533");
        EXPECT_EQ(header(first, "KC-API-PASSPHRASE"), text_of(v, "sign_base64"));
        EXPECT_EQ(header(second, "KC-API-PASSPHRASE"), text_of(v, "sign_base64"));
        EXPECT_NE(header(first, "KC-API-SIGN"), header(second, "KC-API-SIGN"));
        EXPECT_EQ(header(first, "KC-API-KEY-VERSION"), "2");
        EXPECT_EQ(header(first, "KC-API-KEY"), "key");
        ++checked;
    }
    // Entries without `plain` are skipped silently, so the count proves that the checks ran.
    // Adding a passphrase vector to the fixture means raising it.
    EXPECT_EQ(checked, 2u);

    // The debug text is compared whole, so a member added to it has to be added here as well. The
    // passphrase appears as eight asterisks and the secret not at all, while the API key is shown.
    HeadersBuilderKucoin planted(KucoinMarket::LinearContract, "key", "planted-secret", "planted-passphrase");
    const std::string shown = platform::text::debug(planted);
    EXPECT_EQ(shown, R"(HeadersBuilderKucoin { api_type: LinearContract, api_key: "key", api_passphrase: "********", )"
                     R"(rkey: HMAC_SHA256 })");
}

TEST(KucoinErrorHook, JudgesKucoinBodiesByCodeAndNeverPassesAFailedStatus) {
    KN_LOAD_FIXTURE(invalid_sign, "kucoin/common/error.invalid-sign.response.json");
    // One answer and the error expected of it. Where `kind` is none the message and code aren't
    // compared, as there is no error to take them from.
    struct Case {
        std::uint16_t status;
        std::string body;
        std::optional<ExchangeErrorKind> kind;  // none: no error
        std::string message;
        std::optional<std::int64_t> code;
    };
    // Long enough to be cut in the message: 6 + 2000 + 7 makes 2013 bytes, of which 256 are shown,
    // leaving the 1757 the expected text counts.
    const std::string html = "<html>" + std::string(2000, 'x') + "</html>";
    // The rows pair a status with a body because both decide. A 200 is judged by the code inside,
    // where 200000 means success and 200001 or 200004 are refusals of different kinds. A 400 or
    // 500 is an error even with a body that holds no code.
    const Case cases[] = {
        {200, R"({"code":"200000","data":{"orderId":"1"}})", std::nullopt, "", std::nullopt},
        {200, R"({"code":"200000","msg":"ok","data":[]})", std::nullopt, "", std::nullopt},
        {200, R"({"code":"200001","msg":"Order creation for this pair suspended"})", ExchangeErrorKind::InvalidOrder,
         "Order creation for this pair suspended", 200001},
        {200, R"({"code":"200003","msg":"x"})", ExchangeErrorKind::InvalidOrder, "x", 200003},
        {200, R"({"code":"200004","msg":"Balance insufficient!"})", ExchangeErrorKind::InsufficientFunds,
         "Balance insufficient!", 200004},
        {200,
         R"({"code":"300003","msg":"Balance not enough, please first deposit at least 2 USDT before you start the battle"})",
         ExchangeErrorKind::InsufficientFunds,
         "Balance not enough, please first deposit at least 2 USDT before you start the battle", 300003},
        // KuCoin's failure to serve, in a 2xx answer too: not a refusal (a placement may have been made).
        {200, R"({"code":"500000","msg":"Internal Server Error"})", ExchangeErrorKind::ServiceUnavailable,
         "Internal Server Error", 500000},
        {400, *invalid_sign, ExchangeErrorKind::Authentication, "Invalid KC-API-SIGN", 400005},
        {200, R"({"code":"400001","msg":"Any of KC-API-KEY... is missing"})", ExchangeErrorKind::Authentication,
         "Any of KC-API-KEY... is missing", 400001},
        {200, R"({"code":"400007","msg":"x"})", ExchangeErrorKind::Authentication, "x", 400007},
        {200, R"({"code":"400008","msg":"x"})", ExchangeErrorKind::Unknown, "x", 400008},
        // KuCoin's refusal in a 2xx answer, its code as text or number (as the envelope reads it), with or without
        // "msg" (the body then stands for it).
        {200, R"({"code":400001,"msg":"x"})", ExchangeErrorKind::Authentication, "x", 400001},
        {200, R"({"code":"400100"})", ExchangeErrorKind::Unknown, R"({"code":"400100"})", 400100},
        {200, R"({"code":"300000","data":{"orderId":"1"}})", ExchangeErrorKind::Unknown,
         R"({"code":"300000","data":{"orderId":"1"}})", 300000},
        {200, R"({"code":200000,"data":[]})", std::nullopt, "", std::nullopt},
        // No code that reads: left to the envelope, which does not read either.
        {200, R"({"code":null,"msg":"x"})", std::nullopt, "", std::nullopt},
        {200, "{}", std::nullopt, "", std::nullopt},
        {200, "", std::nullopt, "", std::nullopt},
        {200, "not json", std::nullopt, "", std::nullopt},
        // A failed status is never a success, whatever its body.
        {500, html, ExchangeErrorKind::Unknown,
         "status 500, content: " + html.substr(0, 256) + " ... (1757 more bytes)", std::nullopt},
        {400, "", ExchangeErrorKind::Unknown, "status 400, content: ", std::nullopt},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters so the long HTML body doesn't flood the failure output.
        SCOPED_TRACE(c.body.substr(0, 80));
        const auto error = error_from_response(c.status, c.body);
        // ASSERT, because the lines below dereference both the error and the expected kind; past
        // this point they are both present or both absent.
        ASSERT_EQ(error.has_value(), c.kind.has_value());
        if (!error) continue;
        EXPECT_EQ(error->kind(), *c.kind);
        EXPECT_EQ(error->message, c.message);
        // Compares optionals, so a row without a code demands that none was made up for a body
        // that has none.
        EXPECT_EQ(error->code, c.code);
    }
}

// Reads the envelope alone. It doesn't judge the code: 400100 reads as well as 200000 does, and
// telling refusal from success is left to the error hook.
TEST(KucoinEnvelope, ReadsBothSpellingsCodeFormsAndNamesWhatIsMissing) {
    using Ids = models::Response<std::vector<std::string>>;
    struct Case {
        std::string body;
        std::optional<std::int64_t> code;  // none: fails
        std::string error;
    };
    // code with data and ret_code with result are two spellings of the same two members, which is
    // why code beside ret_code counts as a duplicate. The array form goes by position, code first.
    // "INF" saturates to the largest signed 64-bit value, 2^63 - 1, while "1.5" is refused and not
    // rounded.
    const Case cases[] = {
        {R"({"code":"200000","data":["a"],"msg":"skipped"})", 200000, ""},
        {R"({"ret_code":200000,"result":["a"]})", 200000, ""},
        {R"({"code":"INF","data":["a"]})", 9223372036854775807LL, ""},
        {R"({"code":"400100","data":["a"]})", 400100, ""},
        {R"(["200000",["a"]])", 200000, ""},
        {R"({"data":["a"]})", std::nullopt, "missing field `code`"},
        {R"({"code":"200000"})", std::nullopt, "missing field `data`"},
        {R"({"code":"200000","ret_code":1,"data":[]})", std::nullopt, "duplicate field"},
        {R"({"code":"1.5","data":[]})", std::nullopt, ""},
        {R"([])", std::nullopt, "struct Response with 2 elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto read = json::from_str<Ids>(c.body);
        // Both sides must agree before the branch below, which dereferences the expected code when
        // the text was read. The reader's error is added to explain an unexpected refusal.
        ASSERT_EQ(read.has_value(), c.code.has_value()) << (read ? "" : read.error().display());
        if (read) {
            EXPECT_EQ(read->ret_code, *c.code);
            EXPECT_EQ(read->result, std::vector<std::string>{"a"});
        } else {
            // Only a part of the message is required, so wording around the named member may
            // change.
            EXPECT_NE(read.error().message().find(c.error), std::string::npos) << read.error().message();
        }
    }
    // Resp is a record of its own beside Response. Given an array one element short, it must name
    // itself in the error and not its sibling.
    const auto resp = json::from_str<models::Resp<std::vector<std::string>>>(R"(["200000"])");
    ASSERT_FALSE(resp);
    EXPECT_NE(resp.error().message().find("struct Resp with 2 elements"), std::string::npos);
}

TEST(KucoinEndpoints, HostsIdsCacheKeysAndOrderPaths) {
    struct Case {
        KucoinMarket market;
        Environment environment;
        EndpointKind kind;
        std::string_view host;
    };
    // The host depends on market, environment and kind together: spot's private stream uses the
    // futures host, its public stream and REST each another. Testnet and Demo share the sandbox
    // host for spot REST.
    const Case cases[] = {
        {KucoinMarket::Spot, Environment::Mainnet, EndpointKind::Rest, "api.kucoin.com"},
        {KucoinMarket::Spot, Environment::Testnet, EndpointKind::Rest, "openapi-sandbox.kucoin.com"},
        {KucoinMarket::Spot, Environment::Demo, EndpointKind::Rest, "openapi-sandbox.kucoin.com"},
        {KucoinMarket::Spot, Environment::Mainnet, EndpointKind::WebsocketPublic, "openapi-v2.kucoin.com"},
        {KucoinMarket::Spot, Environment::Mainnet, EndpointKind::WebsocketPrivate, "api-futures.kucoin.com"},
        // Sandbox credentials never go to a live host.
        {KucoinMarket::Spot, Environment::Demo, EndpointKind::WebsocketPrivate, "api-sandbox-futures.kucoin.com"},
        {KucoinMarket::LinearContract, Environment::Mainnet, EndpointKind::Rest, "api-futures.kucoin.com"},
        {KucoinMarket::InverseContract, Environment::Testnet, EndpointKind::Rest, "api-sandbox-futures.kucoin.com"},
    };
    // The table gives bare hosts, without scheme or path.
    for (const Case& c : cases) EXPECT_EQ(get_url(c.market, c.environment, c.kind), c.host);
    EXPECT_EQ(default_client_id(KucoinMarket::Spot), "kucoin-spot");
    // The market is written with an underscore, linear_contract, and the hyphens separate the
    // parts. The plain client id above has no part for the kind.
    EXPECT_EQ(default_ws_client_id(KucoinMarket::LinearContract, EndpointKind::WebsocketPrivate),
              "kucoin-linear_contract-websocket-private");
    // The key is the host, an underscore and the given name, so symbols kept for hosts that differ
    // don't land under one key.
    EXPECT_EQ(*symbol_info_cache_key(KucoinMarket::Spot, Environment::Mainnet, EndpointKind::Rest, "spot_symbol_info"),
              "api.kucoin.com_spot_symbol_info");

    // An id of letters and digits passes through unchanged.
    EXPECT_EQ(*order_path("/api/v1/orders/", "5bd6e9286d99522a52e458de"), "/api/v1/orders/5bd6e9286d99522a52e458de");
    // A client's id may hold characters that mean something in a URL. The slash becomes %2F so it
    // can't open a new path segment, the space %20 and not a plus sign, and the two UTF-8 bytes of
    // the last letter are encoded one by one as %C3%A9.
    EXPECT_EQ(*order_path("/api/v1/order/client-order/", "a&b=c/d e\xc3\xa9"),
              "/api/v1/order/client-order/a%26b%3Dc%2Fd%20e%C3%A9");
    // Percent-encoding leaves dots as they are, and a segment of one or two dots has a meaning of
    // its own in a path, so such an id would address something other than an order. It is refused
    // before a path is made.
    for (const std::string_view id : {"", ".", ".."}) {
        const auto refused = order_path("/api/v1/orders/", id);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), "Invalid order id: \"" + std::string(id) + "\"");
    }
}

TEST(KucoinStreamToken, EveryMarketsTokenClientSignsAsSpotAndShowsNoSecret) {
    // Built for the linear market and Demo on purpose: the client that fetches the stream token
    // must still present itself as spot, so a builder for spot would prove nothing.
    const MessageBuilderKucoin builder("key", "planted-secret", "planted-passphrase", KucoinMarket::LinearContract,
                                       Environment::Demo, EndpointKind::WebsocketPrivate);
    // Account id, exchange and signing type are three separate settings of the token client, and
    // each has to say spot. The account id keeps the stream kind at its end.
    EXPECT_EQ(builder.rest_client()->error_handler().exchange_account_id(), "kucoin-spot-websocket-private");
    EXPECT_EQ(builder.rest_client()->error_handler().exchange(), zq_core::domain::exchanges::KucoinSpot);
    EXPECT_EQ(builder.rest_client()->headers_builder().api_type(), KucoinMarket::Spot);
    // The builder's own market is untouched by the client's being spot.
    EXPECT_EQ(builder.market(), KucoinMarket::LinearContract);
    const std::string shown = platform::text::debug(builder);
    EXPECT_NE(shown.find("market: LinearContract"), std::string::npos) << shown;
    // The secret and the passphrase both begin with "planted", so this one search covers the two.
    EXPECT_EQ(shown.find("planted"), std::string::npos) << shown;
}

}  // namespace
}  // namespace models_signing_and_errors_test
