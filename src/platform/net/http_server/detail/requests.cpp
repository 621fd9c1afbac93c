// The request loops and their reads, and the refusals for room, of plain TCP and of TLS connections.

#include "platform/net/http_server/detail/request_loop_impl.h"

namespace platform::net::http_server::detail {

template platform::async::Awaitable<void> serve_requests(HttpServer::Impl&, std::uint64_t, PlainStream&,
                                                         const platform::async::StopToken&);
template platform::async::Awaitable<void> serve_requests(HttpServer::Impl&, std::uint64_t, TlsStream&,
                                                         const platform::async::StopToken&);
template platform::async::Awaitable<void> refuse_request(HttpServer::Impl&, PlainStream&);
template platform::async::Awaitable<void> refuse_request(HttpServer::Impl&, TlsStream&);

}  // namespace platform::net::http_server::detail
