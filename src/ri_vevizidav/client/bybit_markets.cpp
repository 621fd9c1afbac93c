// The Bybit market clients behind the unified interface: each operation calls the client's own and turns its
// result into the unified records. The three clients offer the same operations (those a market lacks refuse at
// once), so one adapter serves them all.

#include <memory>

#include "platform/json/json.h"
#include "ri_vevizidav/client/rest_client_factory.h"

namespace ri_vevizidav::client {

namespace json = platform::json;
using zq_core::domain::OrderResponse;
using zq_core::domain::UnifiedOrder;

namespace {

template <class Orig>
std::expected<OrderResponse, RestClientError> to_response(const UnifiedOrder<Orig>& order) {
    std::string text = json::to_string(order.orig);
    auto orig = json::from_str<json::Value>(text);
    if (!orig) return std::unexpected(RestClientError(std::move(orig.error())));
    return OrderResponse{order.exchange, order.exchange_order_id, order.client_order_id, std::move(*orig)};
}

template <class Entry>
std::expected<std::vector<BatchOrderResponse>, RestClientError> to_responses(
    std::vector<bybit::models::BatchOrderOutcome<Entry>> outcomes) {
    std::vector<BatchOrderResponse> responses;
    responses.reserve(outcomes.size());
    for (auto& outcome : outcomes) {
        if (!outcome) {
            responses.emplace_back(std::unexpected(RestClientError(std::move(outcome.error()))));
            continue;
        }
        auto response = to_response(*outcome);
        if (!response) return std::unexpected(std::move(response.error()));  // a record JSON cannot hold
        responses.emplace_back(std::move(*response));
    }
    return responses;
}

template <class Client>
class BybitUnified final : public UnifiedRestClient {
public:
    explicit BybitUnified(Client client) : client_(std::move(client)) {}

    boost::asio::awaitable<std::string> base_url() const override { co_return client_.base_url(); }
    std::string client_id() const override { return client_.client_id(); }
    zq_core::domain::Exchange exchange() const override { return Client::exchange(); }
    void write_debug(std::string& out) const override { platform::text::write_debug(out, client_); }

    RestTask<OrderResponse> place_order(zq_core::domain::OrderRequest request) const override {
        auto order = co_await client_.place_order(std::move(request));
        if (!order) co_return std::unexpected(RestClientError(std::move(order.error())));
        co_return to_response(*order);
    }
    RestTask<OrderResponse> replace_order(zq_core::domain::ReplaceOrderRequest request) const override {
        auto order = co_await client_.replace_order(std::move(request));
        if (!order) co_return std::unexpected(RestClientError(std::move(order.error())));
        co_return to_response(*order);
    }
    RestTask<OrderResponse> cancel_order(zq_core::domain::CancelOrderRequest request) const override {
        auto order = co_await client_.cancel_order(std::move(request));
        if (!order) co_return std::unexpected(RestClientError(std::move(order.error())));
        co_return to_response(*order);
    }
    RestTask<void> cancel_all_orders(CancelAllOrdersRequest request) const override {
        auto done = co_await client_.cancel_all_orders(std::move(request.symbol), std::move(request.extra_params));
        if (!done) co_return std::unexpected(RestClientError(std::move(done.error())));
        co_return std::expected<void, RestClientError>{};
    }
    RestTask<std::vector<zq_core::domain::UnifiedGetOrder>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const override {
        auto orders = co_await client_.get_open_orders(std::move(symbol), std::move(extra_params));
        if (!orders) co_return std::unexpected(RestClientError(std::move(orders.error())));
        std::vector<zq_core::domain::UnifiedGetOrder> out;
        out.reserve(orders->size());
        for (const auto& order : *orders) out.push_back(zq_core::domain::to_unified_get_order(order));
        co_return out;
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
        co_return std::move(*balances);
    }
    RestTask<SymbolInfoMap> find_symbol_info(std::optional<zq_core::domain::CurrencyPair> symbol,
                                             std::optional<ExtraParams> extra_params) const override {
        auto found = client_.find_symbol_info(symbol, extra_params);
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
        auto outcomes = co_await client_.place_batch_order(std::move(requests));
        if (!outcomes) co_return std::unexpected(RestClientError(std::move(outcomes.error())));
        co_return to_responses(std::move(*outcomes));
    }
    RestTask<std::vector<BatchOrderResponse>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const override {
        auto outcomes = co_await client_.replace_batch_order(std::move(requests));
        if (!outcomes) co_return std::unexpected(RestClientError(std::move(outcomes.error())));
        co_return to_responses(std::move(*outcomes));
    }
    RestTask<std::vector<BatchOrderResponse>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const override {
        auto outcomes = co_await client_.cancel_batch_order(std::move(requests));
        if (!outcomes) co_return std::unexpected(RestClientError(std::move(outcomes.error())));
        co_return to_responses(std::move(*outcomes));
    }

private:
    Client client_;
};

}  // namespace

std::unique_ptr<UnifiedRestClient> make_unified(bybit::linear::rest::Client client) {
    return std::make_unique<BybitUnified<bybit::linear::rest::Client>>(std::move(client));
}

std::unique_ptr<UnifiedRestClient> make_unified(bybit::inverse::rest::Client client) {
    return std::make_unique<BybitUnified<bybit::inverse::rest::Client>>(std::move(client));
}

std::unique_ptr<UnifiedRestClient> make_unified(bybit::option::rest::Client client) {
    return std::make_unique<BybitUnified<bybit::option::rest::Client>>(std::move(client));
}

}  // namespace ri_vevizidav::client
