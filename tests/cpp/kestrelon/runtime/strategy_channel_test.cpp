#include "kestrelon/runtime/strategy_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "kestrelon/support/run.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/capture_sink.h"
#include "runtime_fakes.h"

namespace kestrelon::runtime {
namespace runtime_strategy_channel_test {
namespace {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using platform::log::Level;
using testing::FakeStrategy;
using testing::FakeTrader;
using testing::Journal;

const CurrencyPair kPair{"BTC", "USDT"};

// A request queue and the strategy-request task serving a FakeStrategy.
struct Served {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    StrategyChannels channels = StrategyChannels::create();
    std::optional<platform::async::QueueReceiver<std::monostate>> shutdown;
    std::shared_ptr<StrategySeat> seat;
    SendStrategyRequest send;

    explicit Served(platform::async::Duration timeout = 300ms, std::function<void(FakeStrategy&)> configure = {},
                    bool start_task = true) {
        send = std::make_shared<const StrategyRequestSender>(channels.request_tx, timeout);
        if (start_task) start(std::move(configure));
    }

    // Starts the task on the queue, with whatever waits in it already.
    void start(std::function<void(FakeStrategy&)> configure = {}, bool runs_passes = false) {
        auto strategy = std::make_unique<FakeStrategy>(std::make_shared<FakeTrader>(), journal);
        if (configure) configure(*strategy);
        auto [tx, rx] = platform::async::bounded_queue<std::monostate>(1);
        shutdown.emplace(std::move(rx));
        seat = std::make_shared<StrategySeat>(std::move(strategy), runs_passes);
        platform::async::spawn(platform::async::runtime().executor(),
                               strategy_request_task(std::move(channels.request_rx), seat, tx),
                               "test strategy requests");
    }
};

Awaitable<RequestResult<StrategyResponse>> ask(SendStrategyRequest send, StrategyRequest request,
                                               HandlerCall from = {}) {
    auto asking = send->send(std::move(request), std::move(from));
    co_return co_await std::move(asking);
}

TEST(StrategyChannel, AnswersCarryTheRequestIdAndTheSameNamedVariant) {
    Served served;
    struct Case {
        StrategyRequest request;
        std::string_view answer_name;
    };
    std::vector<Case> cases{
        {request::GetCurrentPrice{Uuid::new_v4(), kPair}, "GetCurrentPrice"},
        {request::UpdateBacktestPerformance{Uuid::new_v4()}, "UpdateBacktestPerformance"},
        {request::ContinuePermutation{Uuid::new_v4(), "p2", std::nullopt}, "ContinuePermutation"},
        {request::WriteBacktestResult{Uuid::new_v4(), {"/run", "performance-x.json"}}, "WriteBacktestResult"},
        {request::Open{Uuid::new_v4(), OrderSide::Buy, 0.0, std::nullopt, std::nullopt, std::nullopt, kPair}, "Open"},
    };
    for (auto& c : cases) {
        const Uuid id = id_of(c.request);
        auto answer = run(ask(served.send, c.request));
        ASSERT_TRUE(answer) << answer.error().display();
        EXPECT_EQ(id_of(*answer), id);
        EXPECT_EQ(variant_name(*answer), c.answer_name);
    }
    // A failing operation answers with its error text (an order that cannot be right is refused before the
    // strategy sees it); a lookup always with a value.
    auto open = run(ask(served.send, request::Open{Uuid::new_v4(), OrderSide::Buy, 0.0, {}, {}, {}, kPair}));
    EXPECT_EQ(std::get<response::Open>(*open).response.error(), "quantity must be a finite number above zero, got 0");
    auto price = run(ask(served.send, request::GetCurrentPrice{Uuid::new_v4(), kPair}));
    EXPECT_EQ(std::get<response::GetCurrentPrice>(*price).response, 42.5);
}

TEST(StrategyChannel, DebugFormsListTheFieldsInOrder) {
    const auto id = Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8").value();
    StrategyRequest open{request::Open{id, OrderSide::Sell, 1.5, std::nullopt, std::nullopt, std::nullopt, kPair}};
    EXPECT_EQ(platform::text::debug(open),
              "Open { id: 67e55044-10b1-426f-9247-bb680e5fe0c8, side: Sell, quantity: 1.5, limit: None, "
              "take_profit: None, stop_loss: None, symbol: CurrencyPair { base: \"BTC\", quote: \"USDT\" } }");
    StrategyResponse close{response::Close{id, std::unexpected(std::string("no position"))}};
    EXPECT_EQ(platform::text::debug(close),
              "Close { id: 67e55044-10b1-426f-9247-bb680e5fe0c8, response: Err(\"no position\") }");
    StrategyResponse update{response::Update{id, {}}};
    EXPECT_EQ(platform::text::debug(update), "Update { id: 67e55044-10b1-426f-9247-bb680e5fe0c8, response: Ok(()) }");
}

// One requester: whether it got the answer to its own request.
Awaitable<void> ask_price(SendStrategyRequest send, platform::async::UnboundedSender<bool> done) {
    const Uuid id = Uuid::new_v4();
    StrategyRequest request{request::GetCurrentPrice{id, kPair}};
    auto answer = co_await send->send(std::move(request));
    (void)done.send(answer && id_of(*answer) == id);
}

Awaitable<std::size_t> count_answered(platform::async::QueueReceiver<bool> done, std::size_t count) {
    std::size_t answered = 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto next = co_await done.recv();
        if (next && *next) ++answered;
    }
    co_return answered;
}

// More requesters at once than the queue holds, before the task runs: the senders beyond its capacity wait
// for room, none is dropped, and every requester gets the answer to its own request.
TEST(StrategyChannel, ManyConcurrentRequestsAreAllAnsweredEvenBeyondTheQueueCapacity) {
    Served served(10s, {}, /*start_task=*/false);
    constexpr std::size_t count = 4 * kStrategyChannelCapacity;
    auto [done_tx, done_rx] = platform::async::unbounded_queue<bool>();
    for (std::size_t i = 0; i < count; ++i) {
        platform::async::spawn(platform::async::runtime().executor(), ask_price(served.send, done_tx), "requester");
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (served.channels.request_rx.len() < kStrategyChannelCapacity && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(served.channels.request_rx.len(), kStrategyChannelCapacity);  // full; the others wait for room
    served.start();
    EXPECT_EQ(run(count_answered(std::move(done_rx), count)), count);
    EXPECT_EQ(served.journal->entries().size(), count);
}

TEST(StrategyChannel, AnAbandonedRequestIsSkippedNeverCarriedOutLater) {
    platform::log::ScopedCapture capture;
    Served served(50ms, {}, /*start_task=*/false);

    auto answer = run(ask(served.send, request::Open{Uuid::new_v4(), OrderSide::Buy, 3.0, {}, {}, {}, kPair}));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().display(), "Timeout(10 secs) waiting for strategy response: deadline has elapsed");

    served.start();  // the task finds the abandoned request first in the queue
    auto next = run(ask(served.send, request::GetCurrentPrice{Uuid::new_v4(), kPair}));
    ASSERT_TRUE(next);
    EXPECT_EQ(served.journal->entries(), std::vector<std::string>{"get_current_price"});
    // Named, not shown: the request's data says nothing of why it was skipped.
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .message = "Skipped strategy request whose requester stopped waiting for it: Open"}),
              1u);
}

// The run stops while the strategy carries out one placement and another waits its turn behind it: the one being
// carried out goes on to its answer, the waiting one is dropped at once (its requester told "the run has ended"), as
// is every later one; a lookup of the run's own figures and the run's own requests are still served.
TEST(StrategyChannel, AtTheStopOnlyTheRequestBeingCarriedOutGoesOn) {
    platform::log::ScopedCapture capture;
    Served served(10s, {}, /*start_task=*/false);
    const auto open = [](double quantity) {
        return StrategyRequest{request::Open{Uuid::new_v4(), OrderSide::Buy, quantity, {}, {}, {}, kPair}};
    };
    auto carried = platform::async::spawn_future(platform::async::runtime().executor(), ask(served.send, open(1)));
    support::eventually(
        "the count of requests waiting", [&] { return served.channels.request_rx.len(); }, 1u);
    auto waiting = platform::async::spawn_future(platform::async::runtime().executor(), ask(served.send, open(2)));
    support::eventually(
        "the count of requests waiting", [&] { return served.channels.request_rx.len(); }, 2u);
    served.start([](FakeStrategy& s) { s.open_delay = 1s; });
    // The first is being carried out.
    support::eventually("the strategy's seat taken", [&] { return !served.seat->try_occupy(); });
    served.send->stop();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_NE(carried.wait_for(0s), std::future_status::ready);  // told before the placement ahead is answered
    auto dropped = waiting.get();
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error().display(), "the run has ended");
    EXPECT_EQ(carried.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(carried.get());
    auto later = run(ask(served.send, open(3)));
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().display(), "the run has ended");
    EXPECT_TRUE(run(ask(served.send, request::GetCurrentPrice{Uuid::new_v4(), kPair})));
    EXPECT_TRUE(run(request_update(served.send, testing::candle("7"), kPair)));
    EXPECT_EQ(served.journal->entries(),
              (std::vector<std::string>{"open:1", "get_current_price", "update:BTC/USDT@7"}));
    EXPECT_TRUE(capture->logged(
        {.level = Level::Info, .message = "Strategy request Open dropped: the run stopped before its turn came"}));
    EXPECT_FALSE(capture->logged({.level = Level::Warn, .contains = "Skipped strategy request"})) << capture->report();
}

TEST(StrategyChannel, AnEndedTaskAnswersChannelClosedAtOnce) {
    Served served(5s, {}, /*start_task=*/false);
    { auto gone = std::move(served.channels.request_rx); }
    auto answer = run(ask(served.send, request::GetCurrentPrice{Uuid::new_v4(), kPair}));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().display(), "channel closed");
}

TEST(StrategyChannel, AnAcceptedContinuePermutationRaisesTheRunsOwnRequest) {
    for (const bool refused : {false, true}) {
        Served served(300ms, [&](FakeStrategy& s) {
            if (refused) s.permutation_error = "no permutations here";
        });
        Served other;  // another run in the process is not touched
        auto answer = run(ask(served.send, request::ContinuePermutation{Uuid::new_v4(), "p2", std::nullopt}));
        ASSERT_TRUE(answer);
        EXPECT_EQ(served.seat->take_continue_permutation(), !refused);
        EXPECT_FALSE(served.seat->take_continue_permutation());  // taking lowers it
        EXPECT_FALSE(other.seat->take_continue_permutation());
    }
}

// A backtest takes another pass only while `on_backtest_complete` runs, and once per call: asked for during a pass,
// or again in the same call, the request is refused before the strategy sees it, so every record gets its pass.
TEST(StrategyChannel, ABacktestTakesOneMorePassPerCompletionOfAPass) {
    Served served(300ms, {}, /*start_task=*/false);
    served.start({}, /*runs_passes=*/true);
    const HandlerCall running = HandlerCall::begin();
    const auto ask_for_a_pass = [&](std::string id) {
        auto answer =
            run(ask(served.send, request::ContinuePermutation{Uuid::new_v4(), std::move(id), std::nullopt}, running));
        EXPECT_TRUE(answer);
        return answer ? std::get<response::ContinuePermutation>(*answer).response : ResponseResult<void>{};
    };
    auto refused = ask_for_a_pass("p2");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kContinuePermutationElsewhere);
    EXPECT_FALSE(served.seat->take_continue_permutation());
    EXPECT_TRUE(served.journal->entries().empty());

    served.seat->set_completing_pass(true);
    EXPECT_TRUE(ask_for_a_pass("p2"));
    auto second = ask_for_a_pass("p3");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), kOnePassPerCompletion);
    served.seat->set_completing_pass(false);
    EXPECT_TRUE(served.seat->take_continue_permutation());
    EXPECT_EQ(served.journal->entries(), std::vector<std::string>{"continue_permutation:p2"});
}

// The error text of an answer: that of its result, or a lookup's failure; empty for a success.
std::string refusal_of(const StrategyResponse& response) {
    return std::visit(
        [](const auto& r) -> std::string {
            if constexpr (requires { r.failure; }) {
                return r.failure.value_or("");
            } else if constexpr (requires { r.response.error(); }) {
                if (!r.response) return r.response.error();
            }
            return {};
        },
        response);
}

// A backtest takes the strategy's own requests only from a handler call still running, on the queued path and the
// direct one alike; the runtime's own requests are always taken, and so is everything in a live run.
TEST(StrategyChannel, ABacktestTakesTheStrategysRequestsOnlyFromAHandlerCallStillRunning) {
    const StrategyRequest strategy_requests[] = {
        request::Open{Uuid::new_v4(), OrderSide::Buy, 1.0, std::nullopt, std::nullopt, std::nullopt, kPair},
        request::Order{Uuid::new_v4(), trader::OrderParams{.quantity = 1.0, .limit = 90.0, .symbol = kPair}},
        request::Cancel{Uuid::new_v4(), "order-1", kPair},
        request::Close{Uuid::new_v4(), OrderSide::Buy, 1.0, kPair},
        request::GetCurrentAvailableBalance{Uuid::new_v4(), kPair},
        request::GetCurrentPrice{Uuid::new_v4(), kPair},
        request::Position{Uuid::new_v4(), kPair},
        request::ContinuePermutation{Uuid::new_v4(), "p2", std::nullopt},
    };
    const std::size_t all = 2 * std::size(strategy_requests);
    for (const bool backtest : {true, false}) {
        Served served(300ms, {}, /*start_task=*/false);
        served.start([](FakeStrategy& s) { s.immediate_updates = true; }, backtest);
        const StrategyRequestSender at_once(served.channels.request_tx, 300ms, served.seat);
        // How many of the requests, each queued and served at once, made in `from`, are refused for it.
        const auto refused = [&](const HandlerCall& from) {
            std::size_t count = 0;
            for (const auto& request : strategy_requests) {
                auto queued = run(ask(served.send, request, from));
                EXPECT_TRUE(queued) << queued.error().display();
                if (queued) {
                    EXPECT_EQ(id_of(*queued), id_of(request));
                    count += refusal_of(*queued) == kOutsideHandlerCall;
                }
                StrategyRequest copy = request;
                auto now = at_once.serve_now(copy, from);
                EXPECT_TRUE(now.has_value());
                if (now) count += refusal_of(*now) == kOutsideHandlerCall;
            }
            return count;
        };
        const HandlerCall running = HandlerCall::begin();
        const HandlerCall ended = HandlerCall::begin();
        const HandlerCall copy = ended;
        copy.end();  // through either copy
        if (!backtest) {
            EXPECT_EQ(refused(HandlerCall()) + refused(ended), 0u) << "a live run takes them all";
            continue;
        }
        EXPECT_EQ(refused(HandlerCall()), all);  // made in no call at all
        EXPECT_TRUE(served.journal->entries().empty());
        EXPECT_EQ(refused(ended), all);
        auto performance = run(ask(served.send, request::UpdateBacktestPerformance{Uuid::new_v4()}));
        ASSERT_TRUE(performance);
        EXPECT_EQ(refusal_of(*performance), "");
        EXPECT_EQ(refused(running), 0u);
        running.end();
        EXPECT_EQ(refused(running), all);
    }
}

// A call begun after an ended one takes its state only while the caller's copies are all that hold it: a request made
// in the ended call, or a context that names it, must go on seeing it ended.
TEST(HandlerCall, ACallBegunAfterAnEndedOneTakesItsStateOnlyWhenNothingElseHoldsIt) {
    EXPECT_TRUE(HandlerCall::begin_after(HandlerCall(), 1).running());
    const HandlerCall last = HandlerCall::begin();
    EXPECT_FALSE(HandlerCall::begin_after(last, 1).same_call(last)) << "it still runs";
    last.end();
    {
        const HandlerCall kept = last;  // a request made in it
        const HandlerCall next = HandlerCall::begin_after(last, 1);
        EXPECT_FALSE(next.same_call(last));
        EXPECT_TRUE(next.running());
        EXPECT_FALSE(kept.running());
        EXPECT_TRUE(HandlerCall::begin_after(last, 2).same_call(last)) << "the caller knows of both copies";
        last.end();
    }
    const HandlerCall next = HandlerCall::begin_after(last, 1);
    EXPECT_TRUE(next.same_call(last));
    EXPECT_TRUE(next.running());
}

// Between a backtest's passes the account is already the next pass's: every order operation is refused before the
// strategy sees it, whether it travels the queue or is served at once, while lookups still answer.
TEST(StrategyChannel, OrderOperationsAreRefusedBetweenABacktestsPasses) {
    const StrategyRequest orders[] = {
        request::Open{Uuid::new_v4(), OrderSide::Buy, 1.0, std::nullopt, std::nullopt, std::nullopt, kPair},
        request::Order{Uuid::new_v4(), trader::OrderParams{.quantity = 1.0, .limit = 90.0, .symbol = kPair}},
        request::Cancel{Uuid::new_v4(), "order-1", kPair},
        request::Close{Uuid::new_v4(), OrderSide::Buy, 1.0, kPair},
    };
    Served served(300ms, {}, /*start_task=*/false);
    served.start([](FakeStrategy& s) { s.immediate_updates = true; }, /*runs_passes=*/true);
    const StrategyRequestSender at_once(served.channels.request_tx, 300ms, served.seat);
    const HandlerCall running = HandlerCall::begin();  // on_backtest_complete, say
    served.seat->set_between_passes(true);
    for (const auto& request : orders) {
        auto queued = run(ask(served.send, request, running));
        ASSERT_TRUE(queued) << queued.error().display();
        EXPECT_EQ(id_of(*queued), id_of(request));
        EXPECT_EQ(refusal_of(*queued), kPassOver) << variant_name(*queued);
        StrategyRequest copy = request;
        auto served_now = at_once.serve_now(copy, running);
        ASSERT_TRUE(served_now.has_value());
        EXPECT_EQ(refusal_of(*served_now), kPassOver) << variant_name(*served_now);
    }
    auto price = run(ask(served.send, request::GetCurrentPrice{Uuid::new_v4(), kPair}, running));
    EXPECT_EQ(std::get<response::GetCurrentPrice>(*price).response, 42.5);
    EXPECT_EQ(served.journal->entries(), std::vector<std::string>{"get_current_price"});

    served.seat->set_between_passes(false);  // the next pass has started
    auto opened = run(ask(served.send, orders[0], running));
    EXPECT_EQ(refusal_of(*opened), "");
    EXPECT_EQ(served.journal->entries(), (std::vector<std::string>{"get_current_price", "open:1"}));
}

TEST(StrategyChannel, ARequestAlreadyBeingServedIsAnsweredPastTheTimeout) {
    Served served(50ms, [](FakeStrategy& s) { s.update_delay = 200ms; });
    auto answer = run(ask(served.send, request::Update{Uuid::new_v4(), testing::candle("1"), kPair}));
    ASSERT_TRUE(answer) << answer.error().display();
    EXPECT_EQ(variant_name(*answer), "Update");
    EXPECT_EQ(served.journal->entries(), std::vector<std::string>{"update:BTC/USDT@1"});
}

// Two placements whose exchange holds each answer past the requesters' limit, one after the other: the run's row
// queued behind them waits its turn and is applied (it was skipped, and the run ended), and the strategy's next
// request is answered.
TEST(StrategyChannel, TheRunsOwnRequestsWaitTheirTurnPastTheLimit) {
    Served served(50ms, {}, /*start_task=*/false);
    std::vector<platform::async::OneshotReceiver<StrategyResponse>> answers;
    for (const double quantity : {1.0, 2.0}) {
        auto [reply_tx, reply_rx] = platform::async::oneshot<StrategyResponse>();
        StrategyRequest open{request::Open{Uuid::new_v4(), OrderSide::Buy, quantity, {}, {}, {}, kPair}};
        ASSERT_TRUE(served.channels.request_tx.try_send(PendingRequest{std::move(open), nullptr, std::move(reply_tx)}));
        answers.push_back(std::move(reply_rx));
    }
    served.start([](FakeStrategy& s) { s.open_delay = 150ms; });

    auto update = run(request_update(served.send, testing::candle("7"), kPair));
    ASSERT_TRUE(update) << update.error().display();
    auto price = run(ask(served.send, request::GetCurrentPrice{Uuid::new_v4(), kPair}));
    ASSERT_TRUE(price) << price.error().display();
    EXPECT_EQ(served.journal->entries(),
              (std::vector<std::string>{"open:1", "open:2", "update:BTC/USDT@7", "get_current_price"}));
}

TEST(StrategyChannel, ClosingTheRequestChannelSendsOneShutdownValue) {
    platform::log::ScopedCapture capture;
    auto served = std::make_unique<Served>();
    auto shutdown = std::move(*served->shutdown);
    // Every sender of the request channel goes: the record's and the callable's.
    served.reset();
    auto first = run(shutdown.recv());
    EXPECT_TRUE(first);
    auto second = run(shutdown.recv());
    EXPECT_FALSE(second);  // the task ended and dropped its sender: one value only
    // (Tasks of earlier tests may end during this one: only presence is checked here.)
    EXPECT_TRUE(
        capture->logged({.level = Level::Info, .message = "Strategy request channel closed, shutting down..."}));
}

TEST(StrategyChannel, RuntimeRequestsReportAnswerErrorsAsTheDecisionsSay) {
    platform::log::ScopedCapture capture;
    Served served(300ms, [](FakeStrategy& s) {
        s.fail_update = true;
        s.write_error = "Failed to write performance.json";
    });
    auto update = run(request_update(served.send, testing::candle("5"), kPair));
    EXPECT_TRUE(update);  // the answer arrived; its error is only logged
    EXPECT_TRUE(capture->logged({.level = Level::Error, .message = "Failed to update the strategy: update refused"}));
    auto performance = run(request_update_backtest_performance(served.send));
    EXPECT_TRUE(performance);
    auto written = run(request_write_backtest_result(served.send, {"/run", "performance-x.json"}));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "Failed to write performance.json");
}

TEST(StrategySeat, RowsAreAppliedDirectlyOnlyWhileNobodyUsesTheStrategy) {
    auto journal = std::make_shared<Journal>();
    auto trader = std::make_shared<FakeTrader>();
    auto strategy = std::make_unique<FakeStrategy>(trader, journal);
    strategy->immediate_updates = true;
    StrategySeat seat(std::move(strategy));
    const utils::DataRow row{{"start", "7"}};

    {
        auto use = run(seat.occupy());  // the request task is serving a request
        EXPECT_FALSE(seat.try_update_now(row, kPair).has_value());
    }
    auto applied = seat.try_update_now(row, kPair);
    ASSERT_TRUE(applied.has_value());
    EXPECT_TRUE(*applied);
    EXPECT_EQ(journal->entries(), std::vector<std::string>{"update:BTC/USDT@7"});

    // The task has ended: the strategy (and with it the trader's event channels) is gone, nothing is applied.
    std::weak_ptr<FakeTrader> held = trader;
    trader.reset();
    seat.close();
    EXPECT_TRUE(held.expired());
    EXPECT_FALSE(seat.try_update_now(row, kPair).has_value());
    EXPECT_EQ(journal->entries().size(), 1u);
}

TEST(StrategySeat, RequestsAreServedAtOnceOnlyByAnIdleStrategyThatNeverWaits) {
    for (const bool never_waits : {false, true}) {
        auto journal = std::make_shared<Journal>();
        auto strategy = std::make_unique<FakeStrategy>(std::make_shared<FakeTrader>(), journal);
        strategy->immediate_updates = never_waits;
        auto seat = std::make_shared<StrategySeat>(std::move(strategy));
        auto channels = StrategyChannels::create();
        const StrategyRequestSender send(channels.request_tx, 300ms, seat);
        const Uuid id = Uuid::new_v4();

        StrategyRequest request{request::GetCurrentPrice{id, kPair}};
        {
            auto use = run(seat->occupy());
            EXPECT_FALSE(send.serve_now(request).has_value());
        }
        auto answer = send.serve_now(request);
        if (!never_waits) {
            EXPECT_FALSE(answer.has_value());
            EXPECT_TRUE(journal->entries().empty());
            continue;
        }
        ASSERT_TRUE(answer.has_value());
        auto* price = std::get_if<response::GetCurrentPrice>(&*answer);
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->id, id);
        EXPECT_EQ(price->response, 42.5);
        EXPECT_EQ(journal->entries(), std::vector<std::string>{"get_current_price"});
    }
}

TEST(StrategySeat, TheTaskSleepsUntilAUseRightNowEndsAndThenGoesFirst) {
    auto journal = std::make_shared<Journal>();
    auto trader = std::make_shared<FakeTrader>();
    auto strategy = std::make_unique<FakeStrategy>(trader, journal);
    strategy->immediate_updates = true;
    auto seat = std::make_shared<StrategySeat>(std::move(strategy));

    auto now = seat->try_occupy();  // the replay applies a row on its own thread
    ASSERT_TRUE(now.has_value());
    auto occupying = [](std::shared_ptr<StrategySeat> seat) -> Awaitable<bool> {
        auto use = co_await seat->occupy();
        co_return true;
    };
    auto task = platform::async::spawn_future(platform::async::runtime().executor(), occupying(seat));
    // Once the task waits, later uses right now step aside for it.
    while (seat->try_update_now(utils::DataRow{{"start", "1"}}, kPair).has_value()) std::this_thread::yield();
    EXPECT_NE(task.wait_for(0s), std::future_status::ready);
    now.reset();
    ASSERT_EQ(task.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(task.get());
}

TEST(StrategySeat, ClosingDuringAUseRightNowDestroysTheStrategyWhenThatUseEnds) {
    auto trader = std::make_shared<FakeTrader>();
    StrategySeat seat(std::make_unique<FakeStrategy>(trader, std::make_shared<Journal>()));
    std::weak_ptr<FakeTrader> held = trader;
    trader.reset();
    auto now = seat.try_occupy();
    ASSERT_TRUE(now.has_value());
    seat.close();
    EXPECT_FALSE(held.expired());  // still in use
    now.reset();
    EXPECT_TRUE(held.expired());
    EXPECT_FALSE(seat.try_occupy().has_value());
}

}  // namespace
}  // namespace runtime_strategy_channel_test
}  // namespace kestrelon::runtime
