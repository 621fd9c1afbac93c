// The writes and closings of plain TCP connections.

#include "platform/net/http_server/detail/request_loop_impl.h"

namespace platform::net::http_server::detail {

template platform::async::Awaitable<bool> write_response(const HttpServer::Impl&, PlainStream&, const ServerResponse&,
                                                         bool, bool);
template void close(PlainStream&);
template platform::async::Awaitable<void> linger_close(PlainStream&);

}  // namespace platform::net::http_server::detail
