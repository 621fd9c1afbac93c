#pragma once

// The loops a run waits on. Each is one branch of the final wait of `Runtime::start`: it runs until it fails
// (its error then ends the run) or until another branch ends the run and it is dropped where it waits. None
// of them ever ends with success except the backtest replay.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/runtime/copy_trade_feed.h"
#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/runtime/market_data.h"
#include "kestrelon/runtime/runtime_handler.h"
#include "kestrelon/runtime/runtime_services.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "kestrelon/statistics/records_files.h"
#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/undelivered_updates.h"
#include "platform/async/broadcast.h"
#include "platform/async/task.h"

namespace kestrelon::runtime {

// Which log lines a trader loop writes: the backtest's or the live modes'.
enum class LoopFlavor { Backtest, Live };

// The default time limit of a handler call.
inline constexpr std::chrono::seconds kHandlerTimeout{60};

// Keeps each fill's trade with the fill's order update in the Live and LiveTestnet runs, whose trades are booked by
// the strategy's HandleOrderUpdate: the order-update loop takes the trades that booking published (`trades`, the
// run's trade channel) to `on_trade`, then the update to `on_order_update` (a backtest tells a fill in that order
// too), and books the next update only once both have returned, so `position()` read in `on_trade` counts that trade
// and none after it. The trade loop is then given a channel that stays silent.
//
// An update's trades' `on_trade` and its `on_order_update` are one telling (`telling`, a task of its own): once it has
// begun, a stop of the run does not cut it in two, the run waits for it (`finish_telling`) before it lets go of the
// strategy. A stop that comes earlier (the update waiting its turn to be booked) tells neither.
struct FillTurn {
    trader::EventReceiver<records::Trade> trades;
    platform::async::TaskHandle telling;
    std::optional<HandlerError> failed;  // how the last telling's handler failed
    // The update taken from the trader and not told yet (booking, or waiting its turn to be booked): what a stop
    // leaves of it is counted as not delivered.
    std::optional<zq_core::domain::UnifiedOrderUpdate> in_hand;
};

// Waits for the telling `turn` has begun, if any (none: nothing to wait for).
Awaitable<void> finish_telling(const std::shared_ptr<FillTurn>& turn);

// Order updates to `on_order_update`. With `notify_strategy` (Live and LiveTestnet) each update first goes to the
// strategy as a HandleOrderUpdate request, whose failure is only logged; with `turn`, its trades follow. Each loop
// waits for its handler at most `handler_timeout` (see call_handler). Every loop reads the trader's own channel: a slow
// handler slows the trader's events down, and nothing is lost; while it is more than a few seconds behind the
// exchange's pushes it says so (PushLag). With `turn`, see FillTurn. `receiver` outlives the loop: what the loop did
// not take is counted at the run's end (count_undelivered).
Awaitable<RuntimeResult<void>> order_update_loop(trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>& receiver,
                                                 RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                 LoopFlavor flavor, bool notify_strategy,
                                                 platform::async::Duration handler_timeout = kHandlerTimeout,
                                                 std::shared_ptr<FillTurn> turn = nullptr);
// What a live run's order-update loop left when it ended: the update it had taken and not told (`turn`), and those
// `receiver` still held, taken out into `left`.
void count_undelivered(trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>& receiver,
                       const std::shared_ptr<FillTurn>& turn, trader::UndeliveredUpdates& left);

// Says at WARN what a live run received from the exchange and never delivered to on_order_update (`left`: what its
// loop left and what its trader's order stream had not published once closed), so that a restart knows to read it
// back; nothing when nothing is left.
void report_undelivered(const trader::UndeliveredUpdates& left);

// Trades to `on_trade`.
Awaitable<RuntimeResult<void>> trade_loop(trader::EventReceiver<records::Trade> receiver, RuntimeHandlerHandle handler,
                                          SendStrategyRequest send, LoopFlavor flavor,
                                          platform::async::Duration handler_timeout = kHandlerTimeout);
// Equity and available balance to `on_market_update`.
Awaitable<RuntimeResult<void>> market_update_loop(trader::EventReceiver<trader::MarketUpdate> receiver,
                                                  RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                  LoopFlavor flavor,
                                                  platform::async::Duration handler_timeout = kHandlerTimeout);
// Active-order lists to `on_active_order_interval`.
Awaitable<RuntimeResult<void>> active_order_loop(trader::EventReceiver<trader::ActiveOrderList> receiver,
                                                 RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                 platform::async::Duration handler_timeout = kHandlerTimeout);

// The INFO line a trader loop writes for an event ("Received trade ...", ...), in the backtest's or the live
// modes' wording; nothing is built for a line that is not written.
void log_trader_event(const trader::TraderEvent& event, LoopFlavor flavor);
void log_trader_event(const zq_core::domain::UnifiedOrderUpdate& update, LoopFlavor flavor);
void log_trader_event(const records::Trade& trade, LoopFlavor flavor);
void log_trader_event(const trader::MarketUpdate& update, LoopFlavor flavor);
void log_trader_event(const trader::ActiveOrderList& orders, LoopFlavor flavor);
// The handler an event goes to ("on_trade", ...), and the call of it.
const char* event_handler_name(const trader::TraderEvent& event);
Awaitable<HandlerResult> call_event_handler(RuntimeHandler& handler, const SendStrategyRequest& send,
                                            trader::TraderEvent event);

// Followers' updates to `on_copy_trade_update` (Live runs, which have a copy-trading server; the other modes
// have no copy-trade updates and do not run this loop). A lag (the handler fell `kCopyTradeCapacity` updates
// behind, and the oldest were dropped) is logged at ERROR with how many of whose were dropped, and the loop goes
// on; once the server has ended (the channel closed) it is logged and the loop idles: the run goes on without copy
// trading. `feed` outlives the loop.
Awaitable<RuntimeResult<void>> copy_trade_loop(CopyTradeFeed& feed, RuntimeHandlerHandle handler,
                                               SendStrategyRequest send,
                                               platform::async::Duration handler_timeout = kHandlerTimeout);

// At the run's end: what is left of the followers' updates, unhandled or dropped unread, taken from `feed` and
// said in one WARN line, per follower ("The run ended with 3 copy-trade updates not handled by
// on_copy_trade_update: 3 of user "u1" (copy trade "ct-1")"); nothing when nothing is left.
void report_unhandled_copy_trades(CopyTradeFeed& feed);

// Waits for a handler at most `limit`: its result, or success once `log_handler_timeout(method)` is written
// when it still runs then (it is left to finish by itself).
Awaitable<HandlerResult> call_handler(Awaitable<HandlerResult> call, platform::async::Duration limit,
                                      std::string_view method);
// The WARN line of a handler that outlived its limit, naming it: "datasource interval callback timed out!
// (on_candle_closed)" for the data handlers, "on_trade callback timed out!" for the others.
void log_handler_timeout(std::string_view method);
// A data handler: waited for as above, its result not used (the handler logs its own failure).
Awaitable<void> call_data_handler(Awaitable<HandlerResult> call, platform::async::Duration limit,
                                  std::string_view method);

// What the data loops share.
struct DataLoopContext {
    std::shared_ptr<MarketDataSource> market_data;
    SharedTopicBuffers topic_buffers;
    RuntimeHandlerHandle handler;
    SendStrategyRequest send;
    platform::async::Duration handler_timeout;
    std::string api_key;
    std::string api_secret;
    // A backtest's trader events in publication order, delivered between its rows (see backtest_replay.h);
    // none when its trader cannot give that order (its events then travel the trader loops as in a live run).
    std::optional<BroadcastReceiver<trader::TraderEvent>> trader_events;
    // A backtest's trader's clock, which the replay moves (trader/simulator/market_clock.h); none when it keeps none.
    std::shared_ptr<trader::MarketClock> market_clock;
    std::shared_ptr<StrategySeat> seat;  // backtests: the run's request for another permutation
    // Backtests: where the run's records go (its working directory at its start and its own file's name); none:
    // the working directory at the write.
    std::optional<statistics::RecordsPlace> records;
    // What the history's prices are checked by: the trader's symbols' price precisions.
    PriceTicks price_ticks;
    // Live runs: how long the history asked again for what the stream missed is waited for (live_reask.h).
    platform::async::Duration history_reask_timeout = std::chrono::seconds(15);
    // Live runs: the present the service's rows are judged by; empty: the machine's clock.
    PresentClock present;
};

// The live modes' rows from the market-data stream: candles to the strategy and `on_candle_closed`, data rows
// to `on_datasource_interval`, each taken as a backtest takes the history's (live_rows.h): every row through the one
// set of row checks, judged by the run's present (a row they refuse, or one ahead of the present, is left out at
// WARN, as is a message that holds no row); a candle is closed or an update of the open candle by its "confirm" and
// its close (one whose close is after the present is not closed, whatever it says: marked closed, it is held until
// its close); a candle is delivered once (one, or an update of one, whose start is not after the last candle
// delivered of its topic is skipped, said); the candles a row says have closed that the stream did not send (an
// update of a later candle says so, as does the closed one after them) are asked of the history again (within
// `history_reask_timeout`, while the other topics go on and the topic's own rows wait) and delivered in the
// backtest's order with those of the other asks, what it does not give said at WARN with its cause; at the stream's
// start and after it was subscribed again the data topics' history is asked again likewise, and what it gives after
// each window's newest row delivered; a data row goes to its place in its window, a repeat left out. A candle is
// its symbol's price unless one that closed later is. A row of a topic the run did not subscribe is left out (WARN
// once). An error message of the service on the stream (a topic it refuses) ends the run with that message.
Awaitable<RuntimeResult<void>> market_data_loop(DataLoopContext context, std::vector<std::string> topics);

// A backtest must end after it starts; otherwise it is refused before anything is fetched.
inline constexpr std::string_view kBacktestSpanError = "Backtest end_date must be later than its start_date";

// How far a backtest got, kept beside its replay so that the run knows it when the replay is stopped before its end.
struct BacktestProgress {
    std::size_t finished = 0;            // the passes whose record holds their trades: their replay reached its end
    bool ended = false;                  // every pass asked for has ended: what is left is writing the records
    statistics::CandleCoverage candles;  // what the replay has of each candle topic, once downloaded
};

// The backtest: fetches the history of every topic and replays it in time order once per permutation, counting its
// passes in `progress`. Its records are written by the run once the replay has ended or been stopped
// (`write_records`), never within it: a stop that comes while they are written does not write them again.
Awaitable<RuntimeResult<void>> backtest_replay(DataLoopContext context, records::BacktestStrategyParams params,
                                               std::shared_ptr<BacktestProgress> progress);

// Has the strategy write the records of a backtest's passes to the run's files at `place` (its own file and
// "performance.json", statistics/records_files.h), each with `candles`: the records of every pass of a backtest that
// reached its end, or those of the `finished` passes of one that did not (then the WARN "[Runtime] The backtest
// failed after 3 finished pass(es): performance-20261228T035345Z-4812-1.json holds their records", naming the run's
// own file, which holds them whatever other runs do to "performance.json", or the ERROR of the failed write, is
// logged and the write's own failure is not returned). Where the records went is said at INFO; a failure to make
// "performance.json" hold them fails the run all the same, naming the own file that holds them. Once `stopped` says
// so, the write waits no more for its turn at "performance.json" (said at WARN).
Awaitable<RuntimeResult<void>> write_records(const SendStrategyRequest& send,
                                             const std::optional<statistics::RecordsPlace>& place,
                                             const statistics::CandleCoverage& candles,
                                             std::optional<std::size_t> finished = std::nullopt,
                                             statistics::RunStopped stopped = {});

}  // namespace kestrelon::runtime
