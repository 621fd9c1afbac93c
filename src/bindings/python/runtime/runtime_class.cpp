// `Runtime`: the Python handle on one run. `connect` builds the core runtime behind an awaitable; `start` runs
// it to its end while holding the run guard, taken without waiting when `start()` is called, so that a second
// overlapping `start` fails at once. Cancelling `start` runs the shutdown path Ctrl-C takes and completes once
// the run has ended; its line says why ("Received SIGINT" when Ctrl-C cancelled it, "The run was cancelled"
// otherwise). While the run goes on, SIGTERM ends it the same way ("Received SIGTERM"), unless the process has a
// SIGTERM handler of its own (python_helpers.h, `watch_run_signals`), and `start` returns.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <nanobind/stl/string.h>

#include "bindings/python/bridge/awaitable.h"
#include "bindings/python/bridge/python_helpers.h"
#include "bindings/python/models/runtime_config.h"
#include "bindings/python/runtime/python_handler.h"
#include "bindings/python/runtime/runtime_module.h"
#include "bindings/python/runtime/test_services.h"
#include "bindings/python/support/args.h"
#include "bindings/python/support/classes.h"
#include "bindings/python/support/convert.h"
#include "bindings/python/support/signatures.h"
#include "kestrelon/runtime/interruption.h"
#include "kestrelon/runtime/runtime.h"
#include "kestrelon/utils/log_error.h"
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
};

// A run does not survive a fork: in a forked child the parent's run is neither started nor destroyed.
struct RuntimeObject {
    platform::process::ProcessBound<std::shared_ptr<RuntimeCore>> inner;
};

using Outcome = std::expected<std::shared_ptr<RuntimeCore>, std::string>;
using RunOutcome = std::expected<void, std::string>;

// What a start raises while the same Runtime's run goes on.
constexpr std::string_view kRunInProgress =
    "This Runtime's run is already in progress: await the start() that runs it before starting it again";

// Logs a failure as the error-logging routine shows a Python exception: "Exception: <text>".
void log_exception_text(const std::string& text) { kestrelon::utils::log_error_text("Exception: " + text); }

Awaitable<Outcome> build(kestrelon::runtime::RuntimeParams params, std::shared_ptr<PythonRuntimeHandler> handler) {
    kestrelon::runtime::RuntimeHandlerHandle table = handler;
    auto services = services_for_connect();
    auto creating = kestrelon::runtime::Runtime::create(std::move(params), std::move(table), std::move(services));
    auto built = co_await std::move(creating);
    if (!built) {
        std::string text = "Failed to create a runtime: " + platform::text::display(built.error());
        log_exception_text(text);
        co_return std::unexpected(std::move(text));
    }
    KN_LOG_INFO(log_target, "Connected to runtime successfully");
    auto core = std::make_shared<RuntimeCore>();
    core->runtime = std::move(*built);
    core->handler = std::move(handler);
    co_return core;
}

// `guard` is the attempt on the run guard, made when `start()` was called.
Awaitable<RunOutcome> run(std::shared_ptr<RuntimeCore> core,
                          std::expected<platform::async::AsyncMutexGuard, platform::async::TryLockError> guard,
                          std::shared_ptr<kestrelon::runtime::RunInterrupt> interrupt) {
    if (!guard) {
        std::string text(kRunInProgress);
        log_exception_text(text);
        co_return std::unexpected(std::move(text));
    }
    KN_LOG_DEBUG(log_target, "Acquired mutex lock on the runtime successfully");
    // The interrupt stays held here (dropping it would fire it) until the run has ended.
    auto result = co_await core->runtime->start(std::move(interrupt));
    // No handler runs any more: the run's event loop is let go, so that a Runtime kept after that loop has closed
    // (one asyncio.run per run) holds nothing of it, its doorbell's descriptor included. A later start names its own.
    core->handler->use_loop(nullptr);
    if (!result) {
        co_return std::unexpected("An error occurred while executing the runtime: " +
                                  platform::text::display(result.error()));
    }
    co_return RunOutcome{};
}

// `Strategy` is the strategy's Protocol, which only the stubs have (scripts/stub_patterns.txt): named as the stub
// of kestrelon.runtime names it.
const support::Signature kConnect{"Runtime.connect",
                                  {"_config", "py_strategy"},
                                  2,
                                  {"kestrelon.models.RuntimeConfig", "Strategy"},
                                  "asyncio.Future[kestrelon.runtime.Runtime]"};
// `RunFuture` is named as the stub of kestrelon.runtime declares it (scripts/stub_patterns.txt): a future that is
// also a coroutine, for asyncio.create_task.
const support::Signature kStart{"Runtime.start", {}, 0, {}, "RunFuture"};
const support::Signature kNewRuntime{"Runtime.__new__", {}, 0};

nb::object connect(nb::args args, nb::kwargs kwargs) {
    support::BoundArguments bound = support::bind_arguments(kConnect, args, kwargs);
    auto config = support::convert_argument(
        bound, 0, [](nb::handle v) { return support::to_instance<models::RuntimeConfig>(v, "RuntimeConfig"); });
    KN_LOG_INFO(log_target, "Connecting to runtime with mode {} on {}...", models::plain_name(config.mode),
                models::plain_name(config.exchange));
    auto params = models::to_runtime_params(config);
    if (!params) {
        std::string text = "Failed to parse config: " + params.error();
        log_exception_text(text);
        support::raise_exception(text);
    }
    auto handler = std::make_shared<PythonRuntimeHandler>(bound[1], config);
    handler->use_loop(bridge::LoopMailbox::of_running_loop());
    KN_LOG_DEBUG(log_target, "Hooked the Python strategy to the RuntimeHandler");
    return bridge::to_python_awaitable(
        build(std::move(*params), std::move(handler)),
        [](Outcome outcome) -> nb::object {
            if (!outcome) support::raise_exception(outcome.error());
            return nb::cast(RuntimeObject{platform::process::ProcessBound(std::move(*outcome))});
        },
        "connect runtime");
}

nb::object start(const RuntimeObject& self) {
    if (!self.inner.here()) {
        std::string text =
            "This Runtime was connected before the process was forked and cannot run in the forked child; connect a "
            "new Runtime there";
        log_exception_text(text);
        support::raise_exception(text);
    }
    auto core = self.inner.get();
    // The guard is tried here, in call order: of two overlapping starts the later one fails, and it never
    // moves the running run's handlers to its own loop.
    KN_LOG_DEBUG(log_target, "Acquiring mutex lock on the runtime...");
    auto guard = core->run_guard.try_lock();
    if (guard) core->handler->use_loop(bridge::LoopMailbox::of_running_loop());
    // Cancelling the start that holds the guard interrupts its run, even before the run got going; cancelling
    // one that failed to get the guard leaves the running one alone. A SIGINT seen first makes the cancellation
    // Ctrl-C's.
    using kestrelon::runtime::Interruption;
    auto interrupt = std::make_shared<kestrelon::runtime::RunInterrupt>();
    auto sigint_seen = std::make_shared<std::atomic<bool>>(false);
    // Either way the future is a RunFuture, which asyncio.create_task takes; the failed one's work ends by itself.
    const bool runs = guard.has_value();
    std::function<void()> on_cancel = [] {};
    if (runs) {
        on_cancel = [interrupt, sigint_seen] {
            interrupt->fire(sigint_seen->load() ? Interruption::Sigint : Interruption::Cancelled);
        };
    }
    nb::object future = bridge::to_python_awaitable(
        run(core, std::move(guard), interrupt),
        [](RunOutcome outcome) -> nb::object {
            if (!outcome) support::raise_exception(outcome.error());
            return nb::none();
        },
        "runtime start", std::move(on_cancel));
    if (runs) {
        auto on_signal = nb::cpp_function([interrupt, sigint_seen](const std::string& name) {
            if (name == "SIGTERM") {
                interrupt->fire(Interruption::Sigterm);
            } else {
                sigint_seen->store(true);
            }
        });
        bridge::watch_run_signals_function()(future, on_signal);
    }
    return future;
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
