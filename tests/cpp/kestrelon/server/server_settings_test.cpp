// The copy-trading server's settings and start: loopback by default, TLS required elsewhere, a bind failure
// logged and returned while the rest of the run goes on.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kestrelon/server/server.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/log/capture_sink.h"
#include "support/token_minter.h"

namespace server_server_settings_test {
namespace {

using kestrelon::server::EnvironmentReader;

// Stands in for the process environment: the returned function owns its map, so it stays usable
// after the caller's map is gone. A variable that is not in the map reads as nullopt, which
// differs from one set to an empty text.
EnvironmentReader reader(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        // The map's default comparison takes only std::string, so the view has to be turned into
        // one for the lookup.
        auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(ServerSettings, LoopbackByDefaultAndTlsEverywhereElse) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::string host;  // empty: refused with `failure`
        std::uint16_t port = 0;
        bool tls = false;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {{}, "127.0.0.1", 8000},
        {{{"KESTRELON_SERVER_ADDRESS", "127.0.0.2:9001"}}, "127.0.0.2", 9001},
        {{{"KESTRELON_SERVER_ADDRESS", "[::1]:9002"}}, "::1", 9002},
        {{{"KESTRELON_SERVER_ADDRESS", "0.0.0.0:8000"}},
         "",
         0,
         false,
         "The copy-trading server serves 0.0.0.0 only over TLS: set 'KESTRELON_SERVER_TLS_CERT' and "
         "'KESTRELON_SERVER_TLS_KEY'"},
        {{{"KESTRELON_SERVER_ADDRESS", "10.0.0.5:8443"}, {"KESTRELON_SERVER_TLS_CERT", "c.pem"}},
         "",
         0,
         false,
         "The copy-trading server serves 10.0.0.5 only over TLS: set 'KESTRELON_SERVER_TLS_KEY'"},
        {{{"KESTRELON_SERVER_ADDRESS", "10.0.0.5:8443"},
          {"KESTRELON_SERVER_TLS_CERT", "c.pem"},
          {"KESTRELON_SERVER_TLS_KEY", "k.pem"}},
         "10.0.0.5",
         8443,
         true},
        {{{"KESTRELON_SERVER_ADDRESS", "localhost"}},
         "",
         0,
         false,
         "'KESTRELON_SERVER_ADDRESS' must be \"host:port\" with an IP address"},
        // A name as the host is named, with what to give instead.
        {{{"KESTRELON_SERVER_ADDRESS", "localhost:8000"}},
         "",
         0,
         false,
         "'KESTRELON_SERVER_ADDRESS' must be \"host:port\" with an IP address as the host, not \"localhost\" "
         "(127.0.0.1 or [::1] serve this machine alone)"},
        {{{"KESTRELON_MAX_FOLLOWERS", "many"}}, "", 0, false, "'KESTRELON_MAX_FOLLOWERS' must be a whole number"},
    };
    for (const auto& c : cases) {
        auto settings = kestrelon::server::server_settings(reader(c.environment));
        if (c.host.empty()) {
            ASSERT_FALSE(settings) << c.failure;
            EXPECT_EQ(settings.error(), c.failure);
            // A refused row has no settings to look at, so the checks below must not be reached.
            continue;
        }
        ASSERT_TRUE(settings) << settings.error();
        EXPECT_EQ(settings->address.host, c.host);
        EXPECT_EQ(settings->address.port, c.port);
        // Only the presence of TLS is compared, not the paths it holds.
        EXPECT_EQ(settings->tls.has_value(), c.tls);
    }
}

TEST(ServerSettings, ConnectionLimitsDefaultAndOverride) {
    auto defaults = kestrelon::server::server_settings(reader({}));
    ASSERT_TRUE(defaults) << defaults.error();
    EXPECT_EQ(defaults->limits.max_connections, 256u);
    EXPECT_EQ(defaults->limits.max_connections_per_address, 32u);
    // Both limits are raised past their defaults in one go, to different numbers, so a mix-up of
    // the two variables would show.
    auto raised = kestrelon::server::server_settings(reader(
        {{"KESTRELON_SERVER_MAX_CONNECTIONS", "1024"}, {"KESTRELON_SERVER_MAX_CONNECTIONS_PER_ADDRESS", "512"}}));
    ASSERT_TRUE(raised) << raised.error();
    EXPECT_EQ(raised->limits.max_connections, 1024u);
    EXPECT_EQ(raised->limits.max_connections_per_address, 512u);
    // Zero is a whole number but is refused all the same, and the message says "above 0" for that
    // reason.
    auto zero = kestrelon::server::server_settings(reader({{"KESTRELON_SERVER_MAX_CONNECTIONS_PER_ADDRESS", "0"}}));
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error(), "'KESTRELON_SERVER_MAX_CONNECTIONS_PER_ADDRESS' must be a whole number above 0");
}

// What every follower request needs, complete.
std::map<std::string, std::string> follower_settings() {
    // Static, so every call hands out the same public key. The map itself is new on each call, and
    // a test may change or erase entries without touching another test's.
    static const test_tokens::Minter minter;
    return {{"AUTH0_PUBLIC_KEY", minter.spki_pem()},
            {"AUTH0_DOMAIN", "tenant.example.com"},
            {"AUTH0_AUDIENCE", "https://api.kestrelon.test"},
            {"MANAGEMENT_API_URL", "http://127.0.0.1:1"}};
}

// The order matters: a listener takes a port first, the server is then pointed at that same port,
// and both listen() and a later start_server() have to give the same reason.
TEST(CopyTradingServer, ABindFailureIsTheReasonItCannotListen) {
    platform::async::Runtime runtime(2);
    auto [leader, requests] = platform::async::broadcast<kestrelon::runtime::LeaderEvent>(8);
    // Something already listens on the port.
    auto taken = platform::net::http_server::HttpServer::bind(runtime.executor(), {"127.0.0.1", 0}, {}, {});
    // Port 0 lets the system pick a free port, which is read back below. The listener stays in
    // scope to the end of the test, so the port is still taken when start_server() runs.
    ASSERT_TRUE(taken);
    auto environment = follower_settings();
    environment["KESTRELON_SERVER_ADDRESS"] = "127.0.0.1:" + std::to_string(taken->port());
    kestrelon::server::CopyTradingServer server(runtime.executor(), std::move(requests), {}, {}, {},
                                                reader(environment));
    auto listened = platform::async::spawn_future(runtime.executor(), server.listen()).get();
    ASSERT_FALSE(listened);
    // Only the start is compared, because the port changes from run to run.
    EXPECT_TRUE(listened.error().message().starts_with("Failed to bind 127.0.0.1:")) << listened.error().message();
    auto served = platform::async::spawn_future(runtime.executor(), server.start_server()).get();
    ASSERT_FALSE(served);
    EXPECT_EQ(served.error().message(), listened.error().message());
}

// A setting without which no follower could be made stops the start, named, before anything listens.
TEST(CopyTradingServer, DoesNotListenWithoutWhatFollowerRequestsNeed) {
    // Each case starts from the complete settings and spoils exactly one, so the message can only
    // come from that variable.
    platform::async::Runtime runtime(2);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MANAGEMENT_API_URL", "'MANAGEMENT_API_URL' environment variable must be defined"},
        {"AUTH0_PUBLIC_KEY", "'AUTH0_PUBLIC_KEY' environment variable holds no RSA public key in PEM"},
        {"AUTH0_AUDIENCE", "'AUTH0_AUDIENCE' environment variable is not present"},
    };
    for (const auto& [variable, problem] : cases) {
        auto environment = follower_settings();
        // The key is present but unreadable rather than erased, since its case expects the "holds
        // no RSA public key" message and not the one for an absent variable.
        if (variable == "AUTH0_PUBLIC_KEY") {
            environment[variable] = "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n";
        } else {
            environment.erase(variable);
        }
        // With port 0 a bind cannot fail for a port in use, so such a failure cannot hide the one
        // expected.
        environment["KESTRELON_SERVER_ADDRESS"] = "127.0.0.1:0";
        // The receiving end is moved into the server, so each case needs a channel of its own.
        auto [leader, requests] = platform::async::broadcast<kestrelon::runtime::LeaderEvent>(8);
        kestrelon::server::CopyTradingServer server(runtime.executor(), std::move(requests), {}, {}, {},
                                                    reader(environment));
        auto listened = platform::async::spawn_future(runtime.executor(), server.listen()).get();
        ASSERT_FALSE(listened) << variable;
        EXPECT_EQ(listened.error().message(), problem);
    }
}

}  // namespace
}  // namespace server_server_settings_test
