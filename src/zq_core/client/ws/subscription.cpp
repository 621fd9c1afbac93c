// Subscribing and unsubscribing topics of a running private stream: one routine for both directions.

#include <algorithm>

#include "platform/async/race.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/duration.h"
#include "zq_core/client/ws/client_log.h"
#include "zq_core/client/ws/exchange_client.h"

namespace zq_core::client::ws {

using platform::async::Awaitable;
using platform::net::ws::Message;
using Result = std::expected<void, WsExchangeClientError>;

Awaitable<Result> WsExchangeClient::subscribe_topic(std::vector<domain::SubscriptionMessage> entries) const {
    return change(std::move(entries), Direction::Subscribe);
}

Awaitable<Result> WsExchangeClient::unsubscribe_topic(std::vector<domain::SubscriptionMessage> entries) const {
    return change(std::move(entries), Direction::Unsubscribe);
}

// Entries go one at a time, in order, and the first failure ends the call without undoing the
// earlier ones: if the second of three is refused, the first stays recorded and the third is never
// queued. The timeout runs per entry, so at 10 seconds three entries may take nearly 30. An empty
// list succeeds at once.
Awaitable<Result> WsExchangeClient::change(std::vector<domain::SubscriptionMessage> entries,
                                           Direction direction) const {
    const bool subscribing = direction == Direction::Subscribe;
    // Opened before anything is queued, so no answer can be missed.
    auto receiver = message_receiver();
    for (const auto& entry : entries) {
        // Checked just before each entry is queued, not up front, so an entry listed twice fails
        // here the second time, its first turn having recorded it.
        if (subscribing && subscriptions->contains(entry))
            co_return std::unexpected(WsExchangeClientError::topic_already_subscribed(entry.topic));
        if (!subscribing && !subscriptions->contains(entry))
            co_return std::unexpected(WsExchangeClientError::topic_not_found(entry.topic));

        // Kept in a local because send_until_confirmed() takes it by reference and queues the same
        // message again on each resend.
        auto item = subscribing ? WsOutboundMessage::subscription(builder_->build_subscribe_message(entry))
                                : WsOutboundMessage::unsubscription(builder_->build_unsubscribe_message(entry));
        if (auto queued = outbound_.send(item); !queued)
            co_return std::unexpected(WsExchangeClientError::queue_send(std::move(queued.error().value)));

        // A confirmation beats a timer firing in the same turn.
        auto outcome = co_await platform::async::race(platform::async::RaceStart::InOrder,
                                                      send_until_confirmed(entry, item, receiver, direction),
                                                      platform::async::sleep(retry_config_.timeout));
        const auto& lines = builder_->log_lines();
        // Index 1 is the sleep: the time ran out before any answer.
        if (outcome.index() == 1) {
            log_line(lines.topic_timeout, client_id, subscribing ? "subscribing to" : "unsubscribing from",
                     entry.topic);
            co_return std::unexpected(WsExchangeClientError::subscription_timeout(
                platform::text::duration_debug(retry_config_.timeout), entry.topic));
        }
        auto& answer = std::get<0>(outcome);
        if (!answer) {
            // Only a refusal carries the exchange's text and gets a line here; any other error is
            // just returned to the caller.
            if (const auto* refusal = answer.error().refusal()) {
                log_line(lines.topic_refused, client_id, answer.error().display(), *refusal);
            }
            co_return std::unexpected(std::move(answer.error()));
        }
        // Recorded only once the confirmation has won: a timed-out or cancelled entry never is.
        if (subscribing) {
            subscriptions->insert(entry);
            log_line(lines.subscribed, client_id, entry.topic);
        } else {
            subscriptions->erase(entry);
            log_line(lines.unsubscribed, client_id, entry.topic);
        }
    }
    if (subscribing) KN_LOG_DEBUG(log_target, "Finished subscription.");
    co_return Result{};
}

// Reads on until the builder accepts or refuses a message for the entry. While nothing has answered for a
// retry interval, the message goes out again, at most `max_retries` times.
Awaitable<Result> WsExchangeClient::send_until_confirmed(
    const domain::SubscriptionMessage& entry, const WsOutboundMessage& item,
    platform::async::BackpressuredReceiver<SharedMessage>& receiver, Direction direction) const {
    const bool subscribing = direction == Direction::Subscribe;
    // With 5 retries, a 1 second interval and a 10 second timeout, the message queued by change()
    // is repeated after about 1, 2, 3, 4 and 5 seconds; the rest of the time is spent only
    // listening.
    auto resends_left = retry_config_.retry.max_tries();
    // With `max_retries` at 0 no answer is awaited: change() records the entry as soon as its
    // message is queued.
    if (resends_left == 0) co_return Result{};
    // A zero interval would re-send without pause.
    const auto interval =
        std::max<std::chrono::nanoseconds>(retry_config_.retry.retry_interval, std::chrono::milliseconds(1));
    // A fixed deadline rather than a fresh sleep per turn: unrelated messages loop back without
    // moving it, so a busy stream cannot put off the resend.
    auto resend_at = platform::async::Clock::now() + interval;
    for (;;) {
        std::optional<std::expected<SharedMessage, platform::async::BroadcastRecvError>> received;
        if (resends_left > 0) {
            auto outcome = co_await platform::async::race(platform::async::RaceStart::InOrder, receiver.recv(),
                                                          platform::async::sleep_until(resend_at));
            if (outcome.index() == 0) received = std::move(std::get<0>(outcome));
        } else {
            // With the resends used up no timer is needed here; the timeout in change() bounds
            // this wait.
            received = co_await receiver.recv();
        }
        // The outer optional is empty only when the resend timer won; an error of the receiver is
        // a filled optional, handled below.
        if (!received) {
            KN_LOG_WARN(log_target, "[{}]: Trying to {} topic '{}'.", client_id,
                        subscribing ? "subscribe to" : "unsubscribe from", entry.topic);
            if (outbound_.send(item)) --resends_left;  // a closed queue counts nothing
            resend_at = platform::async::Clock::now() + interval;
            continue;
        }
        // No message can come any more: the reader has ended.
        if (!*received) co_return std::unexpected(WsExchangeClientError::end_of_stream());
        // Unwraps the optional, then the expected, then the shared message.
        const Message& message = ***received;
        const auto answer = subscribing ? builder_->confirms_subscription(entry, message)
                                        : builder_->confirms_unsubscription(entry, message);
        switch (answer.kind) {
            case Confirmation::Kind::Confirmed: co_return Result{};
            case Confirmation::Kind::Refused:
                co_return std::unexpected(WsExchangeClientError::subscription_refused(entry.topic, answer.text));
            // Leaves the switch only; the loop reads the next message.
            case Confirmation::Kind::Skipped: break;
        }
    }
}

}  // namespace zq_core::client::ws
