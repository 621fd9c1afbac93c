/*
 * Builds the client's errors and renders them as text. Each factory sets the kind and just the
 * members that kind uses; display(), debug() and source_text() then choose by kind which of them
 * to read. Causes are turned into text when the error is made, so rendering needs no cause object.
 * HistoryStatusError stands apart and derives its text from status, url and location.
 */
#include "kestrelon/datasource/errors.h"

#include <fmt/format.h>

namespace kestrelon::datasource {

namespace ws = platform::net::ws;

// A failed parse is an ordinary answer here, not a fault: the caller is only asking whether the
// text is an error body, so the parser's report is dropped.
std::optional<DatasourceError> read_datasource_error(std::string_view text) {
    auto error = platform::json::from_str<DatasourceError>(text);
    if (!error) return std::nullopt;
    return std::move(*error);
}

// The debug text is fixed, so the queue's own words, such as "channel closed", show in display()
// and source_text() but not in debug().
DataSourceClientError DataSourceClientError::send_ws_message(std::string queue_error) {
    DataSourceClientError out(Kind::SendWSMessage);
    out.cause_debug_ = "SendError { .. }";
    out.cause_ = std::move(queue_error);
    return out;
}

// Both texts must be taken before the last step moves cause into ws_error_.
DataSourceClientError DataSourceClientError::connect_failed(ws::WsError cause) {
    DataSourceClientError out(Kind::ConnectFailed);
    out.cause_ = cause.display();
    out.cause_debug_ = cause.debug();
    out.ws_error_ = std::move(cause);
    return out;
}

DataSourceClientError DataSourceClientError::connect_rejected(std::uint16_t status, std::string reason) {
    DataSourceClientError out(Kind::ConnectRejected);
    out.status_ = status;
    out.reason_ = std::move(reason);
    return out;
}

DataSourceClientError DataSourceClientError::connection_closed(std::string reason) {
    DataSourceClientError out(Kind::ConnectionClosed);
    out.reason_ = std::move(reason);
    return out;
}

// Keeps the parser's error as its two texts only; ws_error() stays null for this kind.
DataSourceClientError DataSourceClientError::deserialization(platform::json::Error cause) {
    DataSourceClientError out(Kind::Deserialization);
    out.cause_ = cause.display();
    out.cause_debug_ = platform::text::debug(cause);
    return out;
}

// The default covers ConnectRejected and ConnectionClosed, which hold a reason and no cause. A new
// kind that has a cause must be listed here, or its cause is silently left out.
std::optional<std::string> DataSourceClientError::source_text() const {
    switch (kind_) {
        case Kind::SendWSMessage:
        case Kind::ConnectFailed:
        case Kind::Deserialization: return cause_;
        default: return std::nullopt;
    }
}

// Has no default, so a compiler that checks enum switches can point out a kind without a case;
// debug() is built the same way. The empty return serves values outside the enumerators.
std::string DataSourceClientError::display() const {
    switch (kind_) {
        case Kind::SendWSMessage: return "Failed to send websocket message: " + cause_;
        case Kind::ConnectFailed: return "Failed to connect: " + cause_;
        case Kind::ConnectRejected:
            return fmt::format("Connection rejected: [Code: {}] {}", ws::status_with_reason(status_), reason_);
        case Kind::ConnectionClosed: return "Connection closed: " + reason_;
        case Kind::Deserialization: return "Failed to deserialize message from server: " + cause_;
    }
    return {};
}

// reason_ is plain text and gets its quotes and escapes here, whereas cause_debug_ is in debug
// form already and goes in unchanged.
std::string DataSourceClientError::debug() const {
    switch (kind_) {
        case Kind::SendWSMessage: return "SendWSMessage(" + cause_debug_ + ")";
        case Kind::ConnectFailed: return "ConnectFailed(" + cause_debug_ + ")";
        case Kind::ConnectRejected:
            return fmt::format("ConnectRejected {{ status: {}, reason: {} }}", status_, platform::text::debug(reason_));
        case Kind::ConnectionClosed:
            return fmt::format("ConnectionClosed {{ reason: {} }}", platform::text::debug(reason_));
        case Kind::Deserialization: return "Deserialization(" + cause_debug_ + ")";
    }
    return {};
}

std::string HistoryStatusError::display() const {
    std::string text = fmt::format("HTTP status {} for url ({})", ws::status_with_reason(status), url);
    if (status >= 300 && status < 400) {
        text += location ? fmt::format(": the service redirects to {}", *location) : ": a redirect without a Location";
        text +=
            ", and no redirect is followed (the credentials go only to the address given): set "
            "DATASOURCE_RESTFUL_HOST to the address the service answers at";
    }
    return text;
}

}  // namespace kestrelon::datasource
