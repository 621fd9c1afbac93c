#pragma once

// The request a handler of the HTTP server receives and the response it gives back. Plain values: no Beast here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net::http_server {

struct ServerRequest {
    std::string method;  // as sent: "GET", "POST", ...
    std::string path;    // the target without its query
    std::string query;   // after '?', without it; empty when there is none
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // read whole, within the server's body limit
    // The server's address and port the request came in on (the connection's own end, never the client's word).
    std::string local_address;
    std::uint16_t local_port = 0;

    // The first header of that name (case-insensitive), if any.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
    // How many headers of that name (case-insensitive) the request holds.
    [[nodiscard]] std::size_t header_count(std::string_view name) const;
};

struct ServerResponse {
    std::uint16_t status = 200;
    std::string content_type;  // no "Content-Type" header when empty
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // further headers

    static ServerResponse text(std::uint16_t status, std::string body) {
        return {status, "text/plain; charset=utf-8", std::move(body), {}};
    }
    static ServerResponse json(std::uint16_t status, std::string body) {
        return {status, "application/json; charset=utf-8", std::move(body), {}};
    }
    static ServerResponse html(std::string body) { return {200, "text/html; charset=utf-8", std::move(body), {}}; }
};

}  // namespace platform::net::http_server
