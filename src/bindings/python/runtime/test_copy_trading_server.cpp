// TEST-ONLY: `kestrelon._testing.start_copy_trading_server(environment, head_timeout_ms=None,
// max_connections=None)` starts the copy-trading server's HTTP API on the shared runtime, its settings taken
// from `environment` (a dict standing for the process environment: KESTRELON_SERVER_ADDRESS, the TLS pair,
// AUTH0_*), and returns `(port, stop)`. Its followers trade nowhere: the secret "secret-1" gives Bybit linear
// mainnet credentials of the caller's own account, any other is not found; they answer every request at once.

#include "bindings/python/runtime/test_copy_trading_server.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nanobind/stl/map.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>

#include "bindings/python/support/errors.h"
#include "kestrelon/server/answering_follower.h"
#include "kestrelon/server/routes.h"
#include "kestrelon/server/server.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace bindings::python::runtime {

namespace nb = nanobind;
using platform::async::Awaitable;
namespace server = kestrelon::server;

namespace {

// Builds the two services the server calls for a follower: one looks up credentials, the other
// makes the follower. Neither lambda captures anything, so their coroutines do not depend on the
// closure objects staying alive.
server::FollowerServices nowhere_services() {
    server::FollowerServices services;
    // `user` is a reference and must outlive the coroutine, while `secret_id` is a copy in its
    // frame.
    services.credentials = [](const server::User& user, std::string secret_id)
        -> Awaitable<std::expected<zq_core::domain::ExchangeCredentials, server::FollowerFailure>> {
        // An unknown id is an ordinary failure value with status 404, not an exception, so tests
        // can check how the server reports it.
        if (secret_id != "secret-1") {
            co_return std::unexpected(
                server::FollowerFailure{404, "Secret with id " + secret_id + " not found for user " + user.email});
        }
        // Each user's own account.
        co_return zq_core::domain::ExchangeCredentials::make(
            zq_core::domain::exchanges::BybitLinear, zq_core::domain::Environment::Mainnet, "key-" + user.id, "secret");
    };
    // The arguments are ignored, and each call makes a new follower object.
    services.build =
        [](zq_core::domain::ExchangeCredentials, kestrelon::records::LiveStrategyParams,
           server::Params) -> Awaitable<std::expected<std::shared_ptr<server::Follower>, server::FollowerFailure>> {
        co_return std::make_shared<server::AnsweringFollower>();
    };
    return services;
}

// Keeps the leader's sending end together with the serving task, although nothing is sent on it
// here. Members are destroyed in reverse order, so the task handle goes before the channel's
// sender.
struct RunningServer {
    platform::async::BroadcastSender<kestrelon::runtime::LeaderEvent> leader;
    platform::async::TaskHandle task;
};

}  // namespace

void add_copy_trading_testing_entries(nb::handle testing) {
    nb::module_ module = nb::borrow<nb::module_>(testing);
    module.def(
        "start_copy_trading_server",
        [](std::map<std::string, std::string> environment, std::optional<int> head_timeout_ms,
           std::optional<int> max_connections) {
            // The map is captured by copy because the reader is also stored in the server context
            // and is used after this call has returned. A variable that is not in the dict gives
            // nullopt, which differs from one set to empty text.
            server::EnvironmentReader reader = [environment](std::string_view name) -> std::optional<std::string> {
                auto found = environment.find(std::string(name));
                if (found == environment.end()) return std::nullopt;
                return found->second;
            };
            // Bad settings raise before a channel, hub or task has been created.
            auto settings = server::server_settings(reader);
            if (!settings) support::raise(PyExc_RuntimeError, settings.error());
            // None keeps the value from the settings; only a given number replaces it.
            if (head_timeout_ms) settings->limits.head_timeout = std::chrono::milliseconds(*head_timeout_ms);
            if (max_connections) settings->limits.max_connections = static_cast<std::size_t>(*max_connections);

            auto ex = platform::async::runtime().executor();
            auto [leader, requests] = platform::async::broadcast<kestrelon::runtime::LeaderEvent>(255);
            auto hub = std::make_shared<server::Hub>(ex, std::move(requests));
            hub->limit_followers(settings->max_followers);
            // The context is filled in completely before the routes are built from it and the
            // server starts to serve.
            auto context = std::make_shared<server::ServerContext>();
            context->hub = hub;
            context->services = nowhere_services();
            context->leader.candle_topics = {"candles-1m-BTC/USDT-bybit_linear"};  // the followers' symbol
            context->environment = reader;
            context->tls = settings->tls.has_value();
            // Binding happens here and not in the task, so a failure raises in the test that made
            // the call, and the port is known before anything is served.
            auto bound = server::bind_server(ex, *settings, server::server_routes(context));
            if (!bound) support::raise(PyExc_RuntimeError, bound.error());
            // Must be read before the server is moved out of `bound` below.
            const std::uint16_t port = bound->port();
            // The server and the hub are parameters, not captures: the coroutine outlives this
            // local lambda, and only parameters are kept in its frame.
            auto serving = [](platform::net::http_server::HttpServer server,
                              std::shared_ptr<server::Hub> hub) -> Awaitable<void> {
                (void)hub;  // held while served
                co_await server.serve();
            };
            auto running = std::make_shared<RunningServer>(RunningServer{
                std::move(leader),
                platform::async::spawn_owned(ex, serving(std::move(*bound), hub), "test copy-trading server")});
            // Once the call returns, this closure holds the only reference to `running`. The test
            // must keep `stop` for as long as it needs the server.
            nb::object stop = nb::cpp_function([running] { running->task.abort(); });
            return nb::make_tuple(port, stop);
        },
        nb::arg("environment"), nb::arg("head_timeout_ms") = nb::none(), nb::arg("max_connections") = nb::none());
}

}  // namespace bindings::python::runtime
