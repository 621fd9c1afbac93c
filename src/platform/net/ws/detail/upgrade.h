/*
 * Runs the client's opening handshake on a core's stream and turns the outcome into an empty
 * result or a WsError. Options that shape the request and the messages are set before the
 * handshake, the time-outs only once it has succeeded.
 */
#pragma once

// The definition of upgrade() (declared in open.h), compiled once per stream type in upgrade_plain.cpp and
// upgrade_tls.cpp.

#include <expected>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "platform/net/ws/client.h"
#include "platform/net/ws/detail/basic_core.h"
#include "platform/net/ws/detail/error_mapping.h"
#include "platform/net/ws/detail/open.h"

namespace platform::net::ws::detail {

template <class NextLayer>
boost::asio::awaitable<std::expected<void, WsError>> upgrade(BasicCore<NextLayer>& core, const WsUrl& url,
                                                             const Headers& headers, const ConnectOptions& options) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    namespace websocket = boost::beast::websocket;
    auto& socket = core.socket();
    core.set_max_message_size(options.max_message_size);
    socket.auto_fragment(false);
    // The stream keeps this decorator beyond the call, so the headers are captured by copy. set()
    // replaces a field of the same name, so a User-Agent among them wins over the one set first.
    socket.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        request.set(http::field::user_agent, "kestrelon");
        for (const auto& [name, value] : headers) request.set(name, value);
    }));

    websocket::response_type response;
    auto [ec] =
        co_await socket.async_handshake(response, url.host_header(), url.target, asio::as_tuple(asio::use_awaitable));
    // Here an HTTP answer was parsed, so its status and body are kept; error_from_code() gets the
    // code alone.
    if (ec == websocket::error::upgrade_declined)
        co_return std::unexpected(
            WsError::http_response(static_cast<std::uint16_t>(response.result_int()), std::move(response.body())));
    if (ec) co_return std::unexpected(error_from_code(ec));
    // Beast applies handshake_timeout to the closing handshake too, hence close_timeout. Without
    // an idle limit a quiet connection stays open.
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = options.close_timeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    socket.set_option(timeouts);
    co_return std::expected<void, WsError>{};
}

}  // namespace platform::net::ws::detail
