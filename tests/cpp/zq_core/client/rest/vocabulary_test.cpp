/*
 * Checks the texts and lookups that the REST types give to logs, callers and request signing:
 * method names, the printed form of a response, error messages, URL parts and the text to be
 * signed. The tests build values in memory and compare whole strings, so a changed space or
 * bracket fails them. They share no state and can run in any order. The URL and signing tests
 * belong together: path and query are expected exactly as written in the address, and the signed
 * text joins them unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/client/rest/headers_builder.h"
#include "zq_core/client/rest/rest_client_error.h"
#include "zq_core/client/rest/rest_response.h"

namespace zq_core::client::rest {
namespace vocabulary_test {
namespace {

// Counts pieces, not bytes: a three-byte character repeated 1000 times gives 3000 bytes. Zero
// times gives an empty string.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out.append(piece);
    return out;
}

TEST(HttpMethod, TextsInOrder) {
    EXPECT_EQ(platform::text::display(HttpMethod::Get), "GET");
    EXPECT_EQ(platform::text::display(HttpMethod::Post), "POST");
    EXPECT_EQ(platform::text::display(HttpMethod::Put), "PUT");
    EXPECT_EQ(platform::text::display(HttpMethod::Delete), "DELETE");
    EXPECT_EQ(platform::text::display(HttpMethod::Patch), "PATCH");
    // Pins the number behind the name as well, so a reordering that moves Patch fails here even if
    // the texts stay right.
    EXPECT_EQ(static_cast<int>(HttpMethod::Patch), 4);
}

// The limit is 1500 UTF-8 characters. Cutting at 1500 bytes would keep only 500 of the 1000
// three-byte characters in the third case, which must be shown whole.
TEST(RestResponse, DisplayShortensLongContentByCharactersNotBytes) {
    struct Case {
        std::string content;
        std::string shown;
    };
    const Case cases[] = {
        {repeat("a", 1500), repeat("a", 1500)},                        // exactly 1500 bytes: whole
        {repeat("a", 1501), repeat("a", 1500)},                        // 1501 one-byte characters: first 1500
        {repeat("\xE2\x82\xAC", 1000), repeat("\xE2\x82\xAC", 1000)},  // 3000 bytes, 1000 characters: whole
        {repeat("\xC3\xA9", 2000), repeat("\xC3\xA9", 1500)},          // first 1500 characters = 3000 bytes
    };
    for (const Case& c : cases) {
        RestResponse response{200, c.content, {}};
        EXPECT_EQ(platform::text::display(response), "status: 200, content: " + c.shown + ", header: {}");
        // Only the printed text is shortened; the response keeps its full content for whoever
        // parses it.
        EXPECT_EQ(response.content, c.content);
    }
}

TEST(RestResponse, DisplayShowsEmptyContentAndEveryHeaderValueGroupedByName) {
    RestResponse empty{204, "", {}};
    EXPECT_EQ(platform::text::display(empty), "status: 204, content: , header: {}");

    RestResponse response{200, "[]", {}};
    response.header.append("Content-Type", "application/json");
    response.header.append("Set-Cookie", "a=1");
    response.header.append("X-Limit", "5");
    // Differs from the earlier cookie header only in case and comes after X-Limit, yet is printed
    // beside the first one: names are lowercased and grouped, and values of one name keep the
    // order they were added.
    response.header.append("set-cookie", "b=2");
    EXPECT_EQ(platform::text::display(response),
              "status: 200, content: [], header: {\"content-type\": \"application/json\", \"set-cookie\": \"a=1\", "
              "\"set-cookie\": \"b=2\", \"x-limit\": \"5\"}");
    // With several values under a name, get gives the first one, a=1; get_all is needed to see b=2
    // too.
    EXPECT_EQ(response.header.get("SET-COOKIE"), "a=1");
    EXPECT_EQ(response.header.get_all("set-cookie").size(), 2u);
    // An absent header is an empty optional, which keeps it distinct from a header whose value is
    // empty.
    EXPECT_FALSE(response.header.get("missing").has_value());
}

TEST(RestClientError, DisplayDebugAndSource) {
    domain::GeneralError inner("socket closed");
    const domain::GeneralError outer = inner.context("Failed to cancel order");
    const RestClientError exchange(outer);
    EXPECT_EQ(exchange.to_string(), "An error occurred while calling the exchange's rest API: Failed to cancel order");
    EXPECT_EQ(exchange.debug(), "Exchange(" + outer.detailed() + ")");
    EXPECT_EQ(exchange.source().message(), "Failed to cancel order");
    // The added context replaces the message shown, but the inner error stays reachable one step
    // further down the chain.
    EXPECT_NE(exchange.source().source(), nullptr);

    platform::json::Error json_error = platform::json::Error::custom("missing field `retCode`");
    json_error.with_position(1, 12);
    const RestClientError serde(json_error);
    EXPECT_EQ(serde.kind(), RestClientError::Kind::SerDe);
    EXPECT_EQ(serde.to_string(),
              "An error occurred while parsing the response from the exchange's rest API: missing field `retCode` "
              "at line 1 column 12");
    EXPECT_EQ(serde.debug(), "SerDe(Error(\"missing field `retCode`\", line: 1, column: 12))");

    // A typed exchange error lands in the same alternative as a general one, and its type
    // survives: get_if still finds it, so callers can branch on it rather than on the message.
    const RestClientError from_exchange_error(domain::ExchangeError::timeout("Request timed out in 10s"));
    ASSERT_NE(from_exchange_error.exchange(), nullptr);
    EXPECT_NE(from_exchange_error.exchange()->get_if<domain::ExchangeError>(), nullptr);
}

TEST(UrlParts, PathAndQueryAsSent) {
    EXPECT_EQ(url_path("https://api.bybit.com/v5/order/realtime?category=linear&symbol=BTCUSDT"), "/v5/order/realtime");
    EXPECT_EQ(url_query("https://api.bybit.com/v5/order/realtime?category=linear&symbol=BTCUSDT"),
              "category=linear&symbol=BTCUSDT");
    // An address without a path yields "/", also when a query follows the host directly.
    EXPECT_EQ(url_path("https://api.bybit.com"), "/");
    EXPECT_EQ(url_path("https://api.bybit.com?x=1"), "/");
    EXPECT_EQ(url_query("https://api.bybit.com?x=1"), "x=1");
    // Percent escapes stay encoded. Decoding %2F would turn one path segment into two and no
    // longer match what is sent.
    EXPECT_EQ(url_path("https://h/a%2Fb?q=%20"), "/a%2Fb");
    // Without a scheme no host is recognised, so the whole text comes back as the path.
    EXPECT_EQ(url_path("api.bybit.com"), "api.bybit.com");
    // The fragment is not part of the query.
    EXPECT_EQ(url_query("https://h/p#frag"), "");
}

// The text OKX and KuCoin sign: time stamp, method, path, the query with its "?" when the address has one, body.
TEST(TimestampedRequestText, SignsTheQueryAndTheBodyAsSent) {
    struct Case {
        HttpMethod method;
        std::string_view path, query, body;
        std::string_view expected;
    };
    const Case cases[] = {
        {HttpMethod::Get, "/api/v5/account/balance", "ccy=BTC&x=%20", "",
         "2020-12-08T09:08:57.715ZGET/api/v5/account/balance?ccy=BTC&x=%20"},
        {HttpMethod::Post, "/api/v5/trade/order", "", R"({"instId":"BTC-USDT"})",
         R"(2020-12-08T09:08:57.715ZPOST/api/v5/trade/order{"instId":"BTC-USDT"})"},
        {HttpMethod::Delete, "/api/v1/orders", "symbol=BTC-USDT", R"({"a":1})",
         R"(2020-12-08T09:08:57.715ZDELETE/api/v1/orders?symbol=BTC-USDT{"a":1})"},
        {HttpMethod::Get, "/", "", "", "2020-12-08T09:08:57.715ZGET/"},
    };
    // The time stamp is passed in as text, so the expected strings can be fixed. In the last case
    // query and body are both empty, and the text ends right after the path, with no "?" or
    // separator.
    for (const auto& c : cases) {
        RequestToSign request;
        request.method = c.method;
        request.path = c.path;
        request.query = c.query;
        request.body = c.body;
        EXPECT_EQ(timestamped_request_text("2020-12-08T09:08:57.715Z", request), c.expected)
            << "the signed text is time stamp + method + path + \"?\" query (when sent) + body; path " << c.path;
    }
}

}  // namespace
}  // namespace vocabulary_test
}  // namespace zq_core::client::rest
