#pragma once

// A response whose head has arrived. The body is read in a separate step, under a deadline, so that a peer
// that sends the head and stalls cannot hang its caller.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/http/header.h"
#include "platform/net/http/http_error.h"

namespace platform::net::http {

namespace detail {
struct Transfer;
}

class Response {
 public:
  Response(std::uint16_t status, std::vector<Header> headers, std::shared_ptr<detail::Transfer> transfer);
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  Response(const Response&) = delete;
  Response& operator=(const Response&) = delete;
  // Dropping a response whose body is still arriving abandons the transfer and closes its connection.
  ~Response();

  std::uint16_t status() const { return status_; }
  // In order of arrival, duplicates kept; names in lower case, values without surrounding blanks.
  const std::vector<Header>& headers() const { return headers_; }

  // The whole body, exactly as received (no content decoding). Fails with BodyTimeout when it has not
  // arrived in full within `timeout` or when it stalled beyond the client's body stall limit, with Body
  // when the connection breaks, with Canceled when the awaiting operation is cancelled; each of these
  // drops the connection. Call it once.
  boost::asio::awaitable<std::expected<std::string, HttpError>> body(std::chrono::steady_clock::duration timeout);

 private:
  std::uint16_t status_;
  std::vector<Header> headers_;
  std::shared_ptr<detail::Transfer> transfer_;
};

}  // namespace platform::net::http
