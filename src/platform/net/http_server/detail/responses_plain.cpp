// The writes and closings of plain TCP connections, and the answer at once beyond every place.

#include <sstream>

#include "platform/net/http_server/detail/request_loop_impl.h"

namespace platform::net::http_server::detail {

ServerResponse room_refusal() { return ServerResponse::text(503, "Service Unavailable"); }

void refuse_at_once(tcp::socket& socket) {
    static const std::string answer = [] {
        std::ostringstream written;
        written << response_message(room_refusal(), false, false);
        return written.str();
    }();
    beast::error_code ignored;
    socket.non_blocking(true, ignored);
    // Whole into a new connection's empty send buffer; a part the buffer would not take is not waited for.
    (void)socket.write_some(asio::buffer(answer), ignored);
    // What has arrived, up to a request's bounds: a client that never stops sending is not read for long.
    std::array<char, 4096> scratch;
    beast::error_code ec;
    for (std::size_t drained = 0; !ec && drained < 128 * 1024;) drained += socket.read_some(asio::buffer(scratch), ec);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    socket.close(ignored);
}

template platform::async::Awaitable<bool> write_response(const HttpServer::Impl&, PlainStream&, const ServerResponse&,
                                                         bool, bool);
template void close(PlainStream&);
template platform::async::Awaitable<void> linger_close(PlainStream&);

}  // namespace platform::net::http_server::detail
