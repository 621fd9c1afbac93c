// The request loops and their reads, of plain TCP and of TLS connections.

#include "platform/net/http_server/detail/request_loop_impl.h"

namespace platform::net::http_server::detail {

template platform::async::Awaitable<void> serve_requests(HttpServer::Impl&, std::uint64_t, PlainStream&);
template platform::async::Awaitable<void> serve_requests(HttpServer::Impl&, std::uint64_t, TlsStream&);

}  // namespace platform::net::http_server::detail
