// The response writes of TLS connections (their closings: closing_tls.cpp).

#include "platform/net/http_server/detail/request_loop_impl.h"

namespace platform::net::http_server::detail {

template platform::async::Awaitable<bool> write_response(const HttpServer::Impl&, TlsStream&, const ServerResponse&,
                                                         bool, bool);

}  // namespace platform::net::http_server::detail
