// `Runtime`: the Python handle on one run. `connect` builds the core runtime behind an awaitable; `start` gives a
// coroutine (python_helpers.h, `start_run`) that runs it to its end while holding the run guard. The guard is taken
// without waiting at the coroutine's first step, before anything else, so that a second overlapping `start` fails
// there, and a `start()` never awaited takes nothing. Cancelling `start` runs the shutdown path Ctrl-C takes and
// completes once the run has ended and the handler calls it left going have been cancelled and have ended; its
// line says why ("Received SIGINT" when Ctrl-C cancelled it, "The run was cancelled" otherwise). While the run goes
// on, SIGTERM ends it the same way ("Received SIGTERM"), unless the process has a SIGTERM handler of its own
// (python_helpers.h, `watch_run_signals`): a live run ends in order and a backtest's records of its finished passes
// are written, before `start()` raises SystemExit(143). A SIGTERM while `connect` waits raises it there. What
// `connect` and `start` raise is how their failure is told: it is not logged as well.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nanobind/stl/string.h>

#include "bindings/python/bridge/awaitable.h"
#include "bindings/python/bridge/python_helpers.h"
#include "bindings/python/models/kinds.h"
#include "bindings/python/models/runtime_config.h"
#include "bindings/python/runtime/python_handler.h"
#include "bindings/python/runtime/runtime_module.h"
#include "bindings/python/runtime/test_services.h"
#include "bindings/python/support/call.h"
#include "bindings/python/support/classes.h"
#include "bindings/python/support/convert.h"
#include "bindings/python/support/signatures.h"
#include "kestrelon/runtime/interruption.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/runtime.h"
#include "platform/async/mutex.h"
#include "platform/async/stop.h"
#include "platform/log/log.h"
#include "platform/process/fork.h"

namespace bindings::python::runtime {

namespace nb = nanobind;
using platform::async::Awaitable;

namespace {

constexpr std::string_view log_target = "kestrelon::runtime";

struct RuntimeCore {
    std::unique_ptr<kestrelon::runtime::Runtime> runtime;
    std::shared_ptr<PythonRuntimeHandler> handler;
    platform::async::AsyncMutex run_guard;
    double handler_limit = 60;  // seconds: the run's wait for a handler call, and for one cancelled at its end
};

// A run does not survive a fork: in a forked child the parent's run is neither started nor destroyed.
struct RuntimeObject {
    platform::process::ProcessBound<std::shared_ptr<RuntimeCore>> inner;
};

using Outcome = std::expected<std::shared_ptr<RuntimeCore>, std::string>;
// A run's failure: its text, and the strategy's exception that caused it, if one did.
struct RunFailure {
    std::string text;
    std::shared_ptr<bridge::PyRef> cause;
};
using RunOutcome = std::expected<void, RunFailure>;

// What a start raises while the same Runtime's run goes on.
constexpr std::string_view kRunInProgress =
    "This Runtime's run is already in progress: await the start() that runs it before starting it again";

Awaitable<Outcome> build(kestrelon::runtime::RuntimeParams params, std::shared_ptr<PythonRuntimeHandler> handler) {
    kestrelon::runtime::RuntimeHandlerHandle table = handler;
    auto services = services_for_connect();
    const double handler_limit = std::chrono::duration<double>(services.timings.handler_timeout).count();
    auto creating = kestrelon::runtime::Runtime::create(std::move(params), std::move(table), std::move(services));
    auto built = co_await std::move(creating);
    if (!built) {
        std::string text = "Failed to create a runtime: " + platform::text::display(built.error());
        co_return std::unexpected(std::move(text));
    }
    KN_LOG_INFO(log_target, "Connected to runtime successfully");
    auto core = std::make_shared<RuntimeCore>();
    core->runtime = std::move(*built);
    core->handler = std::move(handler);
    core->handler_limit = handler_limit;
    co_return core;
}

// Runs the core runtime while holding the run guard (`guard`, let go when the coroutine ends), and holding the run's
// share of its calls (run_calls.h) until it has ended.
Awaitable<RunOutcome> run(std::shared_ptr<RuntimeCore> core, [[maybe_unused]] platform::async::AsyncMutexGuard guard,
                          std::shared_ptr<kestrelon::runtime::RunInterrupt> interrupt, RunCalls calls) {
    KN_LOG_DEBUG(log_target, "Acquired mutex lock on the runtime successfully");
    // The interrupt stays held here (dropping it would fire it) until the run has ended.
    auto result = co_await core->runtime->start(std::move(interrupt));
    // No handler runs any more: the run's event loop is let go, so that a Runtime kept after that loop has closed
    // (one asyncio.run per run) holds nothing of it, its doorbell's descriptor included. A later start names its own.
    core->handler->use_loop(nullptr);
    // The run's calls were answered (or refused) as it ended; their tasks end once they have told the loop, before
    // start() does. From now on a call is refused without a task.
    const platform::async::StopToken all_ended = calls->token();
    calls.reset();
    co_await all_ended.wait();
    if (!result) {
        const StrategyException* raised = result.error().find<StrategyException>();
        co_return std::unexpected(
            RunFailure{"An error occurred while executing the runtime: " + platform::text::display(result.error()),
                       raised != nullptr ? raised->exception : nullptr});
    }
    co_return RunOutcome{};
}

// The strategy object, whatever it is: its handlers are looked up when they are called. `Strategy` is its Protocol,
// which only the stubs have (scripts/stub_patterns.txt): named as the stub of kestrelon.runtime names it.
struct StrategyObject {
    using type = nb::object;
    static std::string python_type() { return "Strategy"; }
    static nb::object from(nb::handle value) { return nb::borrow(value); }
};

const support::Call<models::Nested<models::RuntimeConfig>, StrategyObject> kConnect{
    "Runtime.connect", {"_config", "py_strategy"}, "asyncio.Future[kestrelon.runtime.Runtime]"};
// The stub of kestrelon.runtime imports `Any` and `Coroutine` (scripts/stub_patterns.txt).
const support::Call<> kStart{"Runtime.start", {}, "Coroutine[Any, Any, None]"};
const support::Call<> kNewRuntime{"Runtime.__new__", {}};

nb::object connect(nb::args args, nb::kwargs kwargs) {
    auto [config, strategy] = kConnect.convert(args, kwargs);
    KN_LOG_INFO(log_target, "Connecting to runtime with mode {} on {}...", models::plain_name(config.mode),
                models::plain_name(config.exchange));
    auto params = models::to_runtime_params(config);
    if (!params) {
        std::string text = "Failed to parse config: " + params.error();
        support::raise_exception(text);
    }
    auto handler = std::make_shared<PythonRuntimeHandler>(strategy, config);
    handler->use_loop(bridge::LoopMailbox::of_running_loop());
    KN_LOG_DEBUG(log_target, "Hooked the Python strategy to the RuntimeHandler");
    nb::object future = bridge::to_python_awaitable(
        build(std::move(*params), std::move(handler)),
        [](Outcome outcome) -> nb::object {
            if (!outcome) support::raise_exception(outcome.error());
            return nb::cast(RuntimeObject{platform::process::ProcessBound(std::move(*outcome))});
        },
        "connect runtime");
    bridge::watch_wait_function()(future);  // a SIGTERM while it is waited on ends the wait
    return future;
}

using Inner = platform::process::ProcessBound<std::shared_ptr<RuntimeCore>>;

void refuse_forked(const Inner& inner) {
    if (inner.here()) return;
    std::string text =
        "This Runtime was connected before the process was forked and cannot run in the forked child; connect a new "
        "Runtime there";
    support::raise_exception(text);
}

// The first step of a start (loop thread): takes the run guard, or raises when the Runtime's run goes on; then
// starts the run, whose handlers run on this loop and whose calls that wait join `tasks`. The run's RunFuture.
nb::object begin_run(const Inner& inner, nb::handle tasks) {
    refuse_forked(inner);
    const std::shared_ptr<RuntimeCore>& core = inner.get();
    KN_LOG_DEBUG(log_target, "Acquiring mutex lock on the runtime...");
    auto guard = core->run_guard.try_lock();
    if (!guard) {
        std::string text(kRunInProgress);
        support::raise_exception(text);
    }
    auto calls = std::make_shared<platform::async::StopSource>();
    core->handler->use_loop(bridge::LoopMailbox::of_running_loop(), tasks, calls);
    // Cancelling the future interrupts the run, even before the run got going. A SIGINT seen first makes the
    // cancellation Ctrl-C's.
    using kestrelon::runtime::Interruption;
    auto interrupt = std::make_shared<kestrelon::runtime::RunInterrupt>();
    auto sigint_seen = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> on_cancel = [interrupt, sigint_seen] {
        interrupt->fire(sigint_seen->load() ? Interruption::Sigint : Interruption::Cancelled);
    };
    nb::object future = bridge::to_python_awaitable(
        run(core, std::move(*guard), interrupt, std::move(calls)),
        [](RunOutcome outcome) -> nb::object {
            if (outcome) return nb::none();
            if (const auto& cause = outcome.error().cause; cause && *cause) {
                support::raise_exception_from(outcome.error().text, cause->ptr());
            }
            support::raise_exception(outcome.error().text);
        },
        "runtime start", std::move(on_cancel));
    auto on_signal = nb::cpp_function([interrupt, sigint_seen](const std::string& name) {
        if (name == "SIGTERM") {
            interrupt->fire(Interruption::Sigterm);
        } else {
            sigint_seen->store(true);
        }
    });
    bridge::watch_run_signals_function()(future, on_signal);
    return future;
}

nb::object start(const RuntimeObject& self) {
    refuse_forked(self.inner);
    const double limit = self.inner.get()->handler_limit;
    auto begin = nb::cpp_function([inner = self.inner](nb::handle tasks) { return begin_run(inner, tasks); });
    auto timed_out =
        nb::cpp_function([](const std::string& method) { kestrelon::runtime::log_handler_timeout(method); });
    return bridge::start_run_function()(begin, limit, timed_out);
}

}  // namespace

void register_runtime(nb::module_& scope) {
    nb::class_<RuntimeObject> type(scope, "Runtime", nb::is_final());
    support::apply_class_conventions(type);
    support::def_connect_only_init(type, kNewRuntime);
    support::def_static(
        type, kConnect, &connect,
        "Connects the strategy object to a new run with the configuration; awaiting gives the Runtime.");
    support::def_method(type, kStart, &start, "Runs the strategy until the run ends.");
}

}  // namespace bindings::python::runtime
