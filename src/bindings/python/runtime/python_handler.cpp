/*
 * Runs a strategy's Python handlers on its event loop and reports how each one ended as a
 * `HandlerResult`. The `on_...` methods capture plain C++ values and leave their conversion to a
 * closure, which `call` posts to the loop together with the steps that enter the run's context,
 * then awaits. A backtest replay takes another path: `step_replay` posts one item that starts a
 * `ReplayStepper` and waits for a single answer on a oneshot channel. Both paths need the mailbox
 * given to `use_loop` and return an error without it. What `use_loop` stores is shared between
 * threads under `mutex_`.
 */
#include "bindings/python/runtime/python_handler.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "bindings/python/bridge/handler_call.h"
#include "bindings/python/bridge/python_helpers.h"
#include "bindings/python/runtime/replay_stepper.h"
#include "platform/async/oneshot.h"
#include "bindings/python/runtime/conversions.h"
#include "bindings/python/bridge/run_context.h"
#include "bindings/python/runtime/handler_call_context.h"
#include "bindings/python/runtime/strategy_trader.h"
#include "bindings/python/support/errors.h"
#include "kestrelon/utils/log_error.h"
#include "platform/log/log.h"

namespace bindings::python::runtime {

namespace nb = nanobind;
using zq_core::domain::GeneralError;

namespace {

// A Python dict of topic -> list of dicts of str -> str.
nb::object history_object(const History& history) {
    // Numbers stay text here: a row {"close": "1.50"} reaches the strategy as the string "1.50",
    // not a float. Strings are built with their explicit size, so an embedded null character does
    // not cut them short. Every call builds new dicts and lists, so a handler may change what it
    // gets without touching the history.
    nb::dict out;
    for (const auto& [key, rows] : history) {
        nb::list list;
        for (const auto& row : rows) {
            nb::dict item;
            for (const auto& [field, value] : row) {
                item[nb::str(field.data(), field.size())] = nb::str(value.data(), value.size());
            }
            list.append(item);
        }
        out[nb::str(key.data(), key.size())] = list;
    }
    return out;
}

// Unwraps a conversion or raises its error as a Python exception. Within `call` the arguments are
// built before the handler is invoked, so a value that cannot be converted means the handler does
// not run for that event.
template <class T>
T converted(std::expected<T, ConversionError> value) {
    if (!value) support::raise_exception(value.error());
    return std::move(*value);
}

nb::object text(const std::string& value) { return nb::str(value.data(), value.size()); }

constexpr const char* kNoLoop = "No event loop to run the strategy's handlers on";
constexpr std::string_view kErrorTarget = "kestrelon::utils";

}  // namespace

// Builds the arguments that follow the trader, one tuple item per handler parameter: a market
// update gives two, equity first and available balance second, and the other events give one.
// `active_orders` may be null; a caller that passes one has its order lists made by that object.
nb::tuple event_arguments(const kestrelon::trader::TraderEvent& event, ActiveOrderObjects* active_orders) {
    return std::visit(
        [active_orders]<class Event>(const Event& value) -> nb::tuple {
            if constexpr (std::is_same_v<Event, zq_core::domain::UnifiedOrderUpdate>) {
                return nb::make_tuple(nb::cast(converted(to_order_update(value))));
            } else if constexpr (std::is_same_v<Event, kestrelon::records::Trade>) {
                return nb::make_tuple(nb::cast(converted(to_opened_trade(value))));
            } else if constexpr (std::is_same_v<Event, kestrelon::trader::MarketUpdate>) {
                return nb::make_tuple(nb::cast(to_float_with_time(value.first)),
                                      nb::cast(to_float_with_time(value.second)));
            } else if (active_orders != nullptr) {
                // Any alternative of the event not named above ends up in these last two branches,
                // so a new kind of event needs its own branch unless `list_of` is meant to take
                // it.
                return nb::make_tuple(active_orders->list_of(value));
            } else {
                // The temporary lives only until the end of this expression; the returned tuple
                // holds its own reference to the list.
                return nb::make_tuple(ActiveOrderObjects().list_of(value));
            }
        },
        event);
}

// Only a failed call or a failed await is logged. `Completed` has nothing to report, and
// `LoopGone` reaches the caller through `handler_result` alone.
void log_handler_failure(const char* method, const bridge::HandlerOutcome& outcome) {
    using Kind = bridge::HandlerOutcome::Kind;
    if (outcome.kind != Kind::AwaitFailed && outcome.kind != Kind::CallFailed) return;
    if (outcome.stops) return;  // raised on from the loop with its traceback: no failure of the handler
    const std::string message =
        std::string("An error occurred while calling Python's `") + method + "` handler: " + outcome.error;
    if (outcome.traceback.empty()) {
        // The message is passed as an argument, not as the format string, because Python's error
        // text may itself contain braces.
        KN_LOG_ERROR(kErrorTarget, "{}", message);
    } else {
        KN_LOG_ERROR(kErrorTarget, "{}", message).field_display("traceback", outcome.traceback);
    }
}

// Turns an outcome into the runtime's result. With method "on_trade" and error "boom", a failed
// await reads "An error occurred while calling Python's `on_trade` handler: boom", while a failed
// call reads just "boom".
HandlerResult handler_result(const char* method, bridge::HandlerOutcome outcome) {
    std::string text;
    switch (outcome.kind) {
        case bridge::HandlerOutcome::Kind::Completed: return HandlerResult{};
        case bridge::HandlerOutcome::Kind::AwaitFailed:
            text = std::string("An error occurred while calling Python's `") + method + "` handler: " + outcome.error;
            break;
        case bridge::HandlerOutcome::Kind::CallFailed:
            // The call itself failed (a missing method, a wrong parameter count): the runtime gets Python's error
            // unchanged.
            text = std::move(outcome.error);
            break;
        // Returns at once, so no Python exception is attached when the loop has gone.
        case bridge::HandlerOutcome::Kind::LoopGone: return std::unexpected(GeneralError(std::move(outcome.error)));
    }
    if (!outcome.exception) return std::unexpected(GeneralError(std::move(text)));
    // The Python exception travels inside the error next to its text, so code further up can get
    // at the original object and not only at a message.
    return std::unexpected(GeneralError::wrap(StrategyException{std::move(outcome.exception)}, std::move(text)));
}

// The strategy is held through a shared pointer because each posted closure keeps its own copy,
// which can outlive this object.
PythonRuntimeHandler::PythonRuntimeHandler(nb::handle strategy, models::RuntimeConfig config)
    : strategy_(std::make_shared<bridge::PyRef>(strategy)), config_(std::move(config)) {}

// Sets where later calls run. A null mailbox detaches the handler: no context is kept, and `call`
// and `step_replay` then return the no-loop error. The context is copied from the one current
// here, so this must be called from within the run's context. Calls already started keep the
// values they took.
void PythonRuntimeHandler::use_loop(std::shared_ptr<bridge::LoopMailbox> mailbox, nb::handle tasks, RunCallsRef calls) {
    // `held` and `context` are declared before the lock so that they are destroyed after it is
    // released. After the swaps they hold the earlier Python references, and dropping those can
    // run Python code, which must not happen under `mutex_`.
    auto held = tasks.is_valid() ? std::make_shared<bridge::PyRef>(tasks) : nullptr;
    auto context = mailbox ? bridge::copy_current_context() : nullptr;
    std::lock_guard lock(mutex_);
    mailbox_ = std::move(mailbox);
    tasks_.swap(held);  // the earlier ones are let go after the lock
    context_.swap(context);
    calls_ = std::move(calls);
}

// This and the three getters below return a copy taken under the lock, so the object stays alive
// for the caller even if `use_loop` replaces it right afterwards.
std::shared_ptr<bridge::LoopMailbox> PythonRuntimeHandler::mailbox() {
    std::lock_guard lock(mutex_);
    return mailbox_;
}

std::shared_ptr<bridge::PyRef> PythonRuntimeHandler::tasks() {
    std::lock_guard lock(mutex_);
    return tasks_;
}

std::shared_ptr<bridge::PyRef> PythonRuntimeHandler::context() {
    std::lock_guard lock(mutex_);
    return context_;
}

RunCallsRef PythonRuntimeHandler::calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Common path of the `on_...` methods. `method` is kept as a bare pointer in the closures and in
// the suspended coroutine, so it must outlive them all; the callers pass string literals.
// `arguments` runs later, on the loop, and returns what follows the trader.
Awaitable<HandlerResult> PythonRuntimeHandler::call(const char* method, SendStrategyRequest trader,
                                                    BuildArguments arguments) {
    std::shared_ptr<bridge::LoopMailbox> mailbox = this->mailbox();
    if (!mailbox) co_return std::unexpected(GeneralError(kNoLoop));
    // The call runs, as the strategy's requests see it (handler_call_context.h), until its awaitable has ended on the
    // loop's thread, or until the run stops waiting for it (this coroutine dropped at its time limit).
    const kestrelon::runtime::HandlerCall running = kestrelon::runtime::HandlerCall::begin();
    // The destructor covers every way out, including the coroutine being destroyed while
    // suspended, where no statement after the `co_await` would run. On a normal finish the call
    // has already been ended by `ended` below, so `end()` must bear being called twice.
    struct EndAtExit {
        kestrelon::runtime::HandlerCall call;
        ~EndAtExit() { call.end(); }
    } end_at_exit{running};
    // Runs at most once, since it moves its captured config, trader and calls into the strategy
    // trader. Everything that touches Python objects is kept in here, so that it happens on the
    // loop and not on the thread that called the handler.
    auto make = [strategy = strategy_, config = config_, trader = std::move(trader), calls = calls(), method,
                 arguments = std::move(arguments)]() mutable -> nb::object {
        nb::object strategy_trader = new_strategy_trader(std::move(config), std::move(trader), std::move(calls));
        nb::object rest = arguments();
        // The method is looked up anew for each call. One the strategy does not define raises
        // AttributeError here, which takes the same way out as an error raised by the call itself.
        nb::object bound = nb::steal(PyObject_GetAttrString(strategy->ptr(), method));
        if (!bound.is_valid()) throw nb::python_error();
        // The trader comes first and the event's values follow: `on_candle_closed` is called with
        // (trader, key, symbol, history), and `on_init` with (trader) alone.
        nb::list call_arguments;
        call_arguments.append(strategy_trader);
        for (nb::handle item : rest) call_arguments.append(item);
        nb::object tuple = nb::steal(PyList_AsTuple(call_arguments.ptr()));
        // For an `async def` handler this only creates the coroutine; `call_on_loop` gets it as
        // the result, and the handler's body runs when it is awaited.
        nb::object result = nb::steal(PyObject_Call(bound.ptr(), tuple.ptr(), nullptr));
        if (!result.is_valid()) throw nb::python_error();
        return result;
    };
    // The call's arguments are named locals: g++ 12 may destroy a temporary of a co_await expression twice.
    // A failure is logged where the call ended, in its context (run_context.h), not on the thread that learns it.
    // One the run no longer waits for (it was stopped, its handlers cancelled) is no failure to report.
    bridge::Ended ended = [running, method](const bridge::HandlerOutcome& outcome, bool awaited) {
        // Ended before logging and whether or not anyone still waits, so a task the handler left
        // behind is refused from this point on.
        running.end();
        if (awaited) log_handler_failure(method, outcome);
    };
    // The call is made in the run's context, and names the call in it (the scope is let go first).
    struct Around {
        Around(std::shared_ptr<void> in, const kestrelon::runtime::HandlerCall& call)
            : entered(std::move(in)), scope(call) {}
        // The order of these two members matters. `entered` is built first and destroyed last, so
        // `scope` sets and resets the context variable inside the same context; Python rejects
        // resetting a variable with a token made in another one.
        std::shared_ptr<void> entered;
        HandlerCallScope scope;
    };
    // The run's context is fetched now, but its copy is entered only when the loop invokes this.
    // The caller holds the returned pointer for as long as the context and the call's name are to
    // stay in force.
    std::function<std::shared_ptr<void>()> around = [running, context = context()] {
        auto entered = bridge::enter_copy_of(context);
        return std::make_shared<Around>(std::move(entered), running);
    };
    auto calling =
        bridge::call_on_loop(std::move(mailbox), std::move(make), tasks(), method, std::move(ended), std::move(around));
    auto outcome = co_await std::move(calling);
    co_return handler_result(method, std::move(outcome));
}

Awaitable<HandlerResult> PythonRuntimeHandler::on_init(SendStrategyRequest trader) {
    return call("on_init", std::move(trader), [] { return nb::object(nb::tuple()); });
}

// The key and history are moved into the closure because they are converted after this method has
// returned.
Awaitable<HandlerResult> PythonRuntimeHandler::on_datasource_interval(SendStrategyRequest trader, std::string key,
                                                                      History history) {
    return call("on_datasource_interval", std::move(trader), [key = std::move(key), history = std::move(history)] {
        return nb::object(nb::make_tuple(text(key), history_object(history)));
    });
}

Awaitable<HandlerResult> PythonRuntimeHandler::on_order_update(SendStrategyRequest trader,
                                                               zq_core::domain::UnifiedOrderUpdate update) {
    return call("on_order_update", std::move(trader), [event = kestrelon::trader::TraderEvent(std::move(update))] {
        return nb::object(event_arguments(event));
    });
}

Awaitable<HandlerResult> PythonRuntimeHandler::on_backtest_complete(SendStrategyRequest trader) {
    return call("on_backtest_complete", std::move(trader), [] { return nb::object(nb::tuple()); });
}

Awaitable<HandlerResult> PythonRuntimeHandler::on_trade(SendStrategyRequest trader, kestrelon::records::Trade trade) {
    return call("on_trade", std::move(trader),
                [event = kestrelon::trader::TraderEvent(trade)] { return nb::object(event_arguments(event)); });
}

// The pair's order is what `event_arguments` relies on: equity is `first`, available balance is
// `second`.
Awaitable<HandlerResult> PythonRuntimeHandler::on_market_update(
    SendStrategyRequest trader, kestrelon::statistics::ValueWithTime equity,
    kestrelon::statistics::ValueWithTime available_balance) {
    return call("on_market_update", std::move(trader),
                [event = kestrelon::trader::TraderEvent(kestrelon::trader::MarketUpdate(equity, available_balance))] {
                    return nb::object(event_arguments(event));
                });
}

// Copy trade updates are not one of the trader events, so the argument tuple is built here and not
// by `event_arguments`.
Awaitable<HandlerResult> PythonRuntimeHandler::on_copy_trade_update(SendStrategyRequest trader,
                                                                    kestrelon::runtime::CopyTradeUpdate update) {
    return call("on_copy_trade_update", std::move(trader), [update = std::move(update)] {
        return nb::object(nb::make_tuple(nb::cast(converted(to_copy_trade_update(update)))));
    });
}

// No `ActiveOrderObjects` is passed on, so nothing is carried over between calls and each one gets
// its order list from a new object.
Awaitable<HandlerResult> PythonRuntimeHandler::on_active_order_interval(
    SendStrategyRequest trader, kestrelon::trader::ActiveOrderList active_orders) {
    return call("on_active_order_interval", std::move(trader),
                [event = kestrelon::trader::TraderEvent(std::move(active_orders))] {
                    return nb::object(event_arguments(event));
                });
}

Awaitable<HandlerResult> PythonRuntimeHandler::on_candle_closed(SendStrategyRequest trader, std::string key,
                                                                zq_core::domain::CurrencyPair symbol, History history) {
    return call("on_candle_closed", std::move(trader),
                [key = std::move(key), symbol = std::move(symbol), history = std::move(history)] {
                    return nb::object(nb::make_tuple(text(key), nb::cast(to_symbol(symbol)), history_object(history)));
                });
}

// Differs from `deliver_replay_events` only in the span given to the stepper; starting, waiting
// and error handling are shared in `step_replay`.
Awaitable<HandlerResult> PythonRuntimeHandler::drive_replay(
    std::shared_ptr<kestrelon::runtime::BacktestReplay> replay) {
    return step_replay(std::move(replay), ReplayStepper::Span::Pass);
}

Awaitable<HandlerResult> PythonRuntimeHandler::deliver_replay_events(
    std::shared_ptr<kestrelon::runtime::BacktestReplay> replay) {
    return step_replay(std::move(replay), ReplayStepper::Span::Events);
}

// Hands a whole stretch of the replay to the loop as one item, instead of one mailbox round trip
// per handler as `call` does. The answer comes back through the channel, sent either by `done` or
// by the catch block when the start itself fails.
Awaitable<HandlerResult> PythonRuntimeHandler::step_replay(std::shared_ptr<kestrelon::runtime::BacktestReplay> replay,
                                                           ReplayStepper::Span span) {
    std::shared_ptr<bridge::LoopMailbox> mailbox = this->mailbox();
    if (!mailbox) co_return std::unexpected(GeneralError(kNoLoop));
    auto channel = platform::async::oneshot<HandlerResult>();
    auto sender = std::make_shared<platform::async::OneshotSender<HandlerResult>>(std::move(channel.first));
    auto receiver = std::move(channel.second);
    // The time limit becomes fractional seconds for the Python side: a timeout of 1500 ms is
    // passed as 1.5.
    const double limit = std::chrono::duration<double>(replay->handler_timeout()).count();
    bridge::LoopMailbox::Item start = [sender, replay, strategy = strategy_, config = config_, limit, mailbox, span,
                                       tasks = tasks(), context = context(), calls = calls()]() mutable {
        // The replay's task, and so every handler it starts, is made in the run's context.
        const std::shared_ptr<void> entered = bridge::enter_copy_of(context);
        // Shared by the stepper, which gets it to record the result, and by `done`, which reads it
        // once the replay is over.
        auto outcome = std::make_shared<ReplayOutcome>();
        // Called with None when the replay ran to its end, and then the recorded result is sent,
        // which may itself be a handler's error. Called with an exception, it sends a message that
        // the replay stopped.
        nb::object done = nb::cpp_function(
            [sender, outcome](nb::handle exception) {
                if (exception.is_none()) {
                    (void)sender->send(std::move(outcome->result));
                } else {
                    (void)sender->send(std::unexpected(
                        GeneralError("The backtest replay stopped: " + bridge::exception_display(exception))));
                }
            },
            nb::arg("exception").none());
        try {
            // One strategy trader serves every handler of this span, whereas `call` makes a new
            // one each time. `calls` is copied here because the stepper needs it too.
            nb::object trader = new_strategy_trader(std::move(config), replay->send(), calls);
            // Python takes ownership of the stepper, so it lives as long as the replay's Python
            // code refers to it and must not be deleted here.
            nb::object stepper = nb::cast(
                new ReplayStepper(replay, std::move(strategy), std::move(trader), mailbox, outcome, calls, span),
                nb::rv_policy::take_ownership);
            bridge::replay_function()(stepper, limit, done, tasks ? tasks->handle() : nb::none());
        } catch (nb::python_error& error) {
            (void)sender->send(std::unexpected(
                GeneralError("The backtest replay stopped: " + bridge::exception_display(error.value()))));
        }
    };
    co_await mailbox->send(std::move(start));
    auto received = co_await receiver.recv();
    if (!received) co_return std::unexpected(GeneralError("the event loop is no longer running"));
    co_return std::move(*received);
}

}  // namespace bindings::python::runtime
