#pragma once

// One opening of a private stream, and how the reconnecting stream sorts what it meets. Every opening asks the
// builder for the address anew (a fresh listen key or token each time), passes it through the process's
// endpoint overrides and opens it with the platform WebSocket client: wss verified with SNI, ws:// to loopback
// only. Addresses are logged cut to scheme, host and port.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/async/executor.h"
#include "platform/net/ws/client.h"
#include "zq_core/client/ws/message_builder.h"

namespace zq_core::client::ws {

// The start of the protocol error's detail that fails an opening whose login (or re-subscription) the exchange
// refused; the exchange's own text follows.
inline constexpr std::string_view login_refused_text = "Login refused by the exchange: ";
inline constexpr std::string_view subscription_refused_text = "Subscription refused by the exchange: ";

// What every opening starts from.
struct EstablishArgs {
    std::shared_ptr<const WsMessageBuilder> builder;
    std::string client_id;
    platform::net::ws::ConnectOptions options;
    // Begins each line of the stream's connections (whose it is, of several streams alike); empty for none.
    std::string line_prefix;
};

// Whether an opening writes its own failure line, or leaves the failure to its caller's line (a reconnection's).
enum class FailureLine : bool { Written, LeftToCaller };

struct WsConnection {
    // Opens one connection; a builder that cannot give its address fails the opening with an error of the url
    // kind. Logs "[id] Establishing websocket connection with '<address>'" (DEBUG) and, on failure,
    // "[id] (establish) Failed to connect to the websocket server at <address>" (ERROR) unless `failure` leaves it to
    // the caller.
    static platform::async::Awaitable<std::expected<platform::net::ws::Connection, platform::net::ws::WsError>> open(
        EstablishArgs args, FailureLine failure = FailureLine::Written);

    // Closed normally, already closed, I/O, TLS and protocol errors mean the connection is gone.
    static bool is_send_disconnect(const platform::net::ws::WsError& error);
    // A received message is never a disconnect; an error is one as for a send.
    static bool is_receive_disconnect(
        const std::expected<platform::net::ws::Message, platform::net::ws::WsError>& item);
    // "IO error: Exhausted from retries".
    static platform::net::ws::WsError retries_exhausted_error();
};

}  // namespace zq_core::client::ws
