// Throughput of the broadcast channel and latency of waking a coroutine from another thread.

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/async/broadcast.h"
#include "platform/async/oneshot.h"
#include "platform/async/queue.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/async/time.h"

namespace {

using namespace platform::async;

// One sender, N receivers on the pool; items per second counts values sent.
void BM_BroadcastSendReceive(benchmark::State& state) {
    const auto receivers = static_cast<int>(state.range(0));
    constexpr int batch = 10000;
    Runtime rt(4);
    for (auto _ : state) {
        auto [tx, first] = broadcast<int>(batch + 1);
        std::vector<std::future<int>> done;
        auto consume = [](BroadcastReceiver<int> rx) -> Awaitable<int> {
            int n = 0;
            while (co_await rx.recv()) ++n;
            co_return n;
        };
        for (int r = 1; r < receivers; ++r) done.push_back(spawn_future(rt.executor(), consume(tx.subscribe())));
        done.push_back(spawn_future(rt.executor(), consume(std::move(first))));
        for (int i = 0; i < batch; ++i) tx.send(i);
        { auto gone = std::move(tx); }
        for (auto& f : done) benchmark::DoNotOptimize(f.get());
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_BroadcastSendReceive)->Arg(1)->Arg(4)->UseRealTime();

// Sending alone (no receiver waiting; values are overwritten past capacity).
void BM_BroadcastSendOnly(benchmark::State& state) {
    auto [tx, rx] = broadcast<int>(255);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(tx.send(i++));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BroadcastSendOnly);

// A thread outside the pool wakes a coroutine waiting on the pool (unbounded queue), which answers on another
// queue the thread polls. Time per iteration is one round trip: a cross-thread wake-up of a suspended
// coroutine plus the answer's hand-over.
void BM_CrossThreadWakeRoundTrip(benchmark::State& state) {
    Runtime rt(2);
    auto [in_tx, in_rx] = unbounded_queue<int>();
    auto [out_tx, out_rx] = unbounded_queue<int>();
    auto echo = spawn_future(rt.executor(), [](QueueReceiver<int> rx, UnboundedSender<int> tx) -> Awaitable<void> {
        while (auto v = co_await rx.recv()) tx.send(*v);
    }(std::move(in_rx), std::move(out_tx)));
    int i = 0;
    for (auto _ : state) {
        in_tx.send(i++);
        for (;;) {
            if (auto reply = out_rx.try_recv()) {
                benchmark::DoNotOptimize(*reply);
                break;
            }
        }
    }
    { auto gone = std::move(in_tx); }
    echo.get();
}
BENCHMARK(BM_CrossThreadWakeRoundTrip)->UseRealTime();

// Two coroutines on the pool ping-ponging over two queues; time per iteration is one hop.
void BM_QueuePingPongBetweenTasks(benchmark::State& state) {
    constexpr int hops = 10000;
    Runtime rt(2);
    for (auto _ : state) {
        auto [a_tx, a_rx] = bounded_queue<int>(1);
        auto [b_tx, b_rx] = bounded_queue<int>(1);
        auto echo = spawn_future(rt.executor(), [](QueueReceiver<int> rx, QueueSender<int> tx) -> Awaitable<void> {
            while (auto v = co_await rx.recv()) co_await tx.send(*v);
        }(std::move(a_rx), std::move(b_tx)));
        auto driver = spawn_future(rt.executor(), [](QueueSender<int> tx, QueueReceiver<int> rx) -> Awaitable<int> {
            int last = 0;
            for (int i = 0; i < hops / 2; ++i) {
                co_await tx.send(i);
                last = (co_await rx.recv()).value_or(-1);
            }
            co_return last;
        }(std::move(a_tx), std::move(b_rx)));
        benchmark::DoNotOptimize(driver.get());
        echo.get();
    }
    state.SetItemsProcessed(state.iterations() * hops);
}
BENCHMARK(BM_QueuePingPongBetweenTasks)->UseRealTime();

// Like the ping-pong above, but each answer is awaited under a timeout inside an enclosing race, as a request
// inside the runtime's loops is (on a pool of 8): the cost of a race layer per wait.
void BM_TimedPingPongInsideRace(benchmark::State& state) {
    constexpr int hops = 10000;
    Runtime rt(8);
    for (auto _ : state) {
        auto [a_tx, a_rx] = bounded_queue<int>(1);
        auto [b_tx, b_rx] = bounded_queue<int>(1);
        auto echo = spawn_future(rt.executor(), [](QueueReceiver<int> rx, QueueSender<int> tx) -> Awaitable<void> {
            while (auto v = co_await rx.recv()) co_await tx.send(*v);
        }(std::move(a_rx), std::move(b_tx)));
        auto drive = [](QueueSender<int> tx, QueueReceiver<int> rx) -> Awaitable<int> {
            int last = 0;
            for (int i = 0; i < hops / 2; ++i) {
                co_await tx.send(i);
                auto receiving = rx.recv();
                auto answer = co_await timeout(std::chrono::seconds(10), std::move(receiving));
                last = answer ? answer->value_or(-1) : -1;
            }
            co_return last;
        };
        auto outer = [](Awaitable<int> inner) -> Awaitable<int> {
            auto never = sleep(std::chrono::hours(1));
            auto outcome = co_await race(RaceStart::InOrder, std::move(inner), std::move(never));
            co_return outcome.index() == 0 ? std::get<0>(outcome) : -1;
        };
        auto driver = spawn_future(rt.executor(), outer(drive(std::move(a_tx), std::move(b_rx))));
        benchmark::DoNotOptimize(driver.get());
        echo.get();
    }
    state.SetItemsProcessed(state.iterations() * hops);
}
BENCHMARK(BM_TimedPingPongInsideRace)->UseRealTime();

}  // namespace
