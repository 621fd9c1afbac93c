// The OKX pieces every market shares: signing, the error hook, the order-entry builder, the envelope and records.

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/endpoints.h"
#include "ri_vevizidav/okx/error_handler.h"
#include "ri_vevizidav/okx/headers_builder.h"
#include "ri_vevizidav/okx/models/conversion.h"
#include "ri_vevizidav/okx/models/response.h"
#include "ri_vevizidav/okx/rest/market.h"
#include "ri_vevizidav/okx/rest/order_entry.h"
#include "support/fixtures.h"
#include "support/okx_stand_in.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/unified_order.h"

namespace shared_module_test {
namespace {

namespace json = platform::json;
namespace okx = ri_vevizidav::okx;
using namespace zq_core::domain;
using zq_core::client::rest::HeaderList;
using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::RequestToSign;

// Returns the value of the first header with exactly this name; case counts. The marker for a
// missing header differs from an empty string, so a header that was never set cannot pass for one
// set to nothing.
std::string header_value(const HeaderList& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (h.name == name) return h.value;
    }
    return "<absent>";
}

// The timestamp is handed in rather than read from a clock, which makes the signature repeatable
// and lets it be compared with fixed text. Secret and timestamp both come from the fixture, so the
// literal signatures below hold only for that fixture's values.
TEST(OkxSigning, SignsExactlyTheBytesSentWithOkxsRecipe) {
    KN_LOAD_FIXTURE(vectors_text, "okx/v5/auth/sign.derived-vectors.json");
    const auto vectors = json::from_str<json::Value>(*vectors_text);
    ASSERT_TRUE(vectors);
    const std::string secret = *vectors->find("api_secret")->if_string();
    const std::string timestamp = *vectors->find("timestamp")->if_string();
    // The builder takes its environment from the request's extra parameters, not from its
    // constructor. The requests below keep only a pointer to this object, so it has to outlive
    // them.
    const auto params = okx::environment_params(Environment::Mainnet);
    okx::HeadersBuilderOkx builder(okx::ApiType::LinearContract, "key", secret, "pass");

    struct Case {
        HttpMethod method;
        std::string path, query, body, expected;
    };
    // The first three signatures are literals, so they check the builder without relying on the
    // test support code. Changing one byte of a path, query or body here, even a space in the
    // JSON, calls for a new signature.
    std::vector<Case> cases = {
        // The recorded vectors: a GET with a query, the comma of a currency list kept literal, a compact POST.
        {HttpMethod::Get, "/api/v5/account/balance", "ccy=BTC", "", "vJSH5hZD5owkMfUPhlc57dDz/7gOxFuMGSQiOkV0sOY="},
        {HttpMethod::Get, "/api/v5/account/balance", "ccy=BTC,ETH", "", "LzErEhbaxXzJJrtit6gqOV7pCypcyAq9q/caWXWe6bc="},
        {HttpMethod::Post, "/api/v5/trade/order", "",
         R"({"instId":"BTC-USDT","tdMode":"cash","clOrdId":"b15","side":"buy","ordType":"limit","px":"2.15","sz":"2"})",
         "RJPo9uOH50Vk/o1RhQZVkXrBA0dXZtwZhbjM7Zjmr+U="},
    };
    // Further cases checked against the stand-in's own implementation: no query (no lone "?"), a batch array.
    cases.push_back({HttpMethod::Get, "/api/v5/account/balance", "", "",
                     support::okx_signature(secret, timestamp, "GET", "/api/v5/account/balance", "")});
    // A batch body is a JSON array at its top level. It is signed as the text it is, just like an
    // object, so the same string has to be given to the request and to the reference
    // implementation.
    cases.push_back({HttpMethod::Post, "/api/v5/trade/batch-orders", "", R"([{"instId":"A"},{"instId":"B"}])",
                     support::okx_signature(secret, timestamp, "POST", "/api/v5/trade/batch-orders",
                                            R"([{"instId":"A"},{"instId":"B"}])")});
    // Path and query are separate members of the request, while the signature covers them joined.
    // The fourth case has an empty query and must sign the bare path.
    for (const auto& c : cases) {
        RequestToSign request;
        request.method = c.method;
        request.path = c.path;
        request.query = c.query;
        request.body = c.body;
        request.extra = &params;
        HeaderList headers;
        // The builder returns something that tests true when it refuses, so false here means that
        // the headers were written.
        EXPECT_FALSE(builder.build_headers_at(headers, request, timestamp));
        EXPECT_EQ(header_value(headers, "OK-ACCESS-SIGN"), c.expected) << c.path << "?" << c.query << c.body;
        EXPECT_EQ(header_value(headers, "OK-ACCESS-TIMESTAMP"), timestamp);
        EXPECT_EQ(header_value(headers, "OK-ACCESS-PASSPHRASE"), "pass");
        // These parameters were made for Mainnet, for which the flag is sent as "0" rather than
        // left out.
        EXPECT_EQ(header_value(headers, "x-simulated-trading"), "0");
    }

    // A secret that is not ASCII is used as its UTF-8 bytes.
    okx::HeadersBuilderOkx unicode(okx::ApiType::Spot, "key", "s\xC3\xA9kr\xC3\xABt", "pass");
    // Method, query and body stay at their defaults. The expected signature is made for GET with
    // an empty body, so this also relies on a fresh request being a GET.
    RequestToSign get;
    get.path = "/api/v5/public/time";
    get.extra = &params;
    HeaderList headers;
    // In the secret, each hex escape ends at the next character that is not a hex digit, here "k"
    // and "t". Replacing one of those with a letter from a to f would lengthen the escape and
    // change the bytes.
    EXPECT_FALSE(unicode.build_headers_at(headers, get, timestamp));
    EXPECT_EQ(header_value(headers, "OK-ACCESS-SIGN"),
              support::okx_signature("s\xC3\xA9kr\xC3\xABt", timestamp, "GET", "/api/v5/public/time", ""));
}

// The environment reaches the builder as a JSON value under a key, so it may be absent, of the
// wrong type or an unknown word. Each of those has to end in a refusal, because a guessed flag
// could send a demo order to the live market.
TEST(OkxSigning, EnvironmentSetsTheSimulatedFlagAndTestnetOrNoneIsRefused) {
    okx::HeadersBuilderOkx builder(okx::ApiType::LinearContract, "key", "planted-secret", "planted-passphrase");
    struct Case {
        std::optional<json::Value> environment;
        std::string flag;  // empty: refused
    };
    // An empty flag marks a refusal. "live" shows that a near synonym of "mainnet" is not
    // accepted, the number 1 that the value is not converted from another type, and the last row
    // that there is no default.
    const std::vector<Case> cases = {{json::Value("mainnet"), "0"}, {json::Value("demo"), "1"},
                                     {json::Value("testnet"), ""},  {json::Value("live"), ""},
                                     {json::Value(1), ""},          {std::nullopt, ""}};
    for (const auto& c : cases) {
        zq_core::client::rest::HeaderParams params;
        // For the row without a value the key itself is left out, which is a different case from a
        // key holding a JSON null.
        if (c.environment) params["environment"] = *c.environment;
        RequestToSign request;
        request.path = "/api/v5/account/balance";
        request.extra = &params;
        HeaderList headers;
        const auto refusal = builder.build_headers_at(headers, request, "2020-12-08T09:08:57.715Z");
        if (c.flag.empty()) {
            EXPECT_TRUE(refusal);
            // A refusal must leave the list untouched: half a set of headers could otherwise
            // travel with a request.
            EXPECT_TRUE(headers.empty());
        } else {
            EXPECT_FALSE(refusal);
            EXPECT_EQ(header_value(headers, "x-simulated-trading"), c.flag);
        }
    }
    // Secret and passphrase both contain "planted", so one search covers the two. The search for
    // the market's name then shows that the debug text has content, since an empty text would pass
    // the first check as well.
    const std::string shown = platform::text::debug(builder);
    EXPECT_EQ(shown.find("planted"), std::string::npos) << shown;
    EXPECT_NE(shown.find("LinearContract"), std::string::npos);
    // The same rule is available without a builder, with a text that callers can show.
    EXPECT_EQ(okx::check_environment(Environment::Testnet).error().message(), "Testnet is not supported on OKX");
}

// Hosts depend on both market and environment, so the cases mix them: the live linear market uses
// the alternative REST host, demo spot the main one. Testnet yields no address at all.
TEST(OkxEndpoints, HostsKeysAndAddresses) {
    EXPECT_EQ(*okx::get_url(okx::ApiType::LinearContract, Environment::Mainnet, okx::EndpointKind::Rest),
              okx::alternative_rest_host);
    EXPECT_EQ(*okx::get_url(okx::ApiType::Spot, Environment::Demo, okx::EndpointKind::Rest), okx::main_rest_host);
    // The demo address already carries a query of its own, so it is more than a host, port and
    // path.
    EXPECT_EQ(*okx::get_url(okx::ApiType::LinearContract, Environment::Demo, okx::EndpointKind::WebsocketPrivate),
              "wspap.okx.com:8443/ws/v5/private?brokerId=9999");
    EXPECT_FALSE(okx::get_url(okx::ApiType::Option, Environment::Testnet, okx::EndpointKind::WebsocketPublic));
    // The key is the REST host, an underscore and the name passed in. It shows no market, so two
    // markets on one host share an entry when they pass the same name, and must pass different
    // names to be kept apart.
    EXPECT_EQ(*okx::symbol_info_cache_key(okx::ApiType::InverseContract, Environment::Demo, okx::EndpointKind::Rest,
                                          "symbol_info"),
              "www.okx.com_symbol_info");
    EXPECT_EQ(okx::default_client_id(okx::ApiType::Option), "okx-option");
    // The market is spelled in lower case with an underscore, and the endpoint kind is appended
    // with hyphens. The REST form in the line before has no such suffix.
    EXPECT_EQ(okx::default_ws_client_id(okx::ApiType::InverseContract, okx::EndpointKind::WebsocketPrivate),
              "okx-inverse_contract-websocket-private");
    // Accepted ids are ASCII letters and digits in either case, from 1 to 32 characters; the first
    // and last entries sit on the two length limits.
    for (const std::string& id : std::vector<std::string>{"a", "A1b2", std::string(32, 'x')})
        EXPECT_TRUE(okx::validate_client_order_id(id));
    // Each entry breaks one rule: empty, one character too long, underscore, hyphen, space, a
    // letter outside ASCII. The last has a trailing newline, which a pattern anchored with "$"
    // lets through in some regex engines.
    for (const std::string& id :
         std::vector<std::string>{"", std::string(33, 'x'), "a_b", "a-b", "a b", "\xC3\xA9", "ab\n"}) {
        EXPECT_FALSE(okx::validate_client_order_id(id)) << id;
    }
    // Caller text is encoded and cannot add parameters; a currency list keeps its literal commas.
    const okx::QueryParams params{{"instId", "BTC-USDT-SWAP&instType=SPOT"}, {"instType", "SWAP"}};
    // The second entry contains a comma itself. It has to come out as %2C while the comma between
    // the entries stays literal, otherwise two currencies would read as three.
    const okx::QueryLists lists{{"ccy", {"BTC", "E,TH"}}};
    EXPECT_EQ(*okx::build_url("www.okx.com", "/p", &params, &lists),
              "https://www.okx.com/p?instId=BTC-USDT-SWAP%26instType%3DSPOT&instType=SWAP&ccy=BTC,E%2CTH");
    const okx::QueryParams none;
    // An empty parameter set must not leave a lone "?" at the end of the address.
    EXPECT_EQ(*okx::build_url("www.okx.com", "/p", &none), "https://www.okx.com/p");
}

// The hook sees only the body here. It reads the code as a string or as a number, picks the kind
// from it, and returns nothing when the answer is a success or when the verdict belongs to the
// order operation.
TEST(OkxErrorHook, JudgesEveryAnswerByItsCode) {
    struct Case {
        std::string body;
        std::optional<ExchangeErrorKind> kind;  // none: no error
        std::optional<std::int64_t> code;
        std::string message;  // for a body that does not read: the reader's error in its debug form
    };
    // Several rows sit on the edges of a code range: 50100 and 50120 are authentication errors
    // while 50099 and 50121 are unknown, and 51326 is an invalid order while 51327 is unknown. A
    // code that is not a number, such as "INF", becomes the largest 64-bit integer, so the error
    // still has a code. For the body {"code":"1"} the reader notices the missing field at the
    // closing brace, the twelfth character, hence column 12.
    const std::vector<Case> cases = {
        {R"({"code":"0","msg":"","data":[]})", std::nullopt, std::nullopt, ""},
        {R"({"code":0,"msg":""})", std::nullopt, std::nullopt, ""},
        {R"({"code":"50011","msg":"slow down"})", ExchangeErrorKind::RateLimit, 50011, "slow down"},
        {R"({"code":"52916","msg":"m"})", ExchangeErrorKind::InsufficientFunds, 52916, "m"},
        {R"({"code":"50100","msg":"m"})", ExchangeErrorKind::Authentication, 50100, "m"},
        {R"({"code":"50120","msg":"m"})", ExchangeErrorKind::Authentication, 50120, "m"},
        {R"({"code":"50099","msg":"m"})", ExchangeErrorKind::Unknown, 50099, "m"},
        {R"({"code":"50121","msg":"m"})", ExchangeErrorKind::Unknown, 50121, "m"},
        {R"({"code":"51000","msg":"m"})", ExchangeErrorKind::InvalidOrder, 51000, "m"},
        {R"({"code":51326,"msg":"m"})", ExchangeErrorKind::InvalidOrder, 51326, "m"},
        {R"({"code":"51327","msg":"m"})", ExchangeErrorKind::Unknown, 51327, "m"},
        {R"({"code":"-1","msg":"m"})", ExchangeErrorKind::Unknown, -1, "m"},
        {R"({"code":"INF","msg":"m"})", ExchangeErrorKind::Unknown, INT64_MAX, "m"},
        // Codes 1 and 2 are left to the order operation when every item carries its own verdict.
        {R"({"code":"1","msg":"All operations failed","data":[{"sCode":"51008","sMsg":"x"}]})", std::nullopt,
         std::nullopt, ""},
        {R"({"code":"2","msg":"partial","data":[{"sCode":"0"},{"sCode":"51008"}]})", std::nullopt, std::nullopt, ""},
        {R"({"code":"1","msg":"failed","data":[]})", ExchangeErrorKind::Unknown, 1, "failed"},
        // A code 2 says some orders were done: without every verdict it does not say which.
        {R"({"code":"2","msg":"failed","data":[{"ordId":"1"}]})", ExchangeErrorKind::ParsingError, std::nullopt,
         R"(code 2 without every entry's verdict "sCode")"},
        {R"({"code":"2","msg":"failed","data":[]})", ExchangeErrorKind::ParsingError, std::nullopt,
         R"(code 2 without every entry's verdict "sCode")"},
        {R"({"code":"1"})", ExchangeErrorKind::ParsingError, std::nullopt,
         R"(Error("missing field `msg`", line: 1, column: 12))"},
        {"", ExchangeErrorKind::ParsingError, std::nullopt,
         R"(Error("EOF while parsing a value", line: 1, column: 0))"},
        {"<html><body>502 Bad Gateway</body></html>", ExchangeErrorKind::ParsingError, std::nullopt,
         R"(Error("expected value", line: 1, column: 1))"},
    };
    // The presence check is an assertion because the lines after it dereference both optionals. A
    // row that expects no error ends there.
    for (const auto& c : cases) {
        const auto error = okx::error_from_body(c.body);
        ASSERT_EQ(error.has_value(), c.kind.has_value()) << c.body;
        if (!error) continue;
        EXPECT_EQ(error->kind(), *c.kind) << c.body;
        EXPECT_EQ(error->code, c.code) << c.body;
        // An unreadable answer has no text from OKX to report. The message is put together from a
        // fixed prefix, the reader's complaint and, on a new line, the body itself, so that a
        // proxy's error page can be recognised in a log.
        if (*c.kind == ExchangeErrorKind::ParsingError) {
            EXPECT_EQ(error->message, "Unable to parse response.content: " + c.message + "\n" + c.body);
        } else {
            EXPECT_EQ(error->message, c.message) << c.body;
        }
    }
    // A long body is quoted by its head only.
    const std::string page = "<html>" + std::string(1000, 'x');
    // The page is 6 + 1000 = 1006 characters long. Quoting 256 of them leaves 750, the count given
    // in the message.
    const auto unreadable = okx::error_from_body(page);
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->message, "Unable to parse response.content: Error(\"expected value\", line: 1, column: 1)\n" +
                                       page.substr(0, 256) + " ... (750 more bytes)");
}

// Fills the identity and the sizes that the order checks below read. The lot size keeps its
// default, and a test that needs one sets it afterwards.
okx::models::SymbolInfoResult instrument(double contract_value, double multiplier, double min_size, double max_limit,
                                         double max_market) {
    okx::models::SymbolInfoResult r;
    r.instrument_id = "BTC-USDT-SWAP";
    r.contract_value = contract_value;
    r.contract_multiplier = multiplier;
    r.min_size = min_size;
    r.max_limit_size = max_limit;
    r.max_market_size = max_market;
    return r;
}

// An order's quantity is in the base currency while OKX's "sz" counts contracts. The conversion
// divides by the contract value and the multiplier, cuts down to the lot and then applies the
// limits. A quantity is never rounded up, since that would order more than was asked for.
TEST(OkxOrderEntry, ContractCountsInDecimalAndTheirLimits) {
    struct Case {
        double quantity, contract_value, multiplier, min_size, max_limit, max_market;
        std::string expected;  // "sz", or the refusal
        double lot = 0;        // "lotSz"; none: whole contracts
    };
    const std::string quantity_refusal = "The quantity is invalid: ";
    // The divisions are chosen to catch binary arithmetic: 0.3 / 0.1 as doubles is
    // 2.9999999999999996, which would truncate to 2 contracts, and 0.7 / 0.1 likewise falls just
    // short of 7. The limits are in contracts, so 2 at 0.01 is 200 contracts and fails the market
    // limit of 100 although the limit-order maximum is 1000. The last rows show that zero, NaN and
    // infinity are refused before they can spread through the division.
    const std::vector<Case> cases = {
        // Cut down to the lot: 5.37 contracts of 0.01 BTC in lots of 0.01 contract.
        {0.0537, 0.01, 1, 0.01, 100, 100, "5.37", 0.01},
        {0.053799, 0.01, 1, 0.01, 100, 100, "5.37", 0.01},
        {0.005, 0.01, 1, 0.01, 100, 100, "0.5", 0.01},
        {0.7, 0.01, 1, 1, 100, 100, "70", 10},
        {0.05, 0.01, 1, 1, 100, 100, "5"},
        {0.3, 0.1, 1, 1, 100, 100, "3"},  // not 2: the quotient is taken from the shortest texts
        {0.7, 0.1, 1, 1, 100, 100, "7"},
        {0.39, 0.1, 1, 1, 100, 100, "3"},  // truncated toward zero
        {5, 1, 10, 0.5, 100, 100, "0.5"},
        {1, 0.01, 1, 100, 100, 100, "100"},  // every limit is inclusive
        {0.001, 0.01, 1, 1, 100, 100,
         "The quantity is invalid: 0.001, one contract value is: 0.01, so quantity must be greater than: 0.01"},
        {2, 10, 1, 1, 100, 100,
         "The quantity is invalid: 2.0, one contract value is: 10.0, so quantity must be greater than: 10.0"},
        {2, 0.01, 1, 1, 1000, 100, quantity_refusal},  // above the market limit, even for a limit order
        {1, 0, 1, 1, 100, 100, "The contract value is invalid: 0.0"},
        {1, std::numeric_limits<double>::quiet_NaN(), 1, 1, 100, 100, "The contract value is invalid: NaN"},
        {1, 0.01, 0, 1, 100, 100, "The contract multiplier is invalid: 0.0"},
        {std::numeric_limits<double>::infinity(), 0.01, 1, 1, 100, 100, quantity_refusal},
    };
    for (const auto& c : cases) {
        auto listed = instrument(c.contract_value, c.multiplier, c.min_size, c.max_limit, c.max_market);
        // The lot is set apart from the helper's arguments; 0, the default of a row, stands for an
        // instrument without one.
        listed.lot_size = c.lot;
        const auto size = okx::order_size(c.quantity, listed, okx::linear_swap_policy);
        // Size and refusal text are folded into one string so that a row needs a single
        // expectation. Only its beginning is compared, which lets a row give just the fixed start
        // of a refusal.
        const std::string got = size ? *size : size.error().message();
        EXPECT_TRUE(got.starts_with(c.expected)) << c.quantity << " / " << c.contract_value << ": " << got;
    }
}

// An order entry is built from the instrument table, the request and the market's policy, without
// any client or network. The instrument has contracts of 0.01, so the quantity of 0.05 used
// throughout becomes "sz" 5.
TEST(OkxOrderEntry, EntryFieldsPositionSideAndTriggerChecks) {
    okx::models::InstrumentTable table{{"BTC-USDT-SWAP", instrument(0.01, 1, 1, 10000, 10000)}};
    // Starts from a valid limit order, lets the caller change what its case is about, and returns
    // either the entry as JSON or the refusal's text. The members come out sorted by name, so the
    // expected strings list them in that order and not in the order they were set.
    const auto entry = [&](auto&& edit) {
        OrderRequest r;
        r.currency_pair = CurrencyPair("BTC", "USDT");
        r.side = OrderSide::Buy;
        r.order_type = OrderType::limit();
        r.quantity = 0.05;
        r.price = 100;
        edit(r);
        auto e = okx::order_entry(table, r, okx::linear_swap_policy);
        return e ? json::to_string(json::Value(std::move(*e))) : e.error().message();
    };
    EXPECT_EQ(entry([](OrderRequest&) {}),
              R"({"instId":"BTC-USDT-SWAP","ordType":"limit","px":"100","side":"buy","sz":"5","tdMode":"cross"})");
    // Extra parameters pass through a selection: "foo" is dropped, while "tgtCcy" and "banAmend"
    // are sent with the string values they were given. A market order has no "px", even though the
    // request still holds the price of 100.
    EXPECT_EQ(entry([](OrderRequest& r) {
                  r.order_type = OrderType::market();
                  r.reduce_only = true;
                  r.client_order_id = ClientOrderId("c1");
                  r.extra_params = ExtraParams{{"foo", "x"}, {"tgtCcy", "base_ccy"}, {"banAmend", "true"}};
              }),
              R"({"banAmend":"true","clOrdId":"c1","instId":"BTC-USDT-SWAP","ordType":"market","reduceOnly":true,)"
              R"("side":"buy","sz":"5","tdMode":"cross","tgtCcy":"base_ccy"})");
    // In hedge mode an order names the position it acts on. A buy that only reduces can only be
    // closing a short, so "posSide" is "short", and that replaces the "reduceOnly" member.
    // Post-only takes the place of "limit" as the order type.
    EXPECT_EQ(entry([](OrderRequest& r) {
                  r.hedge_mode = true;
                  r.reduce_only = true;
                  r.post_only = true;
              }),
              R"({"instId":"BTC-USDT-SWAP","ordType":"post_only","posSide":"short","px":"100","side":"buy",)"
              R"("sz":"5","tdMode":"cross"})");
    // The instrument is looked up by the pair before anything is computed, and a pair that is not
    // in the table is refused with its debug form.
    EXPECT_EQ(entry([](OrderRequest& r) { r.currency_pair = CurrencyPair("XRP", "USDT"); }),
              "This currency pair is invalid: CurrencyPair { base: \"XRP\", quote: \"USDT\" }");

    // One trigger per case: the order's side and price, the extra parameter to set, and whether
    // the entry should be built or refused.
    struct Trigger {
        OrderSide side;
        double price;
        std::string key, value;
        bool accepted;
    };
    // A strategy's take-profit and stop-loss ("takeProfit", "stopLoss") go out as OKX's trigger prices, checked alike:
    // the take-profit a limit order at its trigger, the stop-loss a market order ("-1"), which a gap still fills.
    const std::vector<Trigger> triggers = {
        {OrderSide::Buy, 100, "takeProfitPrice", "110", true},  {OrderSide::Sell, 100, "takeProfitPrice", "110", false},
        {OrderSide::Buy, 100, "takeProfitPrice", "100", true},  {OrderSide::Sell, 100, "takeProfitPrice", "100", true},
        {OrderSide::Buy, 100, "stopLossPrice", "100", false},   {OrderSide::Sell, 100, "stopLossPrice", "100", false},
        {OrderSide::Sell, 100, "stopLossPrice", "101", true},   {OrderSide::Buy, 100, "stopLossPrice", "99", true},
        {OrderSide::Buy, 1.0, "stopLossPrice", "500", true},    {OrderSide::Buy, -1.0, "takeProfitPrice", "1", true},
        {OrderSide::Buy, 0.5, "takeProfitPrice", "abc", false}, {OrderSide::Buy, 1.0, "stopLossPrice", "abc", false},
        {OrderSide::Buy, 100, "takeProfit", "110", true},       {OrderSide::Sell, 100, "takeProfit", "110", false},
        {OrderSide::Buy, 100, "stopLoss", "99", true},          {OrderSide::Buy, 100, "stopLoss", "101", false},
    };
    // Against a price of 100, a buy's take-profit may not lie below it and a sell's not above it,
    // with equality allowed. A stop-loss must lie strictly on the other side, so 100 is refused
    // for both sides while 99 passes for a buy and 101 for a sell. Text that is not a number is
    // refused as well.
    for (const auto& t : triggers) {
        const std::string got = entry([&](OrderRequest& r) {
            r.side = t.side;
            r.price = t.price;
            r.extra_params = ExtraParams{{t.key, t.value}};
        });
        // The long and the short spelling of a parameter share their beginning, so this one test
        // maps both to OKX's prefix.
        const std::string short_key = t.key.starts_with("takeProfit") ? "tp" : "sl";
        if (t.accepted) {
            // The search includes the quotes on both sides of the value, so a trigger of "110"
            // cannot be satisfied by "1100".
            EXPECT_NE(got.find("\"" + short_key + "TriggerPx\":\"" + t.value + "\""), std::string::npos) << got;
            const std::string order_price = short_key == "tp" ? t.value : "-1";
            EXPECT_NE(got.find("\"" + short_key + "OrdPx\":\"" + order_price + "\""), std::string::npos) << got;
        } else {
            // The refusal names the prefix and not the caller's key, so both spellings give the
            // same text.
            EXPECT_EQ(got, "The " + short_key + " price is invalid: " + t.value);
        }
    }
    // A market order priced 0 (a live strategy's) has no price to check against; a limit order at 0 has.
    const auto priced_zero = [&](OrderType type) {
        // Both triggers are set at once on a sell, 90 below and 105 above any price between them.
        // Only the order type varies between the two calls, so it alone accounts for the different
        // outcomes.
        return entry([&](OrderRequest& r) {
            r.order_type = type;
            r.side = OrderSide::Sell;
            r.price = 0;
            r.extra_params = ExtraParams{{"takeProfit", "90"}, {"stopLoss", "105"}};
        });
    };
    EXPECT_EQ(priced_zero(OrderType::market()),
              R"({"instId":"BTC-USDT-SWAP","ordType":"market","side":"sell","slOrdPx":"-1","slTriggerPx":"105",)"
              R"("sz":"5","tdMode":"cross","tpOrdPx":"90","tpTriggerPx":"90"})");
    // Compared with a price of 0, a sell's take-profit of 90 lies above it and is refused, while
    // the stop-loss of 105 would have passed.
    EXPECT_EQ(priced_zero(OrderType::limit()), "The tp price is invalid: 90");
}

// Recorded answers are read into the OKX models and then converted to the unified ones. The steps
// build on each other: the symbol table made from the instrument list is needed again for the
// funding rate.
TEST(OkxModels, EnvelopeRecordsAndConversionsFromRecordedBodies) {
    KN_LOAD_FIXTURE(instruments_text, "okx/v5/public/instruments.swap.response.json");
    auto instruments = json::from_str<okx::models::Response<okx::models::SymbolInfoResult>>(*instruments_text);
    ASSERT_TRUE(instruments) << instruments.error().display();
    // The message is present but empty; an absent one would be a different state of the optional.
    EXPECT_FALSE(instruments->ret_msg->size());
    // The cached form reads back equal.
    const std::string written = json::to_string(*instruments);
    EXPECT_TRUE(written.starts_with(R"({"ret_code":"0","ret_msg":"","result":[{"instrument_type":"SWAP")")) << written;
    // The written form uses the model's own member names, such as "ret_code" and "result", not
    // OKX's. Reading therefore has to accept both sets of names, or a cached list could never be
    // loaded again.
    EXPECT_EQ(json::from_str<okx::models::Response<okx::models::SymbolInfoResult>>(written), instruments);

    // The result is keyed by OKX's instrument id, while each entry holds the currency pair.
    auto linear = okx::models::to_unified_symbol_info(instruments->result, exchanges::OkxLinear);
    ASSERT_TRUE(linear);
    const UnifiedSymbolInfo& btc = linear->at("BTC-USDT-SWAP");
    EXPECT_EQ(btc.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(btc.quantity_precision, 4);  // a lot of 0.01 contract of 0.01 BTC
    EXPECT_EQ(btc.quantity_step, 0.0001);
    EXPECT_EQ(btc.price_precision, 1);
    // Unlike the step, these two are compared with a tolerance for the last binary digits. Both
    // are amounts of BTC and not contract counts: at 0.01 BTC a contract, 100 is 10000 contracts.
    EXPECT_DOUBLE_EQ(btc.min_qty, 0.0001);
    EXPECT_DOUBLE_EQ(btc.max_qty, 100);
    // The linear swaps of the list are none of the inverse market's.
    auto inverse = okx::models::to_unified_symbol_info(instruments->result, exchanges::OkxInverse);
    // A list with nothing for this market is a success with an empty table, whereas the option
    // market below is an error because the conversion does not handle it.
    ASSERT_TRUE(inverse);
    EXPECT_TRUE(inverse->empty());
    EXPECT_EQ(okx::models::to_unified_symbol_info(instruments->result, exchanges::OkxOption).error().message(),
              "Unsupported exchange: OkxOption");

    KN_LOAD_FIXTURE(funding_text, "okx/v5/public/funding-rate.response.json");
    auto funding = json::from_str<okx::models::Response<okx::models::FundingRateData>>(*funding_text);
    ASSERT_TRUE(funding) << funding.error().display();
    EXPECT_FALSE(funding->result[0].next_funding_rate);  // "" reads as none
    auto rate = okx::models::to_unified_funding_rate(funding->result[0], 84230.5, *linear, exchanges::OkxLinear);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(rate->next_funding_time.time_since_epoch(), std::chrono::milliseconds(1743609600000));
    // The copy differs from the recorded entry only in its instrument id, so the failure can only
    // come from the lookup in the table.
    okx::models::FundingRateData unknown = funding->result[0];
    unknown.inst_id = "DOGE-USDT-SWAP";
    EXPECT_EQ(okx::models::to_unified_funding_rate(unknown, 1, *linear, exchanges::OkxLinear).error().message(),
              "cannot find symbol info for symbol: DOGE-USDT-SWAP");

    KN_LOAD_FIXTURE(balance_text, "okx/v5/account/balance.response.json");
    auto balance = json::from_str<okx::models::Response<okx::models::GetBalanceResult>>(*balance_text);
    ASSERT_TRUE(balance) << balance.error().display();
    const auto balances = okx::models::to_unified_balance(balance->result, exchanges::OkxLinear);
    // Each currency in the account's details becomes one balance. The sizes are asserted first
    // because the next line indexes both lists.
    ASSERT_EQ(balances.size(), balance->result[0].details.size());
    EXPECT_EQ(balances[0].coin, balance->result[0].details[0].currency);

    KN_LOAD_FIXTURE(pending_text, "okx/v5/trade/orders-pending.response.json");
    auto pending = json::from_str<okx::models::Response<okx::models::GetOrderResult>>(*pending_text);
    ASSERT_TRUE(pending) << pending.error().display();
    const auto open = okx::models::to_unified_orders(pending->result, exchanges::OkxLinear, nullptr);
    ASSERT_EQ(open.size(), 1u);
    // OKX has a single field for both facts; the unified order splits it into a type and a time in
    // force.
    EXPECT_EQ(open[0].order_type, OrderType::limit());  // a post-only limit order
    EXPECT_EQ(open[0].time_in_force, TimeInForce::PostOnly);
    // Nothing filled yet: "accFillSz" "0", "avgPx" "" (no price).
    EXPECT_EQ(open[0].filled_quantity, 0.0);
    EXPECT_EQ(open[0].average_price, std::nullopt);

    // Acknowledgements read their verdict; an empty price of a market order is no price.
    for (const char* path : {"okx/v5/trade/order.response.json", "okx/v5/trade/batch-orders.response.json"}) {
        // These files are only required to read: a missing or mistyped member would make the parse
        // fail.
        KN_LOAD_FIXTURE(text, path);
        EXPECT_TRUE((json::from_str<okx::models::Response<okx::models::CreateOrderResult>>(*text))) << path;
    }
    KN_LOAD_FIXTURE(amend_text, "okx/v5/trade/amend-order.response.json");
    EXPECT_TRUE((json::from_str<okx::models::Response<okx::models::ReplaceOrderResult>>(*amend_text)));
    KN_LOAD_FIXTURE(cancel_text, "okx/v5/trade/cancel-order.response.json");
    auto cancel = json::from_str<okx::models::Response<okx::models::CancelOrderResult>>(*cancel_text);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->result[0].code, "0");
    // No recording of a market order is used here; the pending order's text is copied and its
    // price emptied instead. The search includes the quotes, so it finds the member "px" and not
    // "avgPx".
    std::string market_order = *pending_text;
    const auto px = market_order.find("\"px\"");
    ASSERT_NE(px, std::string::npos);
    // Replaces what stands between the quotes of the value. With the opening quote at position p
    // and a price of four characters, the closing quote is at p + 5, so the length is (p + 5) - p
    // - 1 = 4. The price has to be a JSON string for this to work.
    market_order.replace(market_order.find('"', market_order.find(':', px)) + 1,
                         market_order.find('"', market_order.find('"', market_order.find(':', px)) + 1) -
                             market_order.find('"', market_order.find(':', px)) - 1,
                         "");
    auto market = json::from_str<okx::models::Response<okx::models::GetOrderResult>>(market_order);
    ASSERT_TRUE(market) << market.error().display();
    EXPECT_FALSE(market->result[0].price);
}

}  // namespace
}  // namespace shared_module_test
