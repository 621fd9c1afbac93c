/*
 * Keeps a whole trader in memory: one trader state and one set of order pools, which a test
 * prepares, hands to a strategy and inspects afterwards. A placed order is recorded, offered to
 * `refuse`, then either written into the state as a trade or booked in its symbol's pool, where a
 * cancel finds it by the answered id. The awaitable calls run the same immediate functions, so
 * both routes share one record and one numbering. Subscribers get a receiver, but nothing here
 * sends on the channels: a fill shows in the state, not as an event.
 */
#pragma once

// A stand-in trader for strategy tests: it records every request, answers with numbered order ids, can refuse
// chosen requests, and, when asked, fills market orders at once at their price into the trade history, the
// way the local trader does.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/statistics/performance.h"
#include "kestrelon/trader/runtime_trader.h"
#include "platform/json/free_value.h"
#include "platform/text/datetime.h"

namespace kestrelon::testing {

using trader::TraderError;
using trader::TraderResult;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderResponse;
using zq_core::domain::UnifiedOrderUpdate;

class FakeTrader final : public trader::StatefulTrader {
public:
    // `local` decides the printed name, is_local(), whether local_state() has a value and who
    // handles order updates; placing and cancelling work the same either way.
    explicit FakeTrader(bool local = true) : local_(local) {}

    // Makes the symbol known: market data of a candle closing at `price`, an empty trade list and order pool.
    void add_symbol(const CurrencyPair& symbol, double price) {
        // Appended with no look for duplicates, so add each symbol once; the price and candle
        // below are simply overwritten.
        state_.symbols.push_back(symbol);
        state_.market[symbol].last_price = price;
        // std::to_string writes six decimals, so 27000 becomes "27000.000000" and finer digits are
        // lost here, while last_price keeps the full double.
        state_.market[symbol].candle = utils::DataRow{{"start", "0"}, {"close", std::to_string(price)}};
        state_.trades[symbol];
        pools_[symbol];
    }

    void write_debug(std::string& out) const override { out.append(local_ ? "FakeLocalTrader" : "FakeExchangeTrader"); }

    trader::Awaitable<TraderResult<void>> update(utils::DataRow row, CurrencyPair symbol) override {
        // The row is recorded and nothing more: last_price and the candle stay as they were, so a
        // test that needs another price sets it through state_mut().
        updates.emplace_back(std::move(row), std::move(symbol));
        co_return TraderResult<void>{};
    }

    TraderResult<OrderResponse> place_order_now(OrderRequest request) override {
        // Recorded before the refusal, so refused requests are listed too and use up a number: if
        // the second of three is refused, the ids answered are order-1 and order-3. Clearing
        // `placed` starts the numbering over.
        placed.push_back(request);
        if (refuse && refuse(request)) return std::unexpected(TraderError("order refused"));
        const std::string id = "order-" + std::to_string(placed.size());
        // The fill takes the request's own price, not the market's, so the caller must set it.
        // With the flag off, a market order is booked in the pool like any other.
        if (fill_market_orders && request.order_type.kind == zq_core::domain::OrderTypeKind::Market) {
            state_.trades[request.currency_pair].push_back(
                records::Trade{request.quantity, request.side, request.price, fill_time,
                               request.reduce_only ? records::TradeType::Close : records::TradeType::Open});
            // Each fill is stamped a minute after the one before, which keeps the trades in time
            // order; booked orders take the current time without advancing it.
            fill_time += std::chrono::minutes(1);
        } else {
            const auto stage =
                request.reduce_only ? trader::OrderPoolStage::CloseCreated : trader::OrderPoolStage::OpenCreated;
            // Booked under the id it is answered with, as the local trader books it.
            OrderRequest booked = request;
            // The copy in `placed` keeps the client order id the caller gave; the pool's copy
            // carries the answered one.
            booked.client_order_id = zq_core::domain::ClientOrderId(id);
            auto& entry = pools_[request.currency_pair].add(id, trader::OrderPoolState{stage, booked, fill_time, {}});
            if (request.order_type.is_stop())
                entry.stop = trader::StopKey::placed(request.price, request.order_type.trigger_price);
        }
        return OrderResponse{state_.exchange, zq_core::domain::ExchangeOrderId("ex-" + id),
                             zq_core::domain::ClientOrderId(id), platform::json::Value()};
    }

    // Takes a booked order out of its pool; any other id is not found.
    TraderResult<OrderResponse> cancel_order_now(CancelOrderRequest request) override {
        // Recorded whether or not the order is found.
        cancelled.push_back(request);
        const std::string id = request.order_id.to_string();
        // A request without a currency pair is answered as not found. The id's text has to be the
        // key the order was booked under, "order-1" and not "ex-order-1"; a market order filled at
        // once never entered a pool.
        if (request.currency_pair && pools_[*request.currency_pair].erase(id)) {
            return OrderResponse{state_.exchange, zq_core::domain::ExchangeOrderId("ex-" + id),
                                 zq_core::domain::ClientOrderId(id), platform::json::Value()};
        }
        return std::unexpected(TraderError("Order not found: " + id));
    }

    trader::Awaitable<TraderResult<OrderResponse>> place_order(OrderRequest request) override {
        co_return place_order_now(std::move(request));
    }
    trader::Awaitable<TraderResult<OrderResponse>> cancel_order(CancelOrderRequest request) override {
        co_return cancel_order_now(std::move(request));
    }

    trader::Awaitable<TraderResult<trader::EventReceiver<UnifiedOrderUpdate>>> subscribe_order_update() override {
        co_return order_updates_.subscribe();
    }
    trader::Awaitable<TraderResult<trader::EventReceiver<records::Trade>>> subscribe_trade() override {
        co_return trades_tx_.subscribe();
    }
    trader::Awaitable<TraderResult<trader::EventReceiver<trader::MarketUpdate>>> subscribe_market_update() override {
        co_return market_tx_.subscribe();
    }
    trader::Awaitable<TraderResult<trader::EventReceiver<trader::ActiveOrderList>>> subscribe_active_order_interval()
        override {
        co_return active_tx_.subscribe();
    }

    trader::Awaitable<TraderResult<double>> get_current_available_balance(CurrencyPair) override {
        // The currency pair is ignored: the latest balance in the state answers for every symbol,
        // and fills here don't change it. A test must put one in first or gets the error.
        if (state_.available_balances.empty()) co_return std::unexpected(TraderError("no balance"));
        co_return state_.available_balances.back().value;
    }

    TraderResult<trader::Position> position(const CurrencyPair& symbol) const override {
        return trader::position_of(state_, symbol);
    }

    const trader::TraderState& state() const override { return state_; }
    trader::TraderState& state_mut() override { return state_; }
    std::optional<trader::LocalTraderState> local_state() override {
        if (!local_) return std::nullopt;
        return trader::LocalTraderState{pools_, state_, permutations};
    }
    bool is_local() const override { return local_; }
    // The orders it books: every one unless `books` says otherwise (a copy-trading follower's trader books its own).
    bool books_order(const std::string& client_order_id, const std::string& exchange_order_id,
                     const std::optional<zq_core::domain::ExchangeExit>& exit_of) const override {
        (void)exit_of;
        // An unset `books` means yes; a set one decides by the two ids alone, without the exit.
        return !books || books(client_order_id, exchange_order_id);
    }
    std::function<bool(const std::string& client_order_id, const std::string& exchange_order_id)> books;

    trader::Awaitable<TraderResult<void>> handle_order_update(UnifiedOrderUpdate update) override {
        // As an exchange trader it leaves the update to the base class and `handled` stays empty;
        // as a local one it records the update and leaves the state untouched.
        if (!local_) co_return co_await StatefulTrader::handle_order_update(std::move(update));
        handled.push_back(std::move(update));
        co_return TraderResult<void>{};
    }

    trader::OrderPools& pools() { return pools_; }

    std::vector<OrderRequest> placed;
    std::vector<CancelOrderRequest> cancelled;
    std::vector<std::pair<utils::DataRow, CurrencyPair>> updates;
    std::vector<UnifiedOrderUpdate> handled;
    std::vector<statistics::Performance> permutations;
    // Returns true to refuse a request; left unset, nothing is refused.
    std::function<bool(const OrderRequest&)> refuse;
    bool fill_market_orders = false;
    // A fixed start rather than the clock, so trade times are the same on every run.
    platform::text::UtcTime fill_time{std::chrono::milliseconds(1'700'000'000'000)};

private:
    bool local_;
    trader::TraderState state_;
    trader::OrderPools pools_;
    trader::EventChannel<UnifiedOrderUpdate> order_updates_{16};
    trader::EventChannel<records::Trade> trades_tx_{16};
    trader::EventChannel<trader::MarketUpdate> market_tx_{16};
    trader::EventChannel<trader::ActiveOrderList> active_tx_{16};
};

}  // namespace kestrelon::testing
