#pragma once

// A follower that trades: its own strategy over its own trader, and its exchange account read through the
// unified REST client of its credentials (equity, open orders, cancelling). What its copies hold is its trader's
// position (the fills since it joined), which its strategy closes as the leader's close does. What a production
// follower is once its trader and strategy are built.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrelon/runtime/runtime_services.h"
#include "kestrelon/server/copy_exits.h"
#include "kestrelon/server/follower.h"
#include "kestrelon/server/routes/follower/create.h"
#include "kestrelon/strategy/strategy.h"
#include "ri_vevizidav/client/unified_rest_client.h"

namespace kestrelon::server {

class TradingFollower final : public Follower {
public:
    // `settlement_coin`: the coin whose margin balance is the account's equity; `balance_params`: what the market's
    // balance query needs besides (Bybit: the account type); `prefix`: what begins the follower's lines
    // (records::account_prefix).
    TradingFollower(std::unique_ptr<strategy::Strategy> strategy, runtime::TraderHandle trader,
                    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> account, std::string settlement_coin,
                    std::optional<zq_core::domain::ExtraParams> balance_params, std::string prefix);

    // The leader's close, and each copy of the leader's orders, is sent again as place_in_time sends it; one that is
    // not sent in the end is an ERROR naming what the follower holds (one that may have been sent and could not be read
    // back a WARNING: its order stream tells what it did). A close that asks for all of what the follower holds and
    // leaves a part below the quantity step (which no order can close) says so with one WARNING, as the stop's close
    // (close_position) does.
    Awaitable<runtime::StrategyResponse> dispatch(runtime::StrategyRequest request) override;
    // A copy whose `due` has passed before it could be sent is not sent: one ERROR names the leader's order and what
    // the follower holds, as for a copy not placed in the end. Its sends again end at `due` too.
    Awaitable<runtime::StrategyResponse> copy(runtime::StrategyRequest request,
                                              std::chrono::steady_clock::time_point due) override;
    std::optional<double> last_price(const zq_core::domain::CurrencyPair& symbol) override;
    // An exit that waits for its trigger (Untriggered) or ended without one (Deactivated) has nothing to book. After
    // a close's or an exit's update, the exits of the copies that rest for more than their copy holds are cut or
    // cancelled (CopyExits), one INFO line each naming the exit (an ERROR for a failure).
    Awaitable<FollowerResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate update) override;
    Awaitable<FollowerResult<double>> equity() override;
    void record_drawdown(double fraction) override;
    [[nodiscard]] double drawdown() const override;
    Awaitable<FollowerResult<trader::EventReceiver<records::Trade>>> subscribe_trades() override;
    Awaitable<FollowerResult<trader::EventReceiver<trader::MarketUpdate>>> subscribe_market_updates() override;
    Awaitable<FollowerResult<trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>>> subscribe_order_updates()
        override;
    Awaitable<FollowerResult<std::vector<OpenOrder>>> open_orders(
        std::vector<zq_core::domain::CurrencyPair> symbols) override;
    // Each symbol's list asked again while the exchange refuses it for a reason that may pass, as a cancel is sent
    // again (an INFO line each), each wait here, cut short once the run ends.
    Awaitable<FollowerResult<std::vector<OpenOrder>>> open_orders_after_leaving(
        std::vector<zq_core::domain::CurrencyPair> symbols, WithoutTheList first_refused) override;
    Awaitable<FollowerResult<std::vector<OpenPosition>>> open_positions(
        std::vector<zq_core::domain::CurrencyPair> symbols) override;
    // An exit cancelled so is no longer fitted to its copy. Carried out as change_order carries out a cancel, each
    // wait before it is sent again waited here (change_to_end): what the follower's stop and deletion cancel once it
    // has left the table. An order without an exchange id (its placement unanswered) is cancelled by its client order
    // id.
    Awaitable<FollowerResult<CancelOutcome>> cancel_order(OpenOrder order) override;
    // By its client order id, as change_order carries out a cancel.
    Awaitable<void> cancel_copy(std::string client_order_id, zq_core::domain::CurrencyPair symbol,
                                CopyCancelEnded ended) override;
    // The trader's unfinished orders that it books (RuntimeTrader::unfinished_orders).
    std::vector<UnfinishedOrder> unfinished_orders() const override;
    // Each cancelled as a cut's cancel is (change_order), one WARNING once cancelled saying the copy's share stays
    // without it; an ERROR for one that could not be.
    Awaitable<void> cancel_unverified_exits(zq_core::domain::CurrencyPair symbol,
                                            zq_core::domain::OrderSide side) override;
    // Sent as place_in_time sends it until the run ends.
    Awaitable<FollowerResult<ClosingOrder>> close_position(OpenPosition position) override;
    // The trader's follow_order (ExchangeTrader::follow_order).
    Awaitable<FollowerResult<trader::FollowedOrder>> follow_order(zq_core::domain::OrderId order,
                                                                  zq_core::domain::CurrencyPair symbol) override;
    // The trader's (StatefulTrader::order_stream_behind, order_stream_down, order_stream_recoveries, catch_up_orders,
    // order_updates_published, placing).
    bool stream_behind() const override;
    bool stream_down() const override;
    std::uint64_t stream_recoveries() const override;
    Awaitable<FollowerResult<void>> catch_up(zq_core::domain::CurrencyPair symbol, bool ask_again) override;
    std::uint64_t order_updates_published() const override;
    bool waits_for_placement(const zq_core::domain::UnifiedOrderUpdate& update) const override;
    // The trader closed (RuntimeTrader::close), then the account's client.
    Awaitable<void> close() override;

private:
    // What of the follower's position on `side` (Buy: its long) a close of `asked` leaves on the account: the part
    // below the symbol's quantity step, which no order can close, when the close asks for all of it (one that asks
    // for less leaves the leader part of its position too). None when nothing is left.
    struct Unclosable {
        zq_core::domain::CurrencyPair symbol;
        zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
        double quantity = 0.0;
        std::uint32_t precision = 0;
    };
    std::optional<Unclosable> unclosable(zq_core::domain::OrderSide side, double asked,
                                         const zq_core::domain::CurrencyPair& symbol) const;
    // One WARNING naming the follower, the symbol and the amount; `close` names the close ("the leader's close").
    void warn_unclosable(const Unclosable& left, std::string_view close) const;
    // A follower's trades are what its position is made of, and nothing else reads them: once it holds nothing of
    // `symbol`, those before are released (its memory does not grow with the copies it has closed).
    void forget_trades_when_flat(const zq_core::domain::CurrencyPair& symbol);
    // Cuts or cancels the exits of the copies of `symbol` that rest for more than their copy holds.
    Awaitable<void> fit_exits(const zq_core::domain::CurrencyPair& symbol);
    Awaitable<void> fit_exit(const ExitFit& fit);
    // A cut of an order to `cut`'s quantity (reduce-only, at the market), or its cancel (none), carried out on the
    // account: sent again once it may pass while the exchange refuses it for its rate limit or its own internal or
    // timeout errors (an INFO line each, `what` naming the change: "The cut of the exit ..."). A cut the exchange
    // refuses, for whatever reason, is not waited for: `cut_refused` turns it into the order's cancel, sent at once
    // (the exit would sell more than its copy holds for as long as the cut waits). One whose answer did not say what
    // became of it (MaybeSent) is read back (a WARNING), and sent again while the order read back shows it was not
    // made (at most kChangeSends times); one refused in the end is read back too before it is called a failure. Made;
    // Ended or Unknown when it is not needed any more (the order ended otherwise, or the exchange does not know it: an
    // INFO line says so; so too once the order's end comes while it waits to be sent again); else why not, for the
    // caller's ERROR line. A cancel of an order known by its exchange id (an exit, a copy whose placement was
    // answered) that the exchange refuses as an order it cannot cancel (it has no such order open: Bybit's 110001) is
    // read back once: when that read fails too, the order is taken as ended (the exchange said it rests no more), what
    // it filled not known.
    struct ExitChange {
        zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Sell;
        double quantity = 0.0;
    };
    enum class Changed : std::uint8_t { Made, Ended, Unknown };
    struct OrderChange {
        zq_core::domain::OrderId order = zq_core::domain::ClientOrderId();
        zq_core::domain::CurrencyPair symbol;
        std::optional<ExitChange> cut;
        std::string what;
        // Told the outcome; and what stays unsent should the follower leave before it is sent again.
        std::function<void(FollowerResult<Changed>)> ended;
        std::function<void(Departure)> dropped;
        // A cut the exchange refused (`why`): makes the change the order's cancel (its `what`, `ended`, `dropped`).
        std::function<void(OrderChange&, const std::string& why)> cut_refused;
        // How far it has come: its order read back (after a send whose answer did not come: `unanswered`), the try
        // of the send or read under way and the wait before the next, the sends whose answers did not say, and why
        // the last send failed.
        bool reading = false;
        bool unanswered = false;
        int attempt = 1;
        std::chrono::nanoseconds own_wait{};
        int sends = 1;
        std::string why;
        // A cancel the exchange refused as an order it has not open (the order known by its exchange id): read back
        // once, and taken as ended when that read fails.
        bool gone = false;
    };
    static CancelOutcome cancel_outcome(Changed changed);
    // One request of `change` after another until its outcome, or a wait before the next (`pause`).
    struct ChangeStep {
        std::optional<FollowerResult<Changed>> outcome;
        std::chrono::nanoseconds pause{};
    };
    Awaitable<ChangeStep> change_step(OrderChange& change);
    // What an exit's cut or cancel waiting to be sent again says when the follower leaves first (`what` names it).
    std::function<void(Departure)> exit_change_dropped(std::string what,
                                                       std::function<void(FollowerResult<Changed>)> ended);
    // Its first request now; a wait before the next is waited among the follower's requests waiting (a later change
    // of the same order takes its place), `ended` told the outcome once it has come.
    Awaitable<void> change_order(OrderChange change);
    Awaitable<void> carry_on(std::shared_ptr<OrderChange> change);
    // The same for a follower that has left the table, each wait waited here and cut short once the run ends.
    Awaitable<FollowerResult<Changed>> change_to_end(OrderChange change);
    // A placement of the follower's (a copy, the leader's close, the stop's close): its order, or none when there was
    // nothing to place. Sent again as a cut is, within its request limit (`limit`: a copy's from the leader's order;
    // else kStrategyResponseTimeout from its first send: a later one would come late) and until `cut_short` fires (the
    // follower leaves the table, the run ends): refused for the exchange's rate limit (which carried nothing out),
    // after the limit's reset, planned anew by `place` (an INFO line each, `what` naming it); answered without saying
    // what became of it (MaybeSent: the answer did not come or read, or the exchange failed to serve it), read back by
    // its client order id a while later (a WARNING first) through the trader, which books what the exchange tells of
    // it, and, when the exchange does not know it, sent again as it went out under the same client order id
    // (StatefulTrader::send_again), which an exchange that made the first after all refuses as a duplicate (read back
    // then); past its request limit it is not sent again, and stays one that may have been sent. What it answered last;
    // `made`: the order it may have placed (`order_id`) was read back as made; `unsent`: why it was not sent again
    // though it might have been (" (not sent again: ...)").
    using Placement =
        std::function<Awaitable<strategy::StrategyResult<std::optional<zq_core::domain::OrderResponse>>>()>;
    struct Placed {
        strategy::StrategyResult<std::optional<zq_core::domain::OrderResponse>> answer;
        std::string unsent;
        bool made = false;
        std::string order_id;  // the client order id of the order it may have placed
        // One that may have been sent, neither read back as made nor found unknown: its order stream tells.
        bool unknown() const;
    };
    Awaitable<Placed> place_in_time(Placement place, const std::string& what,
                                    const zq_core::domain::CurrencyPair& symbol, platform::async::StopToken cut_short,
                                    std::optional<std::chrono::steady_clock::time_point> limit = std::nullopt);
    // The leader's close, carried out by the strategy (dispatch), sent as place_in_time sends it until the follower
    // leaves the table.
    Awaitable<runtime::StrategyResponse> leaders_close(runtime::request::Close close);
    // The copy of the leader's `Open` or `Order`, placed by the strategy (dispatch) as place_in_time sends it until the
    // follower leaves the table; one not placed in the end is one ERROR naming the leader's order and what the
    // follower holds ("<prefix>The copy of the leader's open of Buy 0.01 BTC/USDT at the market was not placed: <why>;
    // the follower holds 0 BTC/USDT long of its copies, none of this order's 0.01").
    // It goes out by `due`, or not at all: one that cannot is the same ERROR, its request limit named.
    Awaitable<runtime::StrategyResponse> copy_leaders_order(runtime::StrategyRequest request,
                                                            std::chrono::steady_clock::time_point due);
    Awaitable<strategy::StrategyResult<std::optional<zq_core::domain::OrderResponse>>> place_copy(
        runtime::StrategyRequest request);
    // The follower's own orders among `listed`, the open orders of `symbol`, added to `open`.
    void own_open_orders(const std::vector<zq_core::domain::UnifiedGetOrder>& listed,
                         const zq_core::domain::CurrencyPair& symbol, std::vector<OpenOrder>& open) const;
    // What the follower's copies hold on `symbols` (its trader's position), as open_positions answers it.
    FollowerResult<std::vector<OpenPosition>> positions(
        const std::vector<zq_core::domain::CurrencyPair>& symbols) const;

    std::unique_ptr<strategy::Strategy> strategy_;
    runtime::TraderHandle trader_;
    std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient> account_;
    std::string settlement_coin_;
    std::optional<zq_core::domain::ExtraParams> balance_params_;
    std::string prefix_;
    // The latest drawdown sample, readable while the strategy is in use (the trader's history is not).
    std::atomic<double> drawdown_{0.0};
    // What the copies hold and their exits, under the follower's lock (its order updates and cancels).
    CopyExits exits_;
};

// How a follower's trader is made: the run's exchange-trader service.
using TraderFactory = std::function<Awaitable<runtime::RuntimeResult<runtime::TraderHandle>>(
    zq_core::domain::ExchangeCredentials, records::LiveStrategyParams)>;

// The production follower: its trader from `exchange_trader`, a LiveStrategy over it (initialised), and its
// account through the unified REST client of its credentials. Failures answer 404 with "Failed to create a
// trader: " or "Failed to create a strategy: " and the error's text.
Awaitable<std::expected<std::shared_ptr<Follower>, FollowerFailure>> build_trading_follower(
    TraderFactory exchange_trader, zq_core::domain::ExchangeCredentials credentials, records::LiveStrategyParams params,
    Params settings);

}  // namespace kestrelon::server
