// The WebSocket handshake over plain TCP, compiled once.
#include "platform/net/ws/detail/upgrade.h"

namespace platform::net::ws::detail {

template boost::asio::awaitable<std::expected<void, WsError>> upgrade(BasicCore<PlainStream>&, const WsUrl&,
                                                                      const Headers&, const ConnectOptions&);

}  // namespace platform::net::ws::detail
