#pragma once

// The routing table of the HTTP server: exact paths first, then the longest matching prefix; a path no route
// claims is answered 404. Each route names the methods it serves, and GET serves HEAD too (its handler sees
// "GET"; the server sends the answer's head alone); any other method is answered 405 with an "Allow" header
// listing the route's methods.
//
//     Router router;
//     router.exact("/ping", {"GET"}, [](ServerRequest) -> Awaitable<ServerResponse> {
//         co_return ServerResponse::text(200, "PONG");
//     });
//     router.prefix("/docs", {"GET"}, docs_page);
//     router.on_stop(ServerResponse::text(503, "Stopped"));
//     ServerResponse answer = co_await router.handle(std::move(request));

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/executor.h"
#include "platform/net/http_server/message.h"

namespace platform::net::http_server {

using Handler = std::function<platform::async::Awaitable<ServerResponse>(ServerRequest)>;

class Router {
public:
    // Serves exactly `path` for `methods` ("GET", "POST", ...).
    Router& exact(std::string path, std::initializer_list<std::string_view> methods, Handler handler);
    // Serves `prefix` and every path below it ("/docs" serves "/docs" and "/docs/x", not "/docsx").
    Router& prefix(std::string prefix, std::initializer_list<std::string_view> methods, Handler handler);
    // The answer to a request whose handler was cut short by the server's stop; 503 "Service Unavailable" unless
    // set.
    Router& on_stop(ServerResponse answer);

    // The handler's answer, or the 404 or 405 answer.
    platform::async::Awaitable<ServerResponse> handle(ServerRequest request) const;

    [[nodiscard]] const ServerResponse& stop_answer() const { return stop_answer_; }

private:
    struct Route {
        std::vector<std::string> methods;  // HEAD included where GET is
        std::string allow;                 // "GET, HEAD"
        Handler handler;
    };
    static Route route(std::initializer_list<std::string_view> methods, Handler handler);
    [[nodiscard]] const Route* find(std::string_view path) const;

    std::map<std::string, Route, std::less<>> exact_;
    std::map<std::string, Route, std::less<>> prefixes_;
    ServerResponse stop_answer_ = ServerResponse::text(503, "Service Unavailable");
};

// 405 with the "Allow" header listing `allowed` ("POST, DELETE").
ServerResponse method_not_allowed(std::string allowed);
// 404 "Not Found".
ServerResponse not_found();

}  // namespace platform::net::http_server
