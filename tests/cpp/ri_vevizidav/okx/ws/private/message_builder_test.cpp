// The OKX private-stream message builder: login, requests, ping, address and the reading of OKX's answers.

#include "ri_vevizidav/okx/ws/private/message_builder.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "support/fixtures.h"
#include "support/okx_stand_in.h"
#include "support/run_coroutine.h"

namespace ws_private_message_builder_test {
namespace {

namespace json = platform::json;
namespace okx = ri_vevizidav::okx;
using platform::net::ws::Message;
using zq_core::client::ws::Confirmation;
using zq_core::domain::Environment;
using zq_core::domain::SubscriptionMessage;

// The clock is replaced by one that returns a fixed time, which makes the login's timestamp and
// signature repeatable. It captures now by value, because the builder outlives this function's
// parameters.
okx::MessageBuilderOkx builder(std::string secret, std::uint64_t now, Environment environment = Environment::Mainnet) {
    return okx::MessageBuilderOkx(environment, "the-key", secret, "the-passphrase", okx::ApiType::LinearContract,
                                  okx::EndpointKind::WebsocketPrivate, [now] { return now; });
}

// Each stored vector is signed again and compared as a whole message, so key order counts as much
// as the signature: args before op, and inside the argument apiKey, passphrase, sign, timestamp.
TEST(OkxMessageBuilder, SignsTheLoginWithOkxsRecipeAndWritesItsKeysInByteOrder) {
    KN_LOAD_FIXTURE(vectors_text, "okx/v5/auth/ws-login.derived-vectors.json");
    const auto vectors = json::from_str<json::Value>(*vectors_text);
    ASSERT_TRUE(vectors);
    // One secret serves all the vectors; they differ in what is signed, not in the key.
    const std::string secret = *vectors->find("api_secret")->if_string();
    for (const auto& vector : *vectors->find("vectors")->if_array()) {
        const std::string prehash = *vector.find("prehash")->if_string();
        // The signed text starts with the time in Unix seconds, which is ten digits long. Cutting
        // it from there saves the vector a separate member, and would break for a time of another
        // length.
        const std::string timestamp = prehash.substr(0, 10);
        const std::string sign = *vector.find("sign_base64")->if_string();
        // The timestamp becomes the builder's clock, so the login is signed for the very second
        // the vector was made for.
        const auto login = builder(secret, std::stoull(timestamp)).build_auth_message();
        EXPECT_EQ(login.kind, platform::net::ws::MessageKind::text);
        EXPECT_EQ(login.payload, R"({"args":[{"apiKey":"the-key","passphrase":"the-passphrase","sign":")" + sign +
                                     R"(","timestamp":")" + timestamp + R"("}],"op":"login"})");
        // The stand-ins' own implementation agrees.
        EXPECT_EQ(sign, support::okx_signature(secret, timestamp, "GET", "/users/self/verify", ""));
    }
}

// Subscribing and unsubscribing must write the same argument object, differing only in op, since
// OKX matches an unsubscription by its argument.
TEST(OkxMessageBuilder, WritesOneArgumentObjectPerRequestInByteOrder) {
    const auto b = builder("s", 1);
    struct Case {
        SubscriptionMessage entry;
        std::string args;
    };
    // The topic becomes the channel member and the parameters are added beside it, then all are
    // sorted together. That is why ccy comes before channel, and instFamily before instType.
    const std::vector<Case> cases = {
        {{"positions", {}, {{"instType", "SWAP"}}}, R"([{"channel":"positions","instType":"SWAP"}])"},
        {{"account", {}, {}}, R"([{"channel":"account"}])"},
        // Byte order, not insertion order; the pair is not used.
        {{"positions", {"BTC", "USDT"}, {{"instType", "FUTURES"}, {"instFamily", "BTC-USD"}}},
         R"([{"channel":"positions","instFamily":"BTC-USD","instType":"FUTURES"}])"},
        {{"balance", {}, {{"ccy", "BTC"}}}, R"([{"ccy":"BTC","channel":"balance"}])"},
        // A "channel" parameter replaces the topic.
        {{"positions", {}, {{"channel", "balance_and_position"}}}, R"([{"channel":"balance_and_position"}])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b.build_subscribe_message(c.entry).payload, R"({"args":)" + c.args + R"(,"op":"subscribe"})");
        EXPECT_EQ(b.build_unsubscribe_message(c.entry).payload, R"({"args":)" + c.args + R"(,"op":"unsubscribe"})");
    }
    // The heartbeat is the bare word, not a JSON object with an op.
    EXPECT_EQ(b.build_ping_message(), Message::text("ping"));
}

// The address depends on the environment, and an environment without one must give an error rather
// than fall back to another environment's address.
TEST(OkxMessageBuilder, AddressesEachEnvironmentAndRefusesTestnet) {
    struct Case {
        Environment environment;
        // The URL or the refusal's text, in the type that the builder's own result is compared
        // with, so one comparison covers both outcomes.
        std::expected<std::string, std::string> url;
    };
    const std::vector<Case> cases = {
        {Environment::Mainnet, "wss://wsaws.okx.com:8443/ws/v5/private"},
        {Environment::Demo, "wss://wspap.okx.com:8443/ws/v5/private?brokerId=9999"},
        {Environment::Testnet, std::unexpected(std::string("Testnet is not supported on OKX"))},
    };
    for (const auto& c : cases) {
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            // The builder is a temporary, which is fine here: it lives until the end of the full
            // expression, and so through the whole co_await.
            auto url = co_await builder("s", 1, c.environment).build_url();
            // An expectation is used because a fatal assertion returns with a plain return
            // statement, which a coroutine does not allow.
            EXPECT_EQ(url, c.url);
        });
    }
}

// An answer is sorted into confirmed, refused or skipped. Skipped means that the message says
// nothing about the request, so a caller waiting for an answer must keep waiting rather than fail.
TEST(OkxMessageBuilder, ReadsOkxsAnswersToTheLoginAndToEachRequest) {
    KN_LOAD_FIXTURE(login_ok, "okx/v5/ws/private/login.response.json");
    KN_LOAD_FIXTURE(login_error, "okx/v5/ws/private/login.error.response.json");
    KN_LOAD_FIXTURE(subscribe_error, "okx/v5/ws/private/positions.subscribe.error.response.json");
    const auto b = builder("s", 1);
    // The login must be answered before anything else is asked of the private stream, and this
    // tells the caller to wait for that answer.
    EXPECT_TRUE(b.awaits_login_answer());
    EXPECT_EQ(b.confirms_login(Message::text(*login_ok)), Confirmation::confirmed());
    // A refusal carries OKX's code and message joined by a space.
    EXPECT_EQ(b.confirms_login(Message::text(*login_error)), Confirmation::refused("60009 Login failed."));
    // The event name alone does not confirm a login: this message is a login event too, but its
    // code is an error, so it is a refusal.
    EXPECT_EQ(b.confirms_login(Message::text(R"({"event":"login","code":"60024","msg":"Wrong passphrase"})")),
              Confirmation::refused("60024 Wrong passphrase"));
    EXPECT_EQ(b.confirms_login(Message::text("pong")), Confirmation::skipped());

    // The entry that every answer below is matched against. The argument text after it is the echo
    // OKX would send for it.
    const SubscriptionMessage entry{"positions", {}, {{"instType", "SWAP"}}};
    const std::string own_arg = R"("arg":{"channel":"positions","instType":"SWAP"})";
    struct Case {
        std::string text;
        // One text is read as an answer to both kinds of request, with a separate expectation for
        // each. This shows that a subscription's echo does not confirm an unsubscription, or the
        // other way round.
        Confirmation subscription, unsubscription;
    };
    // An echo confirms only when both its event and its argument match: the OPTION echo has the
    // right channel and event and is still skipped. The error answer refuses either kind of
    // request, even though the request it quotes is for FUTURES and not for the entry asked about.
    const std::vector<Case> cases = {
        {R"({"event":"subscribe",)" + own_arg + R"(,"connId":"a"})", Confirmation::confirmed(),
         Confirmation::skipped()},
        {R"({"event":"unsubscribe",)" + own_arg + R"(,"connId":"a"})", Confirmation::skipped(),
         Confirmation::confirmed()},
        // Another entry's echo, a push of the channel and the heartbeat's answer are no answers.
        {R"({"event":"subscribe","arg":{"channel":"positions","instType":"OPTION"}})", Confirmation::skipped(),
         Confirmation::skipped()},
        {R"({)" + own_arg + R"(,"data":[]})", Confirmation::skipped(), Confirmation::skipped()},
        {"pong", Confirmation::skipped(), Confirmation::skipped()},
        {*subscribe_error,
         Confirmation::refused(
             R"(60012 Invalid request: {"op": "subscribe", "argss":[{ "channel" : "positions", "instType" : "FUTURES"}]})"),
         Confirmation::refused(
             R"(60012 Invalid request: {"op": "subscribe", "argss":[{ "channel" : "positions", "instType" : "FUTURES"}]})")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b.confirms_subscription(entry, Message::text(c.text)), c.subscription) << c.text;
        EXPECT_EQ(b.confirms_unsubscription(entry, Message::text(c.text)), c.unsubscription) << c.text;
    }
}

// Both secrets contain the word planted, so a single search of the captured log covers the two of
// them.
TEST(OkxMessageBuilder, LogsRequestsButNeverTheLoginOrItsSecrets) {
    platform::log::ScopedCapture capture;
    // No clock is passed, so the builder uses its default one; nothing below depends on the time.
    const auto b = okx::MessageBuilderOkx(Environment::Mainnet, "the-key", "planted-secret", "planted-passphrase",
                                          okx::ApiType::InverseContract, okx::EndpointKind::WebsocketPrivate);
    const auto login = b.build_auth_message();
    // The payload may contain the passphrase, which OKX's login sends as it is, but the secret
    // must appear only through the signature. Hence the payload is searched for the secret alone.
    EXPECT_EQ(login.payload.find("planted-secret"), std::string::npos);
    (void)b.build_subscribe_message({"positions", {}, {{"instType", "SWAP"}}});
    // This also proves that the capture works. Without a line that is known to be logged, the
    // search below would pass on an empty log.
    EXPECT_TRUE(capture->logged(
        {.level = platform::log::Level::Info,
         .target = "ri_vevizidav::okx::message_builder",
         .message =
             R"([build_message] Websocket subscription message {"args":[{"channel":"positions","instType":"SWAP"}],"op":"subscribe"})"}))
        << capture->report();
    const auto logs = capture->dump();
    // The login was built while the capture was active, so a login written to the log would be
    // found here by its passphrase.
    EXPECT_EQ(logs.find("planted"), std::string::npos) << logs;
}

}  // namespace
}  // namespace ws_private_message_builder_test
