#include "kestrelon/server/routes.h"

#include <cctype>

#include "kestrelon/server/error.h"
#include "kestrelon/server/openapi.h"
#include "kestrelon/server/pages.h"
#include "kestrelon/server/routes/follower/delete.h"
#include "kestrelon/server/routes/follower/request.h"
#include "platform/json/value.h"
#include "platform/json/write.h"

namespace kestrelon::server {

namespace {

using platform::net::http_server::Handler;
using platform::net::http_server::ServerRequest;
using platform::net::http_server::ServerResponse;

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool is_token(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 &&
            std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// "application/json", "application/json; charset=utf-8", "application/problem+json", ...
bool is_json_media_type(std::string_view value) {
    const std::string_view essence = trim(value.substr(0, value.find(';')));
    const auto slash = essence.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string type = lower(essence.substr(0, slash));
    const std::string subtype = lower(essence.substr(slash + 1));
    if (!is_token(type) || !is_token(subtype)) return false;
    return type == "application" && (subtype == "json" || subtype.ends_with("+json"));
}

ServerResponse unauthorized() { return ServerResponse::text(401, "authorization error"); }

ServerResponse failure(std::uint16_t status, std::string message) {
    return ServerResponse::json(status, ErrorResponse{std::move(message)}.to_json());
}

Awaitable<ServerResponse> followers(std::shared_ptr<const ServerContext> context, ServerRequest request) {
    const bool create = request.method == "POST";  // else DELETE: the router answers every other method

    // Two credentials are no credential: which one would be checked is not for the server to guess.
    if (request.header_count("Authorization") > 1) {
        co_return failure(400, "the client request holds more than one `Authorization` header");
    }
    const auto token = bearer_token(request.header("Authorization"));
    if (!token) co_return unauthorized();
    auto user = bearer_checker(*token, context->environment);
    if (!user) co_return unauthorized();

    if (!create) {
        auto deleted = co_await delete_follower(context->hub, *user);
        if (!deleted) co_return failure(deleted.error().status, std::move(deleted.error().message));
        co_return ServerResponse::text(200, std::move(*deleted));
    }

    const auto content_type = request.header("Content-Type");
    if (!content_type) {
        co_return ServerResponse::text(415, "the client request does not include the `Content-Type` header");
    }
    if (!is_json_media_type(*content_type)) {
        co_return ServerResponse::text(
            415, "the `Content-Type` requested by the client is not supported: " + std::string(*content_type));
    }
    // An empty body reads as null.
    auto document = platform::json::parse(request.body.empty() ? std::string_view("null") : request.body);
    // A body that does not read is answered as every other refusal of the request: {"message": ...}.
    if (!document) co_return failure(400, "parse request payload error: " + document.error().display());
    auto body = read_create_follower_request(document->root());
    if (!body) co_return failure(400, "parse request payload error: " + body.error());

    auto created =
        co_await create_follower(context->hub, context->services, context->leader, std::move(*user), std::move(*body));
    if (!created) co_return failure(created.error().status, std::move(created.error().message));
    co_return ServerResponse::text(200, std::move(*created));
}

Handler fixed(ServerResponse response) {
    return [response](ServerRequest) -> Awaitable<ServerResponse> { co_return response; };
}

// "http://127.0.0.1:8000", "https://[::1]:8443": where the request came in.
std::string origin(const ServerContext& context, const ServerRequest& request) {
    const std::string& host = request.local_address;
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(context.tls ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" +
           std::to_string(request.local_port);
}

}  // namespace

platform::net::http_server::Router server_routes(std::shared_ptr<const ServerContext> context) {
    platform::net::http_server::Router router;
    router.exact("/followers", {"POST", "DELETE"},
                 [context](ServerRequest request) { return followers(context, std::move(request)); });
    router.exact("/ping", {"GET"}, fixed(ServerResponse::text(200, "PONG")));
    router.exact("/specs", {"GET"}, [context](ServerRequest request) -> Awaitable<ServerResponse> {
        const std::string licence = origin(*context, request) + "/license";
        co_return ServerResponse::json(200, platform::json::to_string(openapi_document(licence)));
    });
    router.exact("/license", {"GET"}, fixed(ServerResponse::text(200, std::string(license_text()))));
    router.exact("/docs", {"GET"}, fixed(ServerResponse::html(std::string(docs_page()))));
    router.exact("/docs/", {"GET"}, fixed(ServerResponse::html(std::string(docs_page()))));
    router.exact("/docs/oauth-receiver.html", {"GET"}, fixed(ServerResponse::html(std::string(oauth_receiver_page()))));
    // A creation the run's end cuts short makes nothing: the hub closes after the server has stopped.
    router.on_stop(failure(kServerFull, std::string(kServerStopped)));
    return router;
}

}  // namespace kestrelon::server
