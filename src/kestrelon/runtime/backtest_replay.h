#pragma once

// The backtest's rows in time order and the windows they fill, stepped one row at a time by whoever calls the
// data handlers: by default the runtime's own coroutine (`RuntimeHandler::drive_replay`), or a handler table
// that drives the replay on its own thread (the Python bridge steps it on the strategy's event loop, where a
// handler that needs no waiting costs no thread switch).
//
// The rows come in the order replay_order.h gives them: each at the moment it became known, a candle at its
// close. The first step of a moment moves the trader's clock to it (trader/simulator/market_clock.h) and feeds the
// trader every candle that closes then (unless its market has moved past it), before any handler of that moment runs:
// the market a handler acts in is the whole market at that moment, whichever symbol's row it handles. The ticks of
// the moment come after those candles' handlers (a tick at a minute's close is a trade after the minute closed: not
// the market yet when the minute's handlers act, and acting on what they place), all of them before the handlers of
// the ticks and the data rows of the moment. The trader takes the rows at once when the strategy is idle; otherwise
// the step says so and the driver sends the `Update`s through the request channel (`send_update`) before calling
// the handler. A step pushes its row into its topic's window. Every pass (`rewind`) starts from the warm-up: a pass of
// a permutation run sees the same windows as the first, as a fresh run would, and its clock starts again at the
// backtest's start.
//
// The trader's events (fills, order updates, ...) are delivered by the driver too, so a backtest is
// reproducible: before each row, and before each row's handler, every event published so far goes to its
// handler, one at a time, in publication order (`next_event`). What a row's `Update` caused thus reaches its
// handlers before the row's data handler, and what that handler caused before the next row. Between passes the
// same driver delivers what the end of the pass and `on_backtest_complete` published
// (`RuntimeHandler::deliver_replay_events`).
//
//     for (;;) {
//         while (auto event = *replay.next_event()) ... call and await the event's handler
//         auto step = replay.next();              // error: the replay ends with it
//         if (step->kind == Step::Kind::End) break;
//         if (step->update_pending) co_await BacktestReplay::send_update(replay, *step);
//         ... deliver the events again, then call on_candle_closed / on_datasource_interval with
//         ... replay.topic(*step) and *step->window
//     }

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/runtime/row_window.h"
#include "kestrelon/runtime/runtime_services.h"
#include "kestrelon/runtime/strategy_channel.h"
#include "kestrelon/trader/simulator/market_clock.h"
#include "kestrelon/trader/trader_events.h"
#include "platform/async/broadcast.h"
#include "platform/async/time.h"
#include "platform/text/debug.h"

namespace kestrelon::runtime {

// One configured topic of the replay.
struct ReplayTopic {
    std::string name;                    // "candles-1m-BTC/USDT-bybit_linear|Normalized"
    std::string key;                     // its buffer key
    bool candle = false;                 // rows are candles fed to the strategy and `on_candle_closed`
    bool tick = false;                   // a candle topic of ticks: each row a trade, at its start
    RuntimeResult<CurrencyPair> symbol;  // candle topics: the pair, or why it cannot be read
    std::optional<std::size_t> window;   // the slot of its window; none without one
};

// A row of the replay: the index of its topic, the row itself and the moment it is delivered at (milliseconds
// since the Unix epoch).
struct ReplayRow {
    std::uint32_t topic = 0;
    utils::DataRow row;
    std::uint64_t moment = 0;
};

// What the replay tells the trader's market: its clock, moved to each moment, and the backtest's start, where
// every pass begins. No clock: the trader keeps none.
struct ReplayMarket {
    std::shared_ptr<trader::MarketClock> clock;
    platform::text::UtcTime start{};
};

class BacktestReplay {
public:
    struct Step {
        enum class Kind { End, Candle, Data };
        Kind kind = Kind::End;
        std::uint32_t topic = 0;
        const RowWindow* window = nullptr;  // the topic's rows after the push; valid until the next step
        const ReplayRow* row = nullptr;
        // The strategy was too busy to take the moment's candles at once: the `Update`s of the candle rows in
        // [pending_first, pending_end) are still to be sent, in that order.
        bool update_pending = false;
        std::size_t pending_first = 0;
        std::size_t pending_end = 0;
    };

    // `rows` in replay order; `buffers` are the warmed-up buffers the windows start from (their last candles
    // give the clock each symbol's warm-up close). `events`: the trader's events in publication order, when it
    // gives them (see trader_events.h).
    BacktestReplay(std::vector<ReplayTopic> topics, std::vector<ReplayRow> rows, const utils::RingBuffers& buffers,
                   SendStrategyRequest send, platform::async::Duration handler_timeout,
                   std::optional<platform::async::BroadcastReceiver<trader::TraderEvent>> events = std::nullopt,
                   ReplayMarket market = {});

    // Starts a pass over the rows from the first, the windows holding the warm-up again, the clock at the start.
    void rewind();

    // The next row, fed to its window; the first row of a moment also feeds the trader that moment's candles.
    // Fails when a candle topic names no pair or a topic has no window; the replay ends then.
    RuntimeResult<Step> next();

    // The trader's next event not handed over yet; none when there is none (or the trader gives none). Fails
    // when the replay fell behind by more than the channel holds (ERROR logged).
    RuntimeResult<std::optional<trader::TraderEvent>> next_event();

    // The `Update`s a step that is `update_pending` still has to send, in order, through the request channel.
    static Awaitable<RuntimeResult<void>> send_update(std::shared_ptr<const BacktestReplay> replay, Step step);

    const ReplayTopic& topic(const Step& step) const { return topics_[step.topic]; }
    const std::vector<ReplayTopic>& topics() const { return topics_; }
    const SendStrategyRequest& send() const { return send_; }
    platform::async::Duration handler_timeout() const { return handler_timeout_; }
    std::size_t size() const { return rows_.size(); }

    // The data handlers' calls of the run and how many of them raised, counted by the driver that makes them (on
    // whichever thread it runs): a handler that raises is logged and the replay goes on, so a run whose every call
    // raised would end as a clean one. `say_failed_calls` says at WARN, per handler, how many raised, if any did.
    void count_data_call(Step::Kind kind);
    void count_failed_data_call(Step::Kind kind);
    void say_failed_calls() const;

    // The run stopped waiting for the replay: a driver on another thread stops at its next step.
    void abandon() { abandoned_.store(true, std::memory_order_release); }
    bool abandoned() const { return abandoned_.load(std::memory_order_acquire); }

    // The rows as "[Runtime] Processed backtest data: " shows them: their count and the first three,
    // `5 rows: [("topic", {...}), ("topic", {...}), ("topic", {...}), ...]`, at most about 1 KiB.
    void write_debug(std::string& out) const;

private:
    // Moves the clock to the moment of the next row and feeds the trader the rows of its part of the moment: the
    // candles that close then, or, after their handlers, the ticks of that moment.
    void feed_moment(Step& step);
    // Whether the row's `Update` goes to the trader: a candle of a topic that names a pair (one that names none
    // fails its own step).
    bool feeds_trader(const ReplayRow& row) const;

    // First, so it goes last: the run's strategy-request task may end once the replay lets go of it, and then
    // hands freed memory back to the system, which must include the rows.
    SendStrategyRequest send_;
    std::vector<ReplayTopic> topics_;
    std::vector<ReplayRow> rows_;
    RowWindows windows_;
    platform::async::Duration handler_timeout_;
    std::optional<platform::async::BroadcastReceiver<trader::TraderEvent>> events_;
    ReplayMarket market_;
    std::size_t next_row_ = 0;
    std::size_t moment_end_ = 0;  // the end of the rows of the part of the moment being replayed
    std::atomic<bool> abandoned_{false};
    // Per data handler (on_candle_closed, on_datasource_interval): its calls, and those that raised.
    std::atomic<std::uint64_t> data_calls_[2] = {};
    std::atomic<std::uint64_t> failed_data_calls_[2] = {};
};

// The debug line written once the candle's row reached the strategy.
void log_candle_update_done();

class RuntimeHandler;
// Hands every event `next_event` still holds to its handler through `handler`, one at a time, each awaited at
// most the handler timeout; a failed handler ends the delivery with its error (as a failed trader loop ends a
// live run).
Awaitable<RuntimeResult<void>> deliver_trader_events(RuntimeHandler& handler, BacktestReplay& replay);

}  // namespace kestrelon::runtime

template <>
struct platform::text::Debug<kestrelon::runtime::BacktestReplay> {
    static void write(std::string& out, const kestrelon::runtime::BacktestReplay& replay) { replay.write_debug(out); }
};
