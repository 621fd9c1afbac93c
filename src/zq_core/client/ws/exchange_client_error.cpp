/*
 * Builds the client's errors and renders them in three ways: a sentence for people, a structured
 * form for debugging, and the underlying cause. Each factory pairs a kind with the payload that
 * kind needs, and the renderings switch on the kind to decide which payload to read. The pairing
 * must therefore stay in step across the factories and all three switches.
 */
#include "zq_core/client/ws/exchange_client_error.h"

#include <fmt/format.h>

namespace zq_core::client::ws {

using Error = WsExchangeClientError;

// Kinds with a single text put it in the first place and leave the second empty; the renderings
// read only the first for them.
Error Error::initial_connection(std::string address) {
    return {Kind::InitialConnection, Texts{std::move(address), {}}};
}
Error Error::serialization(platform::json::Error error) { return {Kind::Serialization, std::move(error)}; }
Error Error::send(platform::net::ws::Message message) { return {Kind::Send, std::move(message)}; }
// Keeps the unsent item in the error, though none of the renderings below prints its content.
Error Error::queue_send(WsOutboundMessage item) { return {Kind::QueueSend, std::move(item)}; }
Error Error::close() { return {Kind::Close, std::monostate{}}; }
Error Error::receive() { return {Kind::Receive, std::monostate{}}; }
// The timeout comes first and the topic second, whereas a refusal has the topic first. Both
// arguments are strings, so a swap would compile and show only in the wording.
Error Error::subscription_timeout(std::string timeout, std::string topic) {
    return {Kind::SubscriptionTimeout, Texts{std::move(timeout), std::move(topic)}};
}
Error Error::topic_already_subscribed(std::string topic) {
    return {Kind::TopicAlreadySubscribed, Texts{std::move(topic), {}}};
}
Error Error::topic_not_found(std::string topic) { return {Kind::TopicNotFound, Texts{std::move(topic), {}}}; }
Error Error::end_of_stream() { return {Kind::EndOfStream, std::monostate{}}; }
Error Error::subscription_refused(std::string topic, std::string text) {
    return {Kind::SubscriptionRefused, Texts{std::move(topic), std::move(text)}};
}

// With the timeout "5s" and the topic "orders", the result is "Timeout after 5s when subscribing
// to 'orders'".
std::string Error::display() const {
    switch (kind_) {
        case Kind::InitialConnection:
            return fmt::format("Failed to establish websocket connection to '{}'", texts().first);
        case Kind::Websocket: return "Websocket error: " + websocket()->display();
        // std::get throws if the payload is of another type, so this kind must always be built
        // with a JSON error.
        case Kind::Serialization: return "Serialization error: " + std::get<platform::json::Error>(payload_).display();
        case Kind::Send: return "Send error: channel closed";
        case Kind::QueueSend: return "Send error: sending on a closed channel";
        case Kind::Close: return "Close error: channel closed";
        case Kind::Receive: return "Receive error: receiving on a closed channel";
        case Kind::SubscriptionTimeout:
            return fmt::format("Timeout after {} when subscribing to '{}'", texts().first, texts().second);
        case Kind::TopicAlreadySubscribed: return fmt::format("Topic '{}' is already subscribed", texts().first);
        case Kind::TopicNotFound: return fmt::format("Topic '{}' has not been subscribed before", texts().first);
        case Kind::EndOfStream: return "Websocket stream had ended";
        case Kind::SubscriptionRefused:
            return fmt::format("Topic '{}' was refused by the exchange: {}", texts().first, texts().second);
    }
    // Reached only by a value outside the listed kinds. Without a default case the compiler can
    // warn when a new kind is not handled above.
    return {};
}

// Gives the next link of the error chain. The channel kinds have no error object to pass on, so
// their cause is made from a fixed text that matches the end of their display line.
std::optional<domain::GeneralError> Error::source() const {
    switch (kind_) {
        case Kind::Websocket: return ws_error_cause(*websocket());
        case Kind::Serialization: {
            const auto& error = std::get<platform::json::Error>(payload_);
            return as_cause(error, error.display());
        }
        case Kind::Send:
        case Kind::Close: return domain::GeneralError("channel closed");
        case Kind::QueueSend: return domain::GeneralError("sending on a closed channel");
        case Kind::Receive: return domain::GeneralError("receiving on a closed channel");
        // The remaining kinds begin with this client and have nothing beneath them; their display
        // text already tells everything.
        default: return std::nullopt;
    }
}

// Builds up to two links: the WebSocket error itself and, where it names a source, that source's
// text below it. Without one the chain ends at the WebSocket error.
domain::GeneralError ws_error_cause(const platform::net::ws::WsError& error) {
    std::optional<domain::GeneralError> underlying;
    // Copies the text into a string, so the cause owns what it shows.
    if (const auto text = error.source()) underlying.emplace(std::string(*text));
    return as_cause(error, error.display(), std::move(underlying));
}

// Writes the kind's name with its payload in parentheses, the texts quoted: the timeout above
// becomes SubscriptionTimeout("5s", "orders").
std::string Error::debug() const {
    const auto quoted = [](const std::string& text) { return platform::text::debug(text); };
    switch (kind_) {
        case Kind::InitialConnection: return "InitialConnection(" + quoted(texts().first) + ")";
        case Kind::Websocket: return "Websocket(" + websocket()->debug() + ")";
        case Kind::Serialization:
            return "Serialization(" + quoted(std::get<platform::json::Error>(payload_).display()) + ")";
        // The channel kinds print a fixed placeholder, so a message that could not be sent, which
        // may be a login, does not appear in debug output.
        case Kind::Send: return "Send(SendError(..))";
        case Kind::QueueSend: return "QueueSend(SendError(..))";
        case Kind::Close: return "Close(SendError(..))";
        case Kind::Receive: return "Receive(RecvError)";
        case Kind::SubscriptionTimeout:
            return "SubscriptionTimeout(" + quoted(texts().first) + ", " + quoted(texts().second) + ")";
        case Kind::TopicAlreadySubscribed: return "TopicAlreadySubscribed(" + quoted(texts().first) + ")";
        case Kind::TopicNotFound: return "TopicNotFound(" + quoted(texts().first) + ")";
        case Kind::EndOfStream: return "EndOfStream";
        case Kind::SubscriptionRefused:
            return "SubscriptionRefused(" + quoted(texts().first) + ", " + quoted(texts().second) + ")";
    }
    return {};
}

}  // namespace zq_core::client::ws
