#include "platform/net/http_server/router.h"

namespace platform::net::http_server {

Router& Router::exact(std::string path, Handler handler) {
    exact_.insert_or_assign(std::move(path), std::move(handler));
    return *this;
}

Router& Router::prefix(std::string prefix, Handler handler) {
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    prefixes_.insert_or_assign(std::move(prefix), std::move(handler));
    return *this;
}

const Handler* Router::find(std::string_view path) const {
    if (auto hit = exact_.find(path); hit != exact_.end()) return &hit->second;
    const Handler* best = nullptr;
    std::size_t best_size = 0;
    for (const auto& [prefix, handler] : prefixes_) {
        const bool below =
            path.starts_with(prefix) && (path.size() == prefix.size() || prefix == "/" || path[prefix.size()] == '/');
        if (below && (best == nullptr || prefix.size() > best_size)) {
            best = &handler;
            best_size = prefix.size();
        }
    }
    return best;
}

platform::async::Awaitable<ServerResponse> Router::handle(ServerRequest request) const {
    const Handler* handler = find(request.path);
    if (handler == nullptr) co_return not_found();
    co_return co_await (*handler)(std::move(request));
}

ServerResponse method_not_allowed(std::string allowed) {
    ServerResponse response = ServerResponse::text(405, "Method Not Allowed");
    response.headers.emplace_back("Allow", std::move(allowed));
    return response;
}

ServerResponse not_found() { return ServerResponse::text(404, "Not Found"); }

}  // namespace platform::net::http_server
