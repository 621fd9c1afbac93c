// The exchange-secret lookup end to end against the grpcio stand-in of the management service
// (tests/fakes/management.py), run as a child process of its own: plain HTTP/2 on loopback and TLS with a test CA,
// the lookup's edge cases and the service's faults. No planted secret may reach a log line or an error text.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "kestrelon/trader/exchange/management.h"
#include "platform/log/capture_sink.h"
#include "support/fixtures.h"
#include "support/management_stand_in.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"
#include "support/test_main.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace kestrelon::trader {
namespace trader_management_test {
namespace {

using support::ManagementStandIn;
using support::TempFile;

using namespace std::chrono_literals;
using zq_core::domain::Environment;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExchangeCredentials;
using zq_core::domain::GeneralError;

// The leak checks search for these exact texts. All but the token are repeated literally in
// kSecrets below, so a change has to be made in both places; otherwise the checks would look for
// something the service never sends and pass without testing anything.
constexpr std::string_view kToken = "planted-token-7f3a";
constexpr std::string_view kApiSecret = "planted-api-secret-91c2";
constexpr std::string_view kPassphrase = "planted-passphrase-55d0";
// Gmex's key is the whole credential and Paradigm's the bearer token: secrets too.
constexpr std::string_view kGmexKey = "planted-gmex-key-3e81";
constexpr std::string_view kParadigmKey = "planted-paradigm-key-d40b";

// Sets (or, for nothing, unsets) an environment variable for the object's lifetime.
class ScopedVariable {
public:
    // The name is kept as a pointer, so it must outlive the object; the callers pass literals. The
    // old value is copied into a string before the variable is changed, because the text that
    // getenv returns may not survive setenv.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    // Nested objects for the same variable unwind in reverse order, so leaving an inner block
    // brings back the value of the outer one.
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    // Empty means that the variable did not exist before, which differs from existing with an
    // empty value: the first is restored by unsetting it, the second by setting it to an empty
    // text.
    std::optional<std::string> old_;
};

// The order of the records matters. Those before "the-key" each miss in one way: another id, a
// null id, another type, a type that is no string, or no data at all. "second-key" matches as well
// but comes later, so it must lose. The key of a decoy names why it should be passed over, which
// makes a wrong match readable in the failure output. The Gmex record has no api_secret, and
// "broken" has a number for its key.
const std::string kSecrets = R"([
  {"id": "other", "values": {"type": "exchange", "data": {"exchange": "bybit_linear", "api_key": "wrong-id",
      "api_secret": "x", "environment": "testnet"}}},
  {"id": null, "values": {"type": "exchange", "data": {"exchange": "bybit_linear", "api_key": "no-secret-record",
      "api_secret": "x", "environment": "testnet"}}},
  {"id": "s1", "values": {"type": "note", "data": {"exchange": "bybit_linear", "api_key": "not-exchange-type",
      "api_secret": "x", "environment": "testnet"}}},
  {"id": "s1", "values": {"type": {"kind": "exchange"}, "data": {"exchange": "bybit_linear", "api_key": "struct-type",
      "api_secret": "x", "environment": "testnet"}}},
  {"id": "s1", "values": {"type": "exchange"}},
  {"id": "s1", "values": {"type": "exchange", "data": {"exchange": "bybit_linear", "api_key": "the-key",
      "api_secret": "planted-api-secret-91c2", "environment": "testnet"}}},
  {"id": "s1", "values": {"type": "exchange", "data": {"exchange": "bybit_linear", "api_key": "second-key",
      "api_secret": "x", "environment": "testnet"}}},
  {"id": "s1", "values": {"type": "exchange", "data": {"exchange": "okx_linear", "api_key": "okx-key",
      "api_secret": "planted-api-secret-91c2", "api_passphrase": "planted-passphrase-55d0",
      "environment": "mainnet"}}},
  {"id": "s1", "values": {"type": "exchange", "data": {"exchange": "gmex_spot", "api_key": "planted-gmex-key-3e81",
      "environment": "mainnet"}}},
  {"id": "s1", "values": {"type": "exchange", "data": {"exchange": "paradigm_future_spread_dashboard",
      "api_key": "planted-paradigm-key-d40b", "api_secret": "planted-api-secret-91c2", "environment": "mainnet"}}},
  {"id": "broken", "values": {"type": "exchange", "data": {"exchange": "bybit_linear", "api_key": 5,
      "api_secret": "planted-api-secret-91c2", "environment": "testnet"}}},
  {"id": "notes", "values": {"type": "note", "data": {"text": "planted-api-secret-91c2"}}}
])";

// The defaults describe a lookup that succeeds with "the-key", so a case states only what it
// changes. Without an api_url the address comes from MANAGEMENT_API_URL. Designated initialisers
// must follow the order of these fields, so reordering them breaks the cases.
struct Lookup {
    std::string secret_id = "s1";
    std::string token = std::string(kToken);
    Exchange exchange = exchanges::BybitLinear;
    Environment environment = Environment::Testnet;
    std::optional<std::string> api_url;
};

// Short deadlines keep the fault cases quick: a service that never answers costs about 2 s, a
// connection that never completes about 3 s.
zqapi_management::ClientOptions quick() {
    zqapi_management::ClientOptions options;
    options.connect_timeout = 3s;
    options.call_timeout = 2s;
    return options;
}

std::expected<ExchangeCredentials, GeneralError> run_lookup(const Lookup& lookup,
                                                            zqapi_management::ClientOptions options = quick()) {
    // The optional gives the coroutine a place to put its result without needing a default one.
    // The dereference below relies on run_coroutine returning only after the body has finished, as
    // do the references that the lambda captures.
    std::optional<std::expected<ExchangeCredentials, GeneralError>> result;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        result = co_await get_exchange_secret(lookup.secret_id, lookup.token, lookup.exchange, lookup.environment,
                                              lookup.api_url, options);
    });
    return std::move(*result);
}

// Ends the management client's use of gRPC after the last test, before the statics are destroyed, as the Python
// module's exit hook does.
[[maybe_unused]] const bool management_ended_with_the_tests = support::at_test_program_end(zqapi_management::shutdown);

// Every test of this fixture records the log from its start and is searched for planted secrets
// when it ends, even one that never mentions them. The search covers what was captured since the
// last clear(), so a test that clears in between and cares about the earlier lines has to search
// them itself.
class ManagementLookup : public ::testing::Test {
protected:
    // No planted secret in any captured log line or error text.
    void expect_no_secret(const std::string& text) {
        for (std::string_view secret : {kToken, kApiSecret, kPassphrase, kGmexKey, kParadigmKey}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << "secret in: " << text;
        }
    }
    void TearDown() override {
        for (const auto& event : capture_->events()) expect_no_secret(event.text);
    }

    platform::log::ScopedCapture capture_;
};

TEST_F(ManagementLookup, EdgeCasesAgainstThePlainStandIn) {
    TempFile secrets(kSecrets);
    ManagementStandIn stand_in(kToken, {"--secrets", secrets.path});
    ASSERT_FALSE(stand_in.url.empty()) << "the management stand-in did not start";
    ScopedVariable address("MANAGEMENT_API_URL", stand_in.url);

    // An empty `error` marks a case that should succeed, and `api_key` then tells which record was
    // chosen. With `whole` the message must match to its end, which also proves that nothing more
    // is disclosed; otherwise a prefix is enough and the tail may vary.
    struct Case {
        std::string name;
        Lookup lookup;
        std::string api_key;  // expected on success
        std::string error;    // expected on failure: how it begins, or the whole of it
        bool whole = false;
    };
    // In the case of the other environment, secret s1 has five usable records but the message
    // lists four markets, because "the-key" and "second-key" are both for bybit_linear(testnet).
    // The list names markets and environments, never keys. The miss is reported for the requested
    // BybitLinear(Mainnet), although the same exchange is there for testnet.
    const std::vector<Case> cases = {
        {"the first matching exchange secret wins; others are passed over", {}, "the-key", ""},
        {"another market of the same secret",
         {.exchange = exchanges::OkxLinear, .environment = Environment::Mainnet},
         "okx-key",
         ""},
        // Each miss names the requested market and environment, then why none served.
        {"another environment names the requested one and what the secret holds",
         {.environment = Environment::Mainnet},
         "",
         "Secret for BybitLinear(Mainnet) was not registered: the secret s1 holds keys for bybit_linear(testnet), "
         "okx_linear(mainnet), gmex_spot(mainnet), paradigm_future_spread_dashboard(mainnet)",
         true},
        {"an unknown id",
         {.secret_id = "nothing"},
         "",
         "Secret for BybitLinear(Testnet) was not registered: the user has no secret with id nothing",
         true},
        {"a secret holding no exchange keys",
         {.secret_id = "notes"},
         "",
         "Secret for BybitLinear(Testnet) was not registered: the secret notes holds no exchange keys",
         true},
        {"unreadable data names the id, not the data",
         {.secret_id = "broken"},
         "",
         "Secret broken holds no readable exchange credentials: invalid type: floating point, expected a string"},
        {"a wrong token",
         {.token = "wrong"},
         "",
         "Failed to fetch secrets from management api: status: Unauthenticated, message: \"invalid token\""},
        {"a token that is no metadata value",
         {.token = "line\nfeed"},
         "",
         "Failed to fetch secrets from management api: status: Internal, message: \"Failed to parse metadata\", "
         "details: [], metadata: {}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for every case so that the "Connected" line checked below belongs to this lookup
        // and not to an earlier one.
        capture_->clear();
        auto result = run_lookup(c.lookup);
        if (c.error.empty()) {
            ASSERT_TRUE(result.has_value()) << result.error().message();
            EXPECT_EQ(result->api_key(), c.api_key);
            EXPECT_TRUE(capture_->logged(
                {.target = "kestrelon::trader::management", .message = "Connected to management api"}));
        } else {
            ASSERT_FALSE(result.has_value());
            if (c.whole) {
                EXPECT_EQ(result.error().message(), c.error);
            } else {
                EXPECT_TRUE(result.error().message().starts_with(c.error)) << result.error().message();
            }
            expect_no_secret(result.error().message());
        }
    }
    // For this market the API key is only an identifier, so the line may show it in full. The loop
    // after it covers the markets where the same line must mask the key.
    capture_->clear();
    ASSERT_TRUE(run_lookup({}).has_value());
    EXPECT_TRUE(capture_->logged(
        {.target = "kestrelon::trader::management",
         .message = "Found an exchange secret with id s1 for bybit_linear(testnet) with API key: the-key"}));
    // Where the key is the credential, the line masks it.
    for (const auto& [exchange, shown] :
         {std::pair{exchanges::GmexSpot, "gmex_spot"},
          std::pair{exchanges::ParadigmFutureSpreadDashboard, "paradigm_future_spread_dashboard"}}) {
        SCOPED_TRACE(shown);
        capture_->clear();
        // Both records are registered for mainnet, so the default testnet of Lookup would miss
        // them.
        auto found = run_lookup({.exchange = exchange, .environment = Environment::Mainnet});
        ASSERT_TRUE(found.has_value()) << found.error().message();
        EXPECT_TRUE(capture_->logged({.target = "kestrelon::trader::management",
                                      .message = "Found an exchange secret with id s1 for " + std::string(shown) +
                                                 "(mainnet) with API key: ***"}));
        // Searched here in every round, because the next clear() discards these lines before
        // TearDown could see them.
        for (const auto& event : capture_->events()) expect_no_secret(event.text);
    }
    capture_->clear();
    ASSERT_FALSE(run_lookup({.secret_id = "nothing"}).has_value());
    // A miss is logged once as well as returned. The count would be 2 if both the lookup and a
    // caller of it logged the same error.
    EXPECT_EQ(capture_->count({.target = "kestrelon::utils",
                               .message = "Secret for BybitLinear(Testnet) was not registered: the user has no "
                                          "secret with id nothing"}),
              1u);
}

// The address has two sources, the argument and the environment variable, and the argument wins.
// The test first leaves the variable unset, then points it to a dead address, so a success can
// come only from the argument.
TEST_F(ManagementLookup, AddressAndConnectionFailures) {
    TempFile secrets(kSecrets);
    ManagementStandIn stand_in(kToken, {"--secrets", secrets.path});
    ASSERT_FALSE(stand_in.url.empty());
    {
        // A given address needs no variable; without either, nothing is connected.
        ScopedVariable address("MANAGEMENT_API_URL", std::nullopt);
        auto given = run_lookup({.api_url = stand_in.url});
        EXPECT_TRUE(given.has_value()) << given.error().message();
        auto result = run_lookup({});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), "`MANAGEMENT_API_URL` must be defined in the environment for using Trader");
    }
    // Nothing is expected to listen on port 1, so a lookup that wrongly preferred the variable
    // would fail to connect.
    ScopedVariable address("MANAGEMENT_API_URL", "http://127.0.0.1:1");
    EXPECT_TRUE(run_lookup({.api_url = stand_in.url}).has_value()) << "the given address replaces the variable's";

    // The three addresses fail at different points: the first cannot be parsed, the second is
    // refused because plain http would leave the machine, and the third is acceptable but has no
    // listener. The messages are compared as prefixes, and the second spells out its reason since
    // "transport error" alone would match the third as well.
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"not a uri", "Failed connecting to management api: invalid URI"},
        {"http://example.com:50051",
         "Failed connecting to management api: transport error: plain http is allowed only to a loopback address"},
        {"http://127.0.0.1:1", "Failed connecting to management api: transport error"},
    };
    for (const auto& [url, error] : failures) {
        SCOPED_TRACE(url);
        capture_->clear();
        auto result = run_lookup({.api_url = url});
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(result.error().message().starts_with(error)) << result.error().message();
        // The whole returned message is searched for and must occur exactly once, so the failure
        // is neither lost nor logged again on its way up.
        EXPECT_EQ(capture_->count({.target = "kestrelon::utils", .message = result.error().message()}), 1u);
    }
}

// One server is tried with the right authority and then with a strange one; a second server has a
// trusted signature but the wrong name. Each refusal thus differs from the success in one respect.
// The trusted roots are changed between lookups of one process, so the client must not keep the
// roots of its first connection.
TEST_F(ManagementLookup, OverTlsWithTheTestCaAndRefusingAnUnverifiableServer) {
    support::TestCa authority;
    const support::ServerCertificate certificate = authority.issue_server_certificate();
    TempFile cert(certificate.certificate_pem);
    TempFile key(certificate.private_key_pem);
    TempFile secrets(kSecrets);
    ManagementStandIn stand_in(kToken, {"--secrets", secrets.path, "--tls-cert", cert.path, "--tls-key", key.path});
    // The address uses the name localhost, not a numeric one, because the certificate is checked
    // against the host name in the address.
    ASSERT_TRUE(stand_in.url.starts_with("https://localhost:")) << stand_in.url;
    ScopedVariable address("MANAGEMENT_API_URL", stand_in.url);
    {
        ScopedVariable roots("SSL_CERT_FILE", authority.ca_file());
        auto result = run_lookup({});
        ASSERT_TRUE(result.has_value()) << result.error().message();
        EXPECT_EQ(result->api_key(), "the-key");
    }
    {
        // The server and its certificate stay the same and only the trusted authority changes, so
        // the refusal can come only from the failed chain of trust.
        support::TestCa stranger;
        ScopedVariable roots("SSL_CERT_FILE", stranger.ca_file());
        // gRPC writes a line of its own to the standard error for this refusal, which no setting of ours quiets; said
        // here so that a passing run's output reads as what it is.
        std::fprintf(
            stderr,
            "[expected] a server whose certificate no trusted authority signed is refused next; gRPC's own line "
            "\"Handshake failed ... certificate verify failed\" that follows is that refusal\n");
        auto result = run_lookup({});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), "Failed connecting to management api: transport error");
    }
    {
        // A certificate of the trusted authority that names another host.
        const support::ServerCertificate elsewhere = authority.issue_server_certificate({"elsewhere.test"}, {});
        TempFile other_cert(elsewhere.certificate_pem);
        TempFile other_key(elsewhere.private_key_pem);
        ManagementStandIn misnamed(kToken, {"--tls-cert", other_cert.path, "--tls-key", other_key.path});
        ScopedVariable roots("SSL_CERT_FILE", authority.ca_file());
        // The address is given explicitly because the variable still points to the first server,
        // whose certificate is valid under these roots; the lookup would succeed there.
        auto result = run_lookup({.api_url = misnamed.url});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), "Failed connecting to management api: transport error");
    }
}

// A service that hangs, refuses or answers with garbage must lead to an error, never to an endless
// wait or a false "not registered". The expected text also tells the phases apart: a fault while
// connecting reports the connection, a later one reports the fetching of the secrets.
TEST_F(ManagementLookup, ServiceFaultsEndWithAnErrorWithinTheDeadline) {
    struct Case {
        std::string fault;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"stall", "Failed to fetch secrets from management api: status: DeadlineExceeded"},
        {"stall-connect", "Failed connecting to management api: transport error"},
        {"refuse", "Failed connecting to management api: transport error"},
        {"status:UNAVAILABLE",
         "Failed to fetch secrets from management api: status: Unavailable, message: \"configured fault\""},
        // Said so, rather than read as an answer without secrets ("Secret ... was not registered").
        {"undecodable",
         "Failed to fetch secrets from management api: status: Internal, message: \"failed to decode Protobuf "
         "message: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each fault gets a process of its own, so no connection or state carries over from one
        // case to the next. No secrets file is passed, since none of the cases should get as far
        // as reading a record.
        ManagementStandIn stand_in(kToken, {"--fault", c.fault});
        ASSERT_FALSE(stand_in.url.empty());
        ScopedVariable address("MANAGEMENT_API_URL", stand_in.url);
        const auto start = std::chrono::steady_clock::now();
        auto result = run_lookup({}, quick());
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(result.error().message().starts_with(c.error)) << result.error().message();
        // Bounded by the connect and call deadlines (3 s and 2 s), with room for a busy machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    }
}

}  // namespace
}  // namespace trader_management_test
}  // namespace kestrelon::trader
