#pragma once

// The tasks that run beside `Runtime::start`: the interrupt task, which turns Ctrl-C, the strategy-request
// task's shutdown or the end of `start` into the run's stop signals; the heartbeat; and, in Live runs, the
// copy-trading server.

#include <memory>
#include <variant>

#include "kestrelon/runtime/runtime.h"
#include "platform/async/oneshot.h"
#include "platform/async/queue.h"
#include "platform/async/stop.h"

namespace kestrelon::runtime {

using StopSender = platform::async::OneshotSender<std::monostate>;
using StopReceiver = platform::async::OneshotReceiver<std::monostate>;

// Waits for the first of: the strategy-request task's shutdown value (or its sender gone), an interrupt (the
// runtime's own, `own`, or the caller's `interrupted`, which may be null; its line logged at WARN,
// interruption.h) or the end of the run's `start` (`run_ended`); then fires the three stops.
Awaitable<void> interrupt_task(platform::async::QueueReceiver<std::monostate> shutdown,
                               std::shared_ptr<RunInterrupt> own, std::shared_ptr<RunInterrupt> interrupted,
                               platform::async::StopToken run_ended, StopSender runtime_stop, StopSender server_stop,
                               StopSender heartbeat_stop);

// Logs "[HEARTBEAT] Runtime is alive" at once and then every `period`, until `stop` fires.
Awaitable<void> heartbeat_task(StopReceiver stop, platform::async::Duration period);

// Runs the copy-trading server and its following thread until `stop` fires or either of them ends; then closes the
// server (its followers end) before it ends.
Awaitable<void> server_task(StopReceiver stop, std::shared_ptr<CopyTradeServer> server);

}  // namespace kestrelon::runtime
