#include "kestrelon/trader/exchange/order_reconciliation.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kestrelon/trader/common.h"
#include "kestrelon/trader/exchange/order_catch_up.h"
#include "kestrelon/trader/log_targets.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/datetime.h"
#include "platform/text/display.h"
#include "platform/text/duration.h"
#include "platform/text/float.h"
#include "zq_core/client/rest/rate_limit_retry.h"
#include "zq_core/utils/time.h"

namespace kestrelon::trader {

std::string order_text(const zq_core::domain::UnifiedOrderUpdate& order) {
    return "order " + order.exchange_order_id + " (client order id " + order.client_order_id + ")";
}

namespace {

using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;
using zq_core::domain::ExchangeOrderId;
using zq_core::domain::OrderStatus;
using zq_core::domain::UnifiedFill;
using zq_core::domain::UnifiedGetOrder;
using zq_core::domain::UnifiedOrderActivity;
using zq_core::domain::UnifiedOrderState;
using zq_core::domain::UnifiedOrderUpdate;
using zq_core::domain::UtcTime;

// The open orders of `symbol`: what the trader asks whenever it must learn its orders' state over REST.
ri_vevizidav::client::RestTask<zq_core::domain::UnifiedOpenOrders> open_orders_of(
    const ri_vevizidav::client::UnifiedRestClient& rest, const CurrencyPair& symbol) {
    std::optional<CurrencyPair> asked(symbol);
    std::optional<zq_core::domain::ExtraParams> no_params;
    auto asking = rest.get_open_orders(std::move(asked), std::move(no_params));
    co_return co_await std::move(asking);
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

// Why a read was made, as its lines say it: after an outage, or for fills the stream told without their executions.
std::string_view why_read(const OutageScope& scope) {
    return scope.stream_down ? "after the order stream was down" : "for fills the order stream told without executions";
}

// `ask(asked_again)`'s answer, asked again while the exchange refuses it (zq_core's retry_rate_limited, every
// refusal): its rate limit, after the wait the exchange names, else after `scope.rate_limit_wait`, doubling each time;
// any other refusal (Bybit's 10016 and 10000, a 5xx, a request that timed out, a time stamp refused: 10002) after the
// same doubling waits, so that what the stream missed is read before its later pushes are delivered.
// `asked_again`: whether such a refusal of this attempt is asked again (and said here).
template <class Ask>
auto within_passing_refusals(const Ask& ask, const OutageScope& scope, std::string what) -> decltype(ask(false)) {
    const auto told = [&scope, &what](const zq_core::client::rest::RateLimitWait& wait, const auto& error) {
        const std::string why =
            wait.rate_limited ? std::string("for the exchange's rate limit") : "(" + error.to_string() + ")";
        KN_LOG_INFO(exchange_trader_log_target, "{}{} {} was refused {}: asked again in {}", scope.account, what,
                    why_read(scope), why, zq_core::client::rest::wait_text(wait));
    };
    int attempt = 0;
    const auto asking = [&ask, &attempt, &scope] { return ask(attempt++ < scope.rate_limit_retries); };
    const zq_core::client::rest::RateLimitRetry retry{scope.rate_limit_wait, scope.rate_limit_retries, true, true};
    co_return co_await zq_core::client::rest::retry_rate_limited(asking, retry, told);
}

// What the exchange tells of `order` asked by its id (its exchange id once it has one): none when it does not know
// the order, or tells neither its status nor what it filled.
using Lookup = std::expected<std::optional<UnifiedOrderState>, ri_vevizidav::client::RestClientError>;
platform::async::Awaitable<Lookup> look_up(const ri_vevizidav::client::UnifiedRestClient& rest,
                                           const UnifiedOrderUpdate& order, const OutageScope& scope) {
    zq_core::domain::GetOrderRequest request;
    if (order.exchange_order_id.empty()) {
        request.order_id = zq_core::domain::ClientOrderId(order.client_order_id);
    } else {
        request.order_id = zq_core::domain::ExchangeOrderId(order.exchange_order_id);
    }
    request.currency_pair = order.symbol;
    const auto ask = [&rest, &request](bool asked_again) {
        // A refusal for the rate limit that is asked again is said by one line of the recovery's.
        zq_core::domain::GetOrderRequest attempt = request;
        attempt.asks_again_when_rate_limited = asked_again;
        return rest.get_order(std::move(attempt));
    };
    auto asking = within_passing_refusals(ask, scope, "The query of the " + order_text(order));
    auto found = co_await std::move(asking);
    if (!found) co_return std::unexpected(std::move(found.error()));
    if (*found && (!(*found)->status || !(*found)->order.filled_quantity)) co_return std::nullopt;
    co_return std::move(*found);
}

// "order ex-1 (client order id c-1), order ex-2 (...)", or "its orders" for none known.
std::string names_of(const std::vector<KnownOrder>& orders) {
    if (orders.empty()) return "its orders";
    std::string names;
    for (const KnownOrder& order : orders) names += (names.empty() ? "" : ", ") + order_text(order.last);
    return names;
}

std::string time_text(UtcTime time) {
    return platform::text::format_rfc3339(time, platform::text::FractionDigits::Millis);
}

// "asked again every 1m" or the like: what a WARN of a recovery that gave up ends with. A read for fills the stream
// told without their executions is asked again sooner at first ("asked again in 1s, then less often, ...").
std::string again_text(const OutageScope& scope) {
    const std::string wait = platform::text::duration_debug(scope.recovery_retry_period);
    if (!scope.stream_down) return "asked again in " + wait + ", then less often, until it is read";
    return "asked again every " + wait + " until it is read";
}

// The line of `what` that could not be read: a WARN at the recovery's first read, naming the orders whose updates may
// be missing and when it is asked again; an INFO at each later one.
void could_not_read(const OutageScope& scope, const std::string& what, const std::string& why,
                    const std::vector<KnownOrder>& orders) {
    if (scope.catching_up) {
        KN_LOG_INFO(exchange_trader_log_target, "{}{} could not be read while the order stream is down ({})",
                    scope.account, what, why);
        return;
    }
    if (scope.retry) {
        KN_LOG_INFO(exchange_trader_log_target, "{}{} still could not be read {} ({}): asked again in {}",
                    scope.account, what, why_read(scope), why,
                    platform::text::duration_debug(scope.recovery_retry_period));
        return;
    }
    if (!scope.stream_down) {
        KN_LOG_WARN(exchange_trader_log_target,
                    "{}{} could not be read {} ({}): the fills the order stream told of {} wait until it is read; {}",
                    scope.account, what, why_read(scope), why, names_of(orders), again_text(scope));
        return;
    }
    KN_LOG_WARN(exchange_trader_log_target,
                "{}{} could not be read after the order stream was down ({}): the updates of {} from that time may "
                "be missing until it is read; {}",
                scope.account, what, why, names_of(orders), again_text(scope));
}

// What the exchange tells of the orders of one symbol: where its client tells the account's order activity, that
// (open orders, history and fills since the outage began); else the open orders alone, each open, PartiallyFilled
// once it has filled something. None when it cannot be had (a WARN said so).
platform::async::Awaitable<std::optional<UnifiedOrderActivity>> activity_of(
    const ri_vevizidav::client::UnifiedRestClient& rest, const CurrencyPair& symbol,
    const std::vector<KnownOrder>& orders, const OutageScope& scope) {
    const std::string symbol_text = platform::text::display(symbol);
    if (rest.tells_order_activity()) {
        const auto ask = [&rest, &symbol, &scope](bool) { return rest.get_order_activity(symbol, scope.since); };
        auto asking = within_passing_refusals(ask, scope, "The query of what changed on the orders of " + symbol_text);
        auto activity = co_await std::move(asking);
        if (activity) co_return std::move(*activity);
        could_not_read(scope, "What changed on the orders of " + symbol_text + " since " + time_text(scope.since),
                       activity.error().to_string(), orders);
        co_return std::nullopt;
    }
    const auto ask = [&rest, &symbol](bool) { return open_orders_of(rest, symbol); };
    auto asking = within_passing_refusals(ask, scope, "The query of the open orders of " + symbol_text);
    auto open = co_await std::move(asking);
    if (!open) {
        could_not_read(scope, "The open orders of " + symbol_text, open.error().to_string(), orders);
        co_return std::nullopt;
    }
    // A known order the list does not name is taken as ended: with records of the list that did not read, it may be
    // one of them, open.
    if (!open->unread.empty()) {
        could_not_read(scope, "The open orders of " + symbol_text,
                       "the list was not read whole: " + zq_core::domain::unread_orders_text(open->unread), orders);
        co_return std::nullopt;
    }
    KN_LOG_WARN(exchange_trader_log_target,
                "{}What opened and ended on the orders of {} while the order stream was down (from {} on), and the "
                "fills of orders the trader did not know, are not learned: the exchange's client lists neither the "
                "order history nor the fills",
                scope.account, symbol_text, time_text(scope.since));
    UnifiedOrderActivity activity;
    for (UnifiedGetOrder& entry : *open) {
        const bool part_filled = entry.filled_quantity && *entry.filled_quantity > 0.0;
        activity.open.push_back(UnifiedOrderState{
            std::move(entry), part_filled ? OrderStatus::PartiallyFilled : OrderStatus::Created, {}, {}});
    }
    co_return activity;
}

// Whether an order the trader knew nothing of changed since the outage began: it filled, was made, or changed then.
bool changed_since(const OrderPicture& picture, UtcTime since) {
    if (!picture.fills.empty()) return true;
    if (!picture.state) return false;
    const auto at_or_after = [since](const std::optional<UtcTime>& time) { return time && *time >= since; };
    return at_or_after(picture.state->created_time) || at_or_after(picture.state->updated_time);
}

// Whether an order the trader knew nothing of is a copy-trading follower's: one it placed, or an exit the exchange
// made of one (known by its exchange id already, or by the parent its record names).
bool follower_order(const OwnOrders& own, const std::string& key, const OrderPicture& picture) {
    if (picture.state) {
        const UnifiedGetOrder& record = picture.state->order;
        return own.owns(record.client_order_id.value, key, record.exit_of);
    }
    return own.owns(picture.fills.front().client_order_id.value, key);
}

// Whether only the record of the order can tell whether it is a follower's: it is known by executions alone, which
// name no client order id (an exit's name only the exit), and not known as the follower's by its exchange id.
bool told_by_its_record(const OrderPicture& picture) {
    return !picture.state && picture.fills.front().client_order_id.value.empty();
}

// Says, as the order stream says of an order the follower did not place, that the order of `key`, known by executions
// that name no client order id, is left alone: by what its record tells (an exit made of an order the follower did not
// place), or, with no record of it, by what its executions tell (an exit, whose parent they do not name).
void leave_alone(OwnOrders& own, const std::string& key, const OrderPicture& picture, const std::string& account) {
    UnifiedOrderUpdate seen;
    seen.exchange_order_id = key;
    seen.status = OrderStatus::PartiallyFilled;
    if (picture.state) {
        seen.client_order_id = picture.state->order.client_order_id.value;
        seen.exit_of = picture.state->order.exit_of;
        seen.status = picture.state->status.value_or(seen.status);
    } else if (const auto& kind = picture.fills.front().exit_kind) {
        seen.exit_of = zq_core::domain::ExchangeExit{*kind, {}};
    }
    say_left_alone(key, seen.exit_of, own.whose(seen), own, account);
}

// The orders of one symbol as the answers and the ledger tell them, keyed by exchange id (by client order id for
// one being sent that no answer names). Known unfinished orders are matched by their client order id while they have
// no exchange id. Orders the ledger knows as finished are left out (those whose record it let go too): nothing changes
// after the end.
std::map<std::string, OrderPicture> pictures_of(UnifiedOrderActivity activity, std::vector<KnownOrder> orders,
                                                const OrderLedger& ledger, const OutageScope& scope,
                                                bool activity_told) {
    std::map<std::string, OrderPicture> pictures;
    std::map<std::string, std::string> by_client_id;
    const auto note_client_id = [&by_client_id](const ClientOrderId& id, const ExchangeOrderId& key) {
        if (!id.value.empty() && !key.value.empty()) by_client_id.emplace(id.value, key.value);
    };
    for (std::vector<UnifiedOrderState>* states : {&activity.changed, &activity.open}) {
        for (UnifiedOrderState& state : *states) {
            note_client_id(state.order.client_order_id, state.order.exchange_order_id);
            const std::string key = state.order.exchange_order_id.value;
            pictures[key].state = std::move(state);  // the open orders last: what is open is the latest
        }
    }
    for (UnifiedFill& fill : activity.fills) {
        note_client_id(fill.client_order_id, fill.exchange_order_id);
        pictures[fill.exchange_order_id.value].fills.push_back(std::move(fill));
    }
    for (KnownOrder& order : orders) {
        std::string key = order.last.exchange_order_id;
        if (key.empty()) {
            const auto named = by_client_id.find(order.last.client_order_id);
            key = named != by_client_id.end() ? named->second : order.last.client_order_id;
        }
        pictures[key].known = std::move(order);
    }
    for (auto it = pictures.begin(); it != pictures.end();) {
        OrderPicture& picture = it->second;
        const bool followers = !picture.known && scope.own && follower_order(*scope.own, it->first, picture);
        if (!picture.known && scope.own && !followers && !told_by_its_record(picture)) {
            it = pictures.erase(it);  // another order of the account than the follower's: not its to tell
            continue;
        }
        if (!picture.known) {
            if (ledger.released_end(it->first)) {
                it = pictures.erase(it);  // ended before its record was let go: listed again, as it ended
                continue;
            }
            if (auto known = ledger.find(it->first)) {
                if (is_finished(known->last.status)) {
                    it = pictures.erase(it);
                    continue;
                }
                picture.known = std::move(*known);
            } else if (!followers && (!activity_told || !changed_since(picture, scope.since))) {
                // Unknown and unchanged (open since before the trader watched the account), or not to be told apart
                // from such an order: not the trader's news. A follower's own order (an exit made of its copy while
                // the stream was down) is its news whenever it was made: it is joined to its copy by the ids its
                // record names.
                it = pictures.erase(it);
                continue;
            }
        }
        ++it;
    }
    return pictures;
}

}  // namespace

namespace {

// What was learnt of one symbol's orders: their updates (each order's oldest first), and whether something could
// not be read (the symbol is asked again later).
struct SymbolRecovery {
    std::vector<std::vector<UnifiedOrderUpdate>> per_order;
    bool unread = false;
};

}  // namespace

void warn_filled_from_totals(const UnifiedOrderUpdate& update, const std::optional<UnifiedOrderUpdate>& before,
                             std::string_view account) {
    UnifiedOrderUpdate none;
    none.filled_value = 0.0;
    const UnifiedOrderUpdate& earlier = before ? *before : none;
    std::string price = "unknown";
    const auto value = filled_value_of(update);
    const auto value_before = filled_value_of(earlier);
    const double quantity = decimal_difference(update.filled_size, earlier.filled_size);
    if (value && value_before) {
        if (auto part = value->checked_sub(*value_before)) {
            if (auto average = fill_price(quantity, *part, zq_core::domain::is_inverse(update.exchange))) {
                price = platform::text::float_display(*average);
            }
        }
    }
    KN_LOG_WARN(exchange_trader_log_target,
                "{}The {} of {} has filled {} that no execution the exchange lists explains: told as one fill at the "
                "average price of that part, {}, not at the prices it traded at",
                account, order_text(update), platform::text::display(update.symbol),
                platform::text::float_display(quantity), price);
}

void claim_later_fills(OrderLedger& ledger, OrderPicture& picture, std::string_view account) {
    if (!picture.known || !(picture.known->read_filled > 0.0) || picture.fills.empty()) return;
    const std::string key = order_key(picture.known->last);
    const auto current = ledger.find(key);
    if (!current) return;
    // Oldest first: the earliest fill after the subscription lowers the figure most, priced at its own price.
    std::vector<UnifiedFill> oldest_first(picture.fills.rbegin(), picture.fills.rend());
    std::ranges::stable_sort(oldest_first, {}, &UnifiedFill::time);
    for (const UnifiedFill& fill : oldest_first) ledger.limit_filled_before(fill, false);
    auto known = ledger.find(key);
    if (!known) return;
    if (known->before < current->before) {
        KN_LOG_INFO(exchange_trader_log_target,
                    "{}The {} of {} filled {} after the order stream was subscribed that the read of the open orders "
                    "had counted (its pushes were lost): delivered now, each fill at its own price",
                    account, order_text(known->last), platform::text::display(known->last.symbol),
                    platform::text::float_display(decimal_difference(current->before, known->before)));
    }
    // What the ledger holds now: a picture made from what it held earlier (a recovery reading again) is older.
    picture.known = std::move(*known);
}

namespace {

// What changed on the orders of `symbol` while the stream was down, as updates; read again after a while while the
// lists disagree (an execution of an order no list names, figures that the executions do not explain, a known order
// that no answer names: Bybit's order history may lag behind its executions), up to `scope.rechecks` times.
platform::async::Awaitable<SymbolRecovery> recover_symbol(
    const std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient>& rest, OrderLedger& ledger,
    const OutageScope& scope, const CurrencyPair& symbol, const std::vector<KnownOrder>& unfinished) {
    const std::string& account = scope.account;
    const std::string symbol_text = platform::text::display(symbol);
    const bool looks_up = rest->looks_up_orders();
    const bool activity_told = rest->tells_order_activity();
    SymbolRecovery out;
    for (int read = 0;; ++read) {
        // The last read settles what the lists still disagree on; a market that lists no fills has nothing to wait
        // for.
        const bool settle = read >= scope.rechecks || !activity_told;
        out = SymbolRecovery{};
        std::vector<KnownOrder> orders;
        for (const KnownOrder& order : unfinished) {
            if (order.last.symbol == symbol) orders.push_back(order);
        }
        auto asking = activity_of(*rest, symbol, orders, scope);
        auto activity = co_await std::move(asking);
        if (!activity) {
            out.unread = true;
            co_return out;
        }
        const std::vector<zq_core::domain::UnreadOrderRecord> unread_records = activity->unread;
        std::map<std::string, OrderPicture> pictures =
            pictures_of(std::move(*activity), std::move(orders), ledger, scope, activity_told);
        for (auto& [key, picture] : pictures) claim_later_fills(ledger, picture, account);
        const CatchUpContext context{symbol, rest->exchange(), scope.hedge_mode, exchange_now(rest->exchange_clock())};
        std::optional<std::string> position;
        bool disagree = false;
        for (auto& [key, picture] : pictures) {
            if (!picture.state) {
                // Not listed now: it ended meanwhile, or the answers named it by its fills alone; asked by its id,
                // where the exchange can tell.
                UnifiedOrderUpdate named = picture.known ? picture.known->last : UnifiedOrderUpdate{};
                if (!picture.known) {
                    named.symbol = symbol;
                    named.exchange_order_id = key;
                    named.client_order_id = picture.fills.front().client_order_id.value;
                }
                Lookup found = std::optional<UnifiedOrderState>();
                if (looks_up) {
                    auto asking_order = look_up(*rest, named, scope);
                    found = co_await std::move(asking_order);
                }
                if (found && *found) picture.state = std::move(**found);
                if (!picture.known && scope.own && !follower_order(*scope.own, key, picture)) {
                    // Executions naming no client order id, of an order a follower does not know: its record tells
                    // whether it is an exit of the follower's copies; until one names it, the lists disagree. Once it
                    // is not the follower's, or no record names it after the lists' while to agree, it is said so.
                    if (!picture.state && !settle) {
                        disagree = true;
                    } else {
                        leave_alone(*scope.own, key, picture, account);
                    }
                    continue;
                }
                // Listed by its id now, or known by its executions (told from them once the lists had their while
                // to agree), or neither:
                if (!picture.state && picture.fills.empty()) {
                    if (picture.known && !picture.known->answered) {
                        // Being sent, and not known to the exchange: not placed yet, its answer tells; one whose
                        // answer will never come was not placed, or lands later with its pushes on the stream that is
                        // up again.
                        if (found && picture.known->may_have_been_sent && settle) ledger.unsent(named.client_order_id);
                        continue;
                    }
                    if (!settle) {
                        disagree = true;
                        continue;
                    }
                    if (found && !scope.stream_down) {
                        // The stream is up: what it told of the order stands, and its later pushes come as they do.
                        KN_LOG_INFO(exchange_trader_log_target,
                                    "{}The {} of {} is named by no list of orders or executions over REST: what the "
                                    "order stream told of it stands",
                                    account, order_text(named), symbol_text);
                        continue;
                    }
                    if (!position) {
                        auto asking_position = position_text(*rest, symbol);
                        position = co_await std::move(asking_position);
                    }
                    if (!found) {
                        // Asked again later: the order stays known meanwhile.
                        KN_LOG_WARN(exchange_trader_log_target,
                                    "{}The {} of {} ended while the order stream was down: what it filled could not "
                                    "be asked over REST ({}) (the account's {} position now: {}); {}",
                                    account, order_text(named), symbol_text, found.error().to_string(), symbol_text,
                                    *position, again_text(scope));
                        out.unread = true;
                    } else {
                        KN_LOG_WARN(exchange_trader_log_target,
                                    "{}The {} of {} ended while the order stream was down: whether and at what price "
                                    "it filled cannot be learned over REST (the account's {} position now: {})",
                                    account, order_text(named), symbol_text, symbol_text, *position);
                        if (picture.known) ledger.forget(named);
                    }
                    continue;
                }
            }
            CaughtUp caught = catch_up(picture, context, settle);
            if (caught.disagrees && !settle) {
                disagree = true;
                continue;
            }
            if (caught.updates.empty()) continue;
            const UnifiedOrderUpdate& last = caught.updates.back();
            if (!picture.state) {
                KN_LOG_INFO(exchange_trader_log_target,
                            "{}The {} of {} is known by its executions alone (no list of orders names it yet): {} "
                            "with {} filled, as they tell; delivered now",
                            account, order_text(last), symbol_text, zq_core::domain::name(last.status),
                            platform::text::float_display(last.filled_size));
            } else if (!picture.known) {
                KN_LOG_INFO(exchange_trader_log_target,
                            "{}The {} of {}, which the order stream had not told of, changed while it was down: {} "
                            "with {} filled, as REST tells; delivered now",
                            account, order_text(last), symbol_text, zq_core::domain::name(last.status),
                            platform::text::float_display(last.filled_size));
            } else if (is_finished(last.status)) {
                KN_LOG_INFO(exchange_trader_log_target,
                            "{}The {} of {} ended{}: {} with {} filled, as REST tells; delivered now", account,
                            order_text(last), symbol_text, scope.stream_down ? " while the order stream was down" : "",
                            zq_core::domain::name(last.status), platform::text::float_display(last.filled_size));
            }
            out.per_order.push_back(std::move(caught.updates));
        }
        if (!disagree || settle) {
            for (const zq_core::domain::UnreadOrderRecord& unread : unread_records) {
                KN_LOG_WARN(exchange_trader_log_target,
                            "{}A record of {} of {} did not read {} ({}): what changed on it from that time may be "
                            "missing",
                            account, unread.order_id.empty() ? std::string("an order") : "order " + unread.order_id,
                            symbol_text, why_read(scope), unread.reason);
            }
            co_return out;
        }
        KN_LOG_INFO(exchange_trader_log_target,
                    "{}The lists of the orders and executions of {} do not agree yet {}: asked again in {}", account,
                    symbol_text, why_read(scope), platform::text::duration_debug(scope.recheck_wait));
        co_await platform::async::sleep(scope.recheck_wait);
    }
}

}  // namespace

platform::async::Awaitable<Reconciliation> reconcile_orders(
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> rest, std::shared_ptr<OrderLedger> ledger,
    OutageScope scope) {
    const std::string& account = scope.account;
    const std::vector<KnownOrder> unfinished = ledger->unfinished();
    if (scope.stream_down && !scope.retry && !scope.catching_up) {
        KN_LOG_INFO(exchange_trader_log_target,
                    "{}The order stream is subscribed again: {} unfinished orders are checked over REST", account,
                    unfinished.size());
    }
    std::vector<CurrencyPair> symbols = scope.symbols;
    if (!scope.only_symbols) {
        for (const CurrencyPair& symbol : ledger->symbols()) {
            if (std::ranges::find(symbols, symbol) == symbols.end()) symbols.push_back(symbol);
        }
    }
    Reconciliation out;
    std::vector<std::vector<UnifiedOrderUpdate>> per_order;
    for (const CurrencyPair& symbol : symbols) {
        auto recovering = recover_symbol(rest, *ledger, scope, symbol, unfinished);
        SymbolRecovery recovered = co_await std::move(recovering);
        if (recovered.unread) {
            out.unread.push_back(symbol);
        } else if (scope.retry) {
            KN_LOG_INFO(exchange_trader_log_target,
                        "{}What changed on the orders of {} since {} is read now, {}: what it missed is delivered",
                        account, platform::text::display(symbol), time_text(scope.since), why_read(scope));
        }
        for (auto& steps : recovered.per_order) per_order.push_back(std::move(steps));
    }
    out.updates = in_time_order(std::move(per_order));
    co_return out;
}

zq_core::domain::UtcTime on_exchange_clock(const std::shared_ptr<const zq_core::client::rest::ExchangeClock>& clock,
                                           zq_core::domain::UtcTime machine) {
    return clock ? clock->earliest(machine) : machine;
}

zq_core::domain::UtcTime exchange_now(const std::shared_ptr<const zq_core::client::rest::ExchangeClock>& clock) {
    return on_exchange_clock(clock, zq_core::utils::now_utc());
}

zq_core::domain::UtcTime watched_since(const OutageScope& scope) {
    return scope.watched_from == UtcTime{} ? UtcTime{} : on_exchange_clock(scope.clock, scope.watched_from);
}

platform::async::Awaitable<void> measure_exchange_clock(const ri_vevizidav::client::UnifiedRestClient& rest,
                                                        std::string_view account) {
    const auto clock = rest.exchange_clock();
    if (!clock || clock->bounds()) co_return;
    auto asking = rest.ask_exchange_time();
    if (auto asked = co_await std::move(asking); !asked) {
        KN_LOG_INFO(exchange_trader_log_target,
                    "{}The exchange's time could not be asked ({}): this machine's clock stands for the exchange's "
                    "until an answer tells it",
                    account, asked.error().to_string());
    }
}

platform::async::Awaitable<std::optional<std::string>> learn_open_orders(
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> rest, OrderLedger& ledger,
    std::vector<CurrencyPair> symbols, UtcTime subscribed_at, std::chrono::milliseconds refusal_wait,
    std::string account) {
    const zq_core::domain::Exchange exchange = rest->exchange();
    for (const CurrencyPair& symbol : symbols) {
        const std::string symbol_text = platform::text::display(symbol);
        auto asking = start_read("The read of the open orders of " + symbol_text, refusal_wait,
                                 [&rest, &symbol] { return open_orders_of(*rest, symbol); });
        auto open = co_await std::move(asking);
        if (!open) {
            co_return "Failed to read the open orders of " + symbol_text +
                " as the order stream opened: " + open.error().to_string();
        }
        // What an order of a record that did not read had filled is not known: counted as filled after the stream
        // opened, it would be booked twice.
        if (!open->unread.empty()) {
            co_return "Failed to read the open orders of " + symbol_text +
                " as the order stream opened: the list was not read whole: " +
                zq_core::domain::unread_orders_text(open->unread);
        }
        // Both on the exchange's clock, the one its executions' times are on, as its answers measured it so far.
        const auto clock = rest->exchange_clock();
        const UtcTime read_at = exchange_now(clock);
        const UtcTime subscribed = on_exchange_clock(clock, subscribed_at);
        for (const UnifiedGetOrder& entry : *open) {
            if (!entry.filled_quantity || !(*entry.filled_quantity > 0.0)) continue;
            UnifiedOrderUpdate before;
            before.updated_time = read_at;
            before.symbol = symbol;
            before.exchange = exchange;
            before.exchange_order_id = entry.exchange_order_id.value;
            before.client_order_id = entry.client_order_id.value;
            before.filled_size = *entry.filled_quantity;
            before.filled_value = entry.filled_value;
            before.price = entry.average_price.value_or(0.0) > 0.0 ? *entry.average_price : entry.price;
            before.size = entry.quantity;
            before.remain_size =
                entry.quantity > before.filled_size ? decimal_difference(entry.quantity, before.filled_size) : 0.0;
            if (entry.side) before.side = *entry.side;
            if (entry.order_type) before.order_type = *entry.order_type;
            before.status = OrderStatus::PartiallyFilled;
            ledger.filled_before(before, subscribed);
            KN_LOG_INFO(exchange_trader_log_target,
                        "{}The {} of {} had filled {} when the order stream opened: only what it fills after the "
                        "stream's subscription is counted",
                        account, order_text(before), symbol_text, platform::text::float_display(before.filled_size));
        }
    }
    co_return std::nullopt;
}

}  // namespace kestrelon::trader
