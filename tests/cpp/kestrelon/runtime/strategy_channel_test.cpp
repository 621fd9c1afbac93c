#include "kestrelon/runtime/strategy_channel.h"

#include <gtest/gtest.h>

#include "kestrelon/support/run.h"
#include "platform/async/task.h"
#include "platform/log/capture_sink.h"
#include "runtime_fakes.h"

namespace kestrelon::runtime {
namespace {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using platform::log::Level;
using testing::FakeStrategy;
using testing::FakeTrader;
using testing::Journal;

const CurrencyPair kPair{"BTC", "USDT"};

// A request channel, a response channel and the strategy-request task serving a FakeStrategy.
struct Served {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    StrategyChannels channels = StrategyChannels::create();
    std::optional<platform::async::QueueReceiver<std::monostate>> shutdown;
    SendStrategyRequest send;

    explicit Served(platform::async::Duration timeout = 300ms, std::function<void(FakeStrategy&)> configure = {},
                    bool start_task = true) {
        send = std::make_shared<const StrategyRequestSender>(channels.request_tx, channels.response_rx.resubscribe(),
                                                             timeout);
        if (start_task) start(std::move(configure));
    }

    // Starts the task on a receiver made now.
    void start(std::function<void(FakeStrategy&)> configure = {},
               std::optional<BroadcastReceiver<PublishedRequest>> from = {}) {
        auto strategy = std::make_unique<FakeStrategy>(std::make_shared<FakeTrader>(), journal);
        if (configure) configure(*strategy);
        auto [tx, rx] = platform::async::bounded_queue<std::monostate>(1);
        shutdown.emplace(std::move(rx));
        auto requests = from ? std::move(*from) : channels.request_rx.resubscribe();
        platform::async::spawn(platform::async::runtime().executor(),
                               strategy_request_task(std::move(requests), channels.response_tx,
                                                     std::make_shared<StrategySeat>(std::move(strategy)), tx),
                               "test strategy requests");
    }
};

Awaitable<RequestResult<StrategyResponse>> ask(SendStrategyRequest send, StrategyRequest request) {
    auto asking = send->send(std::move(request));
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
        {request::WriteBacktestResult{Uuid::new_v4()}, "WriteBacktestResult"},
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

TEST(StrategyChannel, AWaiterSkipsAnswersToOtherRequests) {
    Served served(300ms, {}, /*start_task=*/false);
    auto requests = served.channels.request_rx.resubscribe();
    // A stand-in for the task: answers a foreign id first, then the request's own.
    auto responder = [](BroadcastReceiver<PublishedRequest> requests,
                        BroadcastSender<StrategyResponse> responses) -> Awaitable<void> {
        auto published = co_await requests.recv();
        const Uuid id = id_of(published->request);
        (void)responses.send(response::WriteBacktestResult{Uuid::new_v4(), {}});
        (void)responses.send(response::GetCurrentPrice{id, 7.0, std::nullopt});
    };
    platform::async::spawn(platform::async::runtime().executor(),
                           responder(std::move(requests), served.channels.response_tx), "responder");
    auto answer = run(ask(served.send, request::GetCurrentPrice{Uuid::new_v4(), kPair}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(std::get<response::GetCurrentPrice>(*answer).response, 7.0);
}

TEST(StrategyChannel, AnAbandonedRequestIsSkippedNeverCarriedOutLater) {
    platform::log::ScopedCapture capture;
    Served served(50ms, {}, /*start_task=*/false);
    auto task_requests = served.channels.request_rx.resubscribe();  // the task will see the request later

    auto answer = run(ask(served.send, request::Open{Uuid::new_v4(), OrderSide::Buy, 3.0, {}, {}, {}, kPair}));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().display(), "Timeout(10 secs) waiting for strategy response: deadline has elapsed");

    served.start({}, std::move(task_requests));
    auto next = run(ask(served.send, request::GetCurrentPrice{Uuid::new_v4(), kPair}));
    ASSERT_TRUE(next);
    EXPECT_EQ(served.journal->entries(), std::vector<std::string>{"get_current_price"});
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .contains = "Skipped strategy request whose requester stopped "
                                          "waiting for it: Open {"}),
              1u);
}

TEST(StrategyChannel, ARequestAlreadyBeingServedIsAnsweredPastTheTimeout) {
    Served served(50ms, [](FakeStrategy& s) { s.update_delay = 200ms; });
    auto answer = run(ask(served.send, request::Update{Uuid::new_v4(), testing::candle("1"), kPair}));
    ASSERT_TRUE(answer) << answer.error().display();
    EXPECT_EQ(variant_name(*answer), "Update");
    EXPECT_EQ(served.journal->entries(), std::vector<std::string>{"update:BTC/USDT@1"});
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
        capture->logged({.level = Level::Warn, .message = "Strategy request channel closed, shutting down..."}));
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
    auto written = run(request_write_backtest_result(served.send));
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
        auto use = seat.occupy();  // the request task is serving a request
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
        const StrategyRequestSender send(channels.request_tx, channels.response_rx.resubscribe(), 300ms, seat);
        const Uuid id = Uuid::new_v4();

        StrategyRequest request{request::GetCurrentPrice{id, kPair}};
        {
            auto use = seat->occupy();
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

}  // namespace
}  // namespace kestrelon::runtime
