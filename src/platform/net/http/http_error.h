#pragma once

// The transport's error: what failed, for which URL, the underlying cause, and whether the request may
// have reached the peer (callers retry requests that are not idempotent only when it certainly did not).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/net/http/masked_url.h"

namespace platform::net::http {

// Start of the cause of a BodyTimeout from the body stall limit; the silence's length follows.
inline constexpr std::string_view body_stall_cause = "the body stalled: no bytes for ";

// Cause of the Request error of a request that its connection dropped unanswered after it went out, and
// that the transport does not send again because it may not be repeated.
inline constexpr std::string_view resend_refused_cause =
    "the connection ended without an answer after the request was sent; it is not sent again";

// Start of the cause of an error the process's memory or address-space limit made (`HttpError::Limit::ProcessMet`).
inline constexpr std::string_view memory_limit_cause = "the process reached its memory or address-space limit";

enum class HttpErrorKind : std::uint8_t {
    Builder,      // the request was refused before anything was sent (a bad header, an unusable URL)
    Connect,      // no connection could be established (resolution, TCP, TLS handshake or certificate)
    Request,      // failed after the connection was established: the request may have been sent
    Body,         // the response body could not be read to its end
    BodyTimeout,  // the response body did not arrive in full before its deadline
    Canceled,     // the operation was cancelled, or its client was closed
};

std::string_view kind_name(HttpErrorKind kind);

class HttpError {
public:
    // Whether the process met a limit of its own (memory, descriptors): then sending again cannot help.
    enum class Limit : std::uint8_t { None, ProcessMet };

    // The URL is kept with its signature masked (masked_url.h): error texts travel further than log lines.
    HttpError(HttpErrorKind kind, std::string_view url, std::string source, Limit limit = Limit::None)
        : kind_(kind), url_(masked_signature(url)), source_(std::move(source)), limit_(limit) {}

    HttpErrorKind kind() const { return kind_; }
    // The request's URL, its signature masked.
    const std::string& url() const { return url_; }
    // The underlying cause in words (the TLS or socket failure, the refused header ...).
    const std::string& source() const { return source_; }

    // False only when the request certainly never left this machine.
    bool may_have_been_sent() const;
    bool is_connect() const { return kind_ == HttpErrorKind::Connect; }
    // The process ran out of memory or descriptors ("Too many open files: ..."): not sent again.
    bool process_limit_met() const { return limit_ == Limit::ProcessMet; }
    bool is_timeout() const { return kind_ == HttpErrorKind::BodyTimeout; }
    // A BodyTimeout from the client's body stall limit (rather than from the deadline of Response::body).
    bool is_body_stall() const;

    // Short form: "error sending request for url (https://...)", "builder error",
    // "request or response body error", "operation was canceled".
    std::string display() const;
    // Diagnostic form, naming the kind and the cause:
    // HttpError { kind: Connect, url: "https://...", source: "..." }
    std::string debug() const;

private:
    HttpErrorKind kind_;
    std::string url_;
    std::string source_;
    Limit limit_;
};

}  // namespace platform::net::http
