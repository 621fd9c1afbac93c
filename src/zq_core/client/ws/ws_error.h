#pragma once

// The error of the exchanges' private-stream clients and listeners: every error of the generic client they
// receive (`WebsocketClient`), and the failures of their own.
//
//     "Websocket client: Websocket error: IO error: Connection refused"
//     "Unknown: This exchange has no support yet"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/json/error.h"
#include "platform/net/ws/error.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/client/ws/exchange_client_error.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::ws {

class WsError {
public:
    enum class Kind : std::uint8_t {
        Websocket,
        WebsocketClient,
        Serialization,
        InvalidMessage,
        InvalidParams,
        InitialBaseUrl,
        Unknown,
    };

    // A general error becomes `Unknown`, unchanged.
    WsError(domain::GeneralError error) : kind_(Kind::Unknown), payload_(std::move(error)) {}  // NOLINT
    // An error of the generic client becomes `WebsocketClient`.
    WsError(WsExchangeClientError error) : kind_(Kind::WebsocketClient), payload_(std::move(error)) {}  // NOLINT
    // A WebSocket client error becomes `Websocket`.
    WsError(platform::net::ws::WsError error) : kind_(Kind::Websocket), payload_(std::move(error)) {}  // NOLINT

    static WsError serialization(platform::json::Error error) { return {Kind::Serialization, std::move(error)}; }
    static WsError invalid_message() { return {Kind::InvalidMessage, std::monostate{}}; }
    static WsError invalid_params(std::string text) { return {Kind::InvalidParams, std::move(text)}; }
    static WsError initial_base_url(std::string text) { return {Kind::InitialBaseUrl, std::move(text)}; }

    Kind kind() const { return kind_; }
    // The carried general error of `Unknown`, else null.
    const domain::GeneralError* unknown() const { return std::get_if<domain::GeneralError>(&payload_); }
    // The carried error of `WebsocketClient`, else null.
    const WsExchangeClientError* client_error() const { return std::get_if<WsExchangeClientError>(&payload_); }

    std::string to_string() const;
    std::string debug() const;
    // The error this one comes from: the WebSocket client error of `Websocket`, the generic client's error of
    // `WebsocketClient` (its chain going on to that error's own source), the JSON error of `Serialization`, the
    // held error of `Unknown`; none for the others.
    std::optional<domain::GeneralError> source() const;

private:
    using Payload = std::variant<std::monostate, std::string, platform::net::ws::WsError, WsExchangeClientError,
                                 platform::json::Error, domain::GeneralError>;
    WsError(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    Payload payload_;
};

}  // namespace zq_core::client::ws

template <>
struct platform::text::Display<zq_core::client::ws::WsError> {
    static void write(std::string& out, const zq_core::client::ws::WsError& e) { out.append(e.to_string()); }
};

template <>
struct platform::text::Debug<zq_core::client::ws::WsError> {
    static void write(std::string& out, const zq_core::client::ws::WsError& e) { out.append(e.debug()); }
};
