#include "kestrelon/runtime/backtest_replay.h"

#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "platform/log/log.h"

namespace kestrelon::runtime {

namespace {

constexpr std::string_view log_target = "kestrelon::runtime";

std::vector<ReplayTopic> with_windows(std::vector<ReplayTopic> topics, const RowWindows& windows) {
    for (auto& topic : topics) topic.window = windows.slot(topic.key);
    return topics;
}

}  // namespace

void log_candle_update_done() { KN_LOG_DEBUG(log_target, "[Runtime] Received candle changes. Updated market state"); }

BacktestReplay::BacktestReplay(std::vector<ReplayTopic> topics, std::vector<ReplayRow> rows,
                               const utils::RingBuffers& buffers, SendStrategyRequest send,
                               platform::async::Duration handler_timeout)
    : send_(std::move(send)), rows_(std::move(rows)), windows_(buffers), handler_timeout_(handler_timeout) {
    topics_ = with_windows(std::move(topics), windows_);
}

RuntimeResult<BacktestReplay::Step> BacktestReplay::next() {
    if (next_row_ >= rows_.size()) return Step{};
    const ReplayRow& row = rows_[next_row_++];
    const ReplayTopic& topic = topics_[row.topic];
    if (topic.window) windows_.push(*topic.window, row.row);

    Step step;
    step.topic = row.topic;
    step.row = &row;
    if (topic.candle) {
        step.kind = Step::Kind::Candle;
        if (!topic.symbol) return std::unexpected(RuntimeError(topic.symbol.error().message()));
        if (auto answer = send_->update_now(row.row, *topic.symbol)) {
            if (!*answer) log_update_failure(answer->error());
            log_candle_update_done();
        } else {
            step.update_pending = true;
        }
    } else {
        step.kind = Step::Kind::Data;
    }
    // A pending update is sent before the window is looked at, as a direct one was.
    if (!topic.window) {
        if (step.update_pending) return step;  // send_update ends the replay with "init" after the update
        return std::unexpected(RuntimeError("init"));
    }
    step.window = &windows_.rows(*topic.window);
    return step;
}

Awaitable<RuntimeResult<void>> BacktestReplay::send_update(std::shared_ptr<const BacktestReplay> replay, Step step) {
    const ReplayTopic& topic = replay->topics_[step.topic];
    auto updating = request_update(replay->send_, step.row->row, *topic.symbol);
    auto updated = co_await std::move(updating);
    if (!updated) co_return std::unexpected(RuntimeError(updated.error().display()));
    log_candle_update_done();
    if (!topic.window) co_return std::unexpected(RuntimeError("init"));
    co_return RuntimeResult<void>{};
}

void BacktestReplay::write_debug(std::string& out) const {
    platform::text::DebugList list(out);
    for (const auto& row : rows_) {
        list.entry_with([&](std::string& text) {
            platform::text::DebugTuple(text, "").field(topics_[row.topic].name).field(row.row).finish();
        });
    }
    list.finish();
}

Awaitable<HandlerResult> RuntimeHandler::drive_replay(std::shared_ptr<BacktestReplay> replay) {
    for (;;) {
        auto step = replay->next();
        if (!step) co_return std::unexpected(std::move(step.error()));
        if (step->kind == BacktestReplay::Step::Kind::End) co_return HandlerResult{};
        if (step->update_pending) {
            auto sending = BacktestReplay::send_update(replay, *step);
            auto sent = co_await std::move(sending);
            if (!sent) co_return std::unexpected(std::move(sent.error()));
        }
        const ReplayTopic& topic = replay->topic(*step);
        History history = history_of_window(topic.key, *step->window);
        Awaitable<HandlerResult> call =
            step->kind == BacktestReplay::Step::Kind::Candle
                ? on_candle_closed(replay->send(), topic.key, *topic.symbol, std::move(history))
                : on_datasource_interval(replay->send(), topic.key, std::move(history));
        co_await call_data_handler(std::move(call), replay->handler_timeout());
    }
}

}  // namespace kestrelon::runtime
