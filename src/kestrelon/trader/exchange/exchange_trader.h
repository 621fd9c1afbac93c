#pragma once

// The trader of live and testnet runs and of the Python `Trader`: one exchange account, reached through the
// account's unified REST client. Orders go out once, always with a client order id; fills come back as order
// updates from Bybit's private stream, which the live strategy hands to `handle_order_update` to book them.
// For a Bybit linear account the constructor also checks that the account's position mode is the run's and
// learns whether it is a unified trading account, and a check of the running account follows later.
//
//     auto trader = co_await ExchangeTrader::create(credentials, cache, params);   // or its error text
//     auto updates = co_await (*trader)->subscribe_order_update();                // opens the private stream
//
// The trader owns its tasks (the active-order list, the later position-mode check, the private order stream):
// none holds the trader, and all end when it goes. `close()` ends them and closes the trader's connections, and
// waits until they are gone: what a run does when it ends, so that a finished run holds no thread or socket.
// Subscribers read the trader's own channels (trader/trader_events.h): one that falls behind slows the order stream and
// loses nothing. Log target "kestrelon::trader::exchange_trader".

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/trader/exchange/exchange_access.h"
#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/trader_state.h"
#include "platform/async/queue.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/unified_account.h"

namespace kestrelon::trader {

// How many orders whose placements were answered MaybeSent a trader keeps, to send one again (send_again).
inline constexpr std::size_t kUnansweredOrdersKept = 256;

// What every call that would reach the exchange fails with once the trader is closed.
inline constexpr std::string_view kTraderClosed = "The exchange trader is closed: its run has ended";

struct ExchangeTraderOptions {
    // The period of the active-order list; none: the parameters' `active_order_interval` minutes, where 0 (the
    // Python `Trader`'s) starts no active-order task. Tests shorten it.
    std::optional<std::chrono::milliseconds> active_order_period;
    // How long after construction a Bybit linear account's position modes are checked again.
    std::chrono::milliseconds position_check_delay{std::chrono::seconds(300)};
    // Capacity of each event channel: the order stream waits while a subscriber has this many updates to take.
    std::size_t channel_capacity = 65535;
    // The order stream's recovery (order_stream_run.h): how long an order push waits for the executions that explain
    // it, how long before the answers of a symbol whose lists disagree are read again, and how often a symbol whose
    // answers could not be read after an outage is asked again.
    std::chrono::milliseconds fill_wait{std::chrono::seconds(5)};
    std::chrono::milliseconds recheck_wait{std::chrono::seconds(2)};
    std::chrono::milliseconds recovery_retry_period{std::chrono::minutes(1)};
    // The first wait before a read of the start or of the recovery that the exchange refused for a reason that may
    // pass (its rate limit naming no reset, its own internal or timeout error) is asked again, doubling after each
    // refusal.
    std::chrono::milliseconds refusal_wait{std::chrono::seconds(1)};
    // How far before the moment the order stream last delivered what it missed is asked; none: kOutageClockMargin
    // (the exchange's clock may be ahead of this machine's by as much). Tests shorten it.
    std::optional<std::chrono::milliseconds> outage_clock_margin;
    // How long before the stream last delivered what it delivered of an order that ended then is kept, and its end;
    // none: kEndedOrdersKeptFor, kEndedRepeatsKeptFor. Tests shorten them.
    std::optional<std::chrono::milliseconds> ended_orders_kept_for;
    std::optional<std::chrono::milliseconds> ended_repeats_kept_for;
};

class ExchangeTrader final : public StatefulTrader {
public:
    // Builds the account's REST client (with `cache`, or a new cache of 1000 entries), loads the symbol
    // information of every candle topic's symbol and checks the account's position mode against
    // `params.hedge_mode`: on a market that tells it for the whole account (Binance's, OKX's and Gate.io's futures)
    // by asking it, on a Bybit linear account for each of those symbols. Fails with the failed step's text ("Failed
    // creating an exchange rest client: ...", "Failed to retrieve symbol info for BTC/USDT: ...", a position-mode
    // contradiction, ...).
    static Awaitable<TraderResult<std::shared_ptr<ExchangeTrader>>> create(
        zq_core::domain::ExchangeCredentials credential, std::optional<zq_core::domain::SharedCache> cache,
        records::LiveStrategyParams params, ExchangeAccess access = exchange_access(),
        ExchangeTraderOptions options = {});

    ~ExchangeTrader() override;
    ExchangeTrader(const ExchangeTrader&) = delete;
    ExchangeTrader& operator=(const ExchangeTrader&) = delete;

    // ExchangeTrader { rest: .., credential: BybitLinear({ api_key: .., environment: .. }), cache: .., state: .. }
    void write_debug(std::string& out) const override;

    // The candle moves the symbol's market data and balance point.
    Awaitable<TraderResult<void>> update(utils::DataRow row, CurrencyPair symbol) override;
    // Completes the client order id, prices a market order without a price at the symbol's last close (as the local
    // trader does; the estimate a market buy sent as an amount of the quote coin needs), cuts quantity and prices to
    // the symbol's precisions (as the local trader does), sets "Referer" to BYBIT_BROKER_CODE on Bybit's markets (no
    // other venue's order has a field for it) and sends the order once, without the local trader's hints
    // ("market_price", "stop_price"). Refused before sending ("Refused before sending: ..."): a quantity, price or
    // trigger that is not a finite number above zero or that the symbol's step cuts to nothing; also a symbol the
    // trader was not built with and a broker code an HTTP header cannot carry. Publishes
    // nothing: the fill comes back as an order update.
    Awaitable<TraderResult<zq_core::domain::OrderResponse>> place_order(OrderRequest request) override;
    // The exchange's ids, this trader's exchange and no raw answer. A symbol the trader was not built with is refused
    // before sending ("Cancel refused: ETH/USDT is not a symbol this trader was built with"), as its orders are.
    Awaitable<TraderResult<zq_core::domain::OrderResponse>> cancel_order(
        zq_core::domain::CancelOrderRequest request) override;

    // The first call opens the account's private order stream (Bybit spot, linear, inverse and option only) and
    // returns once the exchange has confirmed its login and subscription (its refusal is the error); every call
    // gets a receiver of the updates converted from then on. Once it is subscribed, the open orders of the trader's
    // symbols are asked: what they have filled by then is not booked, only what they fill after (an execution
    // that figure counts is not booked again when it is pushed or listed later; a failure to read them is the
    // error). Each change of an order is published once, and each fill once, by the exchange's
    // id of its execution, whichever way it came: a push the exchange sends again is skipped, and one whose filled
    // quantity or value cannot be the order's is set aside with a WARN. After the stream was down, what changed on
    // the account's orders meanwhile is asked over REST and delivered first, in the order it happened; what could
    // not be read is asked again later (order_stream_run.h, order_reconciliation.h).
    Awaitable<TraderResult<EventReceiver<zq_core::domain::UnifiedOrderUpdate>>> subscribe_order_update() override;
    Awaitable<TraderResult<EventReceiver<Trade>>> subscribe_trade() override;
    Awaitable<TraderResult<EventReceiver<MarketUpdate>>> subscribe_market_update() override;
    Awaitable<TraderResult<EventReceiver<ActiveOrderList>>> subscribe_active_order_interval() override;

    // The available balance of the symbol's settlement coin on the account (see fetch_balance).
    Awaitable<TraderResult<double>> get_current_available_balance(CurrencyPair symbol) override;
    TraderResult<Position> position(const CurrencyPair& symbol) const override;

    const TraderState& state() const override { return state_; }
    TraderState& state_mut() override { return state_; }
    std::optional<LocalTraderState> local_state() override { return std::nullopt; }
    bool is_local() const override { return false; }

    // Ends the trader's tasks and its private order stream, then closes its REST clients (their connections
    // closed, their threads joined), and completes once all that is gone (a stream that has not closed 10 s after
    // its end is logged at WARN and not waited for; a stream that was delivering logs INFO "The private order
    // stream has ended: shutting down" once closed). From then on every call that would reach the exchange, a
    // subscription to the order stream included, fails with kTraderClosed, opening nothing. Idempotent.
    Awaitable<void> close() override;

    // Every order of the account for a run's trader; for a copy-trading follower's (`follower_user_id` set), only
    // the orders it placed itself and the exits the exchange made of their fills: the account's other orders are the
    // user's, not the follower's.
    bool books_order(const std::string& client_order_id, const std::string& exchange_order_id,
                     const std::optional<zq_core::domain::ExchangeExit>& exit_of) const override;

    // Asks the order over REST (`get_order`, by either id) and delivers what the exchange tells as the order stream
    // would have, after what the trader delivered of it already (order_catch_up.h): each change once, an older
    // state never; what it filled beyond that by its executions, where the market's client lists them
    // (`get_order_activity`), each once at its own price. An order asked by its client order id that the exchange does
    // not know, whose placement's answer did not say what became of it, was not placed: it is looked for no more.
    // Fails when the market's client cannot ask one order, when the trader is closed, and with the REST failure.
    Awaitable<TraderResult<FollowedOrder>> follow_order(zq_core::domain::OrderId order, CurrencyPair symbol) override;
    // The orders whose placements were answered MaybeSent are kept as they went out (the latest
    // kUnansweredOrdersKept), each until it is sent again.
    Awaitable<TraderResult<zq_core::domain::OrderResponse>> send_again(std::string client_order_id) override;
    // What its order ledger holds unfinished (OrderLedger::unfinished).
    std::vector<zq_core::domain::UnifiedOrderUpdate> unfinished_orders() const override;
    // From a drop of its order stream's connection until the recovery after it has read every symbol
    // (OrderStreamHealth).
    bool order_stream_behind() const override;
    bool order_stream_down() const override;
    std::uint64_t order_stream_recoveries() const override;
    // The stream's recovery (order_reconciliation.h) of `symbol` alone, from when the stream last delivered (less the
    // clock margin), each update delivered as the stream delivers it (deliver_update); its refused queries asked again
    // as the recovery's are with `ask_again`, else once. Fails when a symbol's answers could not be read, and when the
    // trader is closed. Nothing before the order stream is opened.
    Awaitable<TraderResult<void>> catch_up_orders(CurrencyPair symbol, bool ask_again) override;
    std::uint64_t order_updates_published() const override;
    // What its order stream had received and not published when `close` ended it, and what it published after its
    // last subscriber had gone.
    UndeliveredUpdates undelivered_updates() const override;
    // A copy-trading follower's placements not answered yet (OwnOrders::placing); none for a run's trader.
    bool placing(const std::string& client_order_id) const override;

    // Checks the update's status and books the trade it reports (published on the trade channel without waiting: the
    // caller may be a subscriber of it). The update itself is not published again. An update of a symbol the trader was
    // not built with books nothing (an INFO line says so for one that tells a fill). An update of an order the trader
    // does not book (books_order) is left alone, noted at DEBUG: the order stream delivers none, and one handed in from
    // elsewhere books nothing either.
    Awaitable<TraderResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) override;

    // Direct account access (the Python `Trader`). The order as given, checked and cut as `place_order` checks
    // and cuts it (the rules of a symbol the trader was not built with asked of the account's client; without
    // them only the numbers are checked), sent once and kept in mind for the order stream (see
    // subscribe_order_update); a failure is returned unlogged. An order with hedge_mode on a trader in one-way mode
    // is refused before sending.
    Awaitable<TraderResult<zq_core::domain::OrderResponse>> send_order(OrderRequest request);
    // Passed to the REST client; a failure is logged and returned.
    Awaitable<TraderResult<void>> cancel_all_orders(CurrencyPair symbol,
                                                    std::optional<zq_core::domain::ExtraParams> extra_params);
    Awaitable<TraderResult<zq_core::domain::UnifiedOpenOrders>> get_open_orders(
        std::optional<CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params);
    Awaitable<TraderResult<std::vector<zq_core::domain::UnifiedPosition>>> get_open_positions(
        std::optional<CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params);
    // A new private listener of the account's positions (wallet balances) per call; the caller owns the only
    // receiver, and the listener stops feeding it once it is dropped.
    Awaitable<TraderResult<platform::async::QueueReceiver<PositionBatch>>> subscribe_position_update();
    Awaitable<TraderResult<platform::async::QueueReceiver<WalletBatch>>> subscribe_wallet_update();

    const SharedRestClient& rest() const { return rest_; }
    const zq_core::domain::ExchangeCredentials& credential() const { return credential_; }
    bool is_unified_account() const { return is_unified_account_; }
    // A client order id of this trader (seeded by its bot id).
    zq_core::domain::ClientOrderId new_client_order_id() const;

private:
    // kTraderClosed once the trader is closed.
    std::optional<TraderError> closed_refusal() const;
    // Sends the order as it is and keeps it in mind for the order stream.
    Awaitable<TraderResult<zq_core::domain::OrderResponse>> transmit(OrderRequest request);

    struct Inner;
    friend struct ExchangeTraderBuilder;
    ExchangeTrader(std::unique_ptr<Inner> inner, TraderState state, zq_core::domain::ExchangeCredentials credential,
                   SharedRestClient rest, bool is_unified_account);

    std::unique_ptr<Inner> inner_;
    TraderState state_;
    zq_core::domain::ExchangeCredentials credential_;
    SharedRestClient rest_;
    bool is_unified_account_ = false;
};

// The balance of the coin an order of `symbol` on `exchange` is paid in (trader/settlement_coin.h), for every market.
// Bybit's spot, spot-margin, linear, inverse and option accounts are asked with "account_type" UNIFIED (a
// unified account, not inverse), SPOT (a classic spot account) or CONTRACT. Fails with "Failed to fetch <coin>
// balance" when the answer holds no balance of the coin.
Awaitable<TraderResult<zq_core::domain::UnifiedBalance>> fetch_balance(SharedRestClient rest,
                                                                       zq_core::domain::Exchange exchange,
                                                                       bool is_unified_account, CurrencyPair symbol);

}  // namespace kestrelon::trader
