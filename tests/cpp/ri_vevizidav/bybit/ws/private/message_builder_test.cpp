// The messages of Bybit's private stream as the listeners' builder writes them, and how it reads Bybit's answers.

#include "ri_vevizidav/bybit/ws/private/message_builder.h"

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"
#include "support/text_codes.h"

namespace ri_vevizidav::bybit::ws::private_ {
namespace ws_private_message_builder_test {
namespace {

using platform::net::ws::Message;
using zq_core::client::ws::Confirmation;
using zq_core::domain::CurrencyPair;
using zq_core::domain::SubscriptionMessage;

constexpr const char* secret = "builder-secret-7c1e";
constexpr const char* target = "ri_vevizidav::bybit::linear::ws::message_builder";

MessageBuilderBybit builder(
    std::string key = "builder-key", MillisClock clock = [] { return 1700000000000ULL; }) {
    return {std::move(key), secret, "wss://stream.bybit.com/v5/private", target, std::move(clock)};
}

// The expiry is a JSON number, as Bybit's documented request writes it, on every stream of the builder.
TEST(MessageBuilderBybit, LoginIsSignedAtTheClockPlusTenSecondsWithANumberExpiryAndThePingStandsInWithoutAKey) {
    const auto signature = support::hmac_sha256_hex(secret, "GET/realtime1700000010000");
    EXPECT_EQ(builder().build_auth_message(),
              Message::text(R"({"args":["builder-key",1700000010000,")" + signature + R"("],"op":"auth"})"));

    std::uint64_t now = 1000;
    auto moving = builder("k", [&now] { return now; });
    const auto first = moving.build_auth_message().payload;
    now = 2000;
    EXPECT_NE(moving.build_auth_message().payload, first);
    EXPECT_NE(moving.build_auth_message().payload.find(R"(,12000,)"), std::string::npos);

    EXPECT_EQ(builder("").build_auth_message(), Message::text(R"({"op":"ping"})"));
    EXPECT_FALSE(builder("").awaits_login_answer());  // no login to answer
    EXPECT_EQ(builder().build_ping_message(), Message::text(R"({"op":"ping"})"));
}

TEST(MessageBuilderBybit, EveryStreamAwaitsBybitsAnswersAndTheOrderStreamPingsInTextAlone) {
    const MessageBuilderBybit orders(
        "builder-key", secret, "wss://stream.bybit.com/v5/private", target, [] { return 1700000000000ULL; },
        order_stream_rules);
    const auto signature = support::hmac_sha256_hex(secret, "GET/realtime1700000010000");
    EXPECT_EQ(orders.build_auth_message(),
              Message::text(R"({"args":["builder-key",1700000010000,")" + signature + R"("],"op":"auth"})"));
    EXPECT_TRUE(orders.awaits_login_answer());
    EXPECT_TRUE(orders.awaits_subscription_answers());
    EXPECT_FALSE(orders.heartbeat_ping_frame());
    EXPECT_FALSE(orders.heartbeat_at_start());
    EXPECT_EQ(&orders.log_lines(), &order_stream_lines);
    EXPECT_EQ(orders.confirms_login(Message::text(R"({"success":true,"ret_msg":"","op":"auth","conn_id":"c"})")),
              Confirmation::confirmed());
    EXPECT_EQ(orders.confirms_login(Message::text(R"({"success":false,"ret_msg":"denied","op":"auth","conn_id":"c"})")),
              Confirmation::refused("denied (a wrong key or secret, or the machine's clock off: the login is valid for "
                                    "10s from the machine's time, by Bybit's clock)"));
    EXPECT_EQ(orders.confirms_login(Message::text(R"({"op":"pong","args":["1"],"conn_id":"c"})")),
              Confirmation::skipped());
    EXPECT_EQ(orders.build_subscribe_message({"order.linear", {}, {}}),
              Message::text(R"({"args":["order.linear"],"op":"subscribe"})"));
    // The listeners' stream awaits the same answers, and pings with a frame too.
    EXPECT_TRUE(builder().awaits_login_answer());
    EXPECT_TRUE(builder().awaits_subscription_answers());
    EXPECT_TRUE(builder().answers_pings_in_messages());
    EXPECT_TRUE(builder().heartbeat_ping_frame());
    EXPECT_TRUE(builder().heartbeat_at_start());
    EXPECT_EQ(&builder().log_lines(), &zq_core::client::ws::exchange_client_lines);
}

TEST(MessageBuilderBybit, TopicTexts) {
    struct Case {
        SubscriptionMessage entry;
        std::string topic;
    };
    const CurrencyPair btc("BTC", "USDT");
    const std::vector<Case> cases = {
        {{"position", btc, {}}, "position"},
        {{"wallet", {}, {}}, "wallet"},
        {{"execution", btc, {{"depth", "50"}}}, "execution"},
        {{"order", btc, {}}, "order"},
        {{"order.linear", {}, {}}, "order.linear"},
        {{"greeks", btc, {}}, "greeks"},
        {{"orderbook", btc, {{"depth", "50"}}}, "orderbook.50.BTCUSDT"},
        {{"orderbook", btc, {{"interval", "60"}}}, "orderbook.1.BTCUSDT"},
        {{"kline", btc, {{"interval", "60"}, {"depth", "5"}}}, "kline.60.BTCUSDT"},
        {{"kline_lt", btc, {}}, "kline_lt.1.BTCUSDT"},
        {{"tickers", CurrencyPair("BTC", ""), {}}, "tickers.BTC"},
        {{"POSITION", btc, {}}, "POSITION.BTCUSDT"},
        {{"Orderbook", btc, {{"depth", "50"}}}, "Orderbook.BTCUSDT"},
    };
    for (const auto& c : cases) EXPECT_EQ(topic_text(c.entry), c.topic) << c.entry.topic;

    platform::log::ScopedCapture capture;
    const SubscriptionMessage position{"position", {}, {}};
    EXPECT_EQ(builder().build_subscribe_message(position), Message::text(R"({"args":["position"],"op":"subscribe"})"));
    EXPECT_EQ(builder().build_unsubscribe_message(position),
              Message::text(R"({"args":["position"],"op":"unsubscribe"})"));
    EXPECT_EQ(
        capture->count(
            {.level = platform::log::Level::Info,
             .target = target,
             .message = R"([build_request] Websocket subscription message {"args":["position"],"op":"unsubscribe"})"}),
        1u);
}

TEST(MessageBuilderBybit, OnlyBybitsAnswerToTheSameOperationConfirmsOrRefuses) {
    const SubscriptionMessage wallet{"wallet", {}, {}};
    const auto b = builder();
    struct Case {
        std::string received;
        Confirmation subscription;
        Confirmation unsubscription;
    };
    const std::vector<Case> cases = {
        {R"({"success":true,"ret_msg":"","op":"subscribe","conn_id":"c"})", Confirmation::confirmed(),
         Confirmation::skipped()},
        {R"({"success":false,"ret_msg":"error:handler not found","op":"subscribe","conn_id":"c"})",
         Confirmation::refused("error:handler not found"), Confirmation::skipped()},
        {R"({"success":true,"ret_msg":"","op":"unsubscribe","conn_id":"c"})", Confirmation::skipped(),
         Confirmation::confirmed()},
        {R"({"success":false,"ret_msg":"no such topic","op":"unsubscribe","conn_id":"c"})", Confirmation::skipped(),
         Confirmation::refused("no such topic")},
        {R"({"success":true,"ret_msg":"","op":"auth","conn_id":"c"})", Confirmation::skipped(),
         Confirmation::skipped()},
        {R"({"op":"pong","args":["1675418560633"],"conn_id":"c"})", Confirmation::skipped(), Confirmation::skipped()},
        {R"({"id":"1","topic":"wallet","creationTime":1,"data":[]})", Confirmation::skipped(), Confirmation::skipped()},
        {"not json", Confirmation::skipped(), Confirmation::skipped()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b.confirms_subscription(wallet, Message::text(c.received)), c.subscription) << c.received;
        EXPECT_EQ(b.confirms_unsubscription(wallet, Message::text(c.received)), c.unsubscription) << c.received;
    }
}

}  // namespace
}  // namespace ws_private_message_builder_test
}  // namespace ri_vevizidav::bybit::ws::private_
