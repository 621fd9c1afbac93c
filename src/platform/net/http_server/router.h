#pragma once

// The routing table of the HTTP server: exact paths first, then the longest matching prefix; a path no route
// claims is answered 404. A route answers every method; a handler that serves only some answers the others
// itself (see `method_not_allowed`).
//
//     Router router;
//     router.exact("/ping", [](ServerRequest) -> Awaitable<ServerResponse> { co_return ServerResponse::text(200, "PONG"); });
//     router.prefix("/docs", docs_page);
//     ServerResponse answer = co_await router.handle(std::move(request));

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/async/executor.h"
#include "platform/net/http_server/message.h"

namespace platform::net::http_server {

using Handler = std::function<platform::async::Awaitable<ServerResponse>(ServerRequest)>;

class Router {
public:
    // Serves exactly `path`.
    Router& exact(std::string path, Handler handler);
    // Serves `prefix` and every path below it ("/docs" serves "/docs" and "/docs/x", not "/docsx").
    Router& prefix(std::string prefix, Handler handler);

    // The handler of the request's path, or the 404 answer.
    platform::async::Awaitable<ServerResponse> handle(ServerRequest request) const;

    // The route of `path`, or null.
    [[nodiscard]] const Handler* find(std::string_view path) const;

private:
    std::map<std::string, Handler, std::less<>> exact_;
    std::map<std::string, Handler, std::less<>> prefixes_;
};

// 405 with the "Allow" header listing `allowed` ("POST, DELETE").
ServerResponse method_not_allowed(std::string allowed);
// 404 "Not Found".
ServerResponse not_found();

}  // namespace platform::net::http_server
