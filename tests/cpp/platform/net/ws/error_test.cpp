#include "platform/net/ws/error.h"

#include <gtest/gtest.h>

namespace platform::net::ws {
namespace error_test {
namespace {

TEST(WsError, DisplayTextsSourcesAndDisconnectKinds) {
    struct Case {
        WsError error;
        const char* display;
        std::optional<std::string_view> source;  // the underlying failure
        bool disconnect;
    };
    const Case cases[] = {
        {WsError(WsErrorKind::closed_normally), "Connection closed normally", std::nullopt, true},
        {WsError(WsErrorKind::already_closed), "Trying to work with closed connection", std::nullopt, true},
        {WsError(WsErrorKind::io, "Connection refused"), "IO error: Connection refused", "Connection refused", true},
        {WsError(WsErrorKind::tls, "certificate verify failed"), "TLS error: certificate verify failed",
         "certificate verify failed", true},
        {WsError(WsErrorKind::capacity, "message too big"), "Space limit exceeded: message too big", "message too big",
         false},
        {WsError(WsErrorKind::protocol, "bad opcode"), "WebSocket protocol error: bad opcode", "bad opcode", true},
        {WsError(WsErrorKind::send_queue_full), "Send queue is full", std::nullopt, false},
        {WsError(WsErrorKind::utf8), "UTF-8 encoding error", std::nullopt, false},
        {WsError(WsErrorKind::url, "empty host"), "URL error: empty host", "empty host", false},
        {WsError::http_response(403, "denied"), "HTTP error: 403 Forbidden", std::nullopt, false},
        {WsError(WsErrorKind::http_format, "bad version"), "HTTP format error: bad version", "bad version", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.display(), c.display);
        EXPECT_EQ(c.error.source(), c.source) << c.display;
        EXPECT_EQ(c.error.is_disconnect(), c.disconnect) << c.display;
    }
}

TEST(WsError, RefusedHandshakeKeepsStatusAndBody) {
    const auto error = WsError::http_response(429, "slow \"down\"");
    EXPECT_EQ(error.status(), 429);
    EXPECT_EQ(error.body(), "slow \"down\"");
    EXPECT_EQ(error.debug(), R"(Http(status: 429, body: "slow \"down\""))");
    EXPECT_EQ(WsError(WsErrorKind::io, "x").status(), std::nullopt);
}

TEST(StatusWithReason, StandardPhraseOrUnknown) {
    EXPECT_EQ(status_with_reason(403), "403 Forbidden");
    EXPECT_EQ(status_with_reason(503), "503 Service Unavailable");
    EXPECT_EQ(status_with_reason(599), "599 <unknown status code>");
}

}  // namespace
}  // namespace error_test
}  // namespace platform::net::ws
