// The texts of the private-stream client: error displays and debug forms, how messages show in its logs, and the
// order stream's words for a failure in its exchange's name.

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/client/ws/connection.h"
#include "zq_core/client/ws/exchange_client_error.h"
#include "zq_core/client/ws/order_stream.h"
#include "zq_core/client/ws/outbound_message.h"
#include "zq_core/client/ws/ws_error.h"

namespace zq_core::client::ws {
namespace texts_test {
namespace {

using platform::net::ws::Message;
using platform::net::ws::WsErrorKind;
using Error = WsExchangeClientError;

// Each row pairs the display and debug text of one error with the expected two. Display is the
// sentence for people; debug names the kind and its arguments, so the two have to be checked
// apart.
TEST(WsClientTexts, ErrorDisplaysAndDebugForms) {
    // Spelled out in full because a bare `WsError` in this namespace is the client's own error,
    // which wraps this one.
    const platform::net::ws::WsError refused(WsErrorKind::io, "Connection refused");
    // Generic, since the rows mix two error types; both texts are taken at once, so the table
    // holds plain strings.
    const auto row = [](const auto& e) { return std::pair{platform::text::display(e), platform::text::debug(e)}; };
    // Errors about a closed channel carry a message or none, yet their debug form is just
    // "SendError(..)", so the payload does not reach a log. Wrapping adds a layer each time:
    // end_of_stream shows "Websocket stream had ended" alone and "Websocket client: Websocket
    // stream had ended" inside a `WsError`.
    const std::vector<std::pair<std::pair<std::string, std::string>, std::pair<std::string, std::string>>> cases = {
        {row(Error::initial_connection("wss://x:443")),
         {"Failed to establish websocket connection to 'wss://x:443'", "InitialConnection(\"wss://x:443\")"}},
        {row(Error(refused)),
         {"Websocket error: IO error: Connection refused", "Websocket(Io(\"Connection refused\"))"}},
        {row(Error::serialization(platform::json::Error("expected value"))),
         {"Serialization error: expected value", "Serialization(\"expected value\")"}},
        {row(Error::send(Message::text("m"))), {"Send error: channel closed", "Send(SendError(..))"}},
        {row(Error::queue_send(WsOutboundMessage::subscription(Message::text("sub:a")))),
         {"Send error: sending on a closed channel", "QueueSend(SendError(..))"}},
        {row(Error::close()), {"Close error: channel closed", "Close(SendError(..))"}},
        {row(Error::receive()), {"Receive error: receiving on a closed channel", "Receive(RecvError)"}},
        {row(Error::subscription_timeout("10s", "position")),
         {"Timeout after 10s when subscribing to 'position'", "SubscriptionTimeout(\"10s\", \"position\")"}},
        {row(Error::topic_already_subscribed("a")),
         {"Topic 'a' is already subscribed", "TopicAlreadySubscribed(\"a\")"}},
        {row(Error::topic_not_found("a")), {"Topic 'a' has not been subscribed before", "TopicNotFound(\"a\")"}},
        {row(Error::end_of_stream()), {"Websocket stream had ended", "EndOfStream"}},
        {row(Error::subscription_refused("a", "no such topic")),
         {"Topic 'a' was refused by the exchange: no such topic", "SubscriptionRefused(\"a\", \"no such topic\")"}},
        {row(WsError(refused)),
         {"Websocket error: IO error: Connection refused", "Websocket(Io(\"Connection refused\"))"}},
        {row(WsError(Error::end_of_stream())),
         {"Websocket client: Websocket stream had ended", "WebsocketClient(EndOfStream)"}},
        {row(WsError::serialization(platform::json::Error("bad"))),
         {"Serialization error: bad", "Serialization(\"bad\")"}},
        {row(WsError::invalid_message()), {"Received a non-text message from the websocket stream", "InvalidMessage"}},
        {row(WsError::invalid_params("p")), {"Invalid params: p", "InvalidParams(\"p\")"}},
        {row(WsError::initial_base_url("u")), {"Failed to construct base url: u", "InitialBaseUrl(\"u\")"}},
        {row(WsError(domain::GeneralError("no support yet"))), {"Unknown: no support yet", "Unknown(no support yet)"}},
        {std::pair{WsConnection::retries_exhausted_error().display(), WsConnection::retries_exhausted_error().debug()},
         {"IO error: Exhausted from retries", "Io(\"Exhausted from retries\")"}},
    };
    // The expectations do not stop the loop, so one run reports every row that differs.
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual.first, expected.first);
        EXPECT_EQ(actual.second, expected.second);
    }
}

// The messages along an error's chain of sources, outermost first.
template <class E>
std::vector<std::string> source_chain(const E& error) {
    // The error's own message is left out: the list begins with its first source and stays empty
    // when there is none.
    std::vector<std::string> out;
    // Held in a local for the whole walk, because the loop's first pointer points into it; walking
    // from a temporary would leave that pointer dangling.
    const auto source = error.source();
    // The first step takes the address of the held source; the later ones follow the pointers
    // `source()` returns until it gives null.
    for (const domain::GeneralError* e = source ? &*source : nullptr; e != nullptr; e = e->source()) {
        out.push_back(e->message());
    }
    return out;
}

TEST(WsClientTexts, ErrorSourcesDownToThePlatformFailure) {
    const platform::net::ws::WsError refused(WsErrorKind::io, "Connection refused");
    using Chain = std::vector<std::string>;
    // A platform failure contributes two entries: its display with the "IO error: " prefix, then
    // the bare reason. Wrapped in a client error and that in a `WsError`, the chain has three
    // entries, as the client error's own text comes first. Errors built from texts alone, such as
    // a timeout, have no source and give an empty chain.
    const std::vector<std::pair<Chain, Chain>> cases = {
        {source_chain(Error(refused)), {"IO error: Connection refused", "Connection refused"}},
        {source_chain(Error::serialization(platform::json::Error("expected value"))), {"expected value"}},
        {source_chain(Error::send(Message::text("m"))), {"channel closed"}},
        {source_chain(Error::queue_send(WsOutboundMessage::subscription(Message::text("sub:a")))),
         {"sending on a closed channel"}},
        {source_chain(Error::close()), {"channel closed"}},
        {source_chain(Error::receive()), {"receiving on a closed channel"}},
        {source_chain(Error::initial_connection("wss://x:443")), {}},
        {source_chain(Error::subscription_timeout("10s", "position")), {}},
        {source_chain(Error::topic_not_found("a")), {}},
        {source_chain(Error::end_of_stream()), {}},
        {source_chain(WsError(refused)), {"IO error: Connection refused", "Connection refused"}},
        {source_chain(WsError(Error(refused))),
         {"Websocket error: IO error: Connection refused", "IO error: Connection refused", "Connection refused"}},
        {source_chain(WsError(Error::end_of_stream())), {"Websocket stream had ended"}},
        {source_chain(WsError::serialization(platform::json::Error("bad"))), {"bad"}},
        {source_chain(WsError::invalid_message()), {}},
        {source_chain(WsError::invalid_params("p")), {}},
        {source_chain(WsError(domain::GeneralError("no support yet"))), {"no support yet"}},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);

    // The sources keep the errors themselves, not only their texts.
    const auto wrapped = WsError(Error(refused)).source();
    // The asserts stop the test before the dereferences that follow; an expectation would carry on
    // into an empty source or a null pointer.
    ASSERT_TRUE(wrapped);
    ASSERT_NE(wrapped->get_if<Error>(), nullptr);
    EXPECT_EQ(wrapped->get_if<Error>()->kind(), Error::Kind::Websocket);
    // `get_if` recovers the typed error, so a caller can still tell the kind of failure after it
    // has been wrapped twice.
    const auto* platform_error = wrapped->source()->get_if<platform::net::ws::WsError>();
    ASSERT_NE(platform_error, nullptr);
    EXPECT_EQ(*platform_error, refused);
}

TEST(WsClientTexts, MessagesAsTheLogsShowThem) {
    // The byte 0xFF never occurs in UTF-8, so this cannot be shown as text. Its three bytes give
    // the "length=3" below.
    const std::string not_utf8 = "\xFF\xFE\xFD";
    // `shown` is what `message_display` gives and `heartbeat` what `heartbeat_display` gives for
    // the same message.
    struct Case {
        Message message;
        std::string shown;
        std::string heartbeat;
    };
    // A binary payload that is valid UTF-8 shows as its text, and one that is not shows only its
    // length. In the heartbeat form ping and pong are named by frame type, so the pong's "x" does
    // not appear there, text keeps its words, and binary and close messages show nothing.
    const std::vector<Case> cases = {
        {Message::text("abc"), "abc", "abc"},
        {Message::binary("utf8 ok"), "utf8 ok", ""},
        {Message::binary(not_utf8), "Binary Data<length=3>", ""},
        {Message::ping(), "", "Ping frame"},
        {Message::pong("x"), "x", "Pong frame"},
        {Message::close(1000, "bye"), "bye", ""},
        {Message::close(1000), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_display(c.message), c.shown);
        EXPECT_EQ(heartbeat_display(c.message), c.heartbeat);
    }
    // Whatever its kind, a wrapped message must come back unchanged; bytes that are not UTF-8
    // would reveal a detour through text.
    for (auto kind : {WsOutboundMessage::Kind::Heartbeat, WsOutboundMessage::Kind::Authentication,
                      WsOutboundMessage::Kind::Subscription, WsOutboundMessage::Kind::Unsubscription}) {
        auto message = Message::binary(not_utf8);
        EXPECT_EQ(WsOutboundMessage({kind, message}).into_message(), message);
    }
    // The debug form never shows the message: a login carries secrets.
    EXPECT_EQ(platform::text::debug(WsOutboundMessage::authentication(Message::text("secret"))), "Authentication(..)");
}

// Every failure of an order stream's opening or subscription, told in the name the exchange's rows give.
TEST(WsClientTexts, OrderStreamFailuresInTheExchangesName) {
    using namespace std::chrono_literals;
    using NetError = platform::net::ws::WsError;
    // Builds a failure the way `order_stream_error` recognizes it: a fixed opening text, then the
    // exchange's reason. The opening is replaced by words with the exchange's name, and "bad key"
    // stays.
    const auto protocol = [](std::string_view start) {
        return NetError(WsErrorKind::protocol, std::string(start) + "bad key");
    };
    // Platform failures are told apart by kind and by text. Two have the kind `io`: "No answer to
    // the login" becomes the timeout sentence, while "Connection refused" becomes "Failed to
    // connect: ...". A rejected HTTP upgrade shows its body, or "Unknown reason" when that is
    // empty, and not its status code.
    const std::vector<std::pair<WsError, std::string>> cases = {
        {WsError(domain::GeneralError("no symbols")), "no symbols"},
        {WsError::invalid_params("p"), "Invalid params: p"},
        {Error::subscription_refused("orders", "no such topic"), "Subscription refused by Venue: no such topic"},
        {Error::subscription_timeout("10s", "orders"), "No answer to the login and subscription within 300ms"},
        {Error::end_of_stream(), "Websocket stream had ended"},
        {Error(protocol(login_refused_text)), "Login refused by Venue: bad key"},
        {Error(protocol(subscription_refused_text)), "Subscription refused by Venue: bad key"},
        {Error(NetError::http_response(503, "maintenance")), "Connection rejected: maintenance"},
        {Error(NetError::http_response(401, "")), "Connection rejected: Unknown reason"},
        {Error(NetError(WsErrorKind::io, "No answer to the login")),
         "No answer to the login and subscription within 300ms"},
        {Error(NetError(WsErrorKind::io, "Connection refused")), "Failed to connect: IO error: Connection refused"},
    };
    // The 300ms given here is the time shown, even for the timeout error that was built with "10s"
    // of its own.
    for (const auto& [error, text] : cases) EXPECT_EQ(order_stream_error("Venue", error, 300ms), text);
}

TEST(WsClientTexts, DisconnectKinds) {
    // Kinds after which the connection counts as lost for sending; the kinds in the second loop
    // concern a single message, a full queue or the opening and do not count.
    for (auto kind : {WsErrorKind::closed_normally, WsErrorKind::already_closed, WsErrorKind::io, WsErrorKind::tls,
                      WsErrorKind::protocol}) {
        EXPECT_TRUE(WsConnection::is_send_disconnect(platform::net::ws::WsError(kind)));
    }
    for (auto kind : {WsErrorKind::capacity, WsErrorKind::send_queue_full, WsErrorKind::utf8, WsErrorKind::url,
                      WsErrorKind::http_response, WsErrorKind::http_format}) {
        EXPECT_FALSE(WsConnection::is_send_disconnect(platform::net::ws::WsError(kind)));
        // Receiving is judged on a result that holds either a message or an error, hence the error
        // wrapped in `std::unexpected`.
        EXPECT_FALSE(WsConnection::is_receive_disconnect(std::unexpected(platform::net::ws::WsError(kind))));
    }
    // A close frame that was received is a message, not an error, so it does not count as a
    // disconnect by itself.
    EXPECT_FALSE(WsConnection::is_receive_disconnect(Message::close()));
}

}  // namespace
}  // namespace texts_test
}  // namespace zq_core::client::ws
