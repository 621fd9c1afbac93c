// The follower's credentials from the management service's stand-in: each answer of the lookup, and no planted
// token or secret in an answer or a log line.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "kestrelon/server/management_secret.h"
#include "platform/log/capture_sink.h"
#include "support/management_stand_in.h"
#include "support/run_coroutine.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/okx.h"

namespace server_management_secret_test {
namespace {

using namespace std::chrono_literals;
using kestrelon::server::FollowerFailure;
using kestrelon::server::User;

constexpr std::string_view kToken = "planted-token-c0ffee";
// Repeated by hand as the api_secret of each record in kSecrets. Change both together: if they
// differ, the log search below looks for a text that no record holds and passes without proving
// anything.
constexpr std::string_view kSecret = "planted-api-secret-beef";

const std::string kSecrets = R"([
  {"id": "note", "values": {"type": "note", "data": {"exchange": "bybit_linear", "api_key": "k",
      "api_secret": "planted-api-secret-beef", "environment": "mainnet"}}},
  {"id": "s1", "values": {"type": "exchange", "data": {"exchange": "bybit_linear", "api_key": "the-key",
      "api_secret": "planted-api-secret-beef", "environment": "mainnet"}}},
  {"id": "broken", "values": {"type": "exchange", "data": {"exchange": "bybit_linear", "api_key": 7.5,
      "api_secret": "planted-api-secret-beef", "environment": "mainnet"}}},
  {"id": "okx", "values": {"type": "exchange", "data": {"exchange": "okx_linear", "api_key": "okx-key",
      "api_secret": "planted-api-secret-beef", "environment": "mainnet"}}},
  {"id": "owned", "email": "U@Example.com", "values": {"type": "exchange", "data": {"exchange": "bybit_linear",
      "api_key": "owned-key", "api_secret": "planted-api-secret-beef", "environment": "mainnet"}}},
  {"id": "another's", "email": "v@example.com", "values": {"type": "exchange", "data": {"exchange": "bybit_linear",
      "api_key": "v-key", "api_secret": "planted-api-secret-beef", "environment": "mainnet"}}}
])";

TEST(ManagementCredentials, AnswersEachOutcomeWithoutSecrets) {
    platform::log::ScopedCapture capture;
    support::TempFile secrets(kSecrets);
    support::ManagementStandIn stand_in(kToken, {"--secrets", secrets.path});
    ASSERT_FALSE(stand_in.url.empty()) << "the management stand-in did not start";
    support::ManagementStandIn undecodable(kToken, {"--fault", "undecodable"});
    ASSERT_FALSE(undecodable.url.empty()) << "the undecodable management stand-in did not start";
    support::ManagementStandIn refusing(kToken, {"--fault", "refuse"});
    ASSERT_FALSE(refusing.url.empty()) << "the refusing management stand-in did not start";

    struct Case {
        std::string name;
        // With nullopt the variable is left out of the case's environment altogether, which is
        // different from setting it to an empty text.
        std::optional<std::string> url;
        std::string token;
        std::string secret_id;
        std::uint16_t status;  // 0: found
        // Read in two ways: for status 0 it is the exact API key expected, otherwise the start of
        // the failure's message.
        std::string message;
        // A secret that does not read: the exchange its data names, for creation to judge.
        std::optional<zq_core::domain::Exchange> named = std::nullopt;
    };
    // Case stores std::string, and a string_view does not convert to one implicitly, so the rows
    // below need this copy.
    const std::string token(kToken);
    // Ids are matched with their letter case: "s1" is found, while "S1" gives 404.
    const std::vector<Case> cases = {
        {"found", stand_in.url, token, "s1", 0, "the-key"},
        {"owned by the caller", stand_in.url, token, "owned", 0, "owned-key"},
        {"owned by another user", stand_in.url, token, "another's", 404,
         "Secret with id another's is not a secret of user u@example.com"},
        {"address unset", std::nullopt, token, "s1", 500, "'MANAGEMENT_API_URL' environment variable must be defined"},
        {"another token", stand_in.url, "wrong", "s1", 502,
         "Failed to get secrets for user u@example.com: Unauthenticated: invalid token"},
        {"unknown id", stand_in.url, token, "S1", 404, "Secret with id S1 not found for user u@example.com"},
        {"not an exchange secret", stand_in.url, token, "note", 400,
         "Secret with id note holds no exchange credentials"},
        {"unreadable data", stand_in.url, token, "broken", 502,
         "Secret broken holds no readable exchange credentials: invalid type: floating point, expected a string",
         zq_core::domain::exchanges::BybitLinear},
        {"an OKX secret without its passphrase", stand_in.url, token, "okx", 502,
         "Secret okx holds no readable exchange credentials: missing field `api_passphrase`",
         zq_core::domain::exchanges::OkxLinear},
        {"an answer that does not decode", undecodable.url, token, "s1", 502,
         "Failed to get secrets for user u@example.com: Internal: failed to decode Protobuf message: "},
        {"no service", refusing.url, token, "s1", 502, "Failed to connect to management"},
    };
    zqapi_management::ClientOptions options;
    options.connect_timeout = 5s;
    options.call_timeout = 5s;
    for (const auto& c : cases) {
        std::map<std::string, std::string> environment;
        if (c.url) environment["MANAGEMENT_API_URL"] = *c.url;
        // The lambda holds its own copy of the map, so the reader does not depend on the local
        // variable. A name missing from the map reads as nullopt, as an unset variable would.
        kestrelon::server::EnvironmentReader reader =
            [environment](std::string_view name) -> std::optional<std::string> {
            auto found = environment.find(std::string(name));
            if (found == environment.end()) return std::nullopt;
            return found->second;
        };
        // Starts empty and is filled inside the coroutine; the checks below dereference it, so the
        // coroutine has to have finished by the time run_coroutine returns.
        std::optional<std::expected<zq_core::domain::ExchangeCredentials, FollowerFailure>> result;
        const User caller{"u", "u@example.com", c.token};
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            result = co_await kestrelon::server::management_credentials(reader, options, caller, c.secret_id);
        });
        if (c.status == 0) {
            // An ASSERT ends the whole test, skipping the remaining cases, because reading the key
            // from a failed result would be undefined behaviour.
            ASSERT_TRUE(*result) << c.name << ": " << result->error().message;
            EXPECT_EQ((*result)->api_key(), c.message) << c.name;
        } else {
            ASSERT_FALSE(*result) << c.name;
            EXPECT_EQ(result->error().status, c.status) << c.name;
            // Only the start is compared, since some messages go on with detail the table leaves
            // open, such as the text after "failed to decode Protobuf message: ".
            EXPECT_TRUE(result->error().message.starts_with(c.message)) << c.name << ": " << result->error().message;
            // Rows that name no exchange expect nullopt, so this also checks that the other
            // failures report none.
            EXPECT_EQ(result->error().secret_exchange, c.named) << c.name;
            // Searches the whole message, including the tail that the prefix comparison leaves
            // unchecked.
            EXPECT_EQ(result->error().message.find(kToken), std::string::npos) << c.name;
        }
    }
    // Run once after the loop, as the sink has gathered the lines of all cases by then, successful
    // lookups included.
    EXPECT_FALSE(capture.sink().logged({.contains = std::string(kToken)}));
    EXPECT_FALSE(capture.sink().logged({.contains = std::string(kSecret)}));
}

}  // namespace
}  // namespace server_management_secret_test
