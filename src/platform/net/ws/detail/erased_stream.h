#pragma once

// The streams under the WebSocket client (and the test stand-in): Beast's tcp_stream and ssl_stream behind
// reads and writes that are compiled once.
//
// Every Beast operation above a stream (HTTP read and write, WebSocket handshake, read, write, ping, close)
// brings its own handler and buffer types, and each of them would compile the stream's own I/O operations again
// (for TLS, OpenSSL's state machine). Here the reads and writes reach the stream with one buffer type and a
// type-erased handler, so those operations are compiled once per stream, in erased_stream.cpp. The handler's
// executor and cancellation slot are kept. Reads pass the first non-empty buffer only, as ssl_stream itself
// does (a tcp_stream read returns once any bytes have arrived anyway); writes pass every buffer.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/recycling_allocator.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace platform::net::ws::detail {

// A completion handler of any type behind one type, keeping its executor (as an any_io_executor, which Asio's
// internal posts can use, unlike any_completion_handler's executor) and its cancellation slot. The handler is
// kept in memory of Asio's recycling allocator (per-thread blocks reused from one operation to the next) and
// released before it is called, as Asio does with its own operations, so a steady stream of reads and writes
// allocates nothing.
template <class... Args>
class ErasedHandler {
public:
    using executor_type = boost::asio::any_io_executor;
    using cancellation_slot_type = boost::asio::cancellation_slot;

    template <class Handler>
    ErasedHandler(Handler&& handler, const executor_type& fallback)
        : executor_(boost::asio::get_associated_executor(handler, fallback)),
          slot_(boost::asio::get_associated_cancellation_slot(handler)),
          call_(Call::make(std::forward<Handler>(handler))) {}

    ErasedHandler(ErasedHandler&& other) noexcept
        : executor_(std::move(other.executor_)), slot_(other.slot_), call_(std::exchange(other.call_, nullptr)) {}
    ErasedHandler& operator=(ErasedHandler&&) = delete;
    ErasedHandler(const ErasedHandler&) = delete;
    ErasedHandler& operator=(const ErasedHandler&) = delete;
    ~ErasedHandler() {
        if (call_ != nullptr) call_->destroy();
    }

    executor_type get_executor() const noexcept { return executor_; }
    cancellation_slot_type get_cancellation_slot() const noexcept { return slot_; }

    void operator()(Args... args) { std::exchange(call_, nullptr)->release_and_call(args...); }

private:
    class Call {
    public:
        template <class Handler>
        static Call* make(Handler&& handler) {
            using Made = CallOf<std::decay_t<Handler>>;
            boost::asio::recycling_allocator<Made> allocator;
            Made* memory = allocator.allocate(1);
            return new (memory) Made(std::forward<Handler>(handler));
        }
        // Frees the memory, then calls the handler.
        virtual void release_and_call(Args... args) = 0;
        virtual void destroy() = 0;

    protected:
        ~Call() = default;
    };

    template <class Handler>
    class CallOf final : public Call {
    public:
        explicit CallOf(Handler&& handler) : handler_(std::move(handler)) {}
        explicit CallOf(const Handler& handler) : handler_(handler) {}

        void release_and_call(Args... args) override {
            Handler handler(std::move(handler_));
            destroy();
            std::move(handler)(args...);
        }
        void destroy() override {
            boost::asio::recycling_allocator<CallOf> allocator;
            this->~CallOf();
            allocator.deallocate(this, 1);
        }

    private:
        Handler handler_;
    };

    executor_type executor_;
    cancellation_slot_type slot_;
    Call* call_;
};

template <class Next>
class ErasedStream {
public:
    using executor_type = boost::asio::any_io_executor;
    using next_layer_type = Next;
    using IoHandler = ErasedHandler<boost::system::error_code, std::size_t>;
    using DoneHandler = ErasedHandler<boost::system::error_code>;

    // The arguments of the stream's own constructor.
    template <class... Args>
    requires std::is_constructible_v<Next, Args&&...>
    explicit ErasedStream(Args&&... args) : stream_(std::forward<Args>(args)...) {}

    executor_type get_executor() noexcept { return stream_.get_executor(); }
    next_layer_type& next_layer() noexcept { return stream_; }
    const next_layer_type& next_layer() const noexcept { return stream_; }

    template <class MutableBufferSequence, class Token>
    auto async_read_some(const MutableBufferSequence& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, boost::asio::mutable_buffer buffer) {
                read_some(buffer, IoHandler(std::move(handler), get_executor()));
            },
            token, first_buffer(buffers));
    }

    template <class ConstBufferSequence, class Token>
    auto async_write_some(const ConstBufferSequence& buffers, Token&& token) {
        std::vector<boost::asio::const_buffer> sequence(boost::asio::buffer_sequence_begin(buffers),
                                                        boost::asio::buffer_sequence_end(buffers));
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, std::vector<boost::asio::const_buffer> sequence) {
                write_some(std::move(sequence), IoHandler(std::move(handler), get_executor()));
            },
            token, std::move(sequence));
    }

    // The TLS closing handshake of a WebSocket close, for Beast (found by argument-dependent lookup).
    friend void teardown(boost::beast::role_type role, ErasedStream& stream, boost::system::error_code& ec) {
        stream.teardown_now(role, ec);
    }
    template <class Handler>
    friend void async_teardown(boost::beast::role_type role, ErasedStream& stream, Handler&& handler) {
        stream.teardown_async(role, DoneHandler(std::forward<Handler>(handler), stream.get_executor()));
    }

private:
    template <class MutableBufferSequence>
    static boost::asio::mutable_buffer first_buffer(const MutableBufferSequence& buffers) {
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it) {
            boost::asio::mutable_buffer buffer(*it);
            if (buffer.size() != 0) return buffer;
        }
        return {};
    }

    void read_some(boost::asio::mutable_buffer buffer, IoHandler handler);
    void write_some(std::vector<boost::asio::const_buffer> buffers, IoHandler handler);
    void teardown_async(boost::beast::role_type role, DoneHandler handler);
    void teardown_now(boost::beast::role_type role, boost::system::error_code& ec);

    next_layer_type stream_;
};

using PlainStream = ErasedStream<boost::beast::tcp_stream>;
using TlsStream = ErasedStream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

// Compiled in erased_stream.cpp.
extern template class ErasedStream<boost::beast::tcp_stream>;
extern template class ErasedStream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

}  // namespace platform::net::ws::detail
