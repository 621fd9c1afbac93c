/*
 * Turns the builder's address into an open connection in three steps: obtain it, apply the
 * overrides, connect. A failure in any step ends the opening and is returned to the caller, and
 * the two helpers below sort the errors met later on an open connection.
 */
#include "zq_core/client/ws/connection.h"

#include "platform/log/log.h"
#include "platform/net/http/endpoint_overrides.h"
#include "platform/net/ws/url.h"
#include "zq_core/client/ws/client_log.h"

namespace zq_core::client::ws {

using platform::net::ws::WsError;
using platform::net::ws::WsErrorKind;

platform::async::Awaitable<std::expected<platform::net::ws::Connection, WsError>> WsConnection::open(
    EstablishArgs args, FailureLine failure) {
    auto built = co_await args.builder->build_url();
    if (!built) {
        if (failure == FailureLine::Written) {
            KN_LOG_ERROR(log_target, "[{}] (establish) Failed to obtain the websocket address: {}", args.client_id,
                         built.error());
        }
        // Both address failures, this one and the override's, carry the url kind, which sets them
        // apart from errors of the connection attempt itself.
        co_return std::unexpected(WsError(WsErrorKind::url, built.error()));
    }
    auto address = platform::net::http::apply_endpoint_overrides(*built);
    if (!address) {
        if (failure == FailureLine::Written) {
            // Shows the address as built, because a failed override leaves no other one to show.
            KN_LOG_ERROR(log_target, "[{}] (establish) Failed to connect to the websocket server at {}: {}",
                         args.client_id, platform::net::ws::shown_address(*built), address.error());
        }
        co_return std::unexpected(WsError(WsErrorKind::url, address.error()));
    }
    const auto shown = platform::net::ws::shown_address(*address);
    const auto& lines = args.builder->log_lines();
    log_prefixed_line(args.line_prefix, lines.connecting, args.client_id, shown, *address);
    auto connection = co_await platform::net::ws::connect(*address, {}, args.options);
    // FailureLine governs failures only: a successful opening passes its line on even with
    // LeftToCaller.
    if (connection || failure == FailureLine::Written) {
        log_prefixed_line(args.line_prefix, connection ? lines.connected : lines.connect_failed, args.client_id, shown,
                          *address);
    }
    co_return connection;
}

bool WsConnection::is_send_disconnect(const WsError& error) { return error.is_disconnect(); }

// The test for a value must come first, since error() may only be read when the item holds one.
bool WsConnection::is_receive_disconnect(const std::expected<platform::net::ws::Message, WsError>& item) {
    return !item && is_send_disconnect(item.error());
}

WsError WsConnection::retries_exhausted_error() { return WsError(WsErrorKind::io, "Exhausted from retries"); }

}  // namespace zq_core::client::ws
