#pragma once

// Stand-ins for what the exchange trader reaches its account through: a unified REST client that records
// every call (open orders, orders asked by id and positions as the test sets them) and its closing, the Bybit linear
// account calls, a private order stream fed by the test (its updates and its resumptions; it has ended once the trader
// dropped it), and position and wallet listeners. They share one record of what was asked (`AccountFakes`), which
// outlives the trader. Their code is compiled once, in exchange_trader_fakes.cpp.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/trader/exchange/exchange_access.h"
#include "kestrelon/trader/exchange/linear_account.h"
#include "platform/async/queue.h"
#include "platform/async/runtime.h"
#include "platform/async/stop.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::testing {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExtraParams;
using zq_core::domain::GeneralError;

struct AccountFakes {
    std::mutex mutex;
    Exchange exchange = exchanges::BybitLinear;
    // The REST client.
    std::optional<GeneralError> refuse_client;        // the factory fails
    ri_vevizidav::client::SymbolInfoMap symbols;      // by the market's symbol text
    std::optional<GeneralError> refuse_symbol_info;   // find_symbol_info fails
    std::optional<GeneralError> refuse_next_request;  // the next order, cancel or query fails
    std::vector<zq_core::domain::OrderRequest> placed;
    std::vector<zq_core::domain::CancelOrderRequest> cancelled;
    std::vector<std::pair<std::optional<std::vector<std::string>>, std::optional<ExtraParams>>> balance_asks;
    std::vector<zq_core::domain::UnifiedBalance> balances;
    std::size_t symbol_info_asks = 0;
    std::vector<zq_core::domain::UnifiedGetOrder> open_orders = std::vector<zq_core::domain::UnifiedGetOrder>(2);
    // The records of the open-order list that did not read, beside `open_orders`.
    std::vector<zq_core::domain::UnreadOrderRecord> unread_open_orders;
    std::vector<zq_core::domain::UnifiedPosition> positions_held = std::vector<zq_core::domain::UnifiedPosition>(1);
    std::vector<std::optional<CurrencyPair>> open_order_asks;
    // An order asked by its id: what the exchange tells of it, by either id (none for the others), and the asks.
    // Without `looks_up_orders` the client cannot ask.
    bool looks_up_orders = true;
    std::map<std::string, zq_core::domain::UnifiedOrderState> orders_by_id;
    std::map<std::string, GeneralError> refused_lookups;  // by the id asked
    std::vector<zq_core::domain::GetOrderRequest> order_asks;
    // What the account's order activity is (get_order_activity), when the client tells it; the asks, with the
    // time each was asked from; refusals given to the next asks, in turn.
    std::optional<zq_core::domain::UnifiedOrderActivity> activity;
    std::vector<std::pair<CurrencyPair, zq_core::domain::UtcTime>> activity_asks;
    std::vector<GeneralError> refuse_activity;
    // While set, a placement (an open-order query) is recorded, then answered once the token has fired.
    std::optional<platform::async::StopToken> hold_placements;
    std::optional<platform::async::StopToken> hold_open_orders;
    // The Bybit linear account.
    std::uint8_t unified_margin_status = 1;
    std::map<std::string, std::vector<std::uint8_t>> position_indexes;  // by symbol text: the listed records
    std::optional<GeneralError> refuse_account_info;
    std::map<std::string, GeneralError> refuse_positions;  // by symbol text
    // What the account answers once it has been asked `asks_before_later` times (the later checks), so a test
    // changes the account after construction without racing the trader's own timer.
    std::size_t asks_before_later = SIZE_MAX;
    std::map<std::string, std::vector<std::uint8_t>> later_position_indexes;
    std::map<std::string, GeneralError> later_refuse_positions;
    std::vector<std::string> position_asks;
    std::size_t linear_accounts = 0;
    // The private order stream: what the test pushes, the accounts it was opened for, and whether the last stream
    // is gone (its receiver dropped).
    std::optional<platform::async::UnboundedSender<kestrelon::trader::OrderBatch>> push;
    platform::async::TaskHandle push_watch;  // holds a copy of `push` until the trader drops the stream
    std::vector<std::pair<Exchange, zq_core::domain::Environment>> connections;
    std::optional<GeneralError> refuse_stream;
    // Whether the stream tells every fill as an execution of its own (the test pushes them as `OrderBatch::fills`).
    bool stream_tells_fills = false;
    // What the trader lent the last order stream's reading.
    zq_core::domain::OrderStreamContext stream_context;
    std::atomic<int> streams_alive{0};
    // The closes of the REST clients and of the linear account.
    std::atomic<int> rest_closes{0};
    std::atomic<int> linear_closes{0};
    // The listeners.
    std::optional<GeneralError> refuse_listener;
    std::optional<GeneralError> refuse_listener_start;
    std::optional<platform::async::UnboundedSender<kestrelon::trader::PositionBatch>> positions;
    std::optional<platform::async::UnboundedSender<kestrelon::trader::WalletBatch>> wallets;

    // Ends the order stream from the exchange's side: once this returns, no sender of it is left, so the trader's
    // next receive finds it closed.
    void end_stream();

    template <class T>
    std::optional<T> take(std::optional<T>& slot) {
        std::lock_guard lock(mutex);
        return std::exchange(slot, std::nullopt);
    }
};

// A unified REST client that answers from `fakes` and records what it was asked there.
kestrelon::trader::SharedRestClient fake_rest_client(std::shared_ptr<AccountFakes> fakes);

// The trader's access, all through `fakes`.
kestrelon::trader::ExchangeAccess fake_access(const std::shared_ptr<AccountFakes>& fakes);

}  // namespace kestrelon::testing
