#pragma once

// A response whose head has arrived. The body is read in a separate step, under a deadline, so that a peer
// that sends the head and stalls cannot hang its caller.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string_view>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/http/header.h"
#include "platform/net/http/http_error.h"

namespace platform::net::http {

namespace detail {
struct Transfer;
}

// The Content-Length of a response head, when it applies (see Response::announced_length).
std::optional<std::size_t> announced_body_length(std::uint16_t status, const std::vector<Header>& headers);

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
    // The body's length as the head announces it (Content-Length); none when it does not say, or when the
    // response has no body or a transfer encoding. The peer's word: a reader may reserve by it, within bounds.
    std::optional<std::size_t> announced_length() const { return announced_body_length(status_, headers_); }
    // In order of arrival, duplicates kept; names in lower case, values without surrounding blanks.
    const std::vector<Header>& headers() const { return headers_; }

    // The whole body, exactly as received (no content decoding). Fails with BodyTimeout when it has not
    // arrived in full within `timeout` or when it stalled beyond the client's body stall limit, with Body
    // when the connection breaks, with Canceled when the awaiting operation is cancelled; each of these
    // drops the connection. Call it once.
    boost::asio::awaitable<std::expected<std::string, HttpError>> body(std::chrono::steady_clock::duration timeout);

    // The body as it arrives, for a reader that works on it meanwhile: `on_bytes` gets every byte, in order, each
    // time about `piece` bytes have come (the last piece shorter; what came before the read started or while
    // `on_bytes` ran comes at once), on the awaiting coroutine's executor, and may take the piece's string. Ends and
    // fails as `body` does; the bytes are not kept here. Call it once, instead of `body`.
    boost::asio::awaitable<std::expected<void, HttpError>> read_body(std::chrono::steady_clock::duration timeout,
                                                                     const std::function<void(std::string&)>& on_bytes,
                                                                     std::size_t piece = std::size_t{1} << 20);

private:
    std::uint16_t status_;
    std::vector<Header> headers_;
    std::shared_ptr<detail::Transfer> transfer_;
};

}  // namespace platform::net::http
