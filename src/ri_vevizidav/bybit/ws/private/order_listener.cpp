#include "ri_vevizidav/bybit/ws/private/order_listener.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/log/log.h"
#include "platform/net/http/endpoint_overrides.h"
#include "ri_vevizidav/bybit/models/stream_message.h"
#include "ri_vevizidav/bybit/models/stream_order_conversion.h"
#include "ri_vevizidav/bybit/ws/order_stream_lines.h"
#include "ri_vevizidav/bybit/ws/private/topic_listener.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

constexpr std::string_view reconnect_target = "bybit::ws::client::private";

namespace net = platform::net::ws;
using zq_core::client::ws::SharedFn;
using zq_core::client::ws::WsExchangeClientError;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedOrderUpdates;

// The stream's logged drops, before whatever the caller's settings do (each failed attempt is the stream's own
// line, order_stream_lines.h).
StreamSettings logging_reconnections(StreamSettings settings, std::string shown) {
    auto& policy = settings.reconnect_config;
    policy.on_disconnected = SharedFn<void()>([then = policy.on_disconnected, shown] {
        KN_LOG_WARN(reconnect_target, "Reconnecting to {}...", shown);
        then();
    });
    return settings;
}

// How a record that did not read is named: its order id, or its place in the push when it has none.
std::string unread_order_id(const platform::json::UnreadElement& unread) {
    auto id = unread.text_member("orderId");
    return id.empty() ? "(record " + std::to_string(unread.index + 1) + " of its push, no order id)" : id;
}

// The address as opened: the market's, through the endpoint overrides.
std::string shown_address(const std::string& endpoint) {
    return platform::net::http::apply_endpoint_overrides(endpoint).value_or(endpoint);
}

// Reads the order stream's frames into unified updates; one per listener, called by its task alone.
class OrderReader {
public:
    explicit OrderReader(const OrderStreamClient& client)
        : target_(client.context()->log_target.empty() ? std::string(client.market().order_listener_target)
                                                       : client.context()->log_target),
          shown_(shown_address(client.endpoint())),
          symbols_(client.unified_symbol_info()),
          context_(client.context()) {}

    std::optional<UnifiedOrderUpdates> read(const net::Message& message) {
        auto parsed = models::parse_stream_message(message.payload);
        if (!parsed) {
            ++skipped_;
            KN_LOG_WARN(order_stream_target, "Failed to deserialize message (skipped {}): {}", skipped_,
                        parsed.error().display());
            KN_LOG_WARN(order_stream_target, "Message not read: {}", models::rejection_reason(message.payload));
            return std::nullopt;
        }
        if (const auto* operation = std::get_if<models::Operation>(&*parsed)) return answered(*operation);
        const auto* orders = std::get_if<models::OrderPush>(&std::get<models::StreamPush>(*parsed));
        if (orders == nullptr) return std::nullopt;
        UnifiedOrderUpdates updates;
        // A record that does not read costs only itself; the others of its push go on.
        for (const auto& unread : orders->data.unread) {
            KN_LOG_WARN(target_, "Order update of order {} skipped: {}", unread_order_id(unread), unread.reason());
        }
        for (const auto& order : orders->data) {
            auto update = models::to_order_update(order, *symbols_, context_->own_symbols);
            if (!update) {
                KN_LOG_WARN(target_, "Order update of order {} skipped: {}", order.orderId, update.error().message());
                continue;
            }
            updates.updates.push_back(std::move(*update));
        }
        if (updates.updates.empty()) return std::nullopt;
        return updates;
    }

private:
    // A reply to the login, a request or a ping. The login's answer opens a connection; a later subscription
    // confirmed is the stream resumed.
    std::optional<UnifiedOrderUpdates> answered(const models::Operation& operation) {
        if (operation.refused()) {
            const bool login = std::holds_alternative<models::Authentication>(operation);
            KN_LOG_ERROR(order_stream_target, "{} refused by Bybit: {}", login ? "Login" : "Request",
                         *operation.ret_msg());
        }
        if (std::holds_alternative<models::Heartbeat>(operation)) return std::nullopt;
        KN_LOG_DEBUG(target_, "Received operation websocket response: {}", models::operation_text(operation));
        if (std::holds_alternative<models::Authentication>(operation)) skipped_ = 0;
        if (operation.refused() || !std::holds_alternative<models::Subscription>(operation) || ++subscriptions_ == 1) {
            return std::nullopt;
        }
        KN_LOG_WARN(reconnect_target, "Reconnected to {}...", shown_);
        return UnifiedOrderUpdates{{}, true};
    }

    std::string target_;
    std::string shown_;
    std::shared_ptr<const models::SymbolInfoMap> symbols_;
    std::shared_ptr<const zq_core::domain::OrderStreamContext> context_;
    int skipped_ = 0;                // frames of the connection that did not read
    std::size_t subscriptions_ = 0;  // confirmations of the order topic seen
};

}  // namespace

boost::asio::awaitable<std::expected<OrderStreamClient, WsError>> open_order_stream(
    const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
    std::optional<std::string> client_id, zq_core::domain::Environment environment, zq_core::domain::SharedCache cache,
    zq_core::domain::OrderStreamContext context) {
    const auto limit = std::chrono::nanoseconds(settings.connect_options.connect_timeout);
    if (auto endpoint = private_stream_address(market.api_type, environment)) {
        settings = logging_reconnections(std::move(settings), shown_address(*endpoint));
    }
    auto market_symbols = std::exchange(context.market_symbols, std::nullopt);
    auto creating =
        Client::create(market, std::move(settings), std::move(api_key), std::move(api_secret), std::move(client_id),
                       environment, std::move(cache), order_stream_rules, std::move(market_symbols));
    auto opened = co_await std::move(creating);
    if (!opened) co_return std::unexpected(WsError(GeneralError(order_stream_error(opened.error(), limit))));
    co_return OrderStreamClient(std::move(*opened),
                                std::make_shared<const zq_core::domain::OrderStreamContext>(std::move(context)));
}

OrderUpdateStream start_order_update_stream(const OrderStreamClient& client) {
    auto reader = std::make_shared<OrderReader>(client);
    const zq_core::domain::SubscriptionMessage entry{std::string(client.market().order_topic), {}, {}};
    zq_core::client::ws::TopicListener<UnifiedOrderUpdates> listener{
        client.client_id(),
        client.market().order_listener_target,
        "order",
        {entry},
        [reader](const net::Message& message) { return reader->read(message); }};
    listener.own_lines = false;
    listener.releases = false;
    auto listening = zq_core::client::ws::listen_topic<UnifiedOrderUpdates>(client.ws_client(), std::move(listener),
                                                                            channel_capacity);
    auto listened = co_await std::move(listening);
    if (!listened) {
        co_return std::unexpected(
            GeneralError(order_stream_error(listened.error(), client.ws_client()->retry_config().timeout)));
    }
    co_return std::move(*listened);
}

std::string order_stream_error(const WsError& error, std::chrono::nanoseconds limit) {
    const auto* failure = error.client_error();
    if (failure == nullptr) return error.unknown() ? error.unknown()->message() : error.to_string();
    if (const auto* cause = failure->websocket()) return order_stream_failure(*cause, limit);
    if (const auto* refusal = failure->refusal()) return "Subscription refused by Bybit: " + *refusal;
    if (failure->kind() == WsExchangeClientError::Kind::SubscriptionTimeout) return order_stream_unanswered(limit);
    return failure->display();
}

}  // namespace ri_vevizidav::bybit::ws::private_
