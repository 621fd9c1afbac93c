#pragma once

// The routes of the copy-trading server: "/followers" (POST creates the caller's follower, DELETE removes it;
// both need a bearer token), "/ping", "/specs" (the OpenAPI document), "/docs" with its receiver page, and
// "/license". Requests to "/followers" are taken in this order: more than one "Authorization" header (400), the
// token (401), then for POST the content type (415) and the body (400); only then does the operation run.

#include <memory>
#include <string>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/server/auth.h"
#include "kestrelon/server/hub.h"
#include "kestrelon/server/routes/follower/create.h"
#include "platform/net/http_server/router.h"

namespace kestrelon::server {

struct ServerContext {
    std::shared_ptr<Hub> hub;
    FollowerServices services;
    records::LiveStrategyParams leader;
    EnvironmentReader environment;
    // The licence URL of the document is the server's own: the scheme (https with TLS), and the address and port a
    // request came in on.
    bool tls = false;
};

platform::net::http_server::Router server_routes(std::shared_ptr<const ServerContext> context);

}  // namespace kestrelon::server
