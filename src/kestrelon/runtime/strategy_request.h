#pragma once

// The requests a running strategy serves and their answers. Every operation somebody wants the strategy to
// perform (the Python StrategyTrader, the runtime's own loops, the copy-trading followers) travels as a
// `StrategyRequest` with a fresh random id; the answer is the `StrategyResponse` variant of the same name
// carrying that id. Errors of the strategy travel as their display texts.

#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "kestrelon/statistics/performance.h"
#include "kestrelon/statistics/records_files.h"
#include "kestrelon/trader/order.h"
#include "kestrelon/trader/trade.h"
#include "kestrelon/utils/data_row.h"
#include "platform/text/debug.h"
#include "platform/text/uuid.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/domain/order_response.h"

namespace kestrelon::runtime {

using platform::text::Uuid;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderResponse;
using zq_core::domain::OrderSide;

// ---- requests ---------------------------------------------------------------------------------------------

namespace request {

struct Update {
    Uuid id;
    utils::DataRow update;
    CurrencyPair symbol;
};
struct HandleOrderUpdate {
    Uuid id;
    zq_core::domain::UnifiedOrderUpdate update;
};
struct Open {
    Uuid id;
    OrderSide side = OrderSide::Buy;
    double quantity = 0.0;
    std::optional<double> limit;
    std::optional<double> take_profit;
    std::optional<double> stop_loss;
    CurrencyPair symbol;
};
struct Order {
    Uuid id;
    trader::OrderParams params;
};
struct Cancel {
    Uuid id;
    std::string order_id;
    CurrencyPair symbol;
};
struct Close {
    Uuid id;
    OrderSide order_side = OrderSide::Buy;
    double quantity = 0.0;
    CurrencyPair symbol;
};
struct GetCurrentAvailableBalance {
    Uuid id;
    CurrencyPair symbol;
};
struct GetCurrentPrice {
    Uuid id;
    CurrencyPair symbol;
};
struct Position {
    Uuid id;
    CurrencyPair symbol;
};
struct UpdateBacktestPerformance {
    Uuid id;
};
struct ContinuePermutation {
    Uuid id;
    std::string permutation_id;
    std::optional<std::string> permutation_params;
};
struct WriteBacktestResult {
    Uuid id;
    statistics::RecordsPlace place;      // where the records go (statistics/records_files.h)
    statistics::CandleCoverage candles;  // what the replay had of each candle topic; not part of the debug form
    statistics::RunStopped stopped;      // whether the run was stopped: it ends the wait for the turn; not either
};

}  // namespace request

// The twelve requests, in this order.
using StrategyRequest =
    std::variant<request::Update, request::HandleOrderUpdate, request::Open, request::Order, request::Cancel,
                 request::Close, request::GetCurrentAvailableBalance, request::GetCurrentPrice, request::Position,
                 request::UpdateBacktestPerformance, request::ContinuePermutation, request::WriteBacktestResult>;

inline Uuid id_of(const StrategyRequest& request) {
    return std::visit([](const auto& r) { return r.id; }, request);
}

// ---- responses --------------------------------------------------------------------------------------------

// An operation's outcome: its value, or the display text of the strategy's error.
template <class T>
using ResponseResult = std::expected<T, std::string>;

namespace response {

// Answers of operations that may fail: `response` is the value or the error's display text.
struct Update {
    Uuid id;
    ResponseResult<void> response;
};
struct HandleOrderUpdate {
    Uuid id;
    ResponseResult<void> response;
};
// A placement's answer. `maybe_sent`: when the placement failed but may have placed the order (MaybeSent), the
// client order id it went out with; not part of the debug form.
struct Open {
    Uuid id;
    ResponseResult<OrderResponse> response;
    std::optional<std::string> maybe_sent;
};
struct Order {
    Uuid id;
    ResponseResult<OrderResponse> response;
    std::optional<std::string> maybe_sent;
};
struct Cancel {
    Uuid id;
    ResponseResult<OrderResponse> response;
};
struct Close {
    Uuid id;
    ResponseResult<void> response;
};
// The lookups without an error case always answer a value; `failure` tells the requester why it is a fallback
// (the strategy has logged it already). `failure` is not part of the debug form.
struct GetCurrentPrice {
    Uuid id;
    double response = 0.0;
    std::optional<std::string> failure;
};
struct GetCurrentAvailableBalance {
    Uuid id;
    ResponseResult<double> response;
};
struct Position {
    Uuid id;
    trader::Position response;
    std::optional<std::string> failure;
};
struct ContinuePermutation {
    Uuid id;
    ResponseResult<void> response;
};
struct UpdateBacktestPerformance {
    Uuid id;
    ResponseResult<void> response;
};
struct WriteBacktestResult {
    Uuid id;
    ResponseResult<statistics::RecordsWritten> response;
};

}  // namespace response

// The twelve answers, in this order (it differs from the requests' after Close).
using StrategyResponse =
    std::variant<response::Update, response::HandleOrderUpdate, response::Open, response::Order, response::Cancel,
                 response::Close, response::GetCurrentPrice, response::GetCurrentAvailableBalance, response::Position,
                 response::ContinuePermutation, response::UpdateBacktestPerformance, response::WriteBacktestResult>;

inline Uuid id_of(const StrategyResponse& response) {
    return std::visit([](const auto& r) { return r.id; }, response);
}

// What the copy-trading followers learn of the run's strategy, in the order it happens: each request as the
// strategy-request task takes it, then the answer to each `Open` and `Order` (a later `Cancel` names the order by
// the client order id that answer carries) and to each `Cancel` (whether the leader's exchange accepted it).
using LeaderEvent = std::variant<StrategyRequest, StrategyResponse>;

// The variant name of a request or an answer ("Update", "GetCurrentPrice", ...).
std::string_view variant_name(const StrategyRequest& request);
std::string_view variant_name(const StrategyResponse& response);

}  // namespace kestrelon::runtime

// Debug forms: the variant name and its fields in braces, in declared order:
// Cancel { id: 67e5...-..., order_id: "abc", symbol: CurrencyPair { base: "BTC", quote: "USDT" } }
template <>
struct platform::text::Debug<kestrelon::runtime::StrategyRequest> {
    static void write(std::string& out, const kestrelon::runtime::StrategyRequest& request);
};

// Update { id: ..., response: Ok(()) }
template <>
struct platform::text::Debug<kestrelon::runtime::StrategyResponse> {
    static void write(std::string& out, const kestrelon::runtime::StrategyResponse& response);
};
