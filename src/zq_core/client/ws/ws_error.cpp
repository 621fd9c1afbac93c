/*
 * Turns a WsError into its message, its cause and its debug text, each by a switch over `kind_`.
 * The kind decides which alternative of `payload_` is read, so the two must be set together:
 * std::get throws std::bad_variant_access when they disagree. A new kind needs a case in all three
 * switches.
 */
#include "zq_core/client/ws/ws_error.h"

namespace zq_core::client::ws {

std::string WsError::to_string() const {
    switch (kind_) {
        case Kind::Websocket: return "Websocket error: " + std::get<platform::net::ws::WsError>(payload_).display();
        case Kind::WebsocketClient: return "Websocket client: " + client_error()->display();
        case Kind::Serialization: return "Serialization error: " + std::get<platform::json::Error>(payload_).display();
        case Kind::InvalidMessage: return "Received a non-text message from the websocket stream";
        case Kind::InvalidParams: return "Invalid params: " + std::get<std::string>(payload_);
        case Kind::InitialBaseUrl: return "Failed to construct base url: " + std::get<std::string>(payload_);
        case Kind::Unknown: return "Unknown: " + unknown()->message();
    }
    return {};
}

std::optional<domain::GeneralError> WsError::source() const {
    switch (kind_) {
        case Kind::Websocket: return ws_error_cause(std::get<platform::net::ws::WsError>(payload_));
        case Kind::WebsocketClient:
            // The client error's own source is handed on with it, so the chain of causes continues
            // below this level.
            return as_cause(*client_error(), client_error()->display(), client_error()->source());
        case Kind::Serialization: {
            const auto& error = std::get<platform::json::Error>(payload_);
            return as_cause(error, error.display());
        }
        // The wrapped error is itself the cause and is returned as a copy.
        case Kind::Unknown: return *unknown();
        // The remaining kinds, such as InvalidMessage and InvalidParams, wrap no other error:
        // to_string already tells all they hold.
        default: return std::nullopt;
    }
}

std::string WsError::debug() const {
    std::string out;
    switch (kind_) {
        case Kind::Websocket: return "Websocket(" + std::get<platform::net::ws::WsError>(payload_).debug() + ")";
        case Kind::WebsocketClient: return "WebsocketClient(" + client_error()->debug() + ")";
        case Kind::Serialization:
            // Built from the error's display text, whereas the Websocket case uses that error's
            // own debug form.
            return "Serialization(" + platform::text::debug(std::get<platform::json::Error>(payload_).display()) + ")";
        case Kind::InvalidMessage: return "InvalidMessage";
        case Kind::InvalidParams:
            return "InvalidParams(" + platform::text::debug(std::get<std::string>(payload_)) + ")";
        case Kind::InitialBaseUrl:
            return "InitialBaseUrl(" + platform::text::debug(std::get<std::string>(payload_)) + ")";
        case Kind::Unknown:
            out = "Unknown(";
            // write_debug appends to `out`, so the opening text has to be there before it and the
            // bracket added after.
            platform::text::write_debug(out, *unknown());
            out.push_back(')');
            return out;
    }
    return out;
}

}  // namespace zq_core::client::ws
