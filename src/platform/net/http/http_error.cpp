/*
 * Answers a caller's questions about a failed exchange from its kind and cause, and renders it as
 * a short text without the cause or a diagnostic one with it.
 */
#include "platform/net/http/http_error.h"

#include <fmt/format.h>

#include "platform/text/debug.h"

namespace platform::net::http {

namespace {

// Quoted and escaped as debug forms show text.
std::string quoted(std::string_view text) { return platform::text::debug(text); }

}  // namespace

std::string_view kind_name(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::Builder: return "Builder";
        case HttpErrorKind::Connect: return "Connect";
        case HttpErrorKind::Request: return "Request";
        case HttpErrorKind::Body: return "Body";
        case HttpErrorKind::BodyTimeout: return "BodyTimeout";
        case HttpErrorKind::Canceled: return "Canceled";
    }
    return "Request";
}

bool HttpError::may_have_been_sent() const {
    // Canceled counts as possibly sent, since the kind alone does not tell when the cancellation
    // came.
    return kind_ != HttpErrorKind::Builder && kind_ != HttpErrorKind::Connect;
}

bool HttpError::is_body_stall() const {
    // A body read's own deadline gives the same kind with the cause "operation timed out", so the
    // cause's opening words tell the two apart.
    return kind_ == HttpErrorKind::BodyTimeout && source_.starts_with(body_stall_cause);
}

std::string HttpError::display() const {
    std::string text;
    switch (kind_) {
        case HttpErrorKind::Builder: text = "builder error"; break;
        case HttpErrorKind::Connect:
        case HttpErrorKind::Request: text = "error sending request"; break;
        case HttpErrorKind::Body:
        case HttpErrorKind::BodyTimeout: text = "request or response body error"; break;
        // Returns at once, so this text never carries the URL.
        case HttpErrorKind::Canceled: return "operation was canceled";
    }
    // Body failures are built with an empty URL and get no suffix.
    if (!url_.empty()) {
        text += " for url (";
        text += url_;
        text += ')';
    }
    return text;
}

std::string HttpError::debug() const {
    return fmt::format("HttpError {{ kind: {}, url: {}, source: {} }}", kind_name(kind_), quoted(url_),
                       quoted(source_));
}

}  // namespace platform::net::http
