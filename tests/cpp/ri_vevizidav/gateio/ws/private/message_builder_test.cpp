// The Gate.io private-stream message builder: signed subscriptions, unsubscriptions, the heartbeat, the address and
// the reading of Gate.io's answers, per market.

#include "ri_vevizidav/gateio/ws/private/message_builder.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "support/fixtures.h"
#include "support/gateio_ws_stand_in.h"

namespace ws_private_message_builder_test {
namespace {

namespace json = platform::json;
namespace gate = ri_vevizidav::gateio::ws::private_;
using platform::log::Level;
using platform::net::ws::Message;
using zq_core::client::ws::Confirmation;
using zq_core::domain::Environment;
using zq_core::domain::SubscriptionMessage;

// Pins the clock to one millisecond count, so the time in a message and the signature over it are
// the same on each run. The key is fixed as "the-key", which lets the expected texts spell it out.
// The lambda holds the count by value, so the builder may outlive this call.
gate::MessageBuilderGateIo builder(const gate::PrivateMarket& market, std::string secret, std::uint64_t millis) {
    return gate::MessageBuilderGateIo(market, "the-key", secret, "wss://somewhere/v4/ws", [millis] { return millis; });
}

// The two words in the second member stand where a pair goes. No expected payload contains them,
// so a builder that began to use the pair would fail wherever this entry is used.
const SubscriptionMessage all_positions{"positions", {"it doesn't", "matter"}, {{"contract", "!all"}}};

TEST(GateIoMessageBuilder, SignsSubscriptionsWithGateIosRecipeOverTheTimeTheyCarry) {
    KN_LOAD_FIXTURE(vectors_text, "gateio/auth/ws-sign.derived-vectors.json");
    const auto vectors = json::from_str<json::Value>(*vectors_text);
    ASSERT_TRUE(vectors);
    const std::string secret = *vectors->find("secret")->if_string();
    // Finds the recorded signature by channel name alone, skipping vectors without a SIGN_hex. The
    // time is not part of the lookup, so the futures cases must keep their clocks within second
    // 1545459681, or the recorded signature would belong to another time. A channel that is not
    // found gives an empty string, which the length check below turns into a failure.
    auto sign_of = [&](std::string_view channel) {
        for (const auto& vector : *vectors->find("vectors")->if_array()) {
            const auto* name = vector.find("channel")->if_string();
            if (*name == channel && vector.find("SIGN_hex") != nullptr) return *vector.find("SIGN_hex")->if_string();
        }
        return std::string();
    };
    struct Case {
        const gate::PrivateMarket* market;
        SubscriptionMessage entry;
        std::uint64_t millis;  // the clock; the message carries its whole seconds
        std::string channel;
        std::string payload;
    };
    const std::vector<Case> cases = {
        // Every private futures and options channel begins with the user id: without one, its placeholder.
        {&gate::linear_private, all_positions, 1545459681123, "futures.positions", R"(["0","!all"])"},
        // A given user id goes first; extra parameters and the pair change nothing.
        {&gate::linear_private,
         {"orders", {"BTC", "USD"}, {{"contract", "BTC_USD"}, {"user_id", "20011"}, {"x", "y"}}},
         1545459681999,
         "futures.orders",
         R"(["20011","BTC_USD"])"},
        {&gate::inverse_private,
         {"positions", {}, {{"contract", "BTC_USD"}, {"user_id", "20011"}}},
         1545459681000,
         "futures.positions",
         R"(["20011","BTC_USD"])"},
        {&gate::inverse_private, all_positions, 1545459681500, "futures.positions", R"(["0","!all"])"},
        {&gate::option_private, all_positions, 1630654851000, "options.positions", R"(["0","!all"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        // Integer division cuts the milliseconds off: 1545459681999 gives 1545459681, not the next
        // second. The same text is signed and sent, since a signature over any other time would
        // not match the message.
        const auto time = std::to_string(c.millis / 1000);
        const auto sign = sign_of(c.channel);
        // Stops here on the empty string of a failed lookup, before it could be compared with
        // anything. A signature is 64 bytes, written as 128 hex digits.
        ASSERT_EQ(sign.size(), 128u);
        EXPECT_EQ(sign, support::gateio_channel_signature(secret, c.channel, "subscribe", time));
        const auto message = builder(*c.market, secret, c.millis).build_subscribe_message(c.entry);
        EXPECT_EQ(message.kind, platform::net::ws::MessageKind::text);
        // The text is compared whole, so key order counts: auth, channel, event, payload, time,
        // and within auth KEY, SIGN, method, as capitals sort before small letters. The time is a
        // bare number here, though it is signed as text.
        EXPECT_EQ(message.payload, R"({"auth":{"KEY":"the-key","SIGN":")" + sign +
                                       R"(","method":"api_key"},"channel":")" + c.channel +
                                       R"(","event":"subscribe","payload":)" + c.payload + R"(,"time":)" + time + "}");
    }

    // The documentation's own orders subscription, but for its placeholder signature.
    KN_LOAD_FIXTURE(documented_text, "gateio/ws/futures/orders.subscribe.request.json");
    // Not const, because the auth member is erased in place further down. Both sides are then
    // compared as parsed values, so the fixture's spacing does not matter.
    auto documented = json::from_str<json::Value>(*documented_text);
    ASSERT_TRUE(documented);
    // The user id is given before the contract here and after it in the cases above, yet it has to
    // come first in the payload both times.
    const SubscriptionMessage orders{"orders", {}, {{"user_id", "20011"}, {"contract", "BTC_USD"}}};
    auto built = json::from_str<json::Value>(
        builder(gate::inverse_private, secret, 1545459681000).build_subscribe_message(orders).payload);
    ASSERT_TRUE(built);
    // The signature is left out on both sides because the documented one is a placeholder; the
    // cases above have already checked the real one.
    documented->if_object()->erase("auth");
    built->if_object()->erase("auth");
    EXPECT_EQ(*built, *documented);
}

TEST(GateIoMessageBuilder, WritesChannelsPayloadsAndTimesByTheMarketsRules) {
    // The 987 milliseconds tell cutting from rounding: whole seconds must read 1700000000, while
    // rounding would give 1700000001. The futures heartbeat must keep them in full.
    constexpr std::uint64_t millis = 1700000000987;
    struct Case {
        const gate::PrivateMarket* market;
        SubscriptionMessage entry;
        std::string channel;
        std::string payload;
    };
    // A channel is the market's prefix and the topic. The exception is cross_balances, which goes
    // to "spot." on the linear and option markets but keeps "futures." on the inverse one, and has
    // an empty payload on all three. Topics are matched by exact case: "Orders" still gets its
    // prefix, but is not known as the orders topic, so its contract is dropped and the payload is
    // "[]". A missing user id becomes "0".
    const std::vector<Case> cases = {
        {&gate::linear_private, {"cross_balances", {}, {}}, "spot.cross_balances", "[]"},
        {&gate::linear_private, {"Orders", {}, {{"contract", "BTC_USDT"}}}, "futures.Orders", "[]"},
        // The balances take the user id alone.
        {&gate::linear_private, {"balances", {}, {}}, "futures.balances", R"(["0"])"},
        // A position topic without its contract takes every contract.
        {&gate::linear_private, {"positions", {}, {}}, "futures.positions", R"(["0","!all"])"},
        {&gate::linear_private,
         {"usertrades", {}, {{"contract", "BTC_USDT"}}},
         "futures.usertrades",
         R"(["0","BTC_USDT"])"},
        {&gate::inverse_private, {"cross_balances", {}, {}}, "futures.cross_balances", "[]"},
        {&gate::inverse_private, {"orders", {}, {{"contract", "BTC_USD"}}}, "futures.orders", R"(["0","BTC_USD"])"},
        {&gate::option_private, {"cross_balances", {}, {}}, "spot.cross_balances", "[]"},
        {&gate::option_private,
         {"orders", {}, {{"contract", "BTC_USDT-20211130-65000-C"}, {"user_id", "1001"}}},
         "options.orders",
         R"(["1001","BTC_USDT-20211130-65000-C"])"},
        {&gate::option_private, {"balances", {}, {}}, "options.balances", R"(["0"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        const auto b = builder(*c.market, "s", millis);
        // Parsed and checked member by member, leaving out the signature, which the previous test
        // covers.
        const auto subscription = json::from_str<json::Value>(b.build_subscribe_message(c.entry).payload);
        ASSERT_TRUE(subscription);
        EXPECT_EQ(*subscription->find("channel")->if_string(), c.channel);
        // Written back as compact JSON, so order and quoting are checked too: the user id is a
        // string, "0" and not 0.
        EXPECT_EQ(json::to_string(*subscription->find("payload")), c.payload);
        EXPECT_EQ(json::to_string(*subscription->find("time")), "1700000000");
        // Unsubscriptions name the same channel, without payload or signature.
        EXPECT_EQ(b.build_unsubscribe_message(c.entry).payload,
                  R"({"channel":")" + c.channel + R"(","event":"unsubscribe","time":1700000000})");
    }
    // The heartbeat opens every connection: the futures' counts milliseconds, the options' ("options.ping") seconds.
    const auto b = builder(gate::linear_private, "s", millis);
    EXPECT_EQ(b.build_ping_message(), Message::text(R"({"channel":"futures.ping","time":1700000000987})"));
    // There is no login message of its own: the message meant for authentication is the heartbeat,
    // and the credentials travel in the auth member of each subscription instead.
    EXPECT_EQ(b.build_auth_message(), b.build_ping_message());
    // The inverse market shares the "futures." prefix and the millisecond count, so its heartbeat
    // is the same text as the linear one.
    EXPECT_EQ(builder(gate::inverse_private, "s", millis).build_ping_message(), b.build_ping_message());
    const auto options = builder(gate::option_private, "s", millis);
    EXPECT_EQ(options.build_ping_message(), Message::text(R"({"channel":"options.ping","time":1700000000})"));
    EXPECT_EQ(options.build_auth_message(), options.build_ping_message());
    // An empty secret signs too.
    const auto empty = json::from_str<json::Value>(
        builder(gate::linear_private, "", millis).build_subscribe_message(all_positions).payload);
    // Guards the dereferences below, which need a parsed object with an auth member.
    ASSERT_TRUE(empty);
    const auto sign = *empty->find("auth")->find("SIGN")->if_string();
    EXPECT_EQ(sign.size(), 128u);
    // npos means that no character lies outside the set, so capital hex digits would fail as well.
    EXPECT_EQ(sign.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(sign, support::gateio_channel_signature("", "futures.positions", "subscribe", "1700000000"));
}

TEST(GateIoMessageBuilder, OnlyTheEntrysOwnAnswerConfirmsOrRefusesIt) {
    KN_LOAD_FIXTURE(subscribed, "gateio/ws/futures/positions.subscribe.response.json");
    KN_LOAD_FIXTURE(pong, "gateio/ws/futures/pong.response.json");
    KN_LOAD_FIXTURE(push, "gateio/ws/futures/positions.push.json");
    // A clock of 1 ms falls in second 0, while the unsubscription answer below carries time 1 and
    // still confirms. Answers are matched by channel and event, not by time.
    const auto b = builder(gate::linear_private, "s", 1);
    // An error object gives the refusal its message alone; the code 4 does not reach the caller.
    // The null result beside it plays no part.
    const std::string refused = R"({"time":1,"time_ms":1000,"channel":"futures.positions","event":"subscribe",)"
                                R"("error":{"code":4,"message":"Authentication failed"},"result":null})";
    const std::string unsubscribed =
        R"({"time":1,"channel":"futures.positions","event":"unsubscribe","result":{"status":"success"}})";
    // Each message is put to both questions about the same entry. No row is an answer to both,
    // because the event says which of the two requests was answered.
    struct Case {
        std::string name;
        Message message;
        Confirmation subscription;
        Confirmation unsubscription;
    };
    // Skipped means that the message decides nothing, neither success nor refusal. That must hold
    // for the pong, pushes, other channels, text that is not JSON and close frames, as these can
    // arrive between a request and its answer. An error may be an object with a message or a bare
    // string, and both refuse.
    const std::vector<Case> cases = {
        {"success", Message::text(*subscribed), Confirmation::confirmed(), Confirmation::skipped()},
        {"error", Message::text(refused), Confirmation::refused("Authentication failed"), Confirmation::skipped()},
        {"unsubscribed", Message::text(unsubscribed), Confirmation::skipped(), Confirmation::confirmed()},
        {"the heartbeat's pong", Message::text(*pong), Confirmation::skipped(), Confirmation::skipped()},
        {"a push", Message::text(*push), Confirmation::skipped(), Confirmation::skipped()},
        {"another channel's success",
         Message::text(R"({"time":1,"channel":"futures.orders","event":"subscribe","result":{"status":"success"}})"),
         Confirmation::skipped(), Confirmation::skipped()},
        {"an error with a bare text",
         Message::text(R"({"time":1,"channel":"futures.positions","event":"subscribe","error":"bad"})"),
         Confirmation::refused("bad"), Confirmation::skipped()},
        {"not JSON", Message::text("pong"), Confirmation::skipped(), Confirmation::skipped()},
        {"a close frame", Message::close(1000, "bye"), Confirmation::skipped(), Confirmation::skipped()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b.confirms_subscription(all_positions, c.message), c.subscription) << c.name;
        EXPECT_EQ(b.confirms_unsubscription(all_positions, c.message), c.unsubscription) << c.name;
    }
}

TEST(GateIoMessageBuilder, LogsSubscriptionsWithoutTheirSignatureAndAddressesEachEnvironment) {
    // Opened before the builder is used, because building a message already writes the log lines
    // counted below.
    platform::log::ScopedCapture capture;
    const auto b = builder(gate::linear_private, "planted-secret", 1545459681123);
    const auto message = b.build_subscribe_message(all_positions);
    // The wire message without its auth member, with the other keys in the same order.
    const std::string shown =
        R"({"channel":"futures.positions","event":"subscribe","payload":["0","!all"],"time":1545459681})";
    EXPECT_EQ(b.shown_subscription(message), shown);
    // Exactly one line, although shown_subscription ran as well: building the message logs it,
    // asking for its shown form does not log it again.
    EXPECT_EQ(capture->count({.level = Level::Info,
                              .target = "ri_vevizidav::gateio::linear::ws::private::message_builder",
                              .message = "[build_subscription] Websocket subscription message " + shown}),
              1u)
        << capture->report();
    (void)b.build_ping_message();
    // The heartbeat was built only for its log line. It may be logged in full, as it carries no
    // key or signature.
    EXPECT_EQ(
        capture->count({.level = Level::Info,
                        .message = R"(Websocket heartbeat message {"channel":"futures.ping","time":1545459681123})"}),
        1u);
    // Taken from the message really built, so the search below looks for the signature that could
    // have leaked. An empty signature could not pass unnoticed, since an empty string is found in
    // any text.
    const auto sign = *json::from_str<json::Value>(message.payload)->find("auth")->find("SIGN")->if_string();
    EXPECT_EQ(capture->dump().find(sign), std::string::npos);
    EXPECT_EQ(capture->dump().find("planted-secret"), std::string::npos);

    struct Case {
        const gate::PrivateMarket* market;
        Environment environment;
        // Holds either the address or the error's text, so one table covers both outcomes.
        std::expected<std::string, std::string> address;
    };
    const std::string demo = "not implemented: Demo environment is not supported on GateIO";
    // The futures markets share a host per environment and differ in the last part of the path,
    // usdt or btc. The options have hosts of their own, and only their testnet address ends in a
    // slash. The addresses are compared exactly, so that slash counts.
    const std::vector<Case> cases = {
        {&gate::linear_private, Environment::Mainnet, "wss://fx-ws.gateio.ws/v4/ws/usdt"},
        {&gate::linear_private, Environment::Testnet, "wss://fx-ws-testnet.gateio.ws/v4/ws/usdt"},
        {&gate::linear_private, Environment::Demo, std::unexpected(demo)},
        {&gate::inverse_private, Environment::Mainnet, "wss://fx-ws.gateio.ws/v4/ws/btc"},
        {&gate::inverse_private, Environment::Testnet, "wss://fx-ws-testnet.gateio.ws/v4/ws/btc"},
        {&gate::option_private, Environment::Mainnet, "wss://op-ws.gateio.live/v4/ws"},
        {&gate::option_private, Environment::Testnet, "wss://op-ws-testnet.gateio.live/v4/ws/"},
        {&gate::option_private, Environment::Demo, std::unexpected(demo)},
    };
    for (const auto& c : cases) {
        // Depends on the market and the environment alone; the address handed to a builder has no
        // influence on it.
        auto address = gate::stream_address(*c.market, c.environment);
        if (c.address) {
            // Ends the test before the dereference below, which is undefined when the result holds
            // an error.
            ASSERT_TRUE(address) << address.error().to_string();
            EXPECT_EQ(*address, *c.address);
        } else {
            ASSERT_FALSE(address);
            EXPECT_EQ(address.error().to_string(), c.address.error());
        }
    }
}

}  // namespace
}  // namespace ws_private_message_builder_test
