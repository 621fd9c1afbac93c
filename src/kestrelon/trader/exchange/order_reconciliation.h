#pragma once

// What the exchange trader does when its account's order stream is subscribed again after it was down: it asks
// REST what changed on its account's orders meanwhile, since their pushes of that time are lost for good, and
// tells it as the updates those pushes would have been (order_catch_up.h), each change once (the ledger's test for
// news still applies), in the order they happened on the exchange.
//
// The symbols asked are the trader's own and those of every order it knows or is sending (`OutageScope::symbols`
// alone with `only_symbols`). Where the market's client tells the account's order activity
// (`UnifiedRestClient::tells_order_activity`), each symbol's open orders, order history and executions since the
// stream went down are asked: so an order that opened and ended meanwhile (a take-profit the exchange made at its
// entry's fill, an order of another program on the account) is learned with its `created` first, and each execution
// not delivered yet (by its id: the ledger's `KnownOrder::fill_ids`), of an order known or not, is told at its own
// price and quantity; a part fill of an order that stays open too, and an order the executions alone name. Elsewhere
// the open orders alone are asked, and one WARN per symbol names the span whose orders that opened and ended cannot
// be learned. A copy-trading follower's trader tells only of the orders it placed and the exits the exchange made of
// them (`OutageScope::own`): an exit it did not know is its own when its record names one of its orders as its
// parent, and its executions with it; executions that name no client order id, of an order no list names, wait for
// its record as lists that disagree do, and are left alone if none names it.
//
// Where the answers disagree (an order's figures tell more filled than its executions, an execution of an order no
// list names, a known unfinished order that no answer names: Bybit's history may lag behind its executions), the
// symbol is read again after `recheck_wait`, up to `rechecks` times, before anything of such an order is told; then
// what no execution explains is told as one fill known only from the order's figures, with a WARN.
//
// An order the trader knew as unfinished that the answers do not list ended while the stream was down: where the
// market's client can ask one order (`UnifiedRestClient::looks_up_orders`), it is asked by its id, and what the
// exchange tells is delivered late and booked (an INFO line names it). Where the exchange cannot tell (the market's
// client cannot ask, or the exchange no longer knows the order, and no execution names it), a WARN says so, naming it
// with the account's position in its symbol; the ledger then forgets it, so a later report of it is delivered. One
// whose lookup failed is named in a WARN with the failure and stays known: its symbol is unread. An order being sent
// and not listed is asked by its client order id too: one that filled meanwhile is delivered as the exchange tells
// it; one the exchange does not know may not be placed yet, and its answer says what became of it, unless its answer
// will never come (MaybeSent): then it is forgotten.
//
// Every query is read record by record: a record that does not read is named in a WARN and costs only itself. A
// query the exchange refuses is asked again on the refusal's own schedule (a rate limit once it allows: the wait the
// exchange names; any other refusal, and a rate limit that names none, after 1 s, doubling), up to
// `rate_limit_retries` times, the stream's later pushes waiting meanwhile. A symbol whose answers cannot be had is
// unread (`Reconciliation::unread`): a WARN names its orders and the span whose changes may be missing and says it is
// asked again every `recovery_retry_period`; the caller asks it again so (`retry`: its failures are INFO lines, its
// success one too).
//
// The same open-order query is what the trader learns its account from as its order stream first opens: what each
// open order of its symbols has filled already is not the run's (learn_open_orders).
// Log target "kestrelon::trader::exchange_trader".

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrelon/trader/exchange/order_catch_up.h"
#include "kestrelon/trader/exchange/order_ledger.h"
#include "kestrelon/trader/exchange/own_orders.h"
#include "kestrelon/trader/log_targets.h"
#include "platform/async/executor.h"
#include "platform/log/log.h"
#include "ri_vevizidav/client/unified_rest_client.h"
#include "zq_core/client/rest/rate_limit_retry.h"

namespace kestrelon::trader {

// How far before the stream last heard the exchange the changes of an outage are asked: the exchange's clock may be
// ahead of this machine's by as much (Bybit refuses requests stamped more than 1 s ahead of its own). What was
// delivered already is no news, so asking from earlier costs nothing.
inline constexpr std::chrono::seconds kOutageClockMargin{5};

// What the trader knows of an outage and its account.
struct OutageScope {
    // From when on the changes of the account's orders were not pushed, by the exchange's clock (the one its records'
    // times are on): what its answers measured of it (`clock`) turns a moment of this machine's into it.
    zq_core::domain::UtcTime since{};
    // When the trader began to watch the account, on this machine's clock: nothing earlier is asked. Kept so and
    // turned into the exchange's clock only when a read is asked (watched_since), by what the answers measured by then.
    zq_core::domain::UtcTime watched_from{};
    // The exchange's clock as the REST client's answers measured it; none: taken to be this machine's.
    std::shared_ptr<const zq_core::client::rest::ExchangeClock> clock;
    // How far before a moment of the stream's the changes missed from then on are asked (kOutageClockMargin).
    std::chrono::milliseconds clock_margin{kOutageClockMargin};
    // The trader's own symbols: asked besides those of the orders it knows.
    std::vector<zq_core::domain::CurrencyPair> symbols;
    // Whether an order the trader knew nothing of is taken as a hedge-mode order (the account's mode).
    bool hedge_mode = false;
    // Begins each line: empty for a run's own account; a copy-trading follower's names its user id.
    std::string account;
    // A copy-trading follower's orders and their exits: the only ones it tells of (none: every order of the account).
    std::shared_ptr<OwnOrders> own;
    // The first wait before a refused query is asked again, when the exchange names none, and how many more times
    // it is asked.
    std::chrono::milliseconds rate_limit_wait{1000};
    int rate_limit_retries = 5;
    // While the lists disagree, how long before a symbol's answers are read again, and how many more times.
    std::chrono::milliseconds recheck_wait{2000};
    int rechecks = 3;
    // How often a symbol whose answers could not be read is asked again (what the WARN says).
    std::chrono::milliseconds recovery_retry_period{std::chrono::minutes(1)};
    // A later read of what an earlier one could not: its failures are INFO lines, its success one too.
    bool retry = false;
    // Only `symbols` are asked (not also those of every order the ledger holds).
    bool only_symbols = false;
    // The order stream was down (an outage); else it is up, and told fills its executions have not explained.
    bool stream_down = true;
    // Asked while the stream is still down (ExchangeTrader::catch_up_orders), once: no line of the recovery's own,
    // and what could not be read is an INFO line (the caller says what it does without it).
    bool catching_up = false;
};

// What the exchange's clock read at `machine` (a moment of this machine's clock) at the earliest, as `clock` measured
// it; `machine` itself without a clock. The earliest, so that what is asked from then on misses nothing. The one way
// every exchange trader (a run's, a Python `Trader`'s, a follower's) turns a moment of its own into the exchange's
// clock, each time it compares one with the exchange's times or asks from one: with what was measured by then.
zq_core::domain::UtcTime on_exchange_clock(const std::shared_ptr<const zq_core::client::rest::ExchangeClock>& clock,
                                           zq_core::domain::UtcTime machine);
// Now, on the exchange's clock (on_exchange_clock).
zq_core::domain::UtcTime exchange_now(const std::shared_ptr<const zq_core::client::rest::ExchangeClock>& clock);
// When the trader began to watch the account (`scope.watched_from`), on the exchange's clock as measured now.
zq_core::domain::UtcTime watched_since(const OutageScope& scope);

// Where `rest` measures the exchange's clock from its answers and none has told it yet, asks the exchange's time
// (UnifiedRestClient::ask_exchange_time), whose answer measures it. A failure is said at INFO: the trader's moments
// are then taken on this machine's clock until an answer measures it.
platform::async::Awaitable<void> measure_exchange_clock(const ri_vevizidav::client::UnifiedRestClient& rest,
                                                        std::string_view account);

// "order ex-2 (client order id c-2)": how the recovery's lines name an order.
std::string order_text(const zq_core::domain::UnifiedOrderUpdate& order);

// Says at WARN that `update` tells a part of its order's fill from the order's figures (no execution the exchange
// lists explains it): how much beyond `before` (the order's last delivered update; none: nothing delivered) and at
// what average price. Written as such an update is delivered, and only then. `account` begins the line.
void warn_filled_from_totals(const zq_core::domain::UnifiedOrderUpdate& update,
                             const std::optional<zq_core::domain::UnifiedOrderUpdate>& before,
                             std::string_view account);

struct Reconciliation {
    // The updates to deliver, in the order they happened (each one still subject to the ledger's test for news).
    std::vector<zq_core::domain::UnifiedOrderUpdate> updates;
    // The symbols whose answers could not be read (or an order of which could not be asked): to be asked again.
    std::vector<zq_core::domain::CurrencyPair> unread;
};

platform::async::Awaitable<Reconciliation> reconcile_orders(
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> rest, std::shared_ptr<OrderLedger> ledger,
    OutageScope scope);

// One of the reads a trader starts with (the account's information and position mode, a symbol's information and
// position, the open orders), asked again while the exchange refuses it for a reason that may pass (its rate limit,
// its own internal or timeout error, a 5xx, a request that timed out), within the request limit: three more times,
// after `first_wait` (1 s), doubling (or after the limit's reset), each said at INFO ("<what> as the trader started
// was refused (<the refusal>): asked again in 1s"). What is answered last is returned, for the caller to name.
template <class Ask>
auto start_read(std::string what, std::chrono::milliseconds first_wait, Ask ask) -> decltype(ask()) {
    const auto told = [&what](const zq_core::client::rest::RateLimitWait& wait, const auto& error) {
        KN_LOG_INFO(exchange_trader_log_target, "{} as the trader started was refused ({}): asked again in {}", what,
                    error.to_string(), zq_core::client::rest::wait_text(wait));
    };
    const zq_core::client::rest::RateLimitRetry retry{first_wait, 3, true};
    co_return co_await zq_core::client::rest::retry_rate_limited(std::move(ask), retry, told);
}

// For each of `symbols`, what each open order of the account has filled so far (quantity and value), kept in
// `ledger` as filled before the trader watched the account (OrderLedger::filled_before), the order stream having been
// subscribed at `subscribed_at` (this machine's clock, kept as the exchange's clock read then by what the read's
// answers measured: `on_exchange_clock`): a later update of such an order delivers and books only what it fills beyond
// that, less what the exchange tells it filled after the subscription (pushed by the stream, or listed over REST after
// an outage: claim_later_fills). An order that has filled something is named at INFO. Each symbol's read is one of the
// start's (start_read, first asked again after `refusal_wait`); a symbol whose open orders still cannot be read gives
// the failure text ("Failed to read the open orders of BTC/USDT as the order stream opened: ...").
platform::async::Awaitable<std::optional<std::string>> learn_open_orders(
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> rest, OrderLedger& ledger,
    std::vector<zq_core::domain::CurrencyPair> symbols, zq_core::domain::UtcTime subscribed_at,
    std::chrono::milliseconds refusal_wait, std::string account = {});

// The fills of `picture` (listed over REST) that executed after the order stream was subscribed, of an order the
// start's read found it had filled something: each is the trader's though the read counted it (its push lost with the
// connection), so the read's figure is lowered by them (OrderLedger::limit_filled_before), `picture.known` is brought
// up to date, and an INFO line names what is given back. Nothing for any other picture.
void claim_later_fills(OrderLedger& ledger, OrderPicture& picture, std::string_view account);

}  // namespace kestrelon::trader
