/*
 * Lets a test drive a run entirely in memory: it sets switches on the fakes, publishes through the
 * trader's senders or pushes rows into the market-data feed, and then reads what happened from a
 * journal. The strategy and the handler write to one shared journal, while the trader and the
 * market data keep their own, so order can be compared within a journal but not between two. The
 * journals, the held topics and the atomic counters may be touched from several threads. The other
 * switches are plain fields, to be set before the run begins to read them.
 */
#pragma once

// Stand-ins for the runtime's neighbours: a trader whose event channels the test drives, a strategy that
// records the operations it serves, a handler table that records its calls, and a market-data service with
// canned history and a stream the test feeds. Their virtual members are compiled once, in runtime_fakes.cpp.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kestrelon/datasource/client.h"
#include "kestrelon/datasource/errors.h"
#include "kestrelon/datasource/history.h"
#include "kestrelon/datasource/topic.h"
#include "kestrelon/runtime/runtime.h"
#include "kestrelon/trader/trade.h"
#include "platform/async/queue.h"
#include "platform/async/time.h"
#include "support/eventually.h"
#include "zq_core/domain/interval.h"

namespace kestrelon::runtime::testing {

using namespace std::chrono_literals;
using platform::async::Awaitable;
using zq_core::domain::CurrencyPair;
using zq_core::domain::GeneralError;
using zq_core::domain::OrderResponse;
using zq_core::domain::UnifiedOrderUpdate;

// Records thread-safely, in order.
class Journal {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // Returns a copy made under the lock, so a test can walk through it while the run goes on
    // adding entries.
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // Compares whole entries: "update" does not find "update:BTC/USDT@1000". It takes the lock
    // through `entries`, so it must not be called with the mutex already held.
    bool contains(const std::string& entry) const {
        auto all = entries();
        return std::find(all.begin(), all.end(), entry) != all.end();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Trading calls succeed with default answers, without changing the state or publishing anything.
// An event reaches the run only when the test sends it through one of the senders below.
class FakeTrader final : public trader::StatefulTrader {
public:
    // The one capacity applies to the in-order channel and to the four per-kind senders alike.
    // Only the sending half of the in-order channel is kept here, as receivers are made later by
    // `subscribe`.
    explicit FakeTrader(std::size_t capacity = 64)
        : in_order(platform::async::broadcast<trader::TraderEvent>(capacity).first),
          order_updates(capacity, in_order),
          trades(capacity, in_order),
          market_updates(capacity, in_order),
          active_orders(capacity, in_order) {}
    ~FakeTrader() override;

    void write_debug(std::string& out) const override { out.append("FakeTrader"); }
    Awaitable<trader::TraderResult<void>> update(utils::DataRow, CurrencyPair) override {
        co_return trader::TraderResult<void>{};
    }
    Awaitable<trader::TraderResult<OrderResponse>> place_order(zq_core::domain::OrderRequest) override {
        co_return OrderResponse{};
    }
    Awaitable<trader::TraderResult<OrderResponse>> cancel_order(zq_core::domain::CancelOrderRequest) override {
        co_return OrderResponse{};
    }
    trader::TraderResult<OrderResponse> place_order_now(zq_core::domain::OrderRequest) override {
        return OrderResponse{};
    }
    trader::TraderResult<OrderResponse> cancel_order_now(zq_core::domain::CancelOrderRequest) override {
        return OrderResponse{};
    }
    Awaitable<trader::TraderResult<trader::EventReceiver<UnifiedOrderUpdate>>> subscribe_order_update() override {
        journal.add("subscribe_order_update");
        co_return order_updates.subscribe();
    }
    Awaitable<trader::TraderResult<trader::EventReceiver<records::Trade>>> subscribe_trade() override {
        journal.add("subscribe_trade");
        // The call is journaled before it is refused, so a test can see that the subscription was
        // attempted.
        if (fail_trade_subscription) co_return std::unexpected(GeneralError("no trades today"));
        co_return trades.subscribe();
    }
    Awaitable<trader::TraderResult<trader::EventReceiver<trader::MarketUpdate>>> subscribe_market_update() override {
        journal.add("subscribe_market_update");
        co_return market_updates.subscribe();
    }
    Awaitable<trader::TraderResult<trader::EventReceiver<trader::ActiveOrderList>>> subscribe_active_order_interval()
        override {
        journal.add("subscribe_active_order_interval");
        co_return active_orders.subscribe();
    }
    // Without an order to offer it returns nothing, which leaves the caller to the four per-kind
    // subscriptions. It writes no journal entry, so an empty trader journal does not mean that
    // nobody subscribed.
    std::optional<BroadcastReceiver<trader::TraderEvent>> subscribe_in_order() override {
        if (!gives_order) return std::nullopt;
        return in_order.subscribe();
    }
    Awaitable<trader::TraderResult<double>> get_current_available_balance(CurrencyPair) override { co_return 100.0; }
    trader::TraderResult<trader::Position> position(const CurrencyPair&) const override { return trader::Position{}; }
    const trader::TraderState& state() const override { return state_; }
    trader::TraderState& state_mut() override { return state_; }
    // The fake calls itself local and yet gives no local state, so the one answer cannot be
    // inferred from the other.
    std::optional<trader::LocalTraderState> local_state() override { return std::nullopt; }
    bool is_local() const override { return true; }

    // Held by value and apart from the journal that the strategy and the handler share.
    Journal journal;
    bool fail_trade_subscription = false;
    bool gives_order = true;  // offers its events in publication order, as the local trader does
    // Declared ahead of the four senders because members are initialised in the order of their
    // declaration and each of those senders is constructed from this one.
    BroadcastSender<trader::TraderEvent> in_order;
    trader::EventSender<UnifiedOrderUpdate> order_updates;
    trader::EventSender<records::Trade> trades;
    trader::EventSender<trader::MarketUpdate> market_updates;
    trader::EventSender<trader::ActiveOrderList> active_orders;

private:
    trader::TraderState state_;
};

// Records every served operation as "<operation>" or "<operation>:<detail>".
class FakeStrategy final : public strategy::Strategy {
public:
    explicit FakeStrategy(std::shared_ptr<trader::StatefulTrader> trader, std::shared_ptr<Journal> journal)
        : trader_(std::move(trader)), journal_(std::move(journal)) {}
    ~FakeStrategy() override;

    void write_debug(std::string& out) const override { out.append("FakeStrategy"); }
    Awaitable<strategy::StrategyResult<void>> init() override {
        journal_->add("init");
        co_return strategy::StrategyResult<void>{};
    }
    // The steps are delay, entry, hook, failure. A delayed update is therefore not in the journal
    // until its wait is over, while a refused one is there and has run its hook. The entry reads
    // like "update:BTC/USDT@1000", with the row's start after the sign.
    Awaitable<strategy::StrategyResult<void>> update(utils::DataRow row, CurrencyPair symbol) override {
        if (update_delay > 0ms) co_await platform::async::sleep(update_delay);
        journal_->add("update:" + symbol.base + "/" + symbol.quote + "@" + std::string(row["start"]));
        if (on_update) on_update();
        if (fail_update) co_return std::unexpected(GeneralError("update refused"));
        co_return strategy::StrategyResult<void>{};
    }
    // With `immediate_updates` the strategy never waits (as over the local trader): rows may be applied and
    // requests served directly.
    bool never_waits() const override { return immediate_updates; }
    // An empty optional means that the row was not taken here and is left to the awaited `update`.
    // A filled one is the final outcome, which may itself be an error. It writes the same entry as
    // `update`, so a test reads both paths alike, but `update_delay` has no effect since nothing
    // can wait here.
    std::optional<strategy::StrategyResult<void>> update_now(const utils::DataRow& row,
                                                             const CurrencyPair& symbol) override {
        if (!immediate_updates) return std::nullopt;
        journal_->add("update:" + symbol.base + "/" + symbol.quote + "@" + std::string(row.at("start")));
        if (on_update) on_update();
        if (fail_update) return std::unexpected(GeneralError("update refused"));
        return strategy::StrategyResult<void>{};
    }
    Awaitable<strategy::StrategyResult<void>> handle_order_update(UnifiedOrderUpdate update) override {
        // The entry is written before the hook runs, so whatever the hook journals or publishes
        // comes after it.
        journal_->add("handle_order_update:" + update.client_order_id);
        if (on_handle_order_update) on_handle_order_update(update);
        co_return strategy::StrategyResult<void>{};
    }
    Awaitable<strategy::StrategyResult<OrderResponse>> market_order(trader::OrderParams, std::optional<double>,
                                                                    std::optional<double>) override {
        co_return OrderResponse{};
    }
    Awaitable<strategy::StrategyResult<OrderResponse>> limit_order(trader::OrderParams, std::optional<double>,
                                                                   std::optional<double>) override {
        co_return OrderResponse{};
    }
    Awaitable<strategy::StrategyResult<OrderResponse>> stop_order(trader::OrderParams) override {
        co_return OrderResponse{};
    }
    Awaitable<strategy::StrategyResult<OrderResponse>> open(zq_core::domain::OrderSide, double quantity,
                                                            std::optional<double>, std::optional<double>,
                                                            std::optional<double>, CurrencyPair) override {
        if (open_delay > 0ms) co_await platform::async::sleep(open_delay);  // an exchange holding its answer
        // The cast drops the fraction, while the check below uses the full value: 0.5 is recorded
        // as "open:0" and accepted, and -1 is recorded as "open:-1" and refused.
        journal_->add("open:" + std::to_string(static_cast<int>(quantity)));
        if (quantity <= 0) co_return std::unexpected(GeneralError("Quantity must be positive"));
        co_return OrderResponse{};
    }
    Awaitable<strategy::StrategyResult<OrderResponse>> order(trader::OrderParams) override {
        co_return OrderResponse{};
    }
    Awaitable<strategy::StrategyResult<OrderResponse>> cancel(std::string, CurrencyPair) override {
        co_return OrderResponse{};
    }
    Awaitable<strategy::StrategyResult<void>> close(zq_core::domain::OrderSide, double, CurrencyPair) override {
        co_return strategy::StrategyResult<void>{};
    }
    strategy::Answer<double> get_current_price(const CurrencyPair&) override {
        journal_->add("get_current_price");
        return {42.5, std::nullopt};
    }
    Awaitable<strategy::StrategyResult<double>> get_current_available_balance(CurrencyPair) override {
        co_return 100.0;
    }
    strategy::Answer<trader::Position> position(const CurrencyPair&) override { return {}; }
    // Like the two calls below it, this one writes its entry before it looks at its error switch,
    // so a refused call can still be found in the journal.
    strategy::StrategyResult<void> update_backtest_performance() override {
        journal_->add("update_backtest_performance");
        if (performance_error) return std::unexpected(GeneralError(*performance_error));
        return {};
    }
    strategy::StrategyResult<void> continue_permutation(std::string id, std::optional<std::string>) override {
        journal_->add("continue_permutation:" + id);
        if (permutation_error) return std::unexpected(GeneralError(*permutation_error));
        return {};
    }
    strategy::StrategyResult<statistics::RecordsWritten> write_backtest_result(
        const statistics::RecordsPlace& place, const statistics::CandleCoverage& candles,
        const statistics::RunStopped&) override {
        journal_->add("write_backtest_result");
        // Both arguments are copied before the failure switch is looked at, so a test can inspect
        // what a refused write was given. A later call overwrites them.
        written_place = place;
        written_candles = candles;
        if (write_error) return std::unexpected(GeneralError(*write_error));
        return statistics::RecordsWritten{place.own_name, true, std::nullopt, std::nullopt};
    }
    // The pointer is dereferenced without a check, so the strategy has to be constructed over a
    // real trader.
    const trader::StatefulTrader& trader() const override { return *trader_; }
    trader::StatefulTrader& trader_mut() override { return *trader_; }

    // With the default of zero the sleep is skipped altogether, so the call does not suspend
    // there.
    std::chrono::milliseconds update_delay{0};
    std::chrono::milliseconds open_delay{0};
    bool immediate_updates = false;
    std::function<void()> on_update;                                        // after each update, e.g. to publish a fill
    std::function<void(const UnifiedOrderUpdate&)> on_handle_order_update;  // e.g. to book the fill's trade
    bool fail_update = false;
    std::optional<std::string> performance_error;
    std::optional<std::string> write_error;
    statistics::RecordsPlace written_place;      // the place of the last write_backtest_result
    statistics::CandleCoverage written_candles;  // and what it was told of the candles replayed
    std::optional<std::string> permutation_error;

private:
    std::shared_ptr<trader::StatefulTrader> trader_;
    std::shared_ptr<Journal> journal_;
};

// Rows are shown by their start alone: two rows under the key "k" give "k=[1000,2000]", a row
// without a start shows as "?", and a key without rows gives "k=[]". Several keys follow one
// another with no separator, in the history's own order of iteration.
inline std::string rows_text(const History& history) {
    std::string out;
    for (const auto& [key, rows] : history) {
        out += key + "=[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto found = rows[i].find("start");
            out += (i ? "," : "") + (found == rows[i].end() ? std::string("?") : std::string(found->second));
        }
        out += "]";
    }
    return out;
}

// Records every call as "<handler>" or "<handler>:<detail>", into the same journal as the strategy, so the
// order of requests and handler calls shows.
class FakeHandler final : public RuntimeHandler {
public:
    explicit FakeHandler(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    ~FakeHandler() override;

    Awaitable<HandlerResult> on_init(SendStrategyRequest) override {
        // Written before the delay, so the entry proves that the call began, not that it finished.
        // `fake_services` sets a handler timeout of 100 ms, which a longer delay exceeds.
        journal_->add("on_init");
        if (init_delay > 0ms) co_await platform::async::sleep(init_delay);
        if (init_error) co_return std::unexpected(GeneralError(*init_error));
        co_return HandlerResult{};
    }
    Awaitable<HandlerResult> on_datasource_interval(SendStrategyRequest, std::string key, History history) override {
        journal_->add("on_datasource_interval:" + key + ":" + rows_text(history));
        if (data_delay > 0ms) co_await platform::async::sleep(data_delay);
        co_return HandlerResult{};
    }
    Awaitable<HandlerResult> on_order_update(SendStrategyRequest, UnifiedOrderUpdate update) override {
        // Counted before the delay, while the entry is written after it. A test can thus wait for
        // the count to know that the call is under way, and read the missing entry as a call that
        // has not finished.
        ++order_updates_begun;
        if (order_update_delay > 0ms) co_await platform::async::sleep(order_update_delay);  // recorded as it returns
        journal_->add("on_order_update:" + update.client_order_id);
        co_return HandlerResult{};
    }
    Awaitable<HandlerResult> on_backtest_complete(SendStrategyRequest send) override {
        journal_->add("on_backtest_complete");
        // Counted before the next permutation is asked for, so candles that arrive after the
        // request already belong to the next pass for `stall_in_pass`.
        ++passes_ended;
        if (permutations_left > 0) {
            // Lowered before the request is sent, so the next completion sees the new number.
            // Starting from 2, the first two completions ask for another permutation and the third
            // just returns.
            --permutations_left;
            // The fake strategy records this request as "continue_permutation:next".
            StrategyRequest request{request::ContinuePermutation{Uuid::new_v4(), "next", std::nullopt}};
            auto asking = send->send(std::move(request), HandlerCall::begin());  // made in this call
            auto answer = co_await std::move(asking);
            // A refused request becomes this handler's own error, carrying the text of the answer.
            if (!answer) co_return std::unexpected(GeneralError(answer.error().display()));
        }
        co_return HandlerResult{};
    }
    Awaitable<HandlerResult> on_trade(SendStrategyRequest, records::Trade trade) override {
        ++trades_begun;
        if (trade_delay > 0ms) co_await platform::async::sleep(trade_delay);  // recorded as it returns
        journal_->add("on_trade:" + std::to_string(trade.quantity));
        if (trade_error) co_return std::unexpected(GeneralError(*trade_error));
        co_return HandlerResult{};
    }
    Awaitable<HandlerResult> on_market_update(SendStrategyRequest, statistics::ValueWithTime equity,
                                              statistics::ValueWithTime balance) override {
        // Fractions are cut off, so an equity of 100.9 and a balance of 50 are recorded as
        // "on_market_update:100,50".
        journal_->add("on_market_update:" + std::to_string(static_cast<int>(equity.value)) + "," +
                      std::to_string(static_cast<int>(balance.value)));
        co_return HandlerResult{};
    }
    Awaitable<HandlerResult> on_copy_trade_update(SendStrategyRequest, CopyTradeUpdate) override {
        journal_->add("on_copy_trade_update");
        if (copy_trade_error) co_return std::unexpected(GeneralError(*copy_trade_error));
        co_return HandlerResult{};
    }
    Awaitable<HandlerResult> on_active_order_interval(SendStrategyRequest, trader::ActiveOrderList orders) override {
        // Records the number of orders, not which ones they are.
        journal_->add("on_active_order_interval:" + std::to_string(orders.size()));
        co_return HandlerResult{};
    }
    Awaitable<HandlerResult> on_candle_closed(SendStrategyRequest, std::string key, CurrencyPair symbol,
                                              History history) override {
        journal_->add("on_candle_closed:" + key + ":" + symbol.base + "/" + symbol.quote + ":" + rows_text(history));
        if (candle_delay > 0ms) co_await platform::async::sleep(candle_delay);
        // In the first pass no pass has ended, so a value of 1 matches 0 + 1, and a value of 2
        // matches after one completion. The default of 0 cannot match, as the right side is at
        // least 1. The hour's sleep stands for a handler that does not return.
        if (stall_in_pass == passes_ended + 1) co_await platform::async::sleep(std::chrono::hours(1));
        if (candle_error) co_return std::unexpected(GeneralError(*candle_error));
        co_return HandlerResult{};
    }

    std::chrono::milliseconds init_delay{0};
    std::chrono::milliseconds data_delay{0};
    std::chrono::milliseconds trade_delay{0};
    std::chrono::milliseconds order_update_delay{0};
    std::chrono::milliseconds candle_delay{0};
    std::atomic<int> order_updates_begun{0};
    std::atomic<int> trades_begun{0};
    std::optional<std::string> init_error;
    std::optional<std::string> trade_error;
    std::optional<std::string> copy_trade_error;
    std::optional<std::string> candle_error;
    // How many completions ask for another permutation before one of them lets the run end.
    int permutations_left = 0;
    // The pass (from 1) whose first candle's handler does not return (the run is stopped there); none with 0.
    int stall_in_pass = 0;

private:
    std::shared_ptr<Journal> journal_;
    // Atomic because the completion handler raises it and the candle handler reads it, possibly on
    // different threads.
    std::atomic<int> passes_ended{0};
};

class FakeStream final : public MarketDataStream {
public:
    explicit FakeStream(platform::async::QueueReceiver<MarketDataItem> items) : items_(std::move(items)) {}
    ~FakeStream() override;
    Awaitable<MarketDataItem> next() override {
        // Waits here until the test pushes something, so the run sees the items in the order they
        // were pushed.
        auto item = co_await items_.recv();
        if (!item) co_await platform::async::sleep(std::chrono::hours(1));  // the feed is over: stay quiet
        co_return std::move(*item);
    }

private:
    platform::async::QueueReceiver<MarketDataItem> items_;
};

// Answers history requests from whichever source the test has filled and hands out one live
// stream. A topic the chosen source does not hold is left out of the answer and does not appear
// with an empty list.
class FakeMarketData final : public MarketDataSource {
public:
    // Both halves of the queue exist from the start, so a test can push rows before the run
    // connects and they wait in the queue until it does.
    FakeMarketData() {
        auto [tx, rx] = platform::async::unbounded_queue<MarketDataItem>();
        feed.emplace(std::move(tx));
        stream_items_.emplace(std::move(rx));
    }
    ~FakeMarketData() override;

    Awaitable<std::expected<HistoricalData, MarketDataError>> fetch_historical_candles(
        std::vector<std::string> topics, std::uint64_t count, std::optional<platform::text::UtcTime> start, std::string,
        std::string, std::shared_ptr<datasource::HistoryRowCheck> check) override {
        // A request for 2 candles with a start five seconds after the epoch is recorded as
        // "candles:2:5000:" and its topics, joined by colons. Without a start, "none" takes the
        // place of the milliseconds. Refused and stalled requests are recorded too, as this comes
        // first.
        std::string call =
            "candles:" + std::to_string(count) + ":" +
            (start ? std::to_string(
                         std::chrono::duration_cast<std::chrono::milliseconds>(start->time_since_epoch()).count())
                   : std::string("none"));
        for (const auto& topic : topics) call += ":" + topic;
        journal.add(call);
        if (fail_fetch) co_return std::unexpected(GeneralError("service unavailable"));
        // With a value of 1 the first request finds the counter at 0, passes and raises it to 1,
        // and the second is refused. A refusal does not raise the counter, so the requests after
        // it are refused as well.
        if (refuse_fetch_from && fetches_ >= *refuse_fetch_from) {
            datasource::DatasourceError refusal{"busy"};
            co_return std::unexpected(GeneralError::wrap(refusal, platform::text::debug(refusal)));
        }
        if (refuse_fetch_from) ++fetches_;
        // The counter moves only while a switch is set, so positions are counted from the moment
        // the test sets it.
        if (stall_fetch_from && fetches_++ >= *stall_fetch_from) co_await platform::async::sleep(std::chrono::hours(1));
        while (held(topics)) co_await platform::async::sleep(std::chrono::milliseconds(2));
        // From here the first filled source answers: the series, then the texts, then the plain
        // rows.
        if (!series.empty()) co_return series_answer(topics, count, start);
        // The first condition matters: two empty optionals compare equal, so without it a request
        // that has no start would be taken for a warm-up whenever none was configured.
        const bool warming_up = warm_up_start && start == warm_up_start;
        // A warm-up looks at its own text alone. If that is empty it falls back to the `warm_up`
        // rows, even when `candle_text` is filled.
        if (auto texts = warming_up ? warm_up_text : candle_text; !texts.empty()) {
            co_return answer_as_text(topics, texts, check);
        }
        const HistoricalData& source = warming_up ? warm_up : candles;
        HistoricalData answer;
        for (const auto& topic : topics) {
            if (auto found = source.find(topic); found != source.end()) {
                // Tick topics are cut to the count and time asked for. Other topics return their
                // rows whole, whatever the count, so a test lists exactly the candles it wants
                // served.
                answer.emplace(topic, topic.find("-tick-") == std::string::npos
                                          ? found->second
                                          : latest_ticks(found->second, count, start));
            }
        }
        co_return answer;
    }
    Awaitable<std::expected<HistoricalData, MarketDataError>> fetch_historical_data(
        std::vector<std::string> topics, std::string, std::string,
        std::shared_ptr<datasource::HistoryRowCheck> check) override {
        std::string call = "data";
        for (const auto& topic : topics) call += ":" + topic;
        journal.add(call);
        // Each text answers one request. With two texts, the third request and those after it are
        // answered from `data`.
        if (data_answers_ < data_text.size()) co_return answer_as_text(topics, data_text[data_answers_++], check);
        HistoricalData answer;
        for (const auto& topic : topics) {
            if (auto found = data.find(topic); found != data.end()) answer.emplace(topic, found->second);
        }
        co_return answer;
    }
    Awaitable<std::expected<std::unique_ptr<MarketDataStream>, MarketDataError>> connect_stream(
        std::string, std::string, std::vector<std::string> topics) override {
        journal.add("connect:" + std::to_string(topics.size()));
        // The receiving half can be given away once, so a second connection is refused.
        if (!stream_items_) co_return std::unexpected(GeneralError("already connected"));
        std::unique_ptr<MarketDataStream> stream = std::make_unique<FakeStream>(std::move(*stream_items_));
        // Moving out of an optional leaves it engaged, so it has to be emptied for the check above
        // to notice that the stream is gone.
        stream_items_.reset();
        co_return stream;
    }

    // A tick topic is answered as a service that pages by time does: the `count` latest ticks that start by `up_to`.
    static std::vector<utils::DataRow> latest_ticks(const std::vector<utils::DataRow>& rows, std::uint64_t count,
                                                    std::optional<platform::text::UtcTime> up_to) {
        std::vector<utils::DataRow> held;
        for (const auto& row : rows) {
            const auto at =
                platform::text::UtcTime(std::chrono::milliseconds(std::stoll(std::string(row.at("start")))));
            // The bound is inclusive. For ticks at 1000, 2000 and 3000 with a count of 1, a bound
            // of 3000 gives the tick at 3000 and a bound of 2999 the one at 2000. Without a bound,
            // the whole list is considered.
            if (!up_to || at <= *up_to) held.push_back(row);
        }
        // Drops from the front, which leaves the latest ticks only if the rows are listed from
        // oldest to newest.
        if (held.size() > count) held.erase(held.begin(), held.end() - static_cast<std::ptrdiff_t>(count));
        return held;
    }

    // The answer of a service holding `series`: of each topic the latest `count` candles that close by `up_to` (by
    // `series_now` without it).
    HistoricalData series_answer(const std::vector<std::string>& topics, std::uint64_t count,
                                 std::optional<platform::text::UtcTime> up_to) const {
        // In milliseconds since the epoch, the unit of the rows' starts and of `series_now`.
        const auto end =
            up_to ? static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(up_to->time_since_epoch()).count())
                  : series_now;
        HistoricalData answer;
        for (const auto& topic : topics) {
            const auto found = series.find(topic);
            const auto interval = datasource::interval_from_topic(topic);
            // A topic with no series, or whose name yields no interval, is left out of the answer.
            // A known topic with no closed candle yet still appears, with an empty list.
            if (found == series.end() || !interval) continue;
            std::vector<utils::DataRow> closed;
            for (const auto& row : found->second) {
                const auto start = std::stoull(std::string(row.at("start")));
                // A candle is judged by its close, not its start, so the one still forming at
                // `end` is held back. One that closes exactly at `end` is included.
                if (zq_core::domain::candle_close(start, *interval) <= end) closed.push_back(row);
            }
            // As with the ticks, the surplus is taken from the front, so the series has to be
            // listed from oldest to newest.
            if (closed.size() > count) closed.erase(closed.begin(), closed.end() - static_cast<std::ptrdiff_t>(count));
            answer.emplace(topic, std::move(closed));
        }
        return answer;
    }

    // The candle requests of one topic held (`hold`) wait until it is released.
    void hold(const std::string& topic) {
        std::lock_guard lock(held_mutex_);
        held_.insert(topic);
    }
    // A waiting request notices the release at its next look, about two milliseconds later. Topics
    // are kept in a set, so one release undoes any number of holds on the same topic.
    void release(const std::string& topic) {
        std::lock_guard lock(held_mutex_);
        held_.erase(topic);
    }
    // One held topic is enough to hold back a request for several. The lock is taken afresh for
    // each look and not kept during the wait, so `release` can get in.
    bool held(const std::vector<std::string>& topics) const {
        std::lock_guard lock(held_mutex_);
        return std::ranges::any_of(topics, [&](const std::string& topic) { return held_.contains(topic); });
    }

    // Sends into the unbounded queue, so it does not wait for the run to read the row.
    void push(std::string topic, utils::DataRow row) {
        (void)feed->send(datasource::StreamRow(std::move(topic), std::move(row)));
    }
    // A message as the service sends it, read as the stream client reads it.
    void push_text(std::string_view message) { (void)feed->send(datasource::decode_text_message(message)); }
    // The stream was subscribed again.
    void push_resubscribed() { (void)feed->send(datasource::Resubscribed{}); }

    // The answer the service's text gives, read as the history client reads it while it arrives (its reader names a
    // row's fault), each row through `check`: `texts` holds each topic's list of rows as JSON text.
    static std::expected<HistoricalData, MarketDataError> answer_as_text(
        const std::vector<std::string>& topics, const std::map<std::string, std::string>& texts,
        const std::shared_ptr<datasource::HistoryRowCheck>& check) {
        std::string body = "{";
        for (const auto& topic : topics) {
            const auto found = texts.find(topic);
            if (found == texts.end()) continue;
            // The body starts as a single brace, so a length above 1 means that an entry is
            // already there and a comma is needed. Topics without a text are skipped, and if none
            // has one the body is "{}".
            if (body.size() > 1) body += ",";
            body += "\"" + topic + "\":" + found->second;
        }
        body += "}";
        // The reader gets a bare pointer to the check, which the caller's shared pointer keeps
        // alive for the length of this function.
        datasource::HistoryRowsReader reader(check.get());
        reader.add(std::string_view(body));
        HistoricalData rows;
        // There are three outcomes: the rows when the reader finishes, its own words when it found
        // a faulty row, and otherwise a second reading of the whole body, which decides what a
        // text that is not a plain answer means.
        if (reader.finish(rows)) return rows;
        if (!reader.fault().empty()) return std::unexpected(GeneralError(reader.fault()));
        // Rows read before the reader gave up may already have gone through the check, so it is
        // told to forget them before the body is read again without it.
        if (check) check->forget();
        return datasource::read_general_history_answer(200, "http://market-data.test", body);
    }

    Journal journal;
    HistoricalData candles;
    // With `warm_up_start`, the answer to the candle requests that start there (the warm-up asks from the backtest's
    // start, the span from its end) instead of `candles`.
    std::optional<platform::text::UtcTime> warm_up_start;
    HistoricalData warm_up;
    // Serves the data requests once the texts in `data_text` are used up, or from the first
    // request if there are none.
    HistoricalData data;
    // Answers as the service's text (see `answer_as_text`), instead of the rows above: the candle requests', the
    // warm-up's (see `warm_up_start`), and the data requests' in turn.
    std::map<std::string, std::string> candle_text;
    std::map<std::string, std::string> warm_up_text;
    std::vector<std::map<std::string, std::string>> data_text;
    // Refuses candle requests alone, ahead of the other switches. Data requests and the stream are
    // not affected.
    bool fail_fetch = false;
    // A service's candles of each topic, answered as it answers them (`series_answer`), instead of the answers above;
    // `series_now` its present, which a request without a start ends at.
    HistoricalData series;
    // In milliseconds since the epoch. It has to be set along with `series` for requests without a
    // start, since at 0 they find no candle that closes later than the epoch.
    std::uint64_t series_now = 0;
    // The candle requests from this one on (counted from 0) are refused, `{"_error":"busy"}`.
    std::optional<std::size_t> refuse_fetch_from;
    // The candle requests from this one on (counted from 0) never answer.
    std::optional<std::size_t> stall_fetch_from;
    // Optional because it is filled in the body of the constructor. The push methods dereference
    // it without a check, so they need it to be still there.
    std::optional<platform::async::UnboundedSender<MarketDataItem>> feed;

private:
    mutable std::mutex held_mutex_;
    std::set<std::string> held_;
    // Engaged until the first connection takes it.
    std::optional<platform::async::QueueReceiver<MarketDataItem>> stream_items_;
    // Raised from within requests, which may run on different threads.
    std::atomic<std::size_t> fetches_{0};
    std::atomic<std::size_t> data_answers_{0};
};

// Services over the fakes, with short durations.
RuntimeServices fake_services(std::shared_ptr<FakeTrader> trader, std::shared_ptr<Journal> journal,
                              std::shared_ptr<FakeMarketData> market_data,
                              std::function<void(FakeStrategy&)> configure = {});
// A Live run's secret, whatever its id, read by `services` as the leader's Bybit linear mainnet keys ("leader-key"),
// which it returns.
zq_core::domain::ExchangeCredentials serve_leader_secret(RuntimeServices& services);

// Builds a row of text values in which the start alone varies, so tests tell candles apart by it.
// Without `confirm` the row lacks that key altogether, which is not the same as holding an empty
// value.
inline utils::DataRow candle(std::string start, std::optional<std::string> confirm = std::nullopt) {
    utils::DataRow row{{"start", std::move(start)},
                       {"open", "100"},
                       {"close", "100"},
                       {"high", "101"},
                       {"low", "99"},
                       {"volume", "5"}};
    if (confirm) row["confirm"] = *confirm;
    return row;
}

}  // namespace kestrelon::runtime::testing
