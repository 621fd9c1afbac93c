#include "platform/net/ws/detail/erased_stream.h"

#include <algorithm>
#include <climits>
#include <type_traits>
#include <utility>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace platform::net::ws::detail {

namespace {

using TlsNext = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// Adds to a TLS read the records that have arrived with it. OpenSSL hands out one record per read, and the
// stream's reads go through OpenSSL's memory buffers: what it holds already (decrypted, or received and not yet
// decrypted) is taken here without touching the socket, so one read of the stream serves every record that one
// read of the socket brought, instead of one asynchronous operation per record.
class TakingArrivedRecords {
public:
    using IoHandler = ErasedStream<TlsNext>::IoHandler;
    using executor_type = IoHandler::executor_type;
    using cancellation_slot_type = IoHandler::cancellation_slot_type;

    TakingArrivedRecords(IoHandler handler, SSL* ssl, boost::asio::mutable_buffer buffer)
        : handler_(std::move(handler)), ssl_(ssl), buffer_(buffer) {}

    executor_type get_executor() const noexcept { return handler_.get_executor(); }
    cancellation_slot_type get_cancellation_slot() const noexcept { return handler_.get_cancellation_slot(); }

    void operator()(boost::system::error_code ec, std::size_t read) {
        if (!ec) read += take_arrived(buffer_ + read);
        handler_(ec, read);
    }

private:
    std::size_t take_arrived(boost::asio::mutable_buffer rest) {
        auto* data = static_cast<char*>(rest.data());
        std::size_t taken = 0;
        while (taken < rest.size() && (SSL_pending(ssl_) > 0 || BIO_ctrl_pending(SSL_get_rbio(ssl_)) > 0)) {
            const int n =
                SSL_read(ssl_, data + taken, static_cast<int>(std::min<std::size_t>(rest.size() - taken, INT_MAX)));
            if (n <= 0) {
                // A partial record waits for the socket; anything else is met again, and reported, by the next read
                // (which clears the thread's error queue first, as every OpenSSL user here does).
                if (SSL_get_error(ssl_, n) != SSL_ERROR_WANT_READ) ERR_clear_error();
                break;
            }
            taken += static_cast<std::size_t>(n);
        }
        return taken;
    }

    IoHandler handler_;
    SSL* ssl_;
    boost::asio::mutable_buffer buffer_;
};

// Completes a teardown without its error, on the handler's executor and with its cancellation slot.
template <class Handler>
class WithoutError {
public:
    using executor_type = typename Handler::executor_type;
    using cancellation_slot_type = typename Handler::cancellation_slot_type;

    explicit WithoutError(Handler handler) : handler_(std::move(handler)) {}

    executor_type get_executor() const noexcept { return handler_.get_executor(); }
    cancellation_slot_type get_cancellation_slot() const noexcept { return handler_.get_cancellation_slot(); }

    void operator()(boost::system::error_code) { handler_(boost::system::error_code{}); }

private:
    Handler handler_;
};

}  // namespace

template <class Next>
void ErasedStream<Next>::read_some(boost::asio::mutable_buffer buffer, IoHandler handler) {
    if constexpr (std::is_same_v<Next, TlsNext>) {
        stream_.async_read_some(buffer, TakingArrivedRecords(std::move(handler), stream_.native_handle(), buffer));
    } else {
        stream_.async_read_some(buffer, std::move(handler));
    }
}

template <class Next>
void ErasedStream<Next>::write_some(std::vector<boost::asio::const_buffer> buffers, IoHandler handler) {
    stream_.async_write_some(buffers, std::move(handler));
}

// The teardown ends the connection whatever it meets (a peer that resets, TLS records after its close_notify): Beast
// reports its error in place of what ended the connection (the close frame it answered, the frame it refused), so
// the teardown tells none.
template <class Next>
void ErasedStream<Next>::teardown_async(boost::beast::role_type role, DoneHandler handler) {
    using boost::beast::websocket::async_teardown;
    async_teardown(role, stream_, WithoutError<DoneHandler>(std::move(handler)));
}

template <class Next>
void ErasedStream<Next>::teardown_now(boost::beast::role_type role, boost::system::error_code& ec) {
    using boost::beast::websocket::teardown;
    teardown(role, stream_, ec);
    ec = {};
}

template class ErasedStream<boost::beast::tcp_stream>;
template class ErasedStream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

}  // namespace platform::net::ws::detail
