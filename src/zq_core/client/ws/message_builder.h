#pragma once

// What an exchange gives the generic private-stream client: the stream's address and its messages. One
// builder per exchange market; the client holds it through a shared pointer to const, so every operation
// must be safe to call from several tasks at once.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "platform/async/executor.h"
#include "platform/net/ws/error.h"
#include "platform/net/ws/message.h"
#include "zq_core/domain/subscription_message.h"

namespace zq_core::client::ws {

struct StreamLines;  // stream_lines.h

// A builder's answer to "does this received message confirm this entry?".
struct Confirmation {
    enum class Kind : std::uint8_t { Confirmed, Refused, Skipped };
    Kind kind = Kind::Confirmed;
    std::string text;  // the exchange's reason (Refused only)

    static Confirmation confirmed() { return {Kind::Confirmed, {}}; }
    // The exchange answered this entry with a refusal.
    static Confirmation refused(std::string text) { return {Kind::Refused, std::move(text)}; }
    // Not this entry's answer.
    static Confirmation skipped() { return {Kind::Skipped, {}}; }

    friend bool operator==(const Confirmation&, const Confirmation&) = default;
};

// The keep-alive a venue asks of a connection in its answer to the address request (KuCoin's token answer:
// "pingInterval", "pingTimeout").
struct KeepAlive {
    std::chrono::nanoseconds interval{0};  // a heartbeat this often
    std::chrono::nanoseconds timeout{0};   // answered within this long

    friend bool operator==(const KeepAlive&, const KeepAlive&) = default;
};

class WsMessageBuilder {
public:
    virtual ~WsMessageBuilder() = default;

    // The stream address, asked anew at every opening (a listen key or a token may be fetched first). An error
    // text fails that opening like a refused connection; it is logged, never dialled.
    virtual platform::async::Awaitable<std::expected<std::string, std::string>> build_url() const = 0;
    // The login message: the first frame on every connection.
    virtual platform::net::ws::Message build_auth_message() const = 0;
    virtual platform::net::ws::Message build_subscribe_message(domain::SubscriptionMessage entry) const = 0;
    virtual platform::net::ws::Message build_unsubscribe_message(domain::SubscriptionMessage entry) const = 0;
    // The exchange's own keep-alive message, queued after an empty Ping frame at every heartbeat.
    virtual platform::net::ws::Message build_ping_message() const = 0;

    // Whether a received message answers the entry's subscription. The default, for exchanges that
    // acknowledge nothing: every message confirms.
    virtual Confirmation confirms_subscription(const domain::SubscriptionMessage& entry,
                                               const platform::net::ws::Message& message) const;
    virtual Confirmation confirms_unsubscription(const domain::SubscriptionMessage& entry,
                                                 const platform::net::ws::Message& message) const;

    // Exchanges that answer the login and want nothing else before it: when true, the re-subscriptions of every new
    // connection wait until `confirms_login` accepts a received message (within the opening's connect limit); a
    // refusal fails that opening, which the reconnect policy then retries. The default waits for nothing.
    virtual bool awaits_login_answer() const { return false; }
    virtual Confirmation confirms_login(const platform::net::ws::Message& message) const;
    // Exchanges whose stream counts as connected only once its subscriptions are answered: when true, every new
    // connection's re-subscriptions must each be confirmed (`confirms_subscription`, within the opening's connect
    // limit) before it is handed over; a refusal fails that opening like a refused login. What was read meanwhile
    // (the answers too, the login's included) reaches the receivers first. The default waits for nothing.
    virtual bool awaits_subscription_answers() const { return false; }
    // Whether every heartbeat starts with an empty Ping frame before the exchange's own ping message.
    virtual bool heartbeat_ping_frame() const { return true; }
    // Whether the first heartbeat goes out as the stream starts; otherwise one interval later.
    virtual bool heartbeat_at_start() const { return true; }
    // The keep-alive the venue asked in its answer to the latest `build_url`, where that answer names one: a stream
    // with a heartbeat then beats at its interval, and a connection that hears nothing for its interval and timeout
    // together is stalled. None (the default): the stream's own heartbeat settings.
    virtual std::optional<KeepAlive> asked_keep_alive() const { return std::nullopt; }
    // Whether the venue answers the ping message in a message of its own (a "pong" text): then only its messages
    // tell that a connection is alive, and Pong frames, which the WebSocket layer of a venue whose stream has
    // stopped goes on sending, keep no connection from a stall. False for a stream whose ping is a Ping frame.
    virtual bool answers_pings_in_messages() const { return true; }
    // The lines the stream's mechanics log (stream_lines.h); the default is the framework's own.
    virtual const StreamLines& log_lines() const;

    // Why an opening failed, as the stream's reconnection line shows it; `limit` is the opening's connect limit. The
    // default is the error's own text.
    virtual std::string shown_failure(const platform::net::ws::WsError& error, std::chrono::nanoseconds limit) const;

    // How a (un)subscription message shows in the logs; a builder whose subscriptions carry a signature
    // withholds it here. The default shows the message's text.
    virtual std::string shown_subscription(const platform::net::ws::Message& message) const;
};

}  // namespace zq_core::client::ws
