/*
 * Checks how query pairs are encoded, joined to a path and host, and signed. The builder tests add
 * pairs, read them back through query(), then consume the builder with build(), whose flag decides
 * whether the query is appended. The signing tests pass a parameter map that the call may change,
 * mostly with a fixed timestamp, so that the whole URI can be compared as text.
 */
#include "zq_core/utils/uri_query_builder.h"

#include <gtest/gtest.h>

namespace zq_core::utils {
namespace uri_query_builder_test {
namespace {

TEST(UriQueryBuilder, PairsInOrderAddedAndQueryFlag) {
    // With no pairs, build() leaves out the question mark even though the query flag is true.
    UriQueryBuilder empty("/api/v3/time");
    EXPECT_EQ(empty.query(), "");
    EXPECT_EQ(std::move(empty).build("api.binance.com", true).value(), "https://api.binance.com/api/v3/time");

    UriQueryBuilder builder("/api/v3/order");
    builder.add_param("symbol", "BTCUSDT");
    builder.add_param("side", "BUY");
    builder.add_param("price", "0.1-2_3.4~");
    builder.add_param("limit", 50);
    builder.add_param("qty", 0.5);
    EXPECT_EQ(builder.query(), "symbol=BTCUSDT&side=BUY&price=0.1-2_3.4~&limit=50&qty=0.5");
    // build() is called on an rvalue and may use up the builder, so the copy is taken first to try
    // the other flag value on the same pairs.
    UriQueryBuilder copy = builder;
    EXPECT_EQ(std::move(builder).build("127.0.0.1:18443", true).value(),
              "https://127.0.0.1:18443/api/v3/order?symbol=BTCUSDT&side=BUY&price=0.1-2_3.4~&limit=50&qty=0.5");
    EXPECT_EQ(std::move(copy).build("api.binance.com", false).value(), "https://api.binance.com/api/v3/order");
}

TEST(UriQueryBuilder, EncodesEveryByteOutsideTheUnreservedSet) {
    struct Case {
        std::string_view key;
        std::string_view value;
        std::string_view query;
    };
    // Keys and values are both encoded byte by byte with upper-case hex digits: the two UTF-8
    // bytes C3 A9 become %C3%A9, and a space becomes %20, not a plus sign. The control-character
    // case gives its length of 3 explicitly, because a plain literal would end at the zero byte.
    const Case cases[] = {
        {"clientOid", "a&side=SELL", "clientOid=a%26side%3DSELL"},
        {"note", "1+1 = 2", "note=1%2B1%20%3D%202"},
        {"name", "caf\xc3\xa9", "name=caf%C3%A9"},
        {"k=x&y", "v", "k%3Dx%26y=v"},
        {"path", "/?#%", "path=%2F%3F%23%25"},
        {"ctl", std::string_view("\r\n\0", 3), "ctl=%0D%0A%00"},
        {"empty", "", "empty="},
    };
    for (const auto& c : cases) {
        UriQueryBuilder builder("/p");
        builder.add_param(c.key, c.value);
        EXPECT_EQ(builder.query(), c.query);
        const auto uri = std::move(builder).build("h.example", true);
        ASSERT_TRUE(uri.has_value()) << c.query;
        EXPECT_EQ(*uri, "https://h.example/p?" + std::string(c.query));
    }
}

TEST(UriQueryBuilder, RefusesInvalidPathAndAuthority) {
    // The constructor takes a bad path without reporting it; the error comes from build(). A
    // percent sign needs two hex digits after it, so both %zz and a trailing %4 are refused.
    for (std::string_view path : {"/a b", "no-slash", "/a?b", "/a#b", "/bad%zz", "/trail%4"}) {
        EXPECT_EQ(UriQueryBuilder(path).build("h.example", true).error().message(),
                  "Unable create PathAndQuery from UriQueryBuilder")
            << path;
    }
    // A colon must be followed by a numeric port within 16 bits, and an opening bracket must be
    // closed. User info, a path or a query in the host is refused too.
    for (std::string_view host : {"", "a b", "user@h.example", "h.example/x", "h.example:", "h.example:99999",
                                  "h.example:80x", "[::1", "h.example?x"}) {
        EXPECT_EQ(UriQueryBuilder("/p").build(host, true).error().message(), "Unable build authority for url") << host;
    }
    EXPECT_EQ(UriQueryBuilder("/p").build("[::1]:8443", true).value(), "https://[::1]:8443/p");
}

TEST(BuildSignedUri, SortsKeysAddsTimestampAndSignsTheSentQuery) {
    std::map<std::string, std::string> params{{"symbol", "BTCUSDT"}, {"recvWindow", "5000"}};
    // The first flag asks for the signature, the second for the timestamp. The signature is
    // appended after the sorted pairs and is not part of the text it signs.
    const auto uri = build_signed_uri_at("api.binance.com", "/api/v3/account", params, HmacSha256Key("secret"), true,
                                         true, 1700000000000);
    // HMAC-SHA256 of "recvWindow=5000&symbol=BTCUSDT&timestamp=1700000000000" under "secret"
    EXPECT_EQ(uri.value(),
              "https://api.binance.com/api/v3/account?recvWindow=5000&symbol=BTCUSDT&timestamp=1700000000000"
              "&signature=5e1ff144a940ffd87f51175de5ebe2f76d4e8fe1951e3c81b001375485bf3430");
    // The timestamp is written into the caller's map, so a map used again carries the old one
    // until it is replaced.
    EXPECT_EQ(params.at("timestamp"), "1700000000000");

    // an existing timestamp is replaced; an upper-case key sorts first
    std::map<std::string, std::string> more{{"timestamp", "1"}, {"Zed", "z"}, {"a", "b"}};
    EXPECT_EQ(build_signed_uri_at("h", "/p", more, HmacSha256Key("k"), false, true, 42).value(),
              "https://h/p?Zed=z&a=b&timestamp=42");

    // signing an empty query
    std::map<std::string, std::string> none;
    EXPECT_EQ(build_signed_uri_at("h", "/p", none, HmacSha256Key("secret"), true, false, 42).value(),
              "https://h/p?signature=f9e66e179b6747ae54108f82f8ade8b3c25d76fd30afde6c395822c530196169");
    // Without the timestamp flag the map stays as it was; the signature goes into the URI but not
    // into the map.
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(build_signed_uri("h", "/p", none, HmacSha256Key("k"), false, false).value(), "https://h/p");
}

TEST(BuildSignedUri, SignatureCoversTheEncodedBytes) {
    std::map<std::string, std::string> params{{"newClientOrderId", "x&price=1"}};
    const auto uri = build_signed_uri_at("h", "/p", params, HmacSha256Key("secret"), true, false, 0).value();
    // The signature must be computed over this encoded form, the bytes that are sent. Signing the
    // raw x&price=1 would give a different digest.
    const std::string query = "newClientOrderId=x%26price%3D1";
    EXPECT_EQ(uri, "https://h/p?" + query + "&signature=" + hmac_sha256_hex("secret", query));
}

TEST(HmacSha256Hex, KnownVector) {
    EXPECT_EQ(hmac_sha256_hex("NhqPtmdSJYdKjVHjA7PZj4Mge3R5YNiP1e3UZjInClVN65XAbvqqM6A7H5fATj0j",
                              "symbol=LTCBTC&side=BUY&type=LIMIT&timeInForce=GTC&quantity=1&price=0.1&recvWindow=5000"
                              "&timestamp=1499827319559"),
              "c8db56825ae71d6d79447849e617115f4a920fa2acdcab2b053c4b2838bd6b71");
}

}  // namespace
}  // namespace uri_query_builder_test
}  // namespace zq_core::utils
