/*
 * Maps a message kind to a fixed word held in a string literal; a value outside the enumerators
 * reads "Unknown".
 */
#include "platform/net/ws/message.h"

namespace platform::net::ws {

const char* kind_name(MessageKind kind) {
    switch (kind) {
        case MessageKind::text: return "Text";
        case MessageKind::binary: return "Binary";
        case MessageKind::ping: return "Ping";
        case MessageKind::pong: return "Pong";
        case MessageKind::close: return "Close";
    }
    return "Unknown";
}

}  // namespace platform::net::ws
