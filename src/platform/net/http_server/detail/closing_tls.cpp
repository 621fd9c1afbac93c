// The closings of TLS connections: the TLS shutdown is a unit of its own beside the writes (together over 30 s).

#include "platform/net/http_server/detail/request_loop_impl.h"

namespace platform::net::http_server::detail {

template void close(TlsStream&);
template platform::async::Awaitable<void> linger_close(TlsStream&);

}  // namespace platform::net::http_server::detail
