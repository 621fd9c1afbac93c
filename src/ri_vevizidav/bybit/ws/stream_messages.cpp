/*
 * Builds the JSON text frames a client sends on the stream as plain string appends, each returned
 * as a text message for the caller to send. Nothing is kept between calls: the clock reading and
 * the signing key come in as arguments.
 */
#include "ri_vevizidav/bybit/ws/stream_messages.h"

#include <string>

#include "platform/json/write.h"

namespace ri_vevizidav::bybit::ws {

platform::net::ws::Message login_message(std::string_view api_key, const zq_core::utils::HmacSha256Key& key,
                                         std::uint64_t now_millis) {
    // One string serves both the JSON number and the signed text, so the two cannot differ: now
    // 1700000000000 gives 1700000010000 in both.
    const std::string expires = std::to_string(now_millis + login_validity_millis);
    std::string text = R"({"args":[)";
    platform::json::write_escaped_string(text, api_key);
    text.push_back(',');
    text.append(expires);
    // Appended without escaping, since hex digits need none.
    text.append(",\"").append(key.sign_hex("GET/realtime" + expires)).append("\"");
    text.append(R"(],"op":"auth"})");
    return platform::net::ws::Message::text(std::move(text));
}

// Topics "position" and "wallet" with op "subscribe" give
// {"args":["position","wallet"],"op":"subscribe"}; an empty list gives "args":[]. Topics and op
// pass through the JSON escaper, which also writes their quotes.
platform::net::ws::Message request_message(std::string_view op, const std::vector<std::string>& topics) {
    std::string text = R"({"args":[)";
    for (std::size_t i = 0; i < topics.size(); ++i) {
        if (i > 0) text.push_back(',');
        platform::json::write_escaped_string(text, topics[i]);
    }
    text.append(R"(],"op":)");
    platform::json::write_escaped_string(text, op);
    text.push_back('}');
    return platform::net::ws::Message::text(std::move(text));
}

platform::net::ws::Message ping_message() { return platform::net::ws::Message::text(R"({"op":"ping"})"); }

}  // namespace ri_vevizidav::bybit::ws
