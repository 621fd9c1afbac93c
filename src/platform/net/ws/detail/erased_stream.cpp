#include "platform/net/ws/detail/erased_stream.h"

#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace platform::net::ws::detail {

template <class Next>
void ErasedStream<Next>::read_some(boost::asio::mutable_buffer buffer, IoHandler handler) {
    stream_.async_read_some(buffer, std::move(handler));
}

template <class Next>
void ErasedStream<Next>::write_some(std::vector<boost::asio::const_buffer> buffers, IoHandler handler) {
    stream_.async_write_some(buffers, std::move(handler));
}

template <class Next>
void ErasedStream<Next>::teardown_async(boost::beast::role_type role, DoneHandler handler) {
    using boost::beast::websocket::async_teardown;
    async_teardown(role, stream_, std::move(handler));
}

template <class Next>
void ErasedStream<Next>::teardown_now(boost::beast::role_type role, boost::system::error_code& ec) {
    using boost::beast::websocket::teardown;
    teardown(role, stream_, ec);
}

template class ErasedStream<boost::beast::tcp_stream>;
template class ErasedStream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

}  // namespace platform::net::ws::detail
