// The loops that carry a backtest's market data to the strategy: the replay of its history.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "kestrelon/datasource/client.h"
#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/backtest_history.h"
#include "kestrelon/runtime/backtest_replay.h"
#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/replay_order.h"
#include "kestrelon/runtime/row_window.h"
#include "kestrelon/statistics/performance.h"
#include "kestrelon/statistics/records_files.h"
#include "platform/async/race.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

using platform::text::debug_arg;

Awaitable<void> call_data_handler(Awaitable<HandlerResult> call, platform::async::Duration limit,
                                  std::string_view method) {
    auto waiting = call_handler(std::move(call), limit, method);
    (void)co_await std::move(waiting);
}

namespace {

// Marks the seat while `on_backtest_complete` runs, however the call ends: only then may the strategy ask for
// another pass.
class CompletingPass {
public:
    explicit CompletingPass(StrategySeat& seat) : seat_(seat) { seat_.set_completing_pass(true); }
    CompletingPass(const CompletingPass&) = delete;
    CompletingPass& operator=(const CompletingPass&) = delete;
    ~CompletingPass() { seat_.set_completing_pass(false); }

private:
    StrategySeat& seat_;
};

// The passes of a backtest, until none more is asked for or one fails. `finished` counts the passes whose record
// holds their trades: their replay reached its end.
Awaitable<RuntimeResult<void>> replay_passes(const DataLoopContext& context,
                                             const std::shared_ptr<BacktestReplay>& replay, std::size_t& finished) {
    const SendStrategyRequest& send = context.send;
    for (;;) {
        (void)context.seat->take_continue_permutation();
        context.seat->set_between_passes(false);
        replay->rewind();
        auto driving = context.handler->drive_replay(replay);
        auto driven = co_await std::move(driving);
        if (!driven) co_return std::unexpected(std::move(driven.error()));
        // From here on the account belongs to the next pass (or to nobody after the last): orders are refused
        // until that pass starts, so each pass starts as a fresh run would.
        context.seat->set_between_passes(true);
        auto updating = request_update_backtest_performance(send);
        auto updated = co_await std::move(updating);
        if (!updated) co_return std::unexpected(std::move(updated.error()));
        ++finished;
        // The orders the end of the pass cancelled are announced before `on_backtest_complete`.
        auto announcing = context.handler->deliver_replay_events(replay);
        auto announced = co_await std::move(announcing);
        if (!announced) co_return std::unexpected(std::move(announced.error()));
        {
            CompletingPass completing_pass(*context.seat);
            auto completing = call_handler(context.handler->on_backtest_complete(send), context.handler_timeout,
                                           "on_backtest_complete");
            auto completed = co_await std::move(completing);
            if (!completed) co_return std::unexpected(std::move(completed.error()));
        }
        // What `on_backtest_complete` caused reaches its handlers before the next pass or the result.
        auto delivering = context.handler->deliver_replay_events(replay);
        auto delivered = co_await std::move(delivering);
        if (!delivered) co_return std::unexpected(std::move(delivered.error()));
        if (!context.seat->take_continue_permutation()) co_return RuntimeResult<void>{};
    }
}

// Says what a run's write left in its directory: its own file at INFO, and at WARN what "performance.json" held
// as the only copy of some records that no run wrote, kept under a name of its own before this run's replaced it, a
// "performance.json" replaced without taking turns, and one left as it was (the run was stopped while it waited for
// its turn, or it could not be replaced): the records being whole in the own file, that is no failure of the run's.
void say_where_records_went(const statistics::RecordsWritten& written) {
    if (written.kept) {
        KN_LOG_WARN(log_target,
                    "[Runtime] {} held records that no run wrote there and no other file holds (made or edited by "
                    "hand, or written by an earlier version of kestrelon): they are kept as {}, which is no run's "
                    "file (glob(\"performance-*.json\") does not read it)",
                    statistics::performance_file_name, *written.kept);
    }
    if (written.unturned) {
        KN_LOG_WARN(log_target, "[Runtime] {} was replaced without taking turns with the other runs writing there: {}",
                    statistics::performance_file_name, *written.unturned);
    }
    if (written.shared_left) {
        KN_LOG_WARN(log_target, "[Runtime] Wrote the backtest's records to {}; {} was left as it was: {}",
                    written.own_file, statistics::performance_file_name, *written.shared_left);
        return;
    }
    if (!written.shared) {
        KN_LOG_INFO(log_target, "[Runtime] Wrote the backtest's records to {}", written.own_file);
        return;
    }
    KN_LOG_INFO(log_target, "[Runtime] Wrote the backtest's records to {}; {} is a copy of it", written.own_file,
                statistics::performance_file_name);
}

}  // namespace

Awaitable<RuntimeResult<void>> write_records(const SendStrategyRequest& send,
                                             const std::optional<statistics::RecordsPlace>& place,
                                             const statistics::CandleCoverage& candles,
                                             std::optional<std::size_t> finished, statistics::RunStopped stopped) {
    auto where = place ? std::expected<statistics::RecordsPlace, std::string>(*place) : statistics::records_place();
    if (!where) co_return std::unexpected(RuntimeError(std::move(where.error())));
    auto writing = request_write_backtest_result(send, std::move(*where), candles, std::move(stopped));
    auto written = co_await std::move(writing);
    if (written) say_where_records_went(*written);
    if (!finished) {
        if (!written) co_return std::unexpected(RuntimeError(written.error().message()));
        co_return RuntimeResult<void>{};
    }
    if (written) {
        // The run's own file: "performance.json" holds them only until another run stopped with it replaces it.
        KN_LOG_WARN(log_target, "[Runtime] The backtest failed after {} finished pass(es): {} holds their records",
                    *finished, written->own_file);
    } else {
        KN_LOG_ERROR(log_target, "[Runtime] Failed to write the records of the {} finished pass(es): {}", *finished,
                     written.error().message());
    }
    co_return RuntimeResult<void>{};
}

Awaitable<RuntimeResult<void>> backtest_replay(DataLoopContext context, records::BacktestStrategyParams params,
                                               std::shared_ptr<BacktestProgress> progress) {
    if (params.end_date <= params.start_date) co_return std::unexpected(RuntimeError(std::string(kBacktestSpanError)));
    auto fetching = fetch_backtest_data(context, params);
    auto data = co_await std::move(fetching);
    if (!data) co_return std::unexpected(std::move(data.error()));
    progress->candles = std::move(data->candles);
    auto ordered = replay_order(data->span, params);
    if (!ordered) co_return std::unexpected(std::move(ordered.error()));
    data->span.clear();
    const SendStrategyRequest send = context.send;

    // The replay holds the buffers for the rest of the run: its windows take the warmed-up buffers' rows and
    // stand in for them.
    auto guard = co_await context.topic_buffers->mutex.lock();
    for (auto& [topic, rows] : data->warm_up) {
        fill_warm_up(context.topic_buffers->buffers, topic, std::move(rows), params.data_count);
    }
    auto replay = std::make_shared<BacktestReplay>(std::move(ordered->topics), std::move(ordered->rows),
                                                   context.topic_buffers->buffers, send, context.handler_timeout,
                                                   std::move(context.trader_events),
                                                   ReplayMarket{std::move(context.market_clock), params.start_date});
    KN_LOG_INFO(log_target, "[Runtime] Processed backtest data: {}", debug_arg(*replay));
    // However the wait for a pass ends, a driver still stepping on another thread stops.
    // ... and the calls of its data handlers that raised are said, however the run ends.
    struct AbandonAtExit {
        std::shared_ptr<BacktestReplay> replay;
        ~AbandonAtExit() {
            replay->abandon();
            replay->say_failed_calls();
        }
    } abandon_at_exit{replay};

    auto passing = replay_passes(context, replay, progress->finished);
    auto passed = co_await std::move(passing);
    if (passed) progress->ended = true;
    co_return std::move(passed);
}

}  // namespace kestrelon::runtime
