#pragma once

// Where the market-data service is, and how patiently the client talks to it.
//
// The addresses are read from the environment at every call: DATASOURCE_RESTFUL_HOST (HTTP base address; the
// request path is appended, without a trailing slash of the base) and DATASOURCE_WS_URL (the complete WebSocket
// address). Unset (or not valid UTF-8) means the built-in default; an empty value is used as is. The defaults are the
// local stand-in on loopback, where plain http/ws may carry the credentials; anywhere else only https/wss does.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelon::datasource {

inline constexpr std::string_view historical_data_path = "/historical_data_normalized";
inline constexpr std::string_view historical_candles_path = "/historical_candles_normalized";
inline constexpr std::string_view default_restful_host = "http://127.0.0.1:18080";
inline constexpr std::string_view default_ws_url = "ws://127.0.0.1:18080/ws";

// The HTTP address of `path`: DATASOURCE_RESTFUL_HOST (less its trailing slashes) followed by the path, or the
// built-in default's.
std::string restful_address(std::string_view path);
// DATASOURCE_WS_URL, or the built-in default.
std::string ws_address();

// Durations and trust settings; the defaults are the production values, tests shorten them.
struct DataSourceOptions {
    // PEM file of trusted roots; when absent the system roots ($SSL_CERT_FILE honoured).
    std::optional<std::string> ca_file;
    // Bound on establishing a connection (TCP, TLS and, for the stream, the upgrade).
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
    // History: the longest silence tolerated, waiting for the answer's head and between body bytes.
    std::chrono::milliseconds stall_timeout{std::chrono::seconds(60)};
    // History: bound on receiving the whole body once the head has arrived.
    std::chrono::milliseconds body_timeout{std::chrono::minutes(10)};
    // Stream: a connection from which nothing (message, ping or pong) arrives for this long is closed and
    // replaced; a ping goes out after half of it. Zero: no limit.
    std::chrono::milliseconds stream_stall_timeout{std::chrono::seconds(60)};
    // Stream: the wait after the first failed reconnection attempt; doubled after every further failure.
    std::chrono::milliseconds first_backoff{std::chrono::seconds(1)};
    // Stream: the longest wait between reconnection attempts.
    std::chrono::milliseconds max_backoff{std::chrono::seconds(60)};
    // Stream: kept by the stream and by each of its connections until its socket is closed
    // (platform::net::ws::ConnectOptions::held_while_open), so that the stream's end can be awaited.
    std::shared_ptr<const void> held_while_open;
};

}  // namespace kestrelon::datasource
