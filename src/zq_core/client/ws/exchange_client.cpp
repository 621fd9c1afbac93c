/*
 * Builds a client around one reconnecting stream. connect creates an outbound queue, an inbound
 * broadcast and a separate login queue, opens the stream, and only then starts the writer, the
 * reader and the optional heartbeat, which share one close token. The client keeps the sending end
 * of the outbound queue and the source of that token, so callers act on the connection through the
 * tasks and never touch it directly.
 */
#include "zq_core/client/ws/exchange_client.h"

#include <boost/asio/this_coro.hpp>

#include "platform/async/task.h"
#include "platform/log/log.h"
#include "zq_core/client/ws/client_log.h"
#include "zq_core/client/ws/reconnecting_stream.h"
#include "zq_core/client/ws/tasks.h"
#include "zq_core/client/ws/topic_holds.h"

namespace zq_core::client::ws {

using platform::async::Awaitable;
using platform::net::ws::Message;

// Filled by position at the end of connect, so the order of these fields must match the braces
// there.
struct WsExchangeClient::Parts {
    std::string client_id;
    std::shared_ptr<SubscriptionSet> subscriptions;
    std::shared_ptr<const WsMessageBuilder> builder;
    WsRetryConfig retry_config;
    platform::async::UnboundedSender<WsOutboundMessage> outbound;
    platform::async::InactiveReceiver<SharedMessage> inbound;
    platform::async::StopSource close;
    platform::async::StopToken ended;
};

WsExchangeClient::WsExchangeClient(Parts parts)
    : client_id(std::move(parts.client_id)),
      subscriptions(std::move(parts.subscriptions)),
      holds_(std::make_shared<Holds>()),
      builder_(std::move(parts.builder)),
      retry_config_(parts.retry_config),
      outbound_(std::move(parts.outbound)),
      inbound_(std::move(parts.inbound)),
      close_(std::move(parts.close)),
      ended_(std::move(parts.ended)) {}

// A destructor cannot wait for the tasks, so it only gives the signal; a token taken earlier from
// ended() tells when they are really gone.
WsExchangeClient::~WsExchangeClient() { close_.fire(); }

namespace {

// Queues the login and one subscription per recorded entry for the connection just opened; the stream sends
// them on it before anything else.
SharedFn<void()> login_routine(std::string id, platform::async::UnboundedSender<WsOutboundMessage> login,
                               std::shared_ptr<const WsMessageBuilder> builder,
                               std::shared_ptr<SubscriptionSet> subscriptions) {
    // The closure owns its id, sender, builder and set, because it runs again on later
    // connections, long after connect has returned. The login is queued first, as the queue's
    // order is the order on the wire.
    return SharedFn<void()>([id = std::move(id), login = std::move(login), builder = std::move(builder),
                             subscriptions = std::move(subscriptions)] {
        if (!login.send(WsOutboundMessage::authentication(builder->build_auth_message()))) {
            KN_LOG_ERROR(log_target, "[{}] Failed to send authentication message on websocket connect: {}", id,
                         "\"SendError(..)\"");
        }
        // Works on a snapshot, so the set may change while the frames are built. On the first
        // opening it has no entries, since nobody can subscribe before connect returns, and only
        // the login is queued.
        for (auto& entry : subscriptions->snapshot()) {
            auto item = WsOutboundMessage::subscription(builder->build_subscribe_message(entry), entry);
            // Read from the set for each entry at this moment, so the answer can differ from one
            // reconnection to the next.
            item.may_be_refused = subscriptions->refusal_allowed(entry);
            if (login.send(std::move(item))) {
                log_line(builder->log_lines().resubscribing, id, platform::text::debug(entry));
            } else {
                KN_LOG_ERROR(log_target, "[{}] (establish) Error sending subscription message: {}", id,
                             "\"SendError(..)\"");
            }
        }
    });
}

}  // namespace

Awaitable<std::expected<std::shared_ptr<WsExchangeClient>, WsExchangeClientError>> WsExchangeClient::connect(
    WsClientConfig config) {
    auto [outbound, outbound_rx] = platform::async::unbounded_queue<WsOutboundMessage>();
    auto [inbound, inbound_idle] = platform::async::backpressured_broadcast<SharedMessage>(inbound_capacity);
    auto [login, login_rx] = platform::async::unbounded_queue<WsOutboundMessage>();
    auto subscriptions = std::make_shared<SubscriptionSet>();

    // The id and the builder are copied here, not moved, because the code below still needs them.
    // The login sender goes into the routine, which leaves the stream's policy as its holder.
    auto policy =
        domain::chain_on_connect(std::move(config.reconnect_policy),
                                 login_routine(config.client_id, std::move(login), config.builder, subscriptions));
    // With a heartbeat, a connection silent for three of its intervals is taken as dropped (or for the interval and
    // timeout of the keep-alive the venue asked of it: the reconnecting stream asks the builder at each opening).
    std::optional<std::chrono::nanoseconds> silence_limit;
    // An interval of 20 s gives a limit of 60 s; the floor of 1 ms keeps a zero interval from
    // producing a zero limit.
    if (config.heartbeat_config) {
        silence_limit =
            std::max<std::chrono::nanoseconds>(config.heartbeat_config->interval * 3, std::chrono::milliseconds(1));
    }
    // Every task and every connection of the stream holds a share, so `ended` fires once all are gone.
    auto [alive, ended] = platform::async::hold_signal();
    // Has to be set before args copies the options, or the connections would not hold a share and
    // `ended` could fire while one is open.
    config.connect_options.held_while_open = alive;
    // A named value, not a braced temporary: g++ 12 destroys a temporary argument of a coroutine call twice.
    EstablishArgs args{config.builder, config.client_id, config.connect_options, policy.line_prefix};
    auto stream =
        co_await ReconnectingStream::open(std::move(args), std::move(policy), std::move(login_rx), silence_limit);
    if (!stream) co_return std::unexpected(WsExchangeClientError(std::move(stream.error())));

    auto [close, close_token] = platform::async::stop_signal();
    auto ex = co_await boost::asio::this_coro::executor;
    // Refers into config, so client_id may be moved out only after the last use of id below.
    const auto& id = config.client_id;
    // The writer takes the only receiving end of the outbound queue. The reader and the heartbeat
    // get its sender, so whatever they send also goes through the writer, in order.
    platform::async::spawn(ex,
                           detail::writer_task(id, *stream, std::move(outbound_rx), config.builder, close_token, alive),
                           "websocket writer " + id);
    platform::async::spawn(
        ex, detail::reader_task(id, *stream, outbound, std::move(inbound), config.builder, close_token, alive),
        "websocket reader " + id);
    if (config.heartbeat_config) {
        platform::async::spawn(
            ex, detail::heartbeat_task(id, outbound, config.builder, *config.heartbeat_config, close_token, alive),
            "websocket heartbeat " + id);
    }
    // Drops the shares held by this function, so that only the tasks and the connections keep
    // `ended` from firing.
    alive.reset();
    config.connect_options.held_while_open.reset();
    // The constructor is private, so make_shared could not call it and the object is created with
    // new.
    co_return std::shared_ptr<WsExchangeClient>(new WsExchangeClient(
        Parts{std::move(config.client_id), std::move(subscriptions), std::move(config.builder), config.retry_config,
              std::move(outbound), std::move(inbound_idle), std::move(close), std::move(ended)}));
}

// Each call activates a further receiver from the idle one the client keeps, which itself stays as
// it is.
platform::async::BackpressuredReceiver<SharedMessage> WsExchangeClient::message_receiver() const {
    return inbound_.activate();
}

}  // namespace zq_core::client::ws
