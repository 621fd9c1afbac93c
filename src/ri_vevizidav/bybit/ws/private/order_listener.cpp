#include "ri_vevizidav/bybit/ws/private/order_listener.h"

#include <memory>
#include <utility>

#include "platform/log/log.h"
#include "ri_vevizidav/bybit/models/stream_message.h"
#include "ri_vevizidav/bybit/models/stream_order_conversion.h"
#include "ri_vevizidav/bybit/ws/order_stream_lines.h"
#include "ri_vevizidav/bybit/ws/private/topic_listener.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

constexpr std::string_view reconnect_target = "bybit::ws::client::private";

namespace net = platform::net::ws;
using zq_core::client::ws::OrderStreamAnswer;
using zq_core::client::ws::OrderStreamReading;
using zq_core::client::ws::WsExchangeClientError;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedOrderUpdates;

// What an answer is to the order stream's reading.
OrderStreamAnswer answer_kind(const models::Operation& operation) {
    if (std::holds_alternative<models::Heartbeat>(operation)) return OrderStreamAnswer::Heartbeat;
    if (std::holds_alternative<models::Authentication>(operation)) return OrderStreamAnswer::Login;
    if (std::holds_alternative<models::Subscription>(operation)) return OrderStreamAnswer::Subscription;
    return OrderStreamAnswer::Other;
}

// Reads Bybit's order stream frames into the kit's reading.
class OrderReader {
public:
    explicit OrderReader(const OrderStreamClient& client)
        : reading_(client.context()->log_target.empty() ? std::string(client.market().order_listener_target)
                                                        : client.context()->log_target,
                   client.endpoint(), reconnect_target, order_stream_target),
          symbols_(client.unified_symbol_info()),
          context_(client.context()) {}

    std::optional<UnifiedOrderUpdates> read(const net::Message& message) {
        auto parsed = models::parse_stream_message(message.payload);
        if (!parsed) return reading_.unread_frame(parsed.error().display(), models::rejection_reason(message.payload));
        if (const auto* operation = std::get_if<models::Operation>(&*parsed)) {
            if (operation->refused()) {
                const bool login = std::holds_alternative<models::Authentication>(*operation);
                KN_LOG_ERROR(order_stream_target, "{} refused by Bybit: {}", login ? "Login" : "Request",
                             *operation->ret_msg());
            }
            const auto kind = answer_kind(*operation);
            return reading_.answered(kind, operation->refused(),
                                     kind == OrderStreamAnswer::Heartbeat ? "" : models::operation_text(*operation));
        }
        const auto* orders = std::get_if<models::OrderPush>(&std::get<models::StreamPush>(*parsed));
        if (orders == nullptr) return std::nullopt;
        return reading_.updates(orders->data, "orderId", &models::StreamOrder::orderId,
                                [this](const models::StreamOrder& order) {
                                    return models::to_order_update(order, *symbols_, context_->own_symbols);
                                });
    }

private:
    OrderStreamReading reading_;
    std::shared_ptr<const models::SymbolInfoMap> symbols_;
    std::shared_ptr<const zq_core::domain::OrderStreamContext> context_;
};

}  // namespace

boost::asio::awaitable<std::expected<OrderStreamClient, WsError>> open_order_stream(
    const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
    std::optional<std::string> client_id, zq_core::domain::Environment environment, zq_core::domain::SharedCache cache,
    zq_core::domain::OrderStreamContext context) {
    const auto limit = std::chrono::nanoseconds(settings.connect_options.connect_timeout);
    if (auto endpoint = private_stream_address(market.api_type, environment)) {
        settings = zq_core::client::ws::logging_reconnections(std::move(settings), *endpoint, reconnect_target);
    }
    auto market_symbols = std::exchange(context.market_symbols, std::nullopt);
    auto creating =
        Client::create(market, std::move(settings), std::move(api_key), std::move(api_secret), std::move(client_id),
                       environment, std::move(cache), order_stream_rules, std::move(market_symbols));
    auto opened = co_await std::move(creating);
    if (!opened) co_return std::unexpected(WsError(GeneralError(order_stream_error(opened.error(), limit))));
    co_return OrderStreamClient(std::move(*opened), std::move(context));
}

OrderUpdateStream start_order_update_stream(const OrderStreamClient& client) {
    auto reader = std::make_shared<OrderReader>(client);
    auto listening = zq_core::client::ws::listen_order_topic(
        client, {std::string(client.market().order_topic), {}, {}}, client.market().order_listener_target,
        [reader](const net::Message& message) { return reader->read(message); }, channel_capacity);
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
