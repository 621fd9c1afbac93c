#pragma once

// The errors of the market-data service client: the service's own error body, the error of the live
// stream's connection operations, and the error status of a history request.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/net/ws/error.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace kestrelon::datasource {

// The service's refusal: {"_error":"<message>"} (other members ignored), or ["<message>"].
struct DatasourceError {
    std::string error;

    friend bool operator==(const DatasourceError&, const DatasourceError&) = default;
};

// The text as the service's error body, when it is one.
std::optional<DatasourceError> read_datasource_error(std::string_view text);

// The failures of connecting the live stream. The display text is a fixed prefix and the cause.
class DataSourceClientError {
public:
    enum class Kind { SendWSMessage, ConnectFailed, ConnectRejected, ConnectionClosed, Deserialization };

    // The writer queue refused a message ("channel closed", "no available capacity").
    static DataSourceClientError send_ws_message(std::string queue_error);
    // The WebSocket handshake, or sending the subscription, failed.
    static DataSourceClientError connect_failed(platform::net::ws::WsError cause);
    // The handshake was answered with a status other than 101.
    static DataSourceClientError connect_rejected(std::uint16_t status, std::string reason);
    static DataSourceClientError connection_closed(std::string reason);
    static DataSourceClientError deserialization(platform::json::Error cause);

    Kind kind() const { return kind_; }
    // ConnectRejected only.
    std::uint16_t status() const { return status_; }
    // ConnectRejected and ConnectionClosed.
    const std::string& reason() const { return reason_; }
    // The WebSocket client's error of ConnectFailed.
    const platform::net::ws::WsError* ws_error() const { return ws_error_ ? &*ws_error_ : nullptr; }
    // The display text of the underlying cause (SendWSMessage, ConnectFailed, Deserialization), else none.
    std::optional<std::string> source_text() const;

    // "Failed to connect: IO error: Connection refused", "Connection rejected: [Code: 403 Forbidden] body", ...
    std::string display() const;
    // ConnectFailed(Io("Connection refused")), ConnectRejected { status: 403, reason: "body" }, ...
    std::string debug() const;

private:
    explicit DataSourceClientError(Kind kind) : kind_(kind) {}
    Kind kind_;
    std::uint16_t status_ = 0;
    std::string reason_;
    std::string cause_;  // SendWSMessage, Deserialization: the cause's display text
    std::string cause_debug_;
    std::optional<platform::net::ws::WsError> ws_error_;
};

// A history answer whose status is not 2xx and whose body is not the service's error body. Carried inside
// the general error of the history operations (GeneralError::get_if<HistoryStatusError>()).
struct HistoryStatusError {
    std::uint16_t status = 0;
    std::string url;  // without credentials (they travel in headers)
    // A redirect's `Location`, as the service sent it (an excerpt); none for other statuses.
    std::optional<std::string> location;

    // "HTTP status 502 Bad Gateway for url (http://127.0.0.1:18080/historical_candles_normalized?...)"; a redirect
    // goes on to name its `Location` and to say that no redirect is followed.
    std::string display() const;
};

}  // namespace kestrelon::datasource

template <>
struct platform::json::Describe<kestrelon::datasource::DatasourceError> {
    static constexpr auto description = record<kestrelon::datasource::DatasourceError>(
        "DatasourceError", field(&kestrelon::datasource::DatasourceError::error, "_error"));
};

template <>
struct platform::text::Display<kestrelon::datasource::DataSourceClientError> {
    static void write(std::string& out, const kestrelon::datasource::DataSourceClientError& e) {
        out.append(e.display());
    }
};

template <>
struct platform::text::Debug<kestrelon::datasource::DataSourceClientError> {
    static void write(std::string& out, const kestrelon::datasource::DataSourceClientError& e) {
        out.append(e.debug());
    }
};
