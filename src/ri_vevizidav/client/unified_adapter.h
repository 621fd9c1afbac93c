#pragma once

// A market client behind the unified interface: each operation awaits the client's operation of the same name and turns
// its result into the unified records (order answers through order_responses.h, open orders without their raw records);
// the client's errors pass on wrapped in RestClientError. What holds for every exchange is checked here, once: a
// cancellation, amendment or order lookup naming its order by an empty id is refused before anything is sent
// (zq_core/domain/sent_order_id.h); an order read back one of whose figures is not a finite number does not read
// (zq_core/domain/record_figures.h), nor does a list of balances one of whose balances is not; an order answer that
// names no order is no success, and a placement whose fate is unknown is MaybeSent naming its client order ids
// (order_fate.h), which for a market client that makes one up (`Client::made_up_client_order_id`) are made up here,
// before sending. A placement whose extras its market's table (`placement_extras()`) does not name for that order is
// refused before anything is sent (zq_core/domain/placement_extras.h): every market client has a table. One adapter
// serves every market client whose operations have the unified names and arguments; `make_unified` wraps one.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/display.h"
#include "ri_vevizidav/client/order_fate.h"
#include "ri_vevizidav/client/order_responses.h"
#include "ri_vevizidav/client/unified_rest_client.h"
#include "zq_core/domain/listed_once.h"
#include "zq_core/domain/placement_extras.h"
#include "zq_core/domain/record_figures.h"
#include "zq_core/domain/sent_order_id.h"

namespace ri_vevizidav::client {

using zq_core::domain::OrderResponse;

// A value a client's operation gives at once, or the awaited value of one that asks the exchange (the Zoomex
// inverse client looks its symbols up on every call).
template <class T>
boost::asio::awaitable<T> awaited(T value) {
    co_return std::move(value);
}
template <class T>
boost::asio::awaitable<T> awaited(boost::asio::awaitable<T> pending) {
    co_return co_await std::move(pending);
}

// The client order id `request` goes out with: a market client that needs one and would make it up itself gets it
// made up here when the request has none.
template <class Client>
SentClientOrderId sent_client_order_id(zq_core::domain::OrderRequest& request) {
    if constexpr (requires { Client::made_up_client_order_id; }) {
        if (!request.client_order_id) {
            request.client_order_id =
                zq_core::domain::make_up_client_order_id(Client::made_up_client_order_id, Client::exchange());
            return {request.client_order_id, true};
        }
    }
    return {request.client_order_id, false};
}

template <class Client>
class UnifiedAdapter final : public UnifiedRestClient {
public:
    explicit UnifiedAdapter(Client client) : client_(std::move(client)) {}

    boost::asio::awaitable<std::string> base_url() const override { co_return client_.base_url(); }
    std::string client_id() const override { return client_.client_id(); }
    zq_core::domain::Exchange exchange() const override { return Client::exchange(); }
    void write_debug(std::string& out) const override { platform::text::write_debug(out, client_); }
    std::shared_ptr<const zq_core::client::rest::ExchangeClock> exchange_clock() const override {
        if constexpr (requires { client_.rest_client().error_handler().clock(); }) {
            return client_.rest_client().error_handler().clock();
        } else {
            return nullptr;
        }
    }
    RestTask<void> ask_exchange_time() const override {
        if constexpr (requires { client_.ask_exchange_time(); }) {
            auto asked = co_await client_.ask_exchange_time();
            if (!asked) co_return std::unexpected(RestClientError(std::move(asked.error())));
        }
        co_return std::expected<void, RestClientError>{};
    }

    RestTask<OrderResponse> place_order(zq_core::domain::OrderRequest request) const override {
        if (auto admitted = admit_extras(request); !admitted)
            co_return std::unexpected(RestClientError(std::move(admitted.error())));
        const SentClientOrderId sent = sent_client_order_id<Client>(request);
        auto order = co_await client_.place_order(std::move(request));
        if (!order) co_return placed_order(std::unexpected(RestClientError(std::move(order.error()))), sent);
        co_return placed_order(to_response(*order), sent);
    }
    RestTask<OrderResponse> replace_order(zq_core::domain::ReplaceOrderRequest request) const override {
        if (auto checked = zq_core::domain::check_order_ids(request); !checked)
            co_return std::unexpected(RestClientError(std::move(checked.error())));
        const zq_core::domain::OrderId named_by = request.order_id;
        auto order = co_await client_.replace_order(std::move(request));
        if (!order) co_return std::unexpected(RestClientError(std::move(order.error())));
        co_return answered_order(to_response(*order), named_by);
    }
    RestTask<OrderResponse> cancel_order(zq_core::domain::CancelOrderRequest request) const override {
        if (auto checked = zq_core::domain::check_order_ids(request); !checked)
            co_return std::unexpected(RestClientError(std::move(checked.error())));
        const zq_core::domain::OrderId named_by = request.order_id;
        auto order = co_await client_.cancel_order(std::move(request));
        if (!order) co_return std::unexpected(RestClientError(std::move(order.error())));
        co_return answered_order(to_response(*order), named_by);
    }
    RestTask<void> cancel_all_orders(CancelAllOrdersRequest request) const override {
        auto done = co_await client_.cancel_all_orders(std::move(request.symbol), std::move(request.extra_params));
        if (!done) co_return std::unexpected(RestClientError(std::move(done.error())));
        co_return std::expected<void, RestClientError>{};
    }
    RestTask<zq_core::domain::UnifiedOpenOrders> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const override {
        auto orders = co_await client_.get_open_orders(std::move(symbol), std::move(extra_params));
        if (!orders) co_return std::unexpected(RestClientError(std::move(orders.error())));
        zq_core::domain::UnifiedOpenOrders out;
        // A list read page after page hands on its records that did not read (zq_core/client/rest/list_pages.h).
        if constexpr (requires { orders->unread; }) out.unread = std::move(orders->unread);
        out.reserve(orders->size());
        for (const auto& order : *orders) out.push_back(zq_core::domain::to_unified_get_order(order));
        zq_core::domain::drop_repeats(out);  // an order listed twice (pages whose boundary moved) is one order
        if (auto unnamed = unnamed_open_order(out)) co_return std::unexpected(RestClientError(std::move(*unnamed)));
        if (auto unreadable = unreadable_open_order(out))
            co_return std::unexpected(RestClientError(std::move(*unreadable)));
        if (auto unreadable = unreadable_open_record(*orders))
            co_return std::unexpected(RestClientError(std::move(*unreadable)));
        co_return out;
    }
    bool looks_up_orders() const override { return kLooksUpOrders; }
    RestTask<std::optional<zq_core::domain::UnifiedOrderState>> get_order(
        zq_core::domain::GetOrderRequest request) const override {
        if constexpr (kLooksUpOrders) {
            if (auto checked = zq_core::domain::checked_order_id(request.order_id.to_string()); !checked)
                co_return std::unexpected(RestClientError(std::move(checked.error())));
            auto found = co_await client_.get_order(std::move(request));
            if (!found) co_return std::unexpected(RestClientError(std::move(found.error())));
            if (!*found) co_return std::nullopt;
            zq_core::domain::UnifiedOrderState state = zq_core::domain::to_unified_order_state(**found);
            if (auto unnamed = unnamed_order(state.order.exchange_order_id))
                co_return std::unexpected(RestClientError(std::move(*unnamed)));
            if (auto unreadable = unreadable_order(state.order))
                co_return std::unexpected(RestClientError(std::move(*unreadable)));
            if (auto unreadable = unreadable_record(**found))
                co_return std::unexpected(RestClientError(std::move(*unreadable)));
            co_return state;
        } else {
            co_return std::unexpected(RestClientError(zq_core::domain::GeneralError(
                platform::text::display(Client::exchange()) + " does not support get_order")));
        }
    }
    bool tells_order_activity() const override { return kTellsOrderActivity; }
    RestTask<zq_core::domain::UnifiedOrderActivity> get_order_activity(zq_core::domain::CurrencyPair symbol,
                                                                       zq_core::domain::UtcTime since) const override {
        if constexpr (kTellsOrderActivity) {
            auto activity = co_await client_.get_order_activity(std::move(symbol), since);
            if (!activity) co_return std::unexpected(RestClientError(std::move(activity.error())));
            zq_core::domain::drop_repeats(*activity);  // each execution and order once, by its id
            zq_core::domain::set_aside_unreadable(*activity);
            co_return std::move(*activity);
        } else {
            co_return std::unexpected(RestClientError(zq_core::domain::GeneralError(
                platform::text::display(Client::exchange()) + " does not support get_order_activity")));
        }
    }
    bool tells_position_mode() const override { return kTellsPositionMode; }
    RestTask<bool> get_hedge_mode() const override {
        if constexpr (kTellsPositionMode) {
            auto hedge = co_await client_.get_hedge_mode();
            if (!hedge) co_return std::unexpected(RestClientError(std::move(hedge.error())));
            co_return *hedge;
        } else {
            co_return std::unexpected(RestClientError(zq_core::domain::GeneralError(
                platform::text::display(Client::exchange()) + " does not support get_hedge_mode")));
        }
    }
    RestTask<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const override {
        auto positions = co_await client_.get_open_positions(std::move(symbol), std::move(extra_params));
        if (!positions) co_return std::unexpected(RestClientError(std::move(positions.error())));
        co_return std::move(*positions);
    }
    RestTask<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const override {
        auto balances = co_await client_.get_account_balance(std::move(coins), std::move(extra_params));
        if (!balances) co_return std::unexpected(RestClientError(std::move(balances.error())));
        if (auto readable = zq_core::domain::readable_balances(*balances); !readable)
            co_return std::unexpected(RestClientError(std::move(readable.error())));
        co_return std::move(*balances);
    }
    RestTask<SymbolInfoMap> find_symbol_info(std::optional<zq_core::domain::CurrencyPair> symbol,
                                             std::optional<ExtraParams> extra_params) const override {
        auto lookup = awaited(client_.find_symbol_info(symbol, extra_params));
        auto found = co_await std::move(lookup);
        if (!found) co_return std::unexpected(RestClientError(std::move(found.error())));
        co_return std::move(*found);
    }
    RestTask<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const override {
        std::optional<zq_core::domain::CurrencyPair> pair(std::move(symbol));
        auto book = co_await client_.get_order_book_snapshot(std::move(pair), std::move(extra_params));
        if (!book) co_return std::unexpected(RestClientError(std::move(book.error())));
        co_return std::move(*book);
    }
    RestTask<zq_core::domain::UnifiedFundingRate> get_funding_rate(
        zq_core::domain::CurrencyPair symbol) const override {
        auto rate = co_await client_.get_funding_rate(std::move(symbol));
        if (!rate) co_return std::unexpected(RestClientError(std::move(rate.error())));
        co_return std::move(*rate);
    }
    RestTask<std::vector<BatchOrderResponse>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const override {
        for (const auto& request : requests) {
            if (auto admitted = admit_extras(request); !admitted)
                co_return std::unexpected(RestClientError(std::move(admitted.error())));
        }
        std::vector<SentClientOrderId> sent;
        sent.reserve(requests.size());
        for (auto& request : requests) sent.push_back(sent_client_order_id<Client>(request));
        auto outcomes = co_await client_.place_batch_order(std::move(requests));
        if (!outcomes)
            co_return std::unexpected(RestClientError(name_unknown_orders(std::move(outcomes.error()), sent)));
        auto responses = to_responses(std::move(*outcomes));
        if (!responses) co_return std::unexpected(std::move(responses.error()));
        co_return placed_orders(std::move(*responses), sent);
    }
    RestTask<std::vector<BatchOrderResponse>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const override {
        if (auto checked = check_every_order_id(requests); !checked)
            co_return std::unexpected(RestClientError(std::move(checked.error())));
        const std::vector<zq_core::domain::OrderId> named_by = order_ids(requests);
        auto outcomes = co_await client_.replace_batch_order(std::move(requests));
        if (!outcomes) co_return std::unexpected(RestClientError(std::move(outcomes.error())));
        auto responses = to_responses(std::move(*outcomes));
        if (!responses) co_return std::unexpected(std::move(responses.error()));
        co_return answered_orders(std::move(*responses), named_by);
    }
    RestTask<std::vector<BatchOrderResponse>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const override {
        if (auto checked = check_every_order_id(requests); !checked)
            co_return std::unexpected(RestClientError(std::move(checked.error())));
        const std::vector<zq_core::domain::OrderId> named_by = order_ids(requests);
        auto outcomes = co_await client_.cancel_batch_order(std::move(requests));
        if (!outcomes) co_return std::unexpected(RestClientError(std::move(outcomes.error())));
        auto responses = to_responses(std::move(*outcomes));
        if (!responses) co_return std::unexpected(std::move(responses.error()));
        co_return answered_orders(std::move(*responses), named_by);
    }

    boost::asio::awaitable<void> close() const override { return client_.close(); }

private:
    std::expected<void, zq_core::domain::GeneralError> admit_extras(
        const zq_core::domain::OrderRequest& request) const {
        return zq_core::domain::admit_extras(request, Client::exchange(), client_.placement_extras());
    }

    template <class Request>
    static std::expected<void, zq_core::domain::GeneralError> check_every_order_id(
        const std::vector<Request>& requests) {
        for (const auto& request : requests) {
            if (auto checked = zq_core::domain::check_order_ids(request); !checked) return checked;
        }
        return {};
    }

    template <class Request>
    static std::vector<zq_core::domain::OrderId> order_ids(const std::vector<Request>& requests) {
        std::vector<zq_core::domain::OrderId> ids;
        ids.reserve(requests.size());
        for (const auto& request : requests) ids.push_back(request.order_id);
        return ids;
    }

    // A market client that tells what changed on the account's orders offers
    // `get_order_activity(CurrencyPair, UtcTime)`.
    static constexpr bool kTellsOrderActivity =
        requires(const Client& client, zq_core::domain::CurrencyPair symbol, zq_core::domain::UtcTime since) {
        client.get_order_activity(symbol, since);
    };
    // A market client that asks the account's position mode offers `get_hedge_mode()`.
    static constexpr bool kTellsPositionMode = requires(const Client& client) { client.get_hedge_mode(); };
    // A market client that asks one order by its id offers `get_order(GetOrderRequest)`, giving the order or none.
    static constexpr bool kLooksUpOrders = requires(const Client& client, zq_core::domain::GetOrderRequest request) {
        client.get_order(request);
    };

    Client client_;
};

template <class Client>
std::unique_ptr<UnifiedRestClient> make_unified(Client client) {
    return std::make_unique<UnifiedAdapter<Client>>(std::move(client));
}

}  // namespace ri_vevizidav::client
