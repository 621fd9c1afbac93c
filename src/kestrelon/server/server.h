#pragma once

// The copy-trading server of a Live run: the hub and its HTTP API.
//
// Settings, read when the server starts:
//   KESTRELON_SERVER_ADDRESS   "host:port", host an IP literal; default "127.0.0.1:8000"
//   KESTRELON_SERVER_TLS_CERT, KESTRELON_SERVER_TLS_KEY
//                              PEM files; required for any address that is not loopback (HTTPS is then served)
//   KESTRELON_MAX_FOLLOWERS    default 100
//   KESTRELON_EQUITY_SAMPLE_SECONDS
//                              the least time between two readings of a follower's equity; default 60
//   KESTRELON_SERVER_MAX_CONNECTIONS
//                              the connections served at once; default 256
//   KESTRELON_SERVER_MAX_CONNECTIONS_PER_ADDRESS
//                              the connections one peer address may hold; default 32 (raise it behind a proxy)

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "kestrelon/runtime/runtime_services.h"
#include "kestrelon/server/auth.h"
#include "kestrelon/server/hub.h"
#include "kestrelon/server/routes/follower/create.h"
#include "platform/net/http_server/limits.h"
#include "platform/net/http_server/server.h"

namespace kestrelon::server {

struct ServerSettings {
    platform::net::http_server::ListenAddress address{"127.0.0.1", 8000};
    std::optional<platform::net::http_server::TlsFiles> tls;
    platform::net::http_server::ServerLimits limits;
    std::size_t max_followers = 100;
    std::chrono::steady_clock::duration equity_interval = std::chrono::minutes(1);  // between a follower's samples
};

// The settings from the environment, or why they cannot be used.
std::expected<ServerSettings, std::string> server_settings(const EnvironmentReader& environment);

// Binds the follower API as `settings` say; `routes` are served on it.
std::expected<platform::net::http_server::HttpServer, std::string> bind_server(
    platform::async::Executor ex, const ServerSettings& settings, platform::net::http_server::Router routes);

class CopyTradingServer final : public runtime::CopyTradeServer {
public:
    // `leader_account`: the account the leader's run trades on (`zq_core::domain::account_of`), which no follower
    // is made on.
    CopyTradingServer(platform::async::Executor ex, BroadcastReceiver<runtime::LeaderEvent> requests,
                      records::LiveStrategyParams leader, std::optional<std::string> leader_account,
                      FollowerServices services, EnvironmentReader environment);

    Awaitable<runtime::CopyTradeFeed> subscribe_copy_trade_updates() override;
    // Reads the settings and binds the address; the reason when either fails (a port taken, an address that is
    // not loopback without TLS, a malformed setting, a follower setting the requests need missing or unusable:
    // AUTH0_PUBLIC_KEY, AUTH0_DOMAIN, AUTH0_AUDIENCE, MANAGEMENT_API_URL).
    Awaitable<runtime::RuntimeResult<void>> listen() override;
    // Serves on the bound address (binding it first when `listen` was not called).
    Awaitable<runtime::RuntimeResult<void>> start_server() override;
    Awaitable<runtime::RuntimeResult<void>> following_thread() override;
    // Once the server has stopped: its connections ended (a creation in flight answered 503, its handler cut
    // short), then the hub closed (Hub::close).
    Awaitable<void> close() override;

private:
    platform::async::Executor ex_;
    records::LiveStrategyParams leader_;
    FollowerServices services_;
    EnvironmentReader environment_;
    std::shared_ptr<Hub> hub_;
    std::optional<platform::net::http_server::HttpServer> bound_;  // from `listen`
};

}  // namespace kestrelon::server
