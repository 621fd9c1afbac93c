#include "kestrelon/runtime/strategy_channel.h"

#include <utility>

#include "kestrelon/runtime/request_checks.h"
#include "platform/async/race.h"
#include "platform/async/run_inline.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

namespace {

constexpr std::string_view log_target = "kestrelon::runtime";

using platform::async::RecvError;

// The next answer carrying `id`; answers to other requests are dropped.
Awaitable<std::expected<StrategyResponse, RecvError>> receive_answer(BroadcastReceiver<StrategyResponse>& responses,
                                                                     Uuid id) {
    for (;;) {
        auto next = co_await responses.recv();
        if (!next) co_return std::unexpected(next.error());
        if (id_of(*next) == id) co_return std::move(*next);
    }
}

StrategyRequestError from_recv_error(const RecvError& error) {
    if (error.kind == RecvError::Kind::Lagged) return {StrategyRequestError::Kind::Lagged, error.skipped};
    return {StrategyRequestError::Kind::Closed, 0};
}

// Marks the request abandoned when the wait ends without its answer (timeout, failure, or the caller dropping
// the operation) before the strategy-request task took it.
struct AbandonUnlessAnswered {
    std::shared_ptr<RequestClaim> claim;
    bool answered = false;
    ~AbandonUnlessAnswered() {
        if (!answered) claim->abandon();
    }
};

Awaitable<RequestResult<StrategyResponse>> publish_and_wait(BroadcastSender<PublishedRequest> requests,
                                                            BroadcastReceiver<StrategyResponse> responses,
                                                            StrategyRequest request, platform::async::Duration limit) {
    const Uuid id = id_of(request);
    auto claim = std::make_shared<RequestClaim>();
    AbandonUnlessAnswered guard{claim};
    PublishedRequest published{std::move(request), claim};
    if (auto sent = requests.send(std::move(published)); !sent) {
        KN_LOG_ERROR(log_target, "Unable to send strategy_req_tx SendError({})",
                     platform::text::debug_arg(sent.error().value.request));
    }

    auto first_wait = receive_answer(responses, id);
    auto answer = co_await platform::async::timeout(limit, std::move(first_wait));
    if (!answer) {
        if (claim->abandon()) co_return std::unexpected(StrategyRequestError{StrategyRequestError::Kind::Timeout, 0});
        // The strategy is carrying the request out already: its answer is the truth, whenever it comes.
        auto late_wait = receive_answer(responses, id);
        auto late = co_await std::move(late_wait);
        if (!late) co_return std::unexpected(from_recv_error(late.error()));
        guard.answered = true;
        co_return std::move(*late);
    }
    if (!*answer) co_return std::unexpected(from_recv_error(answer->error()));
    guard.answered = true;
    co_return std::move(**answer);
}

Awaitable<RequestResult<StrategyResponse>> refuse_after_run() {
    co_return std::unexpected(StrategyRequestError{StrategyRequestError::Kind::RunEnded, 0});
}

template <class T>
ResponseResult<T> to_response(strategy::StrategyResult<T> result) {
    if (!result) return std::unexpected(result.error().message());
    return std::move(*result);
}

ResponseResult<void> to_void_response(const strategy::StrategyResult<void>& result) {
    if (!result) return std::unexpected(result.error().message());
    return {};
}

// The error text inside an answer, if it holds one.
std::optional<std::string> answer_error(const StrategyResponse& response) {
    return std::visit(
        [](const auto& r) -> std::optional<std::string> {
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

Awaitable<RequestResult<StrategyResponse>> ask(SendStrategyRequest send, StrategyRequest request) {
    auto waiting = send->send(std::move(request));
    co_return co_await std::move(waiting);
}

Awaitable<RequestResult<void>> update_and_log(SendStrategyRequest send, StrategyRequest request) {
    auto asking = ask(std::move(send), std::move(request));
    auto answer = co_await std::move(asking);
    if (!answer) co_return std::unexpected(answer.error());
    if (auto error = answer_error(*answer)) log_update_failure(*error);
    co_return RequestResult<void>{};
}

Awaitable<std::expected<void, zq_core::domain::GeneralError>> answered_without_error(SendStrategyRequest send,
                                                                                     StrategyRequest request) {
    auto asking = ask(std::move(send), std::move(request));
    auto answer = co_await std::move(asking);
    if (!answer) co_return std::unexpected(zq_core::domain::GeneralError(answer.error().display()));
    if (auto error = answer_error(*answer)) co_return std::unexpected(zq_core::domain::GeneralError(std::move(*error)));
    co_return std::expected<void, zq_core::domain::GeneralError>{};
}

}  // namespace

StrategyChannels StrategyChannels::create() {
    auto [request_tx, request_rx] = platform::async::broadcast<PublishedRequest>(kStrategyChannelCapacity);
    auto [response_tx, response_rx] = platform::async::broadcast<StrategyResponse>(kStrategyChannelCapacity);
    return StrategyChannels{std::move(request_tx), std::move(request_rx), std::move(response_tx),
                            std::move(response_rx)};
}

std::string StrategyRequestError::display() const {
    switch (kind) {
        case Kind::Timeout: return "Timeout(10 secs) waiting for strategy response: deadline has elapsed";
        case Kind::Closed: return "channel closed";
        case Kind::Lagged: return "channel lagged by " + std::to_string(skipped);
        case Kind::RunEnded: return "the run has ended";
    }
    return {};
}

std::string StrategyRequestError::debug() const {
    switch (kind) {
        case Kind::Timeout: return "Timeout(Elapsed(()))";
        case Kind::Closed: return "Closed";
        case Kind::Lagged: return "Lagged(" + std::to_string(skipped) + ")";
        case Kind::RunEnded: return "RunEnded";
    }
    return {};
}

StrategyRequestSender::StrategyRequestSender(BroadcastSender<PublishedRequest> request_tx,
                                             BroadcastReceiver<StrategyResponse> response_rx,
                                             platform::async::Duration timeout, std::shared_ptr<StrategySeat> seat)
    : request_tx_(std::move(request_tx)),
      response_rx_(std::move(response_rx)),
      timeout_(timeout),
      seat_(std::move(seat)) {}

std::shared_ptr<const StrategyRequestSender> StrategyRequestSender::for_run() const {
    return std::make_shared<const StrategyRequestSender>(request_tx_, response_rx_.resubscribe(), timeout_, seat_);
}

std::optional<ResponseResult<void>> StrategyRequestSender::update_now(const utils::DataRow& row,
                                                                      const CurrencyPair& symbol) const {
    if (!seat_ || run_ended()) return std::nullopt;
    auto result = seat_->try_update_now(row, symbol);
    if (!result) return std::nullopt;
    return to_void_response(*result);
}

std::optional<StrategyResponse> StrategyRequestSender::serve_now(StrategyRequest& request) const {
    if (!seat_ || run_ended()) return std::nullopt;
    auto use = seat_->try_occupy();
    if (!use || !use->strategy().never_waits()) return std::nullopt;
    return platform::async::run_inline(dispatch_strategy_request(use->strategy(), std::move(request)));
}

void log_update_failure(const std::string& error) {
    KN_LOG_ERROR(log_target, "Failed to update the strategy: {}", error);
}

Awaitable<RequestResult<StrategyResponse>> StrategyRequestSender::send(StrategyRequest request) const {
    if (run_ended()) return refuse_after_run();
    // Listening starts now, before the request can be published, so its answer cannot pass unseen.
    auto responses = response_rx_.resubscribe();
    return publish_and_wait(request_tx_, std::move(responses), std::move(request), timeout_);
}

Awaitable<StrategyResponse> dispatch_strategy_request(strategy::Strategy& strategy, StrategyRequest request) {
    if (auto refused = refuse_invalid_request(request)) co_return std::move(*refused);
    switch (request.index()) {
        case 0: {
            auto& r = std::get<request::Update>(request);
            auto result = co_await strategy.update(std::move(r.update), std::move(r.symbol));
            co_return response::Update{r.id, to_void_response(result)};
        }
        case 1: {
            auto& r = std::get<request::HandleOrderUpdate>(request);
            auto result = co_await strategy.handle_order_update(std::move(r.update));
            co_return response::HandleOrderUpdate{r.id, to_void_response(result)};
        }
        case 2: {
            auto& r = std::get<request::Open>(request);
            auto result =
                co_await strategy.open(r.side, r.quantity, r.limit, r.take_profit, r.stop_loss, std::move(r.symbol));
            co_return response::Open{r.id, to_response(std::move(result))};
        }
        case 3: {
            auto& r = std::get<request::Order>(request);
            auto result = co_await strategy.order(std::move(r.params));
            co_return response::Order{r.id, to_response(std::move(result))};
        }
        case 4: {
            auto& r = std::get<request::Cancel>(request);
            auto result = co_await strategy.cancel(std::move(r.order_id), std::move(r.symbol));
            co_return response::Cancel{r.id, to_response(std::move(result))};
        }
        case 5: {
            auto& r = std::get<request::Close>(request);
            auto result = co_await strategy.close(r.order_side, r.quantity, std::move(r.symbol));
            co_return response::Close{r.id, to_void_response(result)};
        }
        case 6: {
            auto& r = std::get<request::GetCurrentAvailableBalance>(request);
            auto result = co_await strategy.get_current_available_balance(std::move(r.symbol));
            co_return response::GetCurrentAvailableBalance{r.id, to_response(std::move(result))};
        }
        case 7: {
            auto& r = std::get<request::GetCurrentPrice>(request);
            auto answer = strategy.get_current_price(r.symbol);
            co_return response::GetCurrentPrice{r.id, answer.value, std::move(answer.failure)};
        }
        case 8: {
            auto& r = std::get<request::Position>(request);
            auto answer = strategy.position(r.symbol);
            co_return response::Position{r.id, std::move(answer.value), std::move(answer.failure)};
        }
        case 9: {
            auto& r = std::get<request::UpdateBacktestPerformance>(request);
            co_return response::UpdateBacktestPerformance{r.id,
                                                          to_void_response(strategy.update_backtest_performance())};
        }
        case 10: {
            auto& r = std::get<request::ContinuePermutation>(request);
            auto result = strategy.continue_permutation(std::move(r.permutation_id), std::move(r.permutation_params));
            co_return response::ContinuePermutation{r.id, to_void_response(result)};
        }
        default: {
            auto& r = std::get<request::WriteBacktestResult>(request);
            co_return response::WriteBacktestResult{r.id, to_void_response(strategy.write_backtest_result())};
        }
    }
}

Awaitable<void> strategy_request_task(BroadcastReceiver<PublishedRequest> requests,
                                      BroadcastSender<StrategyResponse> responses, std::shared_ptr<StrategySeat> seat,
                                      platform::async::QueueSender<std::monostate> shutdown_tx) {
    struct CloseSeat {
        StrategySeat& seat;
        ~CloseSeat() { seat.close(); }
    } close_at_end{*seat};
    for (;;) {
        auto next = co_await requests.recv();
        if (!next) {
            if (next.error().kind == RecvError::Kind::Lagged) {
                KN_LOG_WARN(log_target, "Strategy request channel was lagged by {}", next.error().skipped);
                continue;
            }
            KN_LOG_WARN(log_target, "Strategy request channel closed, shutting down...");
            auto signalled = co_await shutdown_tx.send(std::monostate{});
            (void)signalled;  // nobody listens any more: the run is gone already
            co_return;
        }
        PublishedRequest published = std::move(*next);
        if (published.claim && !published.claim->take()) {
            KN_LOG_WARN(log_target, "Skipped strategy request whose requester stopped waiting for it: {}",
                        platform::text::debug_arg(published.request));
            continue;
        }
        auto use = seat->occupy();
        auto dispatching = dispatch_strategy_request(use.strategy(), std::move(published.request));
        StrategyResponse response = co_await std::move(dispatching);
        if (auto sent = responses.send(std::move(response)); !sent) {
            KN_LOG_ERROR(log_target, "Failed sending strategy response: channel closed");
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

Awaitable<std::expected<void, zq_core::domain::GeneralError>> request_write_backtest_result(
    const SendStrategyRequest& send) {
    StrategyRequest request{request::WriteBacktestResult{Uuid::new_v4()}};
    return answered_without_error(send, std::move(request));
}

}  // namespace kestrelon::runtime
