// The writes and closings of TLS connections.

#include "platform/net/http_server/detail/request_loop_impl.h"

namespace platform::net::http_server::detail {

template platform::async::Awaitable<bool> write_response(const HttpServer::Impl&, TlsStream&, const ServerResponse&,
                                                         bool);
template void close(TlsStream&);
template platform::async::Awaitable<void> linger_close(TlsStream&);

}  // namespace platform::net::http_server::detail
