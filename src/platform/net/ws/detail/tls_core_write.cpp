// The writing side of the connection core over TLS (the class itself is compiled in tls_core_read.cpp).
#include "platform/net/ws/detail/basic_core_write.h"

namespace platform::net::ws::detail {

template boost::asio::awaitable<std::expected<void, WsError>> BasicCore<TlsStream>::send(Message);
template boost::asio::awaitable<std::expected<void, WsError>> BasicCore<TlsStream>::write(Message);

}  // namespace platform::net::ws::detail
