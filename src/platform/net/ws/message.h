#pragma once

#include <cstdint>
#include <string>

namespace platform::net::ws {

enum class MessageKind { text, binary, ping, pong, close };

// One WebSocket message as the reader delivers it or the writer sends it.
//
// A received `ping` has already been answered by the client with one pong echoing its payload; it is
// delivered for information only and must not be answered again. A received `close` carries the peer's
// close code (0 when its frame had none) and reason; the client has already replied to it.
struct Message {
    MessageKind kind = MessageKind::text;
    std::string payload;           // text, binary data or control payload (at most 125 bytes for controls)
    std::uint16_t close_code = 0;  // close only
    std::string close_reason;      // close only

    static Message text(std::string payload) { return {MessageKind::text, std::move(payload)}; }
    static Message binary(std::string payload) { return {MessageKind::binary, std::move(payload)}; }
    static Message ping(std::string payload = {}) { return {MessageKind::ping, std::move(payload)}; }
    static Message pong(std::string payload = {}) { return {MessageKind::pong, std::move(payload)}; }
    static Message close(std::uint16_t code = 1000, std::string reason = {}) {
        return {MessageKind::close, {}, code, std::move(reason)};
    }

    friend bool operator==(const Message&, const Message&) = default;
};

// "Text", "Binary", "Ping", "Pong", "Close".
const char* kind_name(MessageKind kind);

}  // namespace platform::net::ws
