// The WebSocket handshake over TLS, compiled once.
#include "platform/net/ws/detail/upgrade.h"

namespace platform::net::ws::detail {

template boost::asio::awaitable<std::expected<void, WsError>> upgrade(BasicCore<TlsStream>&, const WsUrl&,
                                                                      const Headers&, const ConnectOptions&);

}  // namespace platform::net::ws::detail
