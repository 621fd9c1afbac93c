/*
 * Opens a private stream and keeps it usable with two background tasks, one on a timer and one
 * driven by inbound messages. Construction runs from address to connection to tasks to REST
 * client, and each step uses what the previous ones produced. The renewal shares its key builder
 * with the connection, while the expiry watch reads the connection's messages and asks it to
 * reconnect. Both tasks race against the stop token of the shared Stream, which is how they end.
 */
#include "ri_vevizidav/binance/ws/private/client.h"

#include <boost/asio/this_coro.hpp>

#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/json/read.h"
#include "platform/log/log.h"
#include "ri_vevizidav/binance/ws/private/message_builder.h"
#include "zq_core/client/ws/private_client.h"

namespace ri_vevizidav::binance::ws::private_ {

namespace {

using platform::async::Awaitable;
using zq_core::client::ws::WsExchangeClient;

// The event name of a stream message, where it has one.
struct StreamEvent {
    std::string event_type;
};

}  // namespace

}  // namespace ri_vevizidav::binance::ws::private_

// The specialization has to stand outside the client's namespace, which is therefore closed above
// and opened again below. It must also come before is_key_expiry, which parses a StreamEvent.
template <>
struct platform::json::Describe<ri_vevizidav::binance::ws::private_::StreamEvent> {
    using T = ri_vevizidav::binance::ws::private_::StreamEvent;
    static constexpr auto description = json::record<T>("StreamEvent", json::field(&T::event_type, "e"));
};

namespace ri_vevizidav::binance::ws::private_ {

namespace {

// POSTs the listen key again every `interval` (after the previous POST has ended); a failure is logged by the
// builder and the next renewal comes on time.
Awaitable<void> renew(std::shared_ptr<const ListenKeyBuilder> builder, std::chrono::nanoseconds interval,
                      platform::async::StopToken stop) {
    // Builder and interval are parameters and not captures, so the inner coroutine owns them in
    // its own frame and does not depend on the closure.
    auto loop = [](std::shared_ptr<const ListenKeyBuilder> b, std::chrono::nanoseconds every) -> Awaitable<void> {
        for (;;) {
            // Sleeps first because opening the connection has just fetched a key: with an interval
            // of 30 minutes the first renewal comes about 30 minutes after the start.
            co_await platform::async::sleep(every);
            // The POST itself is the purpose, so the returned address is dropped. Ignoring a
            // failure keeps the loop running until its next turn.
            [[maybe_unused]] auto renewed = co_await b->build_url();
        }
    };
    // The loop never returns by itself; only the stop signal winning this race ends the task.
    co_await platform::async::race(platform::async::RaceStart::InOrder, stop.wait(),
                                   loop(std::move(builder), interval));
}

// Text that does not parse as a StreamEvent gives false, so other messages pass by without an
// error.
bool is_key_expiry(const platform::net::ws::Message& message) {
    auto event = platform::json::from_str<StreamEvent>(message.payload);
    return event && event->event_type == "listenKeyExpired";
}

// The stream goes silent once its key has expired: reconnecting opens it again with a fresh key. Holds the
// connection weakly, so that it closes with its owners.
Awaitable<void> watch_expiry(std::weak_ptr<WsExchangeClient> ws,
                             platform::async::BackpressuredReceiver<zq_core::client::ws::SharedMessage> inbound,
                             std::string client_id, std::string_view target, platform::async::StopToken stop) {
    // Captures by reference are valid here because the closure and everything it refers to live in
    // the outer frame, which waits for the race below.
    auto loop = [&]() -> Awaitable<void> {
        for (;;) {
            auto message = co_await inbound.recv();
            if (!message) co_return;  // the connection has ended
            if (!is_key_expiry(**message)) continue;
            KN_LOG_WARN(target, "[{}]: listen key expired, reconnecting", client_id);
            // The strong reference lasts for this one call only; waiting in recv holds none. If
            // the connection is already gone, there is nothing to reconnect.
            if (auto client = ws.lock()) client->reconnect();
        }
    };
    co_await platform::async::race(platform::async::RaceStart::InOrder, stop.wait(), loop());
}

}  // namespace

boost::asio::awaitable<std::expected<Client, WsError>> Client::create(const PrivateMarket& market,
                                                                      StreamSettings settings, std::string api_key,
                                                                      std::string api_secret,
                                                                      std::optional<std::string> client_id,
                                                                      zq_core::domain::Environment environment,
                                                                      zq_core::domain::SharedCache cache) {
    auto address = get_url(market.api_type, environment, EndpointKind::WebsocketPrivate);
    if (!address) co_return std::unexpected(WsError(std::move(address.error())));
    std::string endpoint = "wss://" + std::string(*address);
    std::string id = zq_core::client::ws::private_client_id(market, std::move(client_id));

    // Key and endpoint are copied because both are needed again: the key for the REST client, the
    // endpoint for the finished Client.
    auto builder = std::make_shared<const ListenKeyBuilder>(market, api_key, environment, endpoint);
    // Must be read before the next statement moves from `settings`.
    const auto renewal_interval = settings.renewal_interval;
    auto config = std::move(settings).config(endpoint, id, builder);
    auto connected = co_await WsExchangeClient::connect(std::move(config));
    if (!connected) co_return std::unexpected(WsError(std::move(connected.error())));

    // Released (and with it the connection and both tasks) when the REST side fails.
    auto stream = std::make_shared<Stream>(Stream{std::move(*connected), {}});
    auto executor = co_await boost::asio::this_coro::executor;
    // The tasks receive a token and not the Stream itself; holding the Stream would make them keep
    // alive the very object whose release stops them.
    auto stop = stream->tasks.token();
    platform::async::spawn(executor, renew(builder, renewal_interval, stop), "listen key renewal " + id);
    // The connection is handed over as a weak pointer. The log target is only a view, so the
    // market entry's text must outlive the task, as the string literals in the market constants
    // do.
    platform::async::spawn(
        executor,
        watch_expiry(stream->ws_client, stream->ws_client->message_receiver(), id, market.client_target, stop),
        "listen key expiry " + id);

    auto rest = co_await market.load_rest(std::move(api_key), std::move(api_secret), environment, id, std::move(cache));
    if (!rest) co_return std::unexpected(WsError(std::move(rest.error())));
    // A copy of the REST client's map, so holders of the symbols need not hold the REST client. It
    // has to be made before `*rest` is moved into the result.
    auto symbols = std::make_shared<const models::SymbolInfoMap>((*rest)->unified_symbol_info());
    co_return Client(market, std::move(id), std::move(stream), std::move(*rest), std::move(endpoint),
                     std::move(symbols));
}

}  // namespace ri_vevizidav::binance::ws::private_
