#include "platform/net/http/response.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/net/http/transfer.h"

namespace platform::net::http {

namespace asio = boost::asio;
using detail::Transfer;

namespace {

bool body_ready(const Transfer& transfer) { return transfer.finished; }
bool piece_ready(const Transfer& transfer) {
    return transfer.finished || (transfer.wake_at_bytes != 0 && transfer.body.size() >= transfer.wake_at_bytes);
}

HttpError body_already_taken() { return HttpError(HttpErrorKind::Body, "", "the body was already taken"); }

// Ends a body read that did not finish: the transfer is abandoned (its connection closed), and the error says
// whether the deadline passed or the read was cancelled.
HttpError abandoned(const std::shared_ptr<Transfer>& transfer, bool deadline_passed) {
    Transfer::cancel(transfer);
    if (deadline_passed) return HttpError(HttpErrorKind::BodyTimeout, "", "operation timed out");
    return HttpError(HttpErrorKind::Canceled, "", "the transfer was cancelled");
}

}  // namespace

std::optional<std::size_t> announced_body_length(std::uint16_t status, const std::vector<Header>& headers) {
    if (status == 204 || status == 304) return std::nullopt;  // no body, whatever the head says
    std::optional<std::size_t> length;
    for (const Header& header : headers) {
        if (header.name == "transfer-encoding") return std::nullopt;  // the length does not apply
        if (header.name != "content-length") continue;
        std::size_t value = 0;
        const char* end = header.value.data() + header.value.size();
        const auto [at, ec] = std::from_chars(header.value.data(), end, value);
        if (ec != std::errc{} || at != end) return std::nullopt;
        length = value;
    }
    return length;
}

Response::Response(std::uint16_t status, std::vector<Header> headers, std::shared_ptr<detail::Transfer> transfer)
    : status_(status), headers_(std::move(headers)), transfer_(std::move(transfer)) {}

Response::Response(Response&&) noexcept = default;

Response& Response::operator=(Response&& other) noexcept {
    if (this != &other) {
        if (transfer_) Transfer::cancel(transfer_);
        status_ = other.status_;
        headers_ = std::move(other.headers_);
        transfer_ = std::move(other.transfer_);
    }
    return *this;
}

Response::~Response() {
    if (transfer_) Transfer::cancel(transfer_);
}

asio::awaitable<std::expected<std::string, HttpError>> Response::body(std::chrono::steady_clock::duration timeout) {
    using namespace asio::experimental::awaitable_operators;
    std::shared_ptr<Transfer> transfer = std::move(transfer_);
    if (!transfer) co_return std::unexpected(body_already_taken());

    // No class temporaries inside co_await expressions: g++ 12 destroys them twice.
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor, timeout);
    auto arrival = detail::wait_for(transfer, body_ready);
    auto expiry = timer.async_wait(asio::as_tuple(asio::use_awaitable));
    auto outcome = co_await (std::move(arrival) || std::move(expiry));
    const bool deadline_passed = outcome.index() == 1 && !std::get<0>(std::get<1>(outcome));

    std::unique_lock lock(transfer->mutex);
    if (transfer->finished && !transfer->error) co_return std::move(transfer->body);
    if (transfer->finished && transfer->error && !deadline_passed) co_return std::unexpected(*transfer->error);
    lock.unlock();
    co_return std::unexpected(abandoned(transfer, deadline_passed));
}

asio::awaitable<std::expected<void, HttpError>> Response::read_body(std::chrono::steady_clock::duration timeout,
                                                                    const std::function<void(std::string&)>& on_bytes,
                                                                    std::size_t piece_size) {
    using namespace asio::experimental::awaitable_operators;
    std::shared_ptr<Transfer> transfer = std::move(transfer_);
    if (!transfer) co_return std::unexpected(body_already_taken());
    std::string piece;
    {
        // The bytes come out piece by piece from now on: a buffer reserved for the whole body goes with them
        // (the reader keeps its own), and the transport fills a piece-sized one.
        std::lock_guard lock(transfer->mutex);
        transfer->wake_at_bytes = std::max<std::size_t>(piece_size, 1);
        piece.swap(transfer->body);
    }
    if (!piece.empty()) on_bytes(piece);
    piece = std::string();

    // No class temporaries inside co_await expressions: g++ 12 destroys them twice.
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor, timeout);  // one deadline for the whole body
    for (;;) {
        auto arrival = detail::wait_for(transfer, piece_ready);
        auto expiry = timer.async_wait(asio::as_tuple(asio::use_awaitable));
        auto outcome = co_await (std::move(arrival) || std::move(expiry));
        const bool deadline_passed = outcome.index() == 1 && !std::get<0>(std::get<1>(outcome));

        bool finished = false;
        bool canceled = false;
        std::optional<HttpError> error;
        {
            std::lock_guard lock(transfer->mutex);
            piece.swap(transfer->body);  // the transport goes on filling the buffer given back last time
            finished = transfer->finished;
            canceled = transfer->canceled;
            error = transfer->error;
        }
        if (!piece.empty() && !error) on_bytes(piece);
        piece.clear();
        if (finished && !error) co_return std::expected<void, HttpError>{};
        if (finished && error && !deadline_passed) co_return std::unexpected(*error);
        if (!finished && !canceled && !deadline_passed) continue;  // a piece arrived
        co_return std::unexpected(abandoned(transfer, deadline_passed));
    }
}

}  // namespace platform::net::http
