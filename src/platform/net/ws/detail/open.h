#pragma once

// The two ways of opening a connection once the address is resolved: plain TCP (loopback ws://) and TLS
// (wss://), each in units of its own (open_plain.cpp, open_tls.cpp, and upgrade_plain.cpp, upgrade_tls.cpp for
// the WebSocket handshake) so that no unit compiles more than one stream type's share of Beast. Both run on
// the connection's strand and return the connection's core.

#include <expected>
#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/net/ws/client.h"
#include "platform/net/ws/detail/core.h"
#include "platform/net/ws/url.h"

namespace platform::net::ws::detail {

using OpenResult = std::expected<std::shared_ptr<ConnectionCore>, WsError>;

template <class NextLayer>
class BasicCore;

// Upgrades the core's established stream: sets the message limit and the request headers, performs the
// handshake, then sets the closing-handshake limit. A refused upgrade fails with the answer's status and body.
template <class NextLayer>
boost::asio::awaitable<std::expected<void, WsError>> upgrade(BasicCore<NextLayer>& core, const WsUrl& url,
                                                             const Headers& headers, const ConnectOptions& options);

// Sends every write at once. With Nagle's algorithm a small write made while an earlier one awaits its
// acknowledgement (the subscriptions after the login, the upgrade request after the TLS handshake's last flight)
// waits for the peer's delayed acknowledgement, about 40 ms on Linux. Set once the socket is connected.
inline void send_without_delay(boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code ignored;  // an option the socket refuses leaves it as it was
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
}

// TCP to the first reachable endpoint, then the upgrade.
boost::asio::awaitable<OpenResult> open_plain(Strand strand, WsUrl url,
                                              std::vector<boost::asio::ip::tcp::endpoint> endpoints, Headers headers,
                                              ConnectOptions options);

// TCP, TLS with peer and host-name verification and SNI, then the upgrade.
boost::asio::awaitable<OpenResult> open_tls(Strand strand, WsUrl url,
                                            std::vector<boost::asio::ip::tcp::endpoint> endpoints, Headers headers,
                                            ConnectOptions options);

}  // namespace platform::net::ws::detail
