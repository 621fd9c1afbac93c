// The TLS side of the loopback WebSocket server, compiled apart from the plain side.
#include "support/ws_server_session.h"

namespace support::ws_server_detail {

asio::awaitable<void> serve_tls(WsServer::State* state, beast::tcp_stream stream) {
    // The WebSocket client's TLS stream, whose reads and writes are compiled once.
    platform::net::ws::detail::TlsStream tls_stream(std::move(stream), *state->tls);
    auto handshaking = tls_stream.next_layer().async_handshake(asio::ssl::stream_base::server, token);
    if (auto [ec] = co_await std::move(handshaking); ec) co_return;
    co_await serve_upgrade(state, std::move(tls_stream));
}

}  // namespace support::ws_server_detail
