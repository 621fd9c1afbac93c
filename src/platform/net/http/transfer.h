#pragma once

// Internal: one request in flight, shared between the awaiting coroutine and the transport thread.

#include <curl/curl.h>

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/http/header.h"
#include "platform/net/http/http_error.h"
#include "platform/net/http/send_gate.h"

namespace platform::net::http::detail {

class Transport;

struct Transfer {
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer();

    // Set up before the transfer is handed to the transport; read-only afterwards.
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    std::string url;
    std::string request_body;
    char error_buffer[CURL_ERROR_SIZE] = {};
    std::weak_ptr<Transport> transport;
    std::optional<std::chrono::milliseconds> body_stall_limit;
    // Whether libcurl may send the request again after it may have reached the peer.
    bool resendable = false;
    // The request's gate (Request::gate), opened before each send; may be empty.
    std::shared_ptr<SendGate> gate;
    // What the failure of a certificate the roots did not vouch for adds (trusted_roots.h); may be empty.
    std::shared_ptr<const std::string> untrusted_note;

    // Touched by the transport thread only.
    // Times libcurl was about to send the request; from the second on it is resending it.
    unsigned sends = 0;
    // A resend was stopped: the request went out once and its connection ended before an answer.
    bool resend_refused = false;
    std::vector<Header> incoming_headers;
    bool head_seen = false;
    // When the head, or else the latest body bytes, arrived.
    std::chrono::steady_clock::time_point last_body_progress;

    // Shared state, guarded by `mutex`.
    std::mutex mutex;
    std::uint16_t status = 0;
    std::vector<Header> headers;
    bool head_done = false;
    std::string body;
    // With a reader taking the body piece by piece: the size at which `body` wakes it (0: only at the end).
    std::size_t wake_at_bytes = 0;
    bool finished = false;
    std::optional<HttpError> error;  // set when finished unsuccessfully
    bool canceled = false;
    std::function<void()> waiter;  // resumes the awaiting coroutine
    std::uint64_t waiter_id = 0;

    // Marks the transfer cancelled and asks the transport to remove it (closing its connection when
    // the exchange is incomplete). Safe from any thread, any number of times.
    static void cancel(const std::shared_ptr<Transfer>& transfer);
};

// Completes when `ready` holds for the transfer, when it finished, or when it was cancelled (by the
// awaiting operation's cancellation slot, which also removes it from the transport).
// The transfer is taken by reference: g++ 12 can destroy a by-value coroutine argument twice.
boost::asio::awaitable<void> wait_for(const std::shared_ptr<Transfer>& transfer, bool (*ready)(const Transfer&));

// Wakes the awaiting coroutine, if any. Call without holding the mutex.
void wake(std::function<void()> waiter);

}  // namespace platform::net::http::detail
