#include "platform/net/http/response.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/net/http/transfer.h"

namespace platform::net::http {

namespace asio = boost::asio;
using detail::Transfer;

namespace {

bool body_ready(const Transfer& transfer) { return transfer.finished; }

}  // namespace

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
  if (!transfer) co_return std::unexpected(HttpError(HttpErrorKind::Body, "", "the body was already taken"));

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
  Transfer::cancel(transfer);
  if (deadline_passed) {
    co_return std::unexpected(HttpError(HttpErrorKind::BodyTimeout, "", "operation timed out"));
  }
  co_return std::unexpected(HttpError(HttpErrorKind::Canceled, "", "the transfer was cancelled"));
}

}  // namespace platform::net::http
