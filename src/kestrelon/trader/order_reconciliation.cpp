/*
 * Asks REST what an account's orders did while their updates could not be read, and turns the
 * answers into order updates. reconcile_orders groups the ledger's unfinished orders by symbol,
 * compares each group with one open-orders query, and asks singly about those not listed where the
 * client can. It hands the updates back for its caller to deliver. learn_open_orders uses the same
 * query to record earlier fills in `booked`. Requests are awaited one after another; an unreadable
 * symbol is skipped by the first function and ends the second.
 */
#include "kestrelon/trader/order_reconciliation.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kestrelon/trader/common.h"
#include "kestrelon/trader/log_targets.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/float.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::CurrencyPair;
using zq_core::domain::UnifiedGetOrder;
using zq_core::domain::UnifiedOrderState;
using zq_core::domain::UnifiedOrderUpdate;
using zq_core::domain::UtcTime;

// The entry of `order` among the open orders, by its exchange id (by its client order id while it has none).
const UnifiedGetOrder* listed(const std::vector<UnifiedGetOrder>& open, const UnifiedOrderUpdate& order) {
    // Only one id is compared: an order known as ex-2 is matched by ex-2 alone, even if an entry
    // carries its client order id. The result points into `open`, so it is valid only while that
    // vector lives unchanged.
    const auto found = std::ranges::find_if(open, [&](const UnifiedGetOrder& entry) {
        return order.exchange_order_id.empty() ? entry.client_order_id.value == order.client_order_id
                                               : entry.exchange_order_id.value == order.exchange_order_id;
    });
    return found == open.end() ? nullptr : &*found;
}

// The open orders of `symbol`: what the trader asks whenever it must learn its orders' state over REST.
ri_vevizidav::client::RestTask<std::vector<UnifiedGetOrder>> open_orders_of(
    const ri_vevizidav::client::UnifiedRestClient& rest, const CurrencyPair& symbol) {
    // `rest` and `symbol` are held by reference, so both must outlive the task; the callers here
    // await it in the scope that owns them.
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
    // A failed query becomes part of the text instead of an error, so the warning that wanted the
    // position is still written.
    if (!positions) co_return "unknown (" + positions.error().to_string() + ")";
    std::string out;
    for (const auto& position : *positions) {
        // Entries of zero quantity are passed over; if nothing else is listed, `out` stays empty
        // and the text is "no position".
        if (position.quantity == 0) continue;
        if (!out.empty()) out += ", ";
        out += std::string(zq_core::domain::name(position.position_side)) + " " +
               platform::text::float_display(position.quantity) + " at " +
               platform::text::float_display(position.entry_price);
    }
    co_return out.empty() ? std::string("no position") : out;
}

// What the exchange tells of `order` asked by its id (its exchange id once it has one): none when it does not know
// the order, or tells neither its status nor what it filled.
using Lookup = std::expected<std::optional<UnifiedOrderState>, ri_vevizidav::client::RestClientError>;
platform::async::Awaitable<Lookup> look_up(const ri_vevizidav::client::UnifiedRestClient& rest,
                                           const UnifiedOrderUpdate& order) {
    zq_core::domain::GetOrderRequest request;
    // The client order id serves only until an exchange id is known, the same choice `listed`
    // makes.
    if (order.exchange_order_id.empty()) {
        request.order_id = zq_core::domain::ClientOrderId(order.client_order_id);
    } else {
        request.order_id = zq_core::domain::ExchangeOrderId(order.exchange_order_id);
    }
    request.currency_pair = order.symbol;
    auto asking = rest.get_order(std::move(request));
    auto found = co_await std::move(asking);
    // Callers tell three outcomes apart: an error (the question failed), an empty optional
    // (answered, but nothing usable) and a state.
    if (!found) co_return std::unexpected(std::move(found.error()));
    // as_reported dereferences both the status and the filled quantity without testing them, so a
    // state lacking either must not get past this line.
    if (*found && (!(*found)->status || !(*found)->order.filled_quantity)) co_return std::nullopt;
    co_return std::move(*found);
}

// `known` as the exchange reports it: its ids, status and fills (priced at their average price where it tells one,
// as the order stream prices them), the size the trader knew.
UnifiedOrderUpdate as_reported(UnifiedOrderUpdate known, const UnifiedOrderState& state) {
    const zq_core::domain::UnifiedGetOrder& order = state.order;
    // An id the answer leaves empty does not wipe out the one already known; the ledger and later
    // updates find the order by these ids.
    if (!order.exchange_order_id.value.empty()) known.exchange_order_id = order.exchange_order_id.value;
    if (!order.client_order_id.value.empty()) known.client_order_id = order.client_order_id.value;
    known.status = *state.status;
    known.filled_size = *order.filled_quantity;
    known.filled_value = order.filled_value;
    // With size 0.05 and 0.02 filled, 0.03 remains; with 0.05 or more filled the result is 0.0,
    // never a negative size.
    known.remain_size = known.filled_size < known.size ? decimal_difference(known.size, known.filled_size) : 0.0;
    // An average of zero counts as not told. If the order price is not above zero either, the
    // price the trader knew stays.
    if (order.average_price && *order.average_price > 0.0) {
        known.price = *order.average_price;
    } else if (order.price > 0.0) {
        known.price = order.price;
    }
    known.updated_time = now();
    return known;
}

}  // namespace

// The shared pointers are taken by value, so the coroutine keeps the client and the ledger alive
// across all its waits.
platform::async::Awaitable<std::vector<UnifiedOrderUpdate>> reconcile_orders(
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> rest, std::shared_ptr<OrderLedger> ledger,
    std::string account) {
    std::vector<UnifiedOrderUpdate> announced;
    // Taken once, before the first wait: an order that becomes known while the queries run is not
    // part of this pass.
    std::vector<KnownOrder> unfinished = ledger->unfinished();
    KN_LOG_INFO(exchange_trader_log_target,
                "{}The order stream is subscribed again: {} unfinished orders are checked over REST", account,
                unfinished.size());
    const bool looks_up = rest->looks_up_orders();
    std::map<CurrencyPair, std::vector<KnownOrder>> by_symbol;
    // One open-orders query then serves a whole symbol: three orders of BTC/USDT and one of
    // ETH/USDT need two queries, not four. The count was logged before this loop because the
    // entries are moved from here.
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
            // The ledger is left untouched, as an unreadable list does not say whether these
            // orders ended.
            continue;
        }
        // Filled by the first order that needs it and reused for the rest of the symbol, so
        // several unexplained orders cost one position query and a symbol without such orders
        // costs none.
        std::optional<std::string> position;
        for (KnownOrder& order : orders) {
            const UnifiedGetOrder* entry = listed(*open, order.last);
            if (!order.answered) {
                // Still unanswered: listed, it was placed and its push may have been lost.
                if (entry != nullptr) {
                    // Until its answer comes the order may be known by its client order id alone;
                    // the listed entry supplies the exchange id under which later updates arrive.
                    order.last.exchange_order_id = entry->exchange_order_id.value;
                    order.last.updated_time = now();
                    announced.push_back(std::move(order.last));
                    continue;
                }
                // Not listed: it may have ended already (asked by its client order id), or not be placed yet (its
                // answer tells). One whose answer will never come and that the exchange does not know was not
                // placed, or lands later, its pushes on the stream that is up again.
                if (!looks_up) continue;
                auto asking_order = look_up(*rest, order.last);
                auto found = co_await std::move(asking_order);
                if (found && *found) {
                    announced.push_back(as_reported(std::move(order.last), **found));
                } else if (found && order.may_have_been_sent) {
                    ledger->unsent(order.last.client_order_id);
                }
                // An unanswered order never reaches the warnings below: not being listed does not
                // prove that it ended.
                continue;
            }
            if (entry != nullptr) {
                if (order.reported) continue;  // open as last reported: nothing REST can add
                // Open, but the stream never reported it: the push that announced it was lost, so
                // the ledger's own record is delivered in its place.
                order.last.updated_time = now();
                announced.push_back(std::move(order.last));
                continue;
            }
            // Ended meanwhile: what it filled is asked by its id, where the exchange can tell it.
            Lookup found = std::optional<UnifiedOrderState>();
            if (looks_up) {
                auto asking_order = look_up(*rest, order.last);
                found = co_await std::move(asking_order);
            }
            if (found && *found) {
                UnifiedOrderUpdate reported = as_reported(order.last, **found);
                // The list and the lookup are read at different moments, so the status may still
                // be an unfinished one. Such an update is delivered as well, only without the line
                // saying that the order ended.
                if (is_finished(reported.status)) {
                    KN_LOG_INFO(exchange_trader_log_target,
                                "{}The {} of {} ended while the order stream was down: {} with {} filled, as REST "
                                "tells; delivered now",
                                account, order_text(reported), symbol_text, zq_core::domain::name(reported.status),
                                platform::text::float_display(reported.filled_size));
                }
                announced.push_back(std::move(reported));
                continue;
            }
            if (!position) {
                auto asking_position = position_text(*rest, symbol);
                position = co_await std::move(asking_position);
            }
            const std::string& held = *position;
            // A value here can only be an empty one, since a state was handled above; otherwise
            // `found` holds the error that the second warning prints.
            if (found) {
                KN_LOG_WARN(exchange_trader_log_target,
                            "{}The {} of {} ended while the order stream was down: whether and at what price it "
                            "filled cannot be learned over REST (the account's {} position now: {})",
                            account, order_text(order.last), symbol_text, symbol_text, held);
            } else {
                KN_LOG_WARN(exchange_trader_log_target,
                            "{}The {} of {} ended while the order stream was down: what it filled could not be "
                            "asked over REST ({}) (the account's {} position now: {})",
                            account, order_text(order.last), symbol_text, found.error().to_string(), symbol_text, held);
            }
            // Reached after either warning, a failed lookup included. An order kept here would
            // come up as unfinished again the next time the stream is subscribed.
            ledger->forget(order.last);
        }
    }
    co_return announced;
}

// `booked` is a reference used after each wait, so its owner must keep it alive until the task
// completes.
platform::async::Awaitable<std::optional<std::string>> learn_open_orders(
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> rest, BookedFills& booked,
    std::vector<CurrencyPair> symbols, std::string account) {
    const zq_core::domain::Exchange exchange = rest->exchange();
    for (const CurrencyPair& symbol : symbols) {
        const std::string symbol_text = platform::text::display(symbol);
        auto asking = open_orders_of(*rest, symbol);
        auto open = co_await std::move(asking);
        if (!open) {
            // The first unreadable symbol ends the whole call; fills of the symbols before it are
            // already in `booked` by then.
            co_return "Failed to read the open orders of " + symbol_text +
                " as the order stream opened: " + open.error().to_string();
        }
        for (const UnifiedGetOrder& entry : *open) {
            // An order without a told or positive filled quantity has nothing to set aside:
            // everything it fills later counts in full.
            if (!entry.filled_quantity || !(*entry.filled_quantity > 0.0)) continue;
            UnifiedOrderUpdate before;
            before.symbol = symbol;
            before.exchange = exchange;
            before.exchange_order_id = entry.exchange_order_id.value;
            before.client_order_id = entry.client_order_id.value;
            before.size = entry.quantity;
            before.filled_size = *entry.filled_quantity;
            before.filled_value = entry.filled_value;
            // With an order price of 27000 and an average of 26990.5 the fill is priced at
            // 26990.5; with the average missing or 0 it is priced at 27000.
            before.price = entry.average_price.value_or(0.0) > 0.0 ? *entry.average_price : entry.price;
            booked.filled_before(before);
            KN_LOG_INFO(exchange_trader_log_target,
                        "{}The {} of {} had filled {} before the order stream opened: only what it fills from now "
                        "on is counted",
                        account, order_text(before), symbol_text, platform::text::float_display(before.filled_size));
        }
    }
    // No value means success here: the optional carries the failure text.
    co_return std::nullopt;
}

}  // namespace kestrelon::trader
