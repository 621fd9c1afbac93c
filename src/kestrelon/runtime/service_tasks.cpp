/*
 * Runs the tasks that live beside a run, each as a race between what it waits for or does and a
 * signal to end. The interrupt task watches four sources and, whichever comes first, fires
 * one-shot stops for the runtime, the server and the heartbeat; the last two end the races in the
 * other tasks here. The small waiting coroutines take their channel by reference, so the task that
 * starts one must keep the channel in its own frame until the race is over.
 */
#include "kestrelon/runtime/service_tasks.h"

#include "kestrelon/runtime/log_target.h"
#include "platform/async/race.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

namespace {

using platform::async::race;
using platform::async::RaceStart;

Awaitable<void> wait_for_shutdown(platform::async::QueueReceiver<std::monostate>& shutdown) {
    auto received = co_await shutdown.recv();
    (void)received;  // a value and a closed channel both mean the strategy-request task stopped
}

// The loop has no exit of its own: it ends when `heartbeat_task` sees the stop signal win the
// race.
Awaitable<void> heartbeat_loop(platform::async::Duration period) {
    auto executor = co_await platform::async::asio::this_coro::executor;
    platform::async::Interval timer(executor, period);
    for (;;) {
        co_await timer.tick();
        KN_LOG_INFO(log_target, "[HEARTBEAT] Runtime is alive");
    }
}

Awaitable<void> wait_stop(StopReceiver& stop) {
    auto received = co_await stop.recv();
    (void)received;  // sent or dropped: both stop
}

}  // namespace

Awaitable<void> interrupt_task(platform::async::QueueReceiver<std::monostate> shutdown,
                               std::shared_ptr<RunInterrupt> own, std::shared_ptr<RunInterrupt> interrupted,
                               platform::async::StopToken run_ended, StopSender runtime_stop, StopSender server_stop,
                               StopSender heartbeat_stop) {
    auto shutdown_wait = wait_for_shutdown(shutdown);
    // Both interrupts stay held here: dropping one would fire it. The tokens must outlive their waits.
    const platform::async::StopToken own_token = own->token();
    // `interrupted` may be null; a default token then fills the fourth place, which keeps the
    // race's indexes fixed. That token must never fire, as index 3 dereferences `interrupted`
    // below.
    const platform::async::StopToken caller_token = interrupted ? interrupted->token() : platform::async::StopToken();
    auto own_wait = own_token.wait();
    auto interrupted_wait = caller_token.wait();
    auto run_end_wait = run_ended.wait();
    auto outcome = co_await race(RaceStart::Random, std::move(shutdown_wait), std::move(own_wait),
                                 std::move(run_end_wait), std::move(interrupted_wait));
    // Indexes follow the argument order: 0 shutdown, 1 own interrupt, 2 end of the run, 3 the
    // caller's interrupt. Only 1 and 3 have a reason to log; all four go on to fire the stops,
    // whose results are ignored because a receiver may be gone already.
    if (outcome.index() == 1 || outcome.index() == 3) {
        KN_LOG_WARN(log_target, "{}", interruption_text((outcome.index() == 1 ? own : interrupted)->why()));
    }
    (void)runtime_stop.send(std::monostate{});
    (void)server_stop.send(std::monostate{});
    (void)heartbeat_stop.send(std::monostate{});
}

Awaitable<void> heartbeat_task(StopReceiver stop, platform::async::Duration period) {
    auto stop_wait = wait_stop(stop);
    auto beats = heartbeat_loop(period);
    auto outcome = co_await race(RaceStart::Random, std::move(stop_wait), std::move(beats));
    if (outcome.index() == 0) {
        KN_LOG_INFO(log_target, "Shutting down heartbeat task...");
    } else {
        KN_LOG_INFO(log_target, "Heartbeat had been stopped unexpectedly");
    }
}

Awaitable<void> server_task(StopReceiver stop, std::shared_ptr<CopyTradeServer> server) {
    auto stop_wait = wait_stop(stop);
    auto serving = server->start_server();
    auto following = server->following_thread();
    // The switch reads the results in this order, so a new branch belongs at the end. Whichever
    // ends first, control goes on to `close`.
    auto outcome = co_await race(RaceStart::InOrder, std::move(stop_wait), std::move(serving), std::move(following));
    switch (outcome.index()) {
        case 0: KN_LOG_INFO(log_target, "Shutting down server..."); break;
        case 1:
            KN_LOG_INFO(log_target, "Server had been stopped: {}", platform::text::debug_arg(std::get<1>(outcome)));
            break;
        default:
            KN_LOG_INFO(log_target, "Following thread had been stopped: {}",
                        platform::text::debug_arg(std::get<2>(outcome)));
            break;
    }
    // Neither serving nor following any more: the followers go, their connections closed.
    co_await server->close();
}

}  // namespace kestrelon::runtime
