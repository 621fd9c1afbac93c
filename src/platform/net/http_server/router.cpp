/*
 * Keeps a table of exact and prefix routes and answers requests from it. Registration turns a
 * method list into a route with its "Allow" text ready; handling picks one route by path, then
 * checks the method, and only then runs the handler. Nothing here locks the maps, so registration
 * must not run alongside handling.
 */
#include "platform/net/http_server/router.h"

#include <algorithm>

namespace platform::net::http_server {

Router::Route Router::route(std::initializer_list<std::string_view> methods, Handler handler) {
    Route route{{}, {}, std::move(handler)};
    const auto add = [&route](std::string_view method) {
        // Repeats are skipped: {"GET", "HEAD"} still gives "GET, HEAD", although GET adds HEAD by
        // itself.
        if (std::ranges::find(route.methods, method) != route.methods.end()) return;
        route.methods.emplace_back(method);
        route.allow += (route.allow.empty() ? "" : ", ") + std::string(method);
    };
    for (const std::string_view method : methods) {
        add(method);
        if (method == "GET") add("HEAD");
    }
    return route;
}

Router& Router::exact(std::string path, std::initializer_list<std::string_view> methods, Handler handler) {
    // Registering a path again replaces its whole route: GET and then POST on one path leaves POST
    // alone.
    exact_.insert_or_assign(std::move(path), route(methods, std::move(handler)));
    return *this;
}

Router& Router::prefix(std::string prefix, std::initializer_list<std::string_view> methods, Handler handler) {
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    prefixes_.insert_or_assign(std::move(prefix), route(methods, std::move(handler)));
    return *this;
}

Router& Router::on_stop(ServerResponse answer) {
    stop_answer_ = std::move(answer);
    return *this;
}

const Router::Route* Router::find(std::string_view path) const {
    // An exact hit is final even when its methods do not fit: the answer is then 405, and no
    // prefix is tried.
    if (auto hit = exact_.find(path); hit != exact_.end()) return &hit->second;
    const Route* best = nullptr;
    std::size_t best_size = 0;
    for (const auto& [prefix, route] : prefixes_) {
        // The size test comes before the index, which has no character to read when path and
        // prefix are equal. "/" needs its own case: in "/a" the character at 1 is 'a', not a
        // slash.
        const bool below =
            path.starts_with(prefix) && (path.size() == prefix.size() || prefix == "/" || path[prefix.size()] == '/');
        if (below && (best == nullptr || prefix.size() > best_size)) {
            best = &route;
            best_size = prefix.size();
        }
    }
    return best;
}

platform::async::Awaitable<ServerResponse> Router::handle(ServerRequest request) const {
    const Route* route = find(request.path);
    if (route == nullptr) co_return not_found();
    if (std::ranges::find(route->methods, request.method) == route->methods.end()) {
        co_return method_not_allowed(route->allow);
    }
    // A HEAD is the GET without its body, which the server leaves out.
    if (request.method == "HEAD" && std::ranges::find(route->methods, "GET") != route->methods.end()) {
        request.method = "GET";
    }
    // `route` points into the maps, so the router must stay alive and unchanged until the handler
    // ends.
    co_return co_await route->handler(std::move(request));
}

ServerResponse method_not_allowed(std::string allowed) {
    ServerResponse response = ServerResponse::text(405, "Method Not Allowed");
    response.headers.emplace_back("Allow", std::move(allowed));
    return response;
}

ServerResponse not_found() { return ServerResponse::text(404, "Not Found"); }

}  // namespace platform::net::http_server
