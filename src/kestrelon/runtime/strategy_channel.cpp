/*
 * Carries requests to the strategy and brings back the answers. `send` and `send_in_turn` queue a
 * request with its claim and one-shot reply; `strategy_request_task` takes them one at a time,
 * occupies the strategy's seat, serves the request and replies. The claim settles whether a
 * request is still waiting or already being carried out, so that neither a timeout nor a stop
 * gives up on one in progress. `serve_now` and `update_now` skip the queue when the seat is free
 * at once. After a stop `send` accepts lookups only, while the end of the run closes every way in.
 */
#include "kestrelon/runtime/strategy_channel.h"

#include <utility>

#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/request_checks.h"
#include "kestrelon/utils/release_memory.h"
#include "platform/async/race.h"
#include "platform/async/run_inline.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "zq_core/domain/maybe_sent_order.h"

namespace kestrelon::runtime {

namespace {

using platform::async::OneshotReceiver;

const StrategyRequestError kClosed{StrategyRequestError::Kind::Closed};
const StrategyRequestError kTimedOut{StrategyRequestError::Kind::Timeout};
const StrategyRequestError kRunEnded{StrategyRequestError::Kind::RunEnded};

// Marks the request abandoned when the wait ends without its answer (timeout, failure, or the caller dropping
// the operation) before the strategy-request task took it.
struct AbandonUnlessAnswered {
    std::shared_ptr<RequestClaim> claim;
    bool answered = false;
    ~AbandonUnlessAnswered() {
        // Once the task has taken the request this has no effect on it: the task consults the
        // claim a single time, before it serves.
        if (!answered) claim->abandon();
    }
};

// The answer on the request's own one-shot; closed when the task dropped the request unanswered.
Awaitable<RequestResult<StrategyResponse>> receive_answer(OneshotReceiver<StrategyResponse>& reply) {
    auto answer = co_await reply.recv();
    if (!answer) co_return std::unexpected(kClosed);
    co_return std::move(*answer);
}

// Queues the request, waiting for room, then waits for its answer.
Awaitable<RequestResult<StrategyResponse>> queue_and_receive(RequestQueueSender& requests, PendingRequest pending,
                                                             OneshotReceiver<StrategyResponse>& reply) {
    // The request is moved into the queue here. When the queue is closed, the error hands the
    // value back, which is why the log line below reads the request from the error and not from
    // `pending`.
    auto queued = co_await requests.send(std::move(pending));
    if (!queued) {
        KN_LOG_ERROR(log_target, "Unable to send strategy_req_tx SendError({})",
                     platform::text::debug_arg(queued.error().value.request));
        co_return std::unexpected(kClosed);
    }
    auto receiving = receive_answer(reply);
    co_return co_await std::move(receiving);
}

// `send` and `send_in_turn` are plain functions, not coroutines, so a refusal has to reach their
// callers as something that can be awaited.
Awaitable<RequestResult<StrategyResponse>> refuse_after_run() { co_return std::unexpected(kRunEnded); }

// Queues the request and waits for its answer, at most `limit` (none: as long as it takes) unless the strategy has
// taken it by then. Should `stopping` fire before the strategy took it, it is dropped (the run has stopped).
Awaitable<RequestResult<StrategyResponse>> queue_and_wait(RequestQueueSender requests, StrategyRequest request,
                                                          HandlerCall from,
                                                          std::optional<platform::async::Duration> limit,
                                                          platform::async::StopToken stopping = {}) {
    // Shared by three holders: this frame, the guard and the queued request. It therefore outlives
    // whichever side finishes first.
    auto claim = std::make_shared<RequestClaim>();
    AbandonUnlessAnswered guard{claim};
    auto [reply_tx, reply_rx] = platform::async::oneshot<StrategyResponse>();
    // Read before the request is moved into `pending`, for the log line of a dropped request.
    const std::string_view name = variant_name(request);
    PendingRequest pending{std::move(request), claim, std::move(reply_tx), std::move(from)};

    // This coroutine holds references to `requests` and `reply_rx`, so both must stay in this
    // frame until it has ended. `reply_rx` is kept apart from it because the late wait below reads
    // the same one-shot again.
    auto first_wait = queue_and_receive(requests, std::move(pending), reply_rx);
    // Without a limit `stopping` is not watched either: the request waits for its turn and its
    // answer, and only a closed channel ends the wait early.
    if (!limit) {
        auto answer = co_await std::move(first_wait);
        if (answer) guard.answered = true;
        co_return answer;
    }
    // The limit covers the wait for room in the queue as well as the wait for the answer.
    auto waiting = platform::async::timeout(*limit, std::move(first_wait));
    auto outcome =
        co_await platform::async::race(platform::async::RaceStart::InOrder, std::move(waiting), stopping.wait());
    // `drop` succeeds only while the task has not taken the request. If it fails, the strategy is
    // at work on it, and control falls through to the late wait below.
    if (outcome.index() == 1 && claim->drop()) {
        KN_LOG_INFO(log_target, "Strategy request {} dropped: the run stopped before its turn came", name);
        co_return std::unexpected(kRunEnded);
    }
    // Two cases get here: a stop that came too late to drop the request, and a timeout. A timeout
    // is reported only if `abandon` still succeeds. With a limit of 10 s, a request taken after 9
    // s and answered after 12 s returns its answer at 12 s; one not taken by 10 s returns Timeout.
    if (outcome.index() == 1 || !std::get<0>(outcome)) {
        if (outcome.index() == 0 && claim->abandon()) co_return std::unexpected(kTimedOut);
        // The strategy is carrying the request out already: its answer is the truth, whenever it comes.
        auto late_wait = receive_answer(reply_rx);
        auto late = co_await std::move(late_wait);
        if (late) guard.answered = true;
        co_return late;
    }
    // The outer result, the timeout's, is known to hold a value here; the inner one may still be
    // Closed, in which case the guard stays unanswered.
    auto& answer = *std::get<0>(outcome);
    if (answer) guard.answered = true;
    co_return std::move(answer);
}

// The strategy's error is reduced to its message here, so anything else it carries has to be read
// beforehand, as `placement_answer` does.
template <class T>
ResponseResult<T> to_response(strategy::StrategyResult<T> result) {
    if (!result) return std::unexpected(result.error().message());
    return std::move(*result);
}

// The answer of an `Open` or `Order`, naming the order a failed placement may have placed.
template <class Response>
Response placement_answer(const Uuid& id, strategy::StrategyResult<OrderResponse> result) {
    std::optional<std::string> maybe_sent;
    if (!result) {
        // Must come before `result` is moved into `to_response`, which keeps only the error's text
        // and would lose the order's id.
        if (const auto* sent = zq_core::domain::maybe_sent_order_of(result.error())) maybe_sent = sent->client_order_id;
    }
    return Response{id, to_response(std::move(result)), std::move(maybe_sent)};
}

ResponseResult<void> to_void_response(const strategy::StrategyResult<void>& result) {
    if (!result) return std::unexpected(result.error().message());
    return {};
}

// The error text inside an answer, if it holds one.
std::optional<std::string> answer_error(const StrategyResponse& response) {
    return std::visit(
        [](const auto& r) -> std::optional<std::string> {
            // Picks the answers whose `response` is a result type. For an answer without one this
            // returns none, so none means "no error found in `response`", not that a lookup
            // succeeded: lookups carry their failure in a field of their own.
            if constexpr (requires {
                              r.response.has_value();
                              r.response.error();
                          }) {
                if (!r.response) return r.response.error();
            }
            return std::nullopt;
        },
        response);
}

// Goes through `send_in_turn`, so what the runtime asks has no time limit and is not cut short by
// a stop.
Awaitable<RequestResult<StrategyResponse>> ask(SendStrategyRequest send, StrategyRequest request) {
    auto waiting = send->send_in_turn(std::move(request));
    co_return co_await std::move(waiting);
}

// Two kinds of failure are told apart. If no answer came, the caller gets the error; if the
// strategy answered with an error, that is only logged and the caller sees success. A caller that
// needs to know about the second kind should use `answered_without_error` instead.
Awaitable<RequestResult<void>> update_and_log(SendStrategyRequest send, StrategyRequest request) {
    auto asking = ask(std::move(send), std::move(request));
    auto answer = co_await std::move(asking);
    if (!answer) co_return std::unexpected(answer.error());
    if (auto error = answer_error(*answer)) log_update_failure(*error);
    co_return RequestResult<void>{};
}

// Unlike `update_and_log`, turns both a missing answer and an error inside the answer into a
// failure for the caller.
Awaitable<std::expected<void, zq_core::domain::GeneralError>> answered_without_error(SendStrategyRequest send,
                                                                                     StrategyRequest request) {
    auto asking = ask(std::move(send), std::move(request));
    auto answer = co_await std::move(asking);
    if (!answer) co_return std::unexpected(zq_core::domain::GeneralError(answer.error().display()));
    if (auto error = answer_error(*answer)) co_return std::unexpected(zq_core::domain::GeneralError(std::move(*error)));
    co_return std::expected<void, zq_core::domain::GeneralError>{};
}

// One strategy operation per request, chosen by the request's type; each wraps its result into the answer of
// the same name.
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::Update r) {
    auto result = co_await strategy.update(std::move(r.update), std::move(r.symbol));
    co_return response::Update{r.id, to_void_response(result)};
}
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::HandleOrderUpdate r) {
    auto result = co_await strategy.handle_order_update(std::move(r.update));
    co_return response::HandleOrderUpdate{r.id, to_void_response(result)};
}
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::Open r) {
    auto result = co_await strategy.open(r.side, r.quantity, r.limit, r.take_profit, r.stop_loss, std::move(r.symbol));
    co_return placement_answer<response::Open>(r.id, std::move(result));
}
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::Order r) {
    auto result = co_await strategy.order(std::move(r.params));
    co_return placement_answer<response::Order>(r.id, std::move(result));
}
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::Cancel r) {
    auto result = co_await strategy.cancel(std::move(r.order_id), std::move(r.symbol));
    co_return response::Cancel{r.id, to_response(std::move(result))};
}
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::Close r) {
    auto result = co_await strategy.close(r.order_side, r.quantity, std::move(r.symbol));
    co_return response::Close{r.id, to_void_response(result)};
}
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::GetCurrentAvailableBalance r) {
    auto result = co_await strategy.get_current_available_balance(std::move(r.symbol));
    co_return response::GetCurrentAvailableBalance{r.id, to_response(std::move(result))};
}
// The lookups: answered at once, without a coroutine (`answer_at_once`).
response::GetCurrentPrice look_up(strategy::Strategy& strategy, const request::GetCurrentPrice& r) {
    auto answer = strategy.get_current_price(r.symbol);
    return response::GetCurrentPrice{r.id, answer.value, std::move(answer.failure)};
}
response::Position look_up(strategy::Strategy& strategy, const request::Position& r) {
    auto answer = strategy.position(r.symbol);
    return response::Position{r.id, std::move(answer.value), std::move(answer.failure)};
}
// The lookups need no waiting, but `dispatch_strategy_request` visits every request type with one
// return type, so they need a coroutine form too.
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::GetCurrentPrice r) {
    co_return look_up(strategy, r);
}
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::Position r) {
    co_return look_up(strategy, r);
}

// The order operations as a strategy that never waits carries them out at once; none when it cannot.
template <class Response, class T>
std::optional<StrategyResponse> answered(const Uuid& id, std::optional<strategy::StrategyResult<T>> result) {
    // The outer optional says whether the strategy could act at once, the inner result how it
    // went. An operation that was tried and failed therefore gives an answer holding an error,
    // never none, and is not tried again by the caller.
    if (!result) return std::nullopt;
    if constexpr (std::is_void_v<T>) {
        return Response{id, to_void_response(*result)};
    } else if constexpr (requires(Response r) { r.maybe_sent; }) {
        return placement_answer<Response>(id, std::move(*result));
    } else {
        return Response{id, to_response(std::move(*result))};
    }
}
// These overloads pass the request's fields on without moving them: when none comes back,
// `serve_now` still has to dispatch the same request the ordinary way.
std::optional<StrategyResponse> at_once(strategy::Strategy& strategy, request::Open& r) {
    return answered<response::Open>(
        r.id, strategy.open_now(r.side, r.quantity, r.limit, r.take_profit, r.stop_loss, r.symbol));
}
std::optional<StrategyResponse> at_once(strategy::Strategy& strategy, request::Order& r) {
    return answered<response::Order>(r.id, strategy.order_now(r.params));
}
std::optional<StrategyResponse> at_once(strategy::Strategy& strategy, request::Cancel& r) {
    return answered<response::Cancel>(r.id, strategy.cancel_now(r.order_id, r.symbol));
}
std::optional<StrategyResponse> at_once(strategy::Strategy& strategy, request::Close& r) {
    return answered<response::Close>(r.id, strategy.close_now(r.order_side, r.quantity, r.symbol));
}
std::optional<StrategyResponse> at_once(strategy::Strategy& strategy, const request::Position& r) {
    return look_up(strategy, r);
}
std::optional<StrategyResponse> at_once(strategy::Strategy& strategy, const request::GetCurrentPrice& r) {
    return look_up(strategy, r);
}
// Takes the request types without an overload of their own, since a non-template overload wins
// when both match equally. A new request type lands here and so goes through the coroutine
// dispatch until it gets its own overload.
std::optional<StrategyResponse> at_once(strategy::Strategy&, const auto&) { return std::nullopt; }

// The answer of a lookup, which never waits for anything, and of an order operation the strategy carries out
// at once (checked first, as the dispatcher does); none for the other requests.
std::optional<StrategyResponse> answer_at_once(strategy::Strategy& strategy, StrategyRequest& request) {
    if (auto refused = refuse_invalid_request(request)) return refused;
    return std::visit([&strategy](auto& r) { return at_once(strategy, r); }, request);
}
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::UpdateBacktestPerformance r) {
    co_return response::UpdateBacktestPerformance{r.id, to_void_response(strategy.update_backtest_performance())};
}
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::ContinuePermutation r) {
    auto result = strategy.continue_permutation(std::move(r.permutation_id), std::move(r.permutation_params));
    co_return response::ContinuePermutation{r.id, to_void_response(result)};
}
Awaitable<StrategyResponse> dispatch_one(strategy::Strategy& strategy, request::WriteBacktestResult r) {
    co_return response::WriteBacktestResult{r.id,
                                            to_response(strategy.write_backtest_result(r.place, r.candles, r.stopped))};
}

// The answer refusing one of the strategy's own requests with `text`, in its own answer variant; none for the
// runtime's requests, which are never refused here.
std::optional<StrategyResponse> refusal(const StrategyRequest& request, std::string_view text) {
    // Each branch below needs an error of a different result type; the returned `std::unexpected`
    // converts to whichever one the answer holds.
    const auto error = [text] { return std::unexpected(std::string(text)); };
    return std::visit(
        [&](const auto& r) -> std::optional<StrategyResponse> {
            using R = std::remove_cvref_t<decltype(r)>;
            if constexpr (std::is_same_v<R, request::Open>) return response::Open{r.id, error(), std::nullopt};
            if constexpr (std::is_same_v<R, request::Order>) return response::Order{r.id, error(), std::nullopt};
            if constexpr (std::is_same_v<R, request::Cancel>) return response::Cancel{r.id, error()};
            if constexpr (std::is_same_v<R, request::Close>) return response::Close{r.id, error()};
            if constexpr (std::is_same_v<R, request::ContinuePermutation>) {
                return response::ContinuePermutation{r.id, error()};
            }
            if constexpr (std::is_same_v<R, request::GetCurrentAvailableBalance>) {
                return response::GetCurrentAvailableBalance{r.id, error()};
            }
            // The two lookups have no result type to put the error in, so they are refused with a
            // placeholder value and the text beside it. Whoever reads the answer must check the
            // failure before using the price 0.0 or the empty position.
            if constexpr (std::is_same_v<R, request::GetCurrentPrice>) {
                return response::GetCurrentPrice{r.id, 0.0, std::string(text)};
            }
            if constexpr (std::is_same_v<R, request::Position>) {
                return response::Position{r.id, trader::Position{}, std::string(text)};
            }
            // Reached by Update, HandleOrderUpdate, UpdateBacktestPerformance and
            // WriteBacktestResult.
            return std::nullopt;
        },
        request);
}

bool is_order_operation(const StrategyRequest& request) {
    return std::holds_alternative<request::Open>(request) || std::holds_alternative<request::Order>(request) ||
           std::holds_alternative<request::Cancel>(request) || std::holds_alternative<request::Close>(request);
}

// The answer refusing `request` at the seat's present moment, or none: the strategy's own request from no handler
// call still running, another pass outside the completion of a pass or a second one in it, an order operation
// between passes.
std::optional<StrategyResponse> refused_by_seat(const StrategySeat& seat, const StrategyRequest& request,
                                                const HandlerCall& from) {
    // For the runtime's own requests `refusal` gives none and the checks go on. That is how a
    // request sent with an empty `HandlerCall` by `send_in_turn` gets past this test.
    if (seat.refuses_strategy_call(from)) {
        if (auto refused = refusal(request, kOutsideHandlerCall)) return refused;
    }
    // The place is checked before the count: a request for another pass made at the wrong moment
    // is told so, even if one was already accepted.
    if (std::holds_alternative<request::ContinuePermutation>(request)) {
        if (seat.refuses_continue_permutation()) return refusal(request, kContinuePermutationElsewhere);
        if (seat.took_continue_permutation()) return refusal(request, kOnePassPerCompletion);
    }
    if (seat.refuses_orders() && is_order_operation(request)) return refusal(request, kPassOver);
    return std::nullopt;
}

}  // namespace

// The request served through a use of the seat; an accepted ContinuePermutation raises the run's request for
// another pass.
Awaitable<StrategyResponse> serve_on_seat(const StrategySeat::Use& use, StrategyRequest request,
                                          const HandlerCall& from) {
    // Checked with the seat already held, so the answer reflects the moment of serving and not the
    // moment the request was queued. It must also precede the dispatch, which moves the request
    // away.
    if (auto refused = refused_by_seat(use.seat(), request, from)) co_return std::move(*refused);
    auto dispatching = dispatch_strategy_request(use.strategy(), std::move(request));
    StrategyResponse response = co_await std::move(dispatching);
    // Raised only when the strategy accepted the request. A failed one leaves the seat unchanged,
    // so the handler may ask again in the same completion; after an accepted one `refused_by_seat`
    // turns the next away.
    if (const auto* accepted = std::get_if<response::ContinuePermutation>(&response); accepted && accepted->response) {
        use.seat().raise_continue_permutation();
    }
    co_return response;
}

StrategyChannels StrategyChannels::create() {
    // The capacity bounds how many requests may wait; beyond it senders wait for room, and their
    // time limit runs meanwhile.
    auto [request_tx, request_rx] = platform::async::bounded_queue<PendingRequest>(kStrategyChannelCapacity);
    return StrategyChannels{std::move(request_tx), std::move(request_rx)};
}

std::string StrategyRequestError::display() const {
    switch (kind) {
        case Kind::Timeout: return "Timeout(10 secs) waiting for strategy response: deadline has elapsed";
        case Kind::Closed: return "channel closed";
        case Kind::RunEnded: return "the run has ended";
    }
    return {};
}

std::string StrategyRequestError::debug() const {
    switch (kind) {
        case Kind::Timeout: return "Timeout(Elapsed(()))";
        case Kind::Closed: return "Closed";
        case Kind::RunEnded: return "RunEnded";
    }
    return {};
}

StrategyRequestSender::StrategyRequestSender(RequestQueueSender request_tx, platform::async::Duration timeout,
                                             std::shared_ptr<StrategySeat> seat)
    : request_tx_(std::move(request_tx)), timeout_(timeout), seat_(std::move(seat)) {}

void StrategyRequestSender::stop() const {
    // The exchange lets one caller through, so `stopping_` fires once however often or from
    // however many threads `stop` is called.
    if (stopped_.exchange(true, std::memory_order_acq_rel)) return;
    stopping_.fire();
}

// Stops first, so that waiting requests are dropped, then marks the run ended and gives up the
// queue's sender under one lock. `queue` takes the same lock and so sees either a usable sender or
// an ended run. Requests still in flight hold copies of the sender; the queue closes for the
// strategy-request task once those are gone too.
void StrategyRequestSender::end_run() const {
    stop();
    std::optional<RequestQueueSender> released;  // let go after the lock
    std::lock_guard lock(mutex_);
    ended_.store(true, std::memory_order_release);
    released.swap(request_tx_);
}

bool answered_after_the_stop(const StrategyRequest& request) {
    return std::holds_alternative<request::Position>(request) ||
           std::holds_alternative<request::GetCurrentPrice>(request);
}

// Hands out a copy, so a request already under way keeps the queue open even if `end_run` comes
// right after.
std::optional<RequestQueueSender> StrategyRequestSender::queue() const {
    std::lock_guard lock(mutex_);
    if (run_ended()) return std::nullopt;
    return request_tx_;
}

// None means the row was not applied and has to take another way, such as the queue; a result,
// even a failed one, means the strategy has had it. Only the end of the run is tested here, so
// unlike `serve_now` this does not turn a row away because of a stop.
std::optional<ResponseResult<void>> StrategyRequestSender::update_now(const utils::DataRow& row,
                                                                      const CurrencyPair& symbol) const {
    if (!seat_ || run_ended()) return std::nullopt;
    auto result = seat_->try_update_now(row, symbol);
    if (!result) return std::nullopt;
    return to_void_response(*result);
}

// When this returns none the request has not been moved from and can still be passed to `send`.
// The move happens on the last line, which always yields an answer.
std::optional<StrategyResponse> StrategyRequestSender::serve_now(StrategyRequest& request,
                                                                 const HandlerCall& from) const {
    if (!seat_ || run_ended() || (stopped() && !answered_after_the_stop(request))) return std::nullopt;
    auto use = seat_->try_occupy();
    // `run_inline` below has to finish the coroutine on the spot, so a strategy that might wait
    // must not get past this test. `use` holds the seat until this function returns, which keeps
    // the strategy-request task from serving another request meanwhile.
    if (!use || !use->strategy().never_waits()) return std::nullopt;
    if (auto refused = refused_by_seat(use->seat(), request, from)) return refused;
    if (auto answer = answer_at_once(use->strategy(), request)) return answer;
    return platform::async::run_inline(serve_on_seat(*use, std::move(request), from));
}

void log_update_failure(const std::string& error) {
    KN_LOG_ERROR(log_target, "Failed to update the strategy: {}", error);
}

// The tests run when this is called, not when the result is awaited. A stop arriving in between is
// caught by the token handed to `queue_and_wait`. Lookups get no token, so a stop does not drop
// them, though the time limit still applies.
Awaitable<RequestResult<StrategyResponse>> StrategyRequestSender::send(StrategyRequest request,
                                                                       HandlerCall from) const {
    auto requests = queue();
    if (!requests) return refuse_after_run();
    if (answered_after_the_stop(request)) {
        return queue_and_wait(std::move(*requests), std::move(request), std::move(from), timeout_);
    }
    if (stopped()) return refuse_after_run();
    return queue_and_wait(std::move(*requests), std::move(request), std::move(from), timeout_, stopping_.token());
}

// Does not ask whether the run was stopped, only whether it has ended, so the runtime can still
// have its results written after a stop. The empty `HandlerCall` marks the request as coming from
// no handler.
Awaitable<RequestResult<StrategyResponse>> StrategyRequestSender::send_in_turn(StrategyRequest request) const {
    auto requests = queue();
    if (!requests) return refuse_after_run();
    return queue_and_wait(std::move(*requests), std::move(request), HandlerCall{}, std::nullopt);
}

namespace {
// Wraps a ready answer so that the function below can return it in the same form as a running
// operation.
Awaitable<StrategyResponse> answer_at_once(StrategyResponse response) { co_return response; }
}  // namespace

Awaitable<StrategyResponse> dispatch_strategy_request(strategy::Strategy& strategy, StrategyRequest request) {
    if (auto refused = refuse_invalid_request(request)) return answer_at_once(std::move(*refused));
    // `request` dies when this function returns, before the operation may have finished. Each
    // `dispatch_one` therefore takes its request by value, which puts it in the coroutine's own
    // frame; taking a reference there would leave it dangling. The strategy is held by reference
    // and must outlive the operation.
    return std::visit([&strategy](auto& r) { return dispatch_one(strategy, std::move(r)); }, request);
}

Awaitable<void> strategy_request_task(RequestQueueReceiver requests, std::shared_ptr<StrategySeat> seat,
                                      platform::async::QueueSender<std::monostate> shutdown_tx,
                                      std::optional<BroadcastSender<LeaderEvent>> followers) {
    // What the run's replay and requests freed goes back to the system, so runs one after another in a process do
    // not pile up freed memory.
    struct ReleaseMemory {
        ~ReleaseMemory() { utils::release_freed_memory(); }
    } release_at_end;
    for (;;) {
        // None comes once all senders are gone, which `end_run` and the end of the last request in
        // flight bring about.
        auto next = co_await requests.recv();
        if (!next) {
            // The end of every run, whichever way it came: a failure or a stop is said by the run's own lines.
            KN_LOG_INFO(log_target, "Strategy request channel closed, shutting down...");
            // Wakes `interrupt_task`, which then fires the stops of the other tasks.
            auto signalled = co_await shutdown_tx.send(std::monostate{});
            (void)signalled;  // nobody listens any more: the run is gone already
            co_return;
        }
        PendingRequest pending = std::move(*next);
        // From here on the requester can no longer time out or drop the request, even while this
        // task still waits for the seat. A request without a claim is served unconditionally.
        if (pending.claim && !pending.claim->take()) {
            // Named, not shown: a row's or an order update's data says nothing of why it was skipped.
            if (pending.claim->dropped()) {
                KN_LOG_DEBUG(log_target, "Skipped strategy request {}: the run stopped before its turn came",
                             variant_name(pending.request));
            } else {
                KN_LOG_WARN(log_target, "Skipped strategy request whose requester stopped waiting for it: {}",
                            variant_name(pending.request));
            }
            continue;
        }
        // Decided once for both the request and its answer, so a follower that joins while the
        // request is served does not cause an answer to be sent for a request that was not.
        const bool followed = followers && followers->receiver_count() > 0;
        // Sent before the request is served, so the followers also see requests that are then
        // refused; the answer sent further down tells them how it went.
        if (followed) (void)followers->send(LeaderEvent(pending.request));
        auto occupying = seat->occupy();
        // Held in an optional so that the seat can be given up before the end of the loop body.
        std::optional<StrategySeat::Use> use(co_await std::move(occupying));
        // Leaving destroys `pending` and its reply sender, so the requester gets Closed instead of
        // waiting forever. No shutdown value is sent, but the sender goes with this task, and
        // `interrupt_task` treats a closed channel the same way.
        if (!use->open()) co_return;  // the runtime, and its strategy with it, is gone: the request goes unanswered
        // The coroutine keeps references to `*use` and `pending.from`, so neither may be reset or
        // moved before it has finished.
        auto serving = serve_on_seat(*use, std::move(pending.request), pending.from);
        StrategyResponse response = co_await std::move(serving);
        use.reset();  // the seat is free before the requester wakes
        // The order's id reaches the followers before the requester can name it in a cancel; a cancel's answer
        // says whether the followers cancel their copies.
        if (followed &&
            (std::holds_alternative<response::Open>(response) || std::holds_alternative<response::Order>(response) ||
             std::holds_alternative<response::Cancel>(response))) {
            (void)followers->send(LeaderEvent(response));
        }
        // The answer is moved out here, so this has to stay the last use of `response`.
        if (auto sent = pending.reply.send(std::move(response)); !sent) {
            // The requester was cancelled after the task took its request.
            KN_LOG_WARN(log_target, "Failed sending strategy response: channel closed");
        }
    }
}

Awaitable<RequestResult<void>> request_update(const SendStrategyRequest& send, utils::DataRow row,
                                              CurrencyPair symbol) {
    StrategyRequest request{request::Update{Uuid::new_v4(), std::move(row), std::move(symbol)}};
    return update_and_log(send, std::move(request));
}

Awaitable<std::expected<void, zq_core::domain::GeneralError>> request_update_backtest_performance(
    const SendStrategyRequest& send) {
    StrategyRequest request{request::UpdateBacktestPerformance{Uuid::new_v4()}};
    return answered_without_error(send, std::move(request));
}

// As a coroutine this keeps only a reference to `send`, so the caller must keep the sender alive
// until `ask` has taken its copy. A missing answer and a failed write both come back as
// `GeneralError`.
Awaitable<std::expected<statistics::RecordsWritten, zq_core::domain::GeneralError>> request_write_backtest_result(
    const SendStrategyRequest& send, statistics::RecordsPlace place, statistics::CandleCoverage candles,
    statistics::RunStopped stopped) {
    StrategyRequest request{
        request::WriteBacktestResult{Uuid::new_v4(), std::move(place), std::move(candles), std::move(stopped)}};
    auto asking = ask(send, std::move(request));
    auto answer = co_await std::move(asking);
    if (!answer) co_return std::unexpected(zq_core::domain::GeneralError(answer.error().display()));
    // Relies on the answer having the request's own type, as `dispatch_one` provides; any other
    // type would make `std::get` throw.
    auto& written = std::get<response::WriteBacktestResult>(*answer).response;
    if (!written) co_return std::unexpected(zq_core::domain::GeneralError(std::move(written.error())));
    co_return std::move(*written);
}

}  // namespace kestrelon::runtime
