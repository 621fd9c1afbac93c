#include "kestrelon/trader/order_reconciliation.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kestrelon/trader/log_targets.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/float.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::CurrencyPair;
using zq_core::domain::UnifiedGetOrder;
using zq_core::domain::UnifiedOrderUpdate;
using zq_core::domain::UtcTime;

// The entry of `order` among the open orders, by its exchange id (by its client order id while it has none).
const UnifiedGetOrder* listed(const std::vector<UnifiedGetOrder>& open, const UnifiedOrderUpdate& order) {
    const auto found = std::ranges::find_if(open, [&](const UnifiedGetOrder& entry) {
        return order.exchange_order_id.empty() ? entry.client_order_id.value == order.client_order_id
                                               : entry.exchange_order_id.value == order.exchange_order_id;
    });
    return found == open.end() ? nullptr : &*found;
}

// The open orders of `symbol`: what the trader asks whenever it must learn its orders' state over REST.
ri_vevizidav::client::RestTask<std::vector<UnifiedGetOrder>> open_orders_of(
    const ri_vevizidav::client::UnifiedRestClient& rest, const CurrencyPair& symbol) {
    std::optional<CurrencyPair> asked(symbol);
    std::optional<zq_core::domain::ExtraParams> no_params;
    auto asking = rest.get_open_orders(std::move(asked), std::move(no_params));
    co_return co_await std::move(asking);
}

UtcTime now() { return std::chrono::time_point_cast<UtcTime::duration>(std::chrono::system_clock::now()); }

// "order ex-2 (client order id c-2)"
std::string order_text(const UnifiedOrderUpdate& order) {
    return "order " + order.exchange_order_id + " (client order id " + order.client_order_id + ")";
}

// "OneWayLong 0.02 at 27000.5", "no position", or why it is not known.
platform::async::Awaitable<std::string> position_text(const ri_vevizidav::client::UnifiedRestClient& rest,
                                                      CurrencyPair symbol) {
    std::optional<CurrencyPair> asked(std::move(symbol));
    std::optional<zq_core::domain::ExtraParams> no_params;
    auto asking = rest.get_open_positions(std::move(asked), std::move(no_params));
    auto positions = co_await std::move(asking);
    if (!positions) co_return "unknown (" + positions.error().to_string() + ")";
    std::string out;
    for (const auto& position : *positions) {
        if (position.quantity == 0) continue;
        if (!out.empty()) out += ", ";
        out += std::string(zq_core::domain::name(position.position_side)) + " " +
               platform::text::float_display(position.quantity) + " at " +
               platform::text::float_display(position.entry_price);
    }
    co_return out.empty() ? std::string("no position") : out;
}

}  // namespace

platform::async::Awaitable<std::vector<UnifiedOrderUpdate>> reconcile_orders(
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> rest, std::shared_ptr<OrderLedger> ledger,
    std::string account) {
    std::vector<UnifiedOrderUpdate> announced;
    std::vector<KnownOrder> unfinished = ledger->unfinished();
    KN_LOG_INFO(exchange_trader_log_target,
                "{}The order stream is subscribed again: {} unfinished orders are checked over REST", account,
                unfinished.size());
    std::map<CurrencyPair, std::vector<KnownOrder>> by_symbol;
    for (KnownOrder& order : unfinished) by_symbol[order.last.symbol].push_back(std::move(order));
    for (auto& [symbol, orders] : by_symbol) {
        const std::string symbol_text = platform::text::display(symbol);
        auto asking = open_orders_of(*rest, symbol);
        auto open = co_await std::move(asking);
        if (!open) {
            std::string names;
            for (const KnownOrder& order : orders) names += (names.empty() ? "" : ", ") + order_text(order.last);
            KN_LOG_WARN(exchange_trader_log_target,
                        "{}The open orders of {} could not be read after the order stream was down ({}): the updates "
                        "of {} from that time may be missing",
                        account, symbol_text, open.error().to_string(), names);
            continue;
        }
        std::optional<std::string> position;
        for (KnownOrder& order : orders) {
            const UnifiedGetOrder* entry = listed(*open, order.last);
            if (!order.answered) {
                // Still unanswered: listed, it was placed and its push may have been lost; not listed, it may not be
                // placed yet, and its answer tells.
                if (entry == nullptr) continue;
                order.last.exchange_order_id = entry->exchange_order_id.value;
                order.last.updated_time = now();
                announced.push_back(std::move(order.last));
                continue;
            }
            if (entry != nullptr) {
                if (order.reported) continue;  // open as last reported: nothing REST can add
                order.last.updated_time = now();
                announced.push_back(std::move(order.last));
                continue;
            }
            if (!position) {
                auto asking_position = position_text(*rest, symbol);
                position = co_await std::move(asking_position);
            }
            KN_LOG_WARN(exchange_trader_log_target,
                        "{}The {} of {} ended while the order stream was down: whether and at what price it filled "
                        "cannot be learned over REST (the account's {} position now: {})",
                        account, order_text(order.last), symbol_text, symbol_text, *position);
            ledger->forget(order.last);
        }
    }
    co_return announced;
}

platform::async::Awaitable<std::optional<std::string>> learn_open_orders(
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> rest, BookedFills& booked,
    std::vector<CurrencyPair> symbols, std::string account) {
    const zq_core::domain::Exchange exchange = rest->exchange();
    for (const CurrencyPair& symbol : symbols) {
        const std::string symbol_text = platform::text::display(symbol);
        auto asking = open_orders_of(*rest, symbol);
        auto open = co_await std::move(asking);
        if (!open) {
            co_return "Failed to read the open orders of " + symbol_text +
                " as the order stream opened: " + open.error().to_string();
        }
        for (const UnifiedGetOrder& entry : *open) {
            if (!entry.filled_quantity || !(*entry.filled_quantity > 0.0)) continue;
            UnifiedOrderUpdate before;
            before.symbol = symbol;
            before.exchange = exchange;
            before.exchange_order_id = entry.exchange_order_id.value;
            before.client_order_id = entry.client_order_id.value;
            before.size = entry.quantity;
            before.filled_size = *entry.filled_quantity;
            before.filled_value = entry.filled_value;
            before.price = entry.average_price.value_or(0.0) > 0.0 ? *entry.average_price : entry.price;
            booked.filled_before(before);
            KN_LOG_INFO(exchange_trader_log_target,
                        "{}The {} of {} had filled {} before the order stream opened: only what it fills from now "
                        "on is counted",
                        account, order_text(before), symbol_text, platform::text::float_display(before.filled_size));
        }
    }
    co_return std::nullopt;
}

}  // namespace kestrelon::trader
