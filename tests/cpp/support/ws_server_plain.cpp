// The plain side of the loopback WebSocket server, compiled apart from the TLS side.
#include "support/ws_server_session.h"

namespace support::ws_server_detail {

asio::awaitable<void> serve_plain(WsServer::State* state, beast::tcp_stream stream) {
    // The WebSocket client's plain stream, whose reads and writes are compiled once.
    platform::net::ws::detail::PlainStream plain_stream(std::move(stream));
    co_await serve_upgrade(state, std::move(plain_stream));
}

}  // namespace support::ws_server_detail
