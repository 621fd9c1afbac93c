/*
 * Reads the server's settings from the environment, binds the HTTP API and ties it to the hub that
 * holds the followers. `listen` checks the settings, gives the hub its limits, fills the context
 * the routes share and keeps the bound server; `start_server` then serves on it, calling `listen`
 * itself when nothing is bound yet. `close` belongs after the serving has stopped, and ends the
 * connections before the hub.
 */
#include "kestrelon/server/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>

#include "kestrelon/server/log_targets.h"
#include "kestrelon/server/management_secret.h"
#include "kestrelon/server/routes.h"
#include "platform/async/time.h"
#include "platform/log/log.h"

namespace kestrelon::server {

namespace {

constexpr std::string_view kAddressVariable = "KESTRELON_SERVER_ADDRESS";
constexpr std::string_view kCertVariable = "KESTRELON_SERVER_TLS_CERT";
constexpr std::string_view kKeyVariable = "KESTRELON_SERVER_TLS_KEY";
constexpr std::string_view kMaxFollowersVariable = "KESTRELON_MAX_FOLLOWERS";
constexpr std::string_view kEquityIntervalVariable = "KESTRELON_EQUITY_SAMPLE_SECONDS";
constexpr std::string_view kMaxConnectionsVariable = "KESTRELON_SERVER_MAX_CONNECTIONS";
constexpr std::string_view kMaxPerAddressVariable = "KESTRELON_SERVER_MAX_CONNECTIONS_PER_ADDRESS";
// Past the connections' own bounds (a write and a TLS shutdown, 10 s each), in case a handler ignores its
// cancellation.
constexpr std::chrono::seconds kConnectionsCloseLimit{30};

// Reads the whole text or gives none: "12x" stops short of the end, an empty text or "-1" for an
// unsigned type holds no number, and 70000 overflows a 16-bit port.
template <class N>
std::optional<N> number(std::string_view text) {
    N value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// `inet_pton` answers 1 for a literal it can read and looks no name up, so "localhost" fails both
// tests.
bool is_ip_address(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// "127.0.0.1:8000", "[::1]:8000"; a host that is a name ("localhost:8000") is refused, naming the host.
std::expected<platform::net::http_server::ListenAddress, std::string> parse_address(std::string_view text) {
    const std::string rule = "'" + std::string(kAddressVariable) + "' must be \"host:port\" with an IP address";
    // The last colon parts host and port, as an IPv6 address has colons of its own: "[::1]:8000"
    // gives "[::1]" and 8000, and the brackets then come off.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::unexpected(rule);
    std::string host(text.substr(0, colon));
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    const auto port = number<std::uint16_t>(text.substr(colon + 1));
    if (host.empty() || !port) return std::unexpected(rule);
    if (!is_ip_address(host)) {
        return std::unexpected(rule + " as the host, not \"" + host +
                               "\" (127.0.0.1 or [::1] serve this machine alone)");
    }
    return platform::net::http_server::ListenAddress{std::move(host), *port};
}

// Compares text, so it relies on `parse_address` having let IP literals through alone: a name such
// as "127.example" would pass here. "::1" is the one IPv6 spelling it knows; another spelling is
// asked for TLS.
bool is_loopback(const std::string& host) { return host == "::1" || host.starts_with("127."); }

}  // namespace

// A variable that is not set leaves the default of `ServerSettings` in place; the first one that
// does not read ends the reading with its reason.
std::expected<ServerSettings, std::string> server_settings(const EnvironmentReader& environment) {
    ServerSettings settings;
    if (auto text = environment(kAddressVariable)) {
        auto address = parse_address(*text);
        if (!address) return std::unexpected(std::move(address.error()));
        settings.address = std::move(*address);
    }
    // Zero is taken here, unlike for the two connection limits below.
    if (auto text = environment(kMaxFollowersVariable)) {
        auto max = number<std::size_t>(*text);
        if (!max) return std::unexpected("'" + std::string(kMaxFollowersVariable) + "' must be a whole number");
        settings.max_followers = *max;
    }
    if (auto text = environment(kEquityIntervalVariable)) {
        auto seconds = number<std::uint32_t>(*text);
        if (!seconds)
            return std::unexpected("'" + std::string(kEquityIntervalVariable) + "' must be a whole number of seconds");
        settings.equity_interval = std::chrono::seconds(*seconds);
    }
    // The pairs join each variable to the field it sets, so both limits share one check; zero is
    // refused because a server with such a limit could take no connection.
    for (const auto& [variable, limit] :
         {std::pair{kMaxConnectionsVariable, &settings.limits.max_connections},
          std::pair{kMaxPerAddressVariable, &settings.limits.max_connections_per_address}}) {
        auto text = environment(variable);
        if (!text) continue;
        auto max = number<std::size_t>(*text);
        if (!max || *max == 0) return std::unexpected("'" + std::string(variable) + "' must be a whole number above 0");
        *limit = *max;
    }
    auto cert = environment(kCertVariable);
    auto key = environment(kKeyVariable);
    // With both files named, TLS is used on loopback too. Off loopback the lack of either is
    // refused, and the message lists what is missing.
    if (cert && key) {
        settings.tls = platform::net::http_server::TlsFiles{std::move(*cert), std::move(*key)};
    } else if (!is_loopback(settings.address.host)) {
        std::string missing;
        if (!cert) missing += "'" + std::string(kCertVariable) + "'";
        if (!key) missing += std::string(missing.empty() ? "" : " and ") + "'" + std::string(kKeyVariable) + "'";
        return std::unexpected("The copy-trading server serves " + settings.address.host + " only over TLS: set " +
                               missing);
    }
    return settings;
}

std::expected<platform::net::http_server::HttpServer, std::string> bind_server(
    platform::async::Executor ex, const ServerSettings& settings, platform::net::http_server::Router routes) {
    auto bound = platform::net::http_server::HttpServer::bind(std::move(ex), settings.address, std::move(routes),
                                                              settings.limits, settings.tls);
    if (!bound) return std::unexpected(bound.error().message());
    return std::move(*bound);
}

CopyTradingServer::CopyTradingServer(platform::async::Executor ex, BroadcastReceiver<runtime::LeaderEvent> requests,
                                     records::LiveStrategyParams leader, std::optional<std::string> leader_account,
                                     FollowerServices services, EnvironmentReader environment)
    : ex_(ex),
      leader_(std::move(leader)),
      services_(std::move(services)),
      environment_(std::move(environment)),
      hub_(std::make_shared<Hub>(ex, std::move(requests), HubSettings{.leader_account = std::move(leader_account)})) {}

// The feed comes from the hub, which exists from construction on, so it can be taken before
// `listen`.
Awaitable<runtime::CopyTradeFeed> CopyTradingServer::subscribe_copy_trade_updates() {
    co_return hub_->subscribe_copy_trade_updates();
}

// `bound_` is filled last, so a failure at an earlier step leaves it empty and a later
// `start_server` goes through the whole of this again.
Awaitable<runtime::RuntimeResult<void>> CopyTradingServer::listen() {
    auto settings = server_settings(environment_);
    if (!settings) co_return std::unexpected(runtime::RuntimeError(settings.error()));
    // What every follower request needs is found now rather than on each request.
    for (auto problem : {auth_settings_problem(environment_), management_settings_problem(environment_)}) {
        if (problem) co_return std::unexpected(runtime::RuntimeError(std::move(*problem)));
    }
    auto context = std::make_shared<ServerContext>();
    // The hub has its limits before the routes are made, so that no request can meet the hub
    // without them.
    hub_->limit_followers(settings->max_followers);
    hub_->sample_equity_every(settings->equity_interval);
    context->hub = hub_;
    context->services = services_;
    context->leader = leader_;
    context->environment = environment_;
    context->tls = settings->tls.has_value();
    // The routes share the context through its pointer; it has to be filled by now.
    auto server = bind_server(ex_, *settings, server_routes(context));
    if (!server) co_return std::unexpected(runtime::RuntimeError(server.error()));
    // The port is asked of the bound server, not read from the settings: a port of 0 leaves the
    // choice to the system.
    KN_LOG_INFO(log_target, "The copy-trading server listens on {}:{}{}", settings->address.host, server->port(),
                settings->tls ? " (HTTPS)" : "");
    bound_.emplace(std::move(*server));
    co_return runtime::RuntimeResult<void>{};
}

// Ends in an error whichever way it goes: a failed bind, a failed serve, or a serve that returned
// without one, since the server is meant to run until it is cut short.
Awaitable<runtime::RuntimeResult<void>> CopyTradingServer::start_server() {
    if (!bound_) {
        auto listening = listen();
        auto listened = co_await std::move(listening);
        if (!listened) co_return listened;
    }
    auto served = co_await bound_->serve();
    if (!served) co_return std::unexpected(runtime::RuntimeError(served.error().message()));
    co_return std::unexpected(runtime::RuntimeError("Kestrelon Internal Server stopped unexpectedly"));
}

Awaitable<runtime::RuntimeResult<void>> CopyTradingServer::following_thread() {
    auto ended = co_await hub_->following_thread();
    if (!ended) co_return std::unexpected(runtime::RuntimeError(ended.error()));
    co_return runtime::RuntimeResult<void>{};
}

Awaitable<void> CopyTradingServer::close() {
    // The requests in flight first: a creation the stop cut short is answered 503 and makes nothing, and the hub
    // then closes with no creation left to join it.
    if (bound_) {
        auto closing = platform::async::timeout(kConnectionsCloseLimit, bound_->closed());
        if (!co_await std::move(closing)) {
            KN_LOG_WARN(log_target,
                        "The copy-trading server's connections have not closed {}s after its stop; "
                        "not waited for",
                        kConnectionsCloseLimit.count());
        }
    }
    // Reached whether the connections closed in time or the limit ran out, and also when nothing
    // was ever bound.
    co_await hub_->close();
}

}  // namespace kestrelon::server
