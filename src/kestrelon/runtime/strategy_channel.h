#pragma once

// The strategy's request queue, the callable every requester uses to have one request served, the dispatcher
// that turns a request into a strategy operation, and the task that owns the strategy and serves requests one
// at a time in arrival order.
//
//     auto channels = StrategyChannels::create();
//     auto send = std::make_shared<const StrategyRequestSender>(channels.request_tx);
//     auto answer = co_await send->send(StrategyRequest{request::GetCurrentPrice{Uuid::new_v4(), pair}});
//
// No request is lost: the queue is bounded (255) and a sender waits for room; each request carries its own
// one-shot for the answer, so a requester wakes only for its own answer. A requester waits at most `timeout`
// (10 s), room included; the run's own requests wait without a limit (`send_in_turn`). A request whose requester has
// given up before the task reached it is skipped with a warning, never carried out later: an order must not be
// placed after its requester was told it failed. From the run's stop on (`StrategyRequestSender::stop`) nothing new
// reaches the exchange: the strategy's requests still waiting their turn are dropped, their requesters told so.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "kestrelon/runtime/strategy_request.h"
#include "kestrelon/runtime/strategy_seat.h"
#include "kestrelon/strategy/strategy.h"
#include "platform/async/broadcast.h"
#include "platform/async/executor.h"
#include "platform/async/oneshot.h"
#include "platform/async/queue.h"
#include "platform/async/stop.h"
#include "platform/async/time.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::runtime {

using platform::async::Awaitable;
using platform::async::BroadcastReceiver;
using platform::async::BroadcastSender;

inline constexpr std::size_t kStrategyChannelCapacity = 255;
inline constexpr std::chrono::seconds kStrategyResponseTimeout{10};

// Decides once whether a published request is served: the strategy-request task takes it before serving it,
// the requester abandons it when its wait ends unanswered, or drops it at the run's stop; whichever comes first wins.
class RequestClaim {
public:
    // The task: true when the requester still waits (the request is now being served).
    bool take() { return exchange_from_pending(kTaken); }
    // The requester: true when the request had not been taken (it will now be skipped).
    bool abandon() { return exchange_from_pending(kAbandoned); }
    // The requester at the run's stop: true when the request had not been taken (it will now be skipped, as asked).
    bool drop() { return exchange_from_pending(kDropped); }
    bool taken() const { return state_.load(std::memory_order_acquire) == kTaken; }
    bool dropped() const { return state_.load(std::memory_order_acquire) == kDropped; }

private:
    static constexpr int kPending = 0, kTaken = 1, kAbandoned = 2, kDropped = 3;
    bool exchange_from_pending(int next) {
        int expected = kPending;
        return state_.compare_exchange_strong(expected, next, std::memory_order_acq_rel);
    }
    std::atomic<int> state_{kPending};
};

// A request as it waits in the request queue, with the one-shot its answer goes back on. `claim` is empty for
// a request nobody waits on; `from` is the handler call the strategy made it in (none for the runtime's own).
struct PendingRequest {
    StrategyRequest request;
    std::shared_ptr<RequestClaim> claim;
    platform::async::OneshotSender<StrategyResponse> reply;
    HandlerCall from{};
};

using RequestQueueSender = platform::async::QueueSender<PendingRequest>;
using RequestQueueReceiver = platform::async::QueueReceiver<PendingRequest>;

// The request queue of a run (capacity 255).
struct StrategyChannels {
    RequestQueueSender request_tx;
    RequestQueueReceiver request_rx;

    static StrategyChannels create();
};

// Why a request got no answer.
struct StrategyRequestError {
    enum class Kind { Timeout, Closed, RunEnded };
    Kind kind = Kind::Timeout;

    // "Timeout(10 secs) waiting for strategy response: deadline has elapsed", "channel closed", "the run has ended"
    std::string display() const;
    // "Timeout(..)", "Closed", "RunEnded"
    std::string debug() const;
    friend bool operator==(const StrategyRequestError&, const StrategyRequestError&) = default;
};

template <class T>
using RequestResult = std::expected<T, StrategyRequestError>;

// `send_strategy_request`: queues one request and waits for its answer. Shared by the runtime, every
// StrategyTrader and the runtime's loops; any number of sends may wait at once, from any thread.
class StrategyRequestSender {
public:
    // With `seat`, `update_now` and `serve_now` may use the strategy directly.
    explicit StrategyRequestSender(RequestQueueSender request_tx,
                                   platform::async::Duration timeout = kStrategyResponseTimeout,
                                   std::shared_ptr<StrategySeat> seat = nullptr);

    // Queues the request when first awaited, waiting for room, and waits for its answer; both together take at
    // most the timeout. When the wait ends unanswered (timeout, or the caller gave up by dropping the
    // operation) before the strategy took the request, the request is abandoned and will not be carried out;
    // once the strategy has taken it, the wait goes on until its answer arrives, so a requester is never told
    // "failed" about a request that is then carried out. Fails with "channel closed" when the
    // strategy-request task has ended. `from`: the handler call a request of the strategy's own was made in (see
    // handler_call.h); a backtest refuses such a request from none that still runs.
    Awaitable<RequestResult<StrategyResponse>> send(StrategyRequest request, HandlerCall from = {}) const;

    // The run's own requests (a row's `Update`, an order update's `HandleOrderUpdate`, a backtest's records): sent
    // as `send` does, but with no time limit, so that they wait their turn however long the requests before them
    // take. The strategy's requests may each take up to the exchange's 10-second limit; the run's rows and order
    // updates wait behind them, as they must to stay in order, and are never skipped for it.
    Awaitable<RequestResult<StrategyResponse>> send_in_turn(StrategyRequest request) const;

    // An `Update` served at once, without the channel, when the strategy is idle and can apply the row
    // without waiting: what its answer would say. None when the row must be sent as a request.
    std::optional<ResponseResult<void>> update_now(const utils::DataRow& row, const CurrencyPair& symbol) const;

    // The request served at once on the caller's thread, without the channel, when the strategy is idle and
    // never waits (a backtest over the local trader): its answer. None, with `request` untouched, when it must
    // be sent. `from` as for `send`.
    std::optional<StrategyResponse> serve_now(StrategyRequest& request, const HandlerCall& from = {}) const;

    platform::async::Duration timeout() const { return timeout_; }

    // The run's stop (a signal, a cancelled start, or the run's end however it came): from now on nothing new
    // reaches the exchange. A request of the strategy's (`send`) fails at once with RunEnded, and each one still
    // waiting its turn is dropped, never carried out, its requester told so at once (RunEnded, an INFO line naming
    // it); the one being carried out goes on to its answer. The run's lookups of its own figures (`Position`,
    // `GetCurrentPrice`) are still answered, and so are the run's own requests (`send_in_turn`: a backtest's records),
    // until `end_run`. Idempotent.
    void stop() const;
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }

    // The end of the run this sender serves: it stops (above), from now on every send fails at once with RunEnded and
    // nothing is served directly, so a StrategyTrader kept beyond its run (and used from another event loop) can no
    // longer place orders; and the sender lets go of the request queue, so that the strategy-request task ends once
    // the requests already sent are served. Idempotent.
    void end_run() const;
    bool run_ended() const { return ended_.load(std::memory_order_acquire); }

private:
    // The queue while the run lasts (guarded by `mutex_`).
    std::optional<RequestQueueSender> queue() const;

    mutable std::mutex mutex_;
    mutable std::optional<RequestQueueSender> request_tx_;  // none once the run has ended
    platform::async::Duration timeout_;
    std::shared_ptr<StrategySeat> seat_;
    mutable std::atomic<bool> ended_{false};
    mutable std::atomic<bool> stopped_{false};
    mutable platform::async::StopSource stopping_;  // fired by `stop`: the requests waiting their turn are dropped
};

// Whether `request` of the strategy's is still answered once the run has stopped: a lookup the run answers from its
// own figures (`Position`, `GetCurrentPrice`), which reaches no exchange.
bool answered_after_the_stop(const StrategyRequest& request);

using SendStrategyRequest = std::shared_ptr<const StrategyRequestSender>;

// Runs the strategy operation of the request and wraps its result into the answer of the same name. Never
// fails: a strategy's error becomes the display text inside the answer. An order whose quantity or prices are
// not finite numbers above zero is refused here (request_checks.h), before the strategy sees it.
Awaitable<StrategyResponse> dispatch_strategy_request(strategy::Strategy& strategy, StrategyRequest request);

// The request dispatched through a use of the run's seat; an accepted `ContinuePermutation` also raises the seat's
// request for another pass. What the seat refuses at this moment is answered, in the request's own answer, with one of
// these texts and reaches no strategy: in a backtest, any of the strategy's own requests (orders, lookups, another
// pass) that comes `from` no handler call still running (`kOutsideHandlerCall`); a `ContinuePermutation` outside
// `on_backtest_complete` (`kContinuePermutationElsewhere`) or after one was taken in the same call
// (`kOnePassPerCompletion`); an order operation between passes (`kPassOver`).
inline constexpr std::string_view kOutsideHandlerCall =
    "the handler call this was made in has ended: a backtest takes trader calls only from within a running handler "
    "call, at the moment it handles, and this one came from a task that outlived the call that started it (await "
    "such work within the handler, e.g. with asyncio.gather)";
inline constexpr std::string_view kContinuePermutationElsewhere =
    "continue_permutations may only be called from on_backtest_complete";
inline constexpr std::string_view kOnePassPerCompletion =
    "continue_permutations was called already in this on_backtest_complete: one call per pass is taken (ask for the "
    "next permutation from the next pass's on_backtest_complete)";
inline constexpr std::string_view kPassOver =
    "the pass is over: on_backtest_complete cannot open, order, close or cancel; the next pass starts afresh";
Awaitable<StrategyResponse> serve_on_seat(const StrategySeat::Use& use, StrategyRequest request,
                                          const HandlerCall& from = {});

// The task that owns the strategy: serves requests one at a time in arrival order and sends each answer on
// the request's own one-shot. Skips (WARN) requests whose requester gave up. Each request it serves is also
// published on `followers`, when given and somebody listens (the copy-trading followers mirror them), and so is
// the answer to each `Open` and `Order`, before its requester receives it. Ends
// when the request queue closes (every sender gone, or the run's sender ended), after one value on `shutdown_tx`
// (or when nobody listens there any more), saying "Strategy request channel closed, shutting down..." at INFO: the
// queue closes only at the run's end, and a run that failed or was stopped says so by its own lines. The strategy
// stays in its seat for the next run.
Awaitable<void> strategy_request_task(RequestQueueReceiver requests, std::shared_ptr<StrategySeat> seat,
                                      platform::async::QueueSender<std::monostate> shutdown_tx,
                                      std::optional<BroadcastSender<LeaderEvent>> followers = std::nullopt);

// The runtime's own requests, each sent with `send_in_turn`.
// `Update`: succeeds once its answer arrived; an error inside the answer is logged (ERROR), not returned.
Awaitable<RequestResult<void>> request_update(const SendStrategyRequest& send, utils::DataRow row, CurrencyPair symbol);
// The log line of an `Update` whose answer holds an error.
void log_update_failure(const std::string& error);
// `UpdateBacktestPerformance` and `WriteBacktestResult` (of the records to the run's files at `place`, answering what
// the write left there): fail with the transport's error or with the strategy's error text inside the answer.
Awaitable<std::expected<void, zq_core::domain::GeneralError>> request_update_backtest_performance(
    const SendStrategyRequest& send);
Awaitable<std::expected<statistics::RecordsWritten, zq_core::domain::GeneralError>> request_write_backtest_result(
    const SendStrategyRequest& send, statistics::RecordsPlace place, statistics::CandleCoverage candles = {},
    statistics::RunStopped stopped = {});

}  // namespace kestrelon::runtime

template <>
struct platform::text::Display<kestrelon::runtime::StrategyRequestError> {
    static void write(std::string& out, const kestrelon::runtime::StrategyRequestError& e) { out += e.display(); }
};
template <>
struct platform::text::Debug<kestrelon::runtime::StrategyRequestError> {
    static void write(std::string& out, const kestrelon::runtime::StrategyRequestError& e) { out += e.debug(); }
};
