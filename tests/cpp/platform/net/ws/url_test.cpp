#include "platform/net/ws/url.h"

#include <gtest/gtest.h>

namespace platform::net::ws {
namespace url_test {
namespace {

struct UrlCase {
    const char* text;
    bool secure;
    const char* host;
    std::uint16_t port;
    const char* target;
    const char* origin;
};

TEST(ParseWsUrl, ReadsSchemeHostPortAndTarget) {
    const UrlCase cases[] = {
        {"wss://stream.example.com/ws?x=1", true, "stream.example.com", 443, "/ws?x=1", "wss://stream.example.com"},
        {"WSS://Stream.Example.com:9443", true, "stream.example.com", 9443, "/", "wss://stream.example.com:9443"},
        {"ws://127.0.0.1:18080/ws", false, "127.0.0.1", 18080, "/ws", "ws://127.0.0.1:18080"},
        {"ws://localhost:80?topics=a", false, "localhost", 80, "/?topics=a", "ws://localhost"},
        {"wss://[::1]:8443/a/b", true, "::1", 8443, "/a/b", "wss://[::1]:8443"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = parse_ws_url(c.text);
        ASSERT_TRUE(url) << url.error().display();
        EXPECT_EQ(url->secure, c.secure);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->target, c.target);
        EXPECT_EQ(url->origin(), c.origin);
    }
}

TEST(ParseWsUrl, RefusesUnusableAddresses) {
    const char* refused[] = {
        "stream.example.com/ws",        // no scheme
        "https://stream.example.com/",  // not a WebSocket scheme
        "wss://user:secret@example.com/",
        "wss://example.com/#fragment",
        "wss://:443/",
        "wss://example.com:0/",
        "wss://example.com:65536/",
        "wss://example.com:12ab/",
        "wss://exa mple.com/",
        "wss://[::1/",
        "wss://example.com/a b",
        "wss://example.com/a\r\nX-Injected: 1",
    };
    for (const char* text : refused) {
        auto url = parse_ws_url(text);
        ASSERT_FALSE(url) << text;
        EXPECT_EQ(url.error().kind(), WsErrorKind::url) << text;
        EXPECT_TRUE(url.error().display().starts_with("URL error: ")) << text;
    }
}

TEST(ShownAddress, KeepsSchemeHostAndPortOnly) {
    EXPECT_EQ(shown_address("wss://stream.example.com:9443/private?listenKey=secret"), "wss://stream.example.com:9443");
    EXPECT_EQ(shown_address("not an address"), "not an address");
}

TEST(IsLoopbackHost, AcceptsOnlyThisMachine) {
    for (const char* host : {"localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "::1"})
        EXPECT_TRUE(is_loopback_host(host)) << host;
    for (const char* host : {"10.0.0.1", "128.0.0.1", "::2", "localhost.example.com", "example.com", ""})
        EXPECT_FALSE(is_loopback_host(host)) << host;
}

}  // namespace
}  // namespace url_test
}  // namespace platform::net::ws
