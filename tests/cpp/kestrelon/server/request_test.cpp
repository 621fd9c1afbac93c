// The follower API's request records: one table of bodies and the reader's answer, and the OpenAPI document
// against the expected one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrelon/server/error.h"
#include "kestrelon/server/models.h"
#include "kestrelon/server/openapi.h"
#include "kestrelon/server/routes/follower/request.h"
#include "platform/json/free_value.h"
#include "platform/json/value.h"
#include "support/fixtures.h"

namespace server_request_test {
namespace {

using namespace kestrelon::server;
namespace json = platform::json;

// The leading space is part of the text, because a context is appended straight after the
// failure's full stop. A failure in a field of the body itself, such as a secretId of 42, ends
// with this context alone.
const std::string kCtx = R"( (occurred while parsing "CreateFollowerRequest"))";
// Contexts stack from the inside out: a failure within "parameters" names "Params" first and the
// request after it. It is built from kCtx, so it has to stay below it; constants of one file are
// initialised in the order they are written.
const std::string kParamsCtx = R"( (occurred while parsing "Params"))" + kCtx;

// The arguments are spliced in as raw JSON, so a caller writes the quotes of a string itself. That
// is what lets a case put a wrong type in a field: "42" yields {"secretId":42,...}, while
// R"("42")" yields {"secretId":"42",...}.
std::string body_with(const std::string& secret, const std::string& params,
                      const std::string& copy_trade = R"("ct-1")") {
    return R"({"secretId":)" + secret + R"(,"copyTradeId":)" + copy_trade + R"(,"parameters":)" + params + "}";
}

// Builds a complete parameters object in which at most one field differs from a readable default.
// The value is raw JSON, as in body_with, and the mark "<missing>" drops the field instead. An
// empty key matches no field, so params_with("", "") is the default object;
// params_with("exchange", "3") gives {"exchange":3,"symbol":...} with the other five fields
// unchanged.
std::string params_with(const std::string& key, const std::string& value) {
    std::vector<std::pair<std::string, std::string>> fields = {
        {"exchange", R"("bybit_linear")"},
        {"symbol", R"({"base":"BTC","quote":"USDT"})"},
        {"initialCapital", "1000"},
        {"copyStopLoss", "0.2"},
        {"inverse", "false"},
        {"activeOrderInterval", "5"},
    };
    std::string out = "{";
    for (auto& [k, v] : fields) {
        if (k == key && value == "<missing>") continue;
        out += "\"" + k + "\":" + (k == key ? value : v) + ",";
    }
    // Each field is written with a comma after it, so the last one has to go before the brace
    // closes. There is a comma to remove in every call, since one key can drop only one of the six
    // fields.
    out.pop_back();
    return out + "}";
}

TEST(FollowerRequest, ReadsBodiesOrNamesTheFirstFailingField) {
    struct Case {
        std::string body;
        std::string failure;  // empty: read
    };
    // The failures are compared as whole texts, found value and context order included. An absent
    // field reads as null, so a missing exchange gives "found null". A body that is no object
    // fails before any field and has no context, while a base of 1 collects three: CurrencyPair,
    // Params, CreateFollowerRequest. For activeOrderInterval, 1.5 and -1 are numbers and get
    // "invalid integer", but the text "5" is the wrong type and gets the "Expected input type"
    // form.
    const std::vector<Case> cases = {
        {body_with(R"("s-1")", params_with("", "")), ""},
        {body_with(R"("s-1")", params_with("extra", "")), ""},
        // A text is a JSON string, as /specs declares it: a number or a boolean is refused as any other type.
        {body_with("42", params_with("", "")), R"(Expected input type "string", found 42.)" + kCtx},
        {body_with("false", params_with("", "")), R"(Expected input type "string", found false.)" + kCtx},
        {body_with(R"("s")", params_with("", ""), "7"), R"(Expected input type "string", found 7.)" + kCtx},
        {body_with(R"("s")", params_with("", ""), "1.5"), R"(Expected input type "string", found 1.5.)" + kCtx},
        {body_with(R"("s")", params_with("", ""), "true"), R"(Expected input type "string", found true.)" + kCtx},
        {"null", R"(Expected input type "CreateFollowerRequest", found null.)"},
        {"[]", R"(Expected input type "CreateFollowerRequest", found [].)"},
        {body_with("null", params_with("", "")), R"(Expected input type "string", found null.)" + kCtx},
        {body_with("[1]", params_with("", "")), R"(Expected input type "string", found [1].)" + kCtx},
        {body_with(R"("s")", "[]"), R"(Expected input type "Params", found [].)" + kCtx},
        {body_with(R"("s")", params_with("exchange", R"("bitmart_spot")")),
         R"(Expected input type "Exchange", found "bitmart_spot".)" + kParamsCtx},
        {body_with(R"("s")", params_with("exchange", R"("BYBIT_LINEAR")")),
         R"(Expected input type "Exchange", found "BYBIT_LINEAR".)" + kParamsCtx},
        {body_with(R"("s")", params_with("exchange", "3")), R"(Expected input type "Exchange", found 3.)" + kParamsCtx},
        {body_with(R"("s")", params_with("exchange", "<missing>")),
         R"(Expected input type "Exchange", found null.)" + kParamsCtx},
        {body_with(R"("s")", params_with("symbol", R"("BTCUSDT")")),
         R"(Expected input type "CurrencyPair", found "BTCUSDT".)" + kParamsCtx},
        {body_with(R"("s")", params_with("symbol", R"({"quote":"USDT"})")),
         R"(Expected input type "string", found null. (occurred while parsing "CurrencyPair"))" + kParamsCtx},
        {body_with(R"("s")", params_with("symbol", R"({"base":"BTC","quote":"USDT","x":0})")), ""},
        {body_with(R"("s")", params_with("symbol", R"({"base":1,"quote":"USDT"})")),
         R"(Expected input type "string", found 1. (occurred while parsing "CurrencyPair"))" + kParamsCtx},
        {body_with(R"("s")", params_with("symbol", R"({"base":"BTC","quote":true})")),
         R"(Expected input type "string", found true. (occurred while parsing "CurrencyPair"))" + kParamsCtx},
        {body_with(R"("s")", params_with("initialCapital", R"("1000")")),
         R"x(Expected input type "number(double)", found "1000".)x" + kParamsCtx},
        {body_with(R"("s")", params_with("copyStopLoss", "<missing>")),
         R"x(Expected input type "number(double)", found null.)x" + kParamsCtx},
        {body_with(R"("s")", params_with("inverse", "1")), R"(Expected input type "boolean", found 1.)" + kParamsCtx},
        {body_with(R"("s")", params_with("activeOrderInterval", "1.5")), "invalid integer" + kParamsCtx},
        {body_with(R"("s")", params_with("activeOrderInterval", "-1")), "invalid integer" + kParamsCtx},
        {body_with(R"("s")", params_with("activeOrderInterval", R"("5")")),
         R"x(Expected input type "integer(uint64)", found "5".)x" + kParamsCtx},
    };
    for (const auto& c : cases) {
        auto document = json::parse(c.body);
        // Every body has to be valid JSON, even those that are refused, since the test is about
        // the reader and not the parser. An ASSERT leaves the whole test, so the cases after it do
        // not run; the EXPECTs below let the loop go on.
        ASSERT_TRUE(document) << c.body;
        auto read = read_create_follower_request(document->root());
        if (c.failure.empty()) {
            // The streamed part is evaluated only when the expectation fails, so error() is not
            // asked of a read that succeeded.
            EXPECT_TRUE(read) << c.body << ": " << read.error();
        } else {
            ASSERT_FALSE(read) << c.body;
            EXPECT_EQ(read.error(), c.failure) << c.body;
        }
    }
}

TEST(FollowerRequest, KeepsTheValuesAsReadAndConvertsEveryMarket) {
    // Texts that look like a number or a boolean are quoted here, so they must come back as the
    // same text and not be converted.
    auto document = json::parse(body_with(R"("42")", params_with("symbol", R"({"base":"1","quote":"true"})")));
    auto read = read_create_follower_request(document->root());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->secret_id, "42");
    EXPECT_EQ(read->copy_trade_id, "ct-1");
    EXPECT_EQ(read->parameters.symbol.base, "1");
    EXPECT_EQ(read->parameters.symbol.quote, "true");
    EXPECT_EQ(read->parameters.initial_capital, 1000.0);
    EXPECT_EQ(read->parameters.active_order_interval, 5u);

    // Every written form reads back and converts to the core market of the same name.
    for (std::size_t i = 0; i < kExchangeCount; ++i) {
        // The cast relies on the Exchange values running from 0 to kExchangeCount - 1 in the order
        // of exchange_texts(). A market added to one and not the other breaks the round trip
        // below.
        const auto exchange = static_cast<Exchange>(i);
        auto text = json::parse("\"" + std::string(exchange_texts()[i]) + "\"");
        ASSERT_EQ(read_exchange(text->root()), exchange);
        EXPECT_EQ(zq_core::domain::exchange_written(to_core(exchange)), exchange_texts()[i]);
    }
    // An empty message is still written as a field, and quotes inside a message are escaped.
    EXPECT_EQ(ErrorResponse{""}.to_json(), R"({"message":""})");
    EXPECT_EQ(ErrorResponse{"a \"b\""}.to_json(), R"({"message":"a \"b\""})");
}

TEST(OpenApiDocument, IsTheExpectedDocument) {
    KN_LOAD_FIXTURE(text, "server/openapi.json");
    auto expected = json::parse(*text);
    ASSERT_TRUE(expected);
    // Both sides are compared as JSON values, so the whitespace of the fixture does not matter. A
    // mismatch prints the whole produced document, to hold against the fixture.
    EXPECT_EQ(openapi_document("http://127.0.0.1:8000/license"), json::Value::from(expected->root()))
        << json::to_string_pretty(openapi_document("http://127.0.0.1:8000/license"));
}

}  // namespace
}  // namespace server_request_test
