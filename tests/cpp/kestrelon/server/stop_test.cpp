// The copy-trading server's stop, as a run's end (SIGTERM, Ctrl-C) brings it: a creation in flight is answered 503
// before its connection closes and makes no follower; the listener takes no new connection.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>

#include <poll.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "kestrelon/runtime/service_tasks.h"
#include "kestrelon/server/answering_follower.h"
#include "kestrelon/server/management_secret.h"
#include "kestrelon/server/server.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/log/capture_sink.h"
#include "support/management_stand_in.h"
#include "support/eventually.h"
#include "support/token_minter.h"

namespace server_stop_test {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using kestrelon::server::FollowerFailure;
using platform::async::Awaitable;

// The returned function owns its map and can be copied. The test below gives one copy to the
// server and another to the credentials callback, so both see the same settings.
kestrelon::server::EnvironmentReader reader(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

std::string token_of(const test_tokens::Minter& minter) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return minter.rs256(R"({"alg":"RS256","typ":"JWT"})",
                        R"({"iss":"https://tenant.example.com/","aud":"https://api.kestrelon.test","sub":"auth0|7",)"
                        R"("email":"f@example.com","azp":"client","exp":)" +
                            std::to_string(now + 3600) + R"(,"iat":)" + std::to_string(now) +
                            R"(,"scope":"openid","permissions":[]})");
}

// All the server sends on the connection until it closes it (a minute at most).
std::string read_to_end(tcp::socket& socket) {
    std::string received;
    for (;;) {
        pollfd readable{socket.native_handle(), POLLIN, 0};
        // The wait applies to each chunk, and the read below does not block because the socket is
        // already readable. The mark added when nothing comes makes the caller's ends_with check
        // fail with a visible cause instead of hanging the test.
        if (::poll(&readable, 1, 60'000) != 1) return received + "<still open>";
        char chunk[4096];
        boost::system::error_code ec;
        const std::size_t n = socket.read_some(asio::buffer(chunk), ec);
        // The server's close arrives as an error (end of file), so this is the normal way out. Any
        // other read error also ends the loop, with what was received so far.
        if (ec) return received;
        received.append(chunk, n);
    }
}

TEST(CopyTradingServerStop, ACreationInFlightIsAnswered503AndMakesNoFollower) {
    // Has to be in place before the server listens: the port the system picks is read from the
    // captured log.
    platform::log::ScopedCapture capture;
    const test_tokens::Minter minter;
    const std::string token = token_of(minter);
    // Takes the call and answers it only when it stops itself: the creation waits on it.
    support::ManagementStandIn management(token, {"--fault", "stall"});
    ASSERT_FALSE(management.url.empty()) << "the management stand-in did not start";
    const auto environment = reader({{"AUTH0_PUBLIC_KEY", minter.spki_pem()},
                                     {"AUTH0_DOMAIN", "tenant.example.com"},
                                     {"AUTH0_AUDIENCE", "https://api.kestrelon.test"},
                                     {"KESTRELON_SERVER_ADDRESS", "127.0.0.1:0"},
                                     {"MANAGEMENT_API_URL", management.url}});

    // The callbacks write these on the runtime's threads while the test thread reads them, hence
    // the atomics. The struct is shared so that it lives as long as any callback that still holds
    // it.
    struct Seen {
        std::atomic<bool> asked{false};
        std::atomic<bool> lookup_ended{false};
        std::atomic<int> built{0};
    };
    auto seen = std::make_shared<Seen>();
    kestrelon::server::FollowerServices services;
    services.credentials = [environment, seen](const kestrelon::server::User& user, std::string secret_id)
        -> Awaitable<std::expected<zq_core::domain::ExchangeCredentials, FollowerFailure>> {
        // The destructor runs however the coroutine ends, by an answer, an exception or its frame
        // being destroyed, so lookup_ended is set even when the stop cuts the lookup short.
        struct Ended {
            Seen& seen;
            ~Ended() { seen.lookup_ended = true; }
        } ended{*seen};
        // Set before the call goes out, as the test waits on it to know that a creation is under
        // way.
        seen->asked = true;
        auto asking = kestrelon::server::management_credentials(environment, zqapi_management::ClientOptions{}, user,
                                                                std::move(secret_id));
        co_return co_await std::move(asking);
    };
    services.build = [seen](zq_core::domain::ExchangeCredentials, kestrelon::records::LiveStrategyParams,
                            kestrelon::server::Params)
        -> Awaitable<std::expected<std::shared_ptr<kestrelon::server::Follower>, FollowerFailure>> {
        // Would succeed if it were reached, so a count of 0 means the creation never got this far
        // and not that building failed.
        ++seen->built;
        co_return std::make_shared<kestrelon::server::AnsweringFollower>();
    };

    platform::async::Runtime runtime(2);
    auto [leader, requests] = platform::async::broadcast<kestrelon::runtime::LeaderEvent>(8);
    kestrelon::records::LiveStrategyParams leader_params;
    leader_params.candle_topics = {"candles-1m-BTC/USDT-bybit_linear"};
    auto server = std::make_shared<kestrelon::server::CopyTradingServer>(
        runtime.executor(), std::move(requests), leader_params, std::nullopt, services, environment);
    // Listening is completed before the server task is spawned, so the port is bound and logged by
    // the time the client needs it.
    auto listened = platform::async::spawn_future(runtime.executor(), server->listen()).get();
    ASSERT_TRUE(listened) << listened.error().message();
    const auto listening =
        capture.sink().matching({.contains = "The copy-trading server listens on 127.0.0.1:"}).at(0).text;
    const auto port = static_cast<std::uint16_t>(std::stoi(listening.substr(listening.rfind(':') + 1)));
    auto [stop, stop_received] = platform::async::oneshot<std::monostate>();
    auto ended = platform::async::spawn_future(runtime.executor(),
                                               kestrelon::runtime::server_task(std::move(stop_received), server));

    // The context is never run; the client uses only blocking calls, which do not need it to.
    asio::io_context io;
    tcp::socket client(io);
    client.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    const std::string body =
        R"({"secretId":"secret-1","copyTradeId":"ct-1","parameters":{"exchange":"bybit_linear",)"
        R"("symbol":{"base":"BTC","quote":"USDT"},"initialCapital":1000,"copyStopLoss":0.2,"inverse":false,)"
        R"("activeOrderInterval":5}})";
    // The request does not ask for the connection to be closed, and HTTP/1.1 keeps it open by
    // default, so the end that read_to_end waits for has to come from the server.
    asio::write(client, asio::buffer("POST /followers HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
                                     "\r\nContent-Type: application/json\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n" + body));
    // Without this wait the stop could arrive before the request was being handled, and the test
    // would no longer cover a creation in flight.
    support::eventually(
        "the management service's lookup", [&] { return seen->asked.load(); }, 60s);

    // What the run's interrupt task sends the server task at SIGTERM.
    ASSERT_TRUE(stop.send(std::monostate{}));
    // The wait is bounded, so a server task that hangs fails here with a reason.
    ASSERT_EQ(ended.wait_for(60s), std::future_status::ready) << "the server task did not end";
    // Read only after the server task has ended: the answer must already have been sent by then,
    // and it waits in the client's socket.
    const std::string answer = read_to_end(client);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 ")) << answer;
    // Matching from the blank line on checks the entire body, and also that nothing follows it on
    // the connection.
    EXPECT_TRUE(answer.ends_with("\r\n\r\n{\"message\":\"The copy-trading server has stopped\"}")) << answer;
    // The creation was cut short at its lookup, so nothing can be made after the stop; nothing was made before it.
    EXPECT_TRUE(seen->lookup_ended);
    EXPECT_EQ(seen->built, 0);
    EXPECT_FALSE(capture.sink().logged({.contains = "not waited for"})) << capture.sink().report();

    tcp::socket late(io);
    boost::system::error_code refused;
    // The overload with an error code reports the refusal as a value; the other one would throw. A
    // connection that succeeded would leave the code empty and fail the check below.
    late.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), refused);
    EXPECT_EQ(refused, asio::error::connection_refused);
}

}  // namespace
}  // namespace server_stop_test
