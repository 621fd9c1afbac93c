/*
 * Drives a backtest replay in stretches on the event loop's thread: run() goes round events, due
 * row and next row until a stretch must pause, and gives the Python task a tuple of the pause's
 * kind and what to wait for. Between stretches the progress lies in `due_`, `pending_update_`,
 * `waiting_` and `ended_`, so the next run() picks up where the last one left off. After a
 * HandlerWaits pause the task reports through handler_ended(), after an UpdatePending pause
 * through update_ended(), and then calls run() again. A failed event handler ends the replay,
 * while a failed data handler is counted and the rows go on.
 */
#include "bindings/python/runtime/replay_stepper.h"

#include <array>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <nanobind/stl/string.h>

#include "bindings/python/bridge/awaitable.h"
#include "bindings/python/bridge/handler_start.h"
#include "bindings/python/bridge/python_gate.h"
#include "bindings/python/bridge/python_helpers.h"
#include "bindings/python/runtime/conversions.h"
#include "bindings/python/runtime/handler_call_context.h"
#include "bindings/python/runtime/python_handler.h"
#include "kestrelon/runtime/loops.h"

namespace bindings::python::runtime {

namespace nb = nanobind;
using bridge::HandlerOutcome;
using kestrelon::runtime::BacktestReplay;
using kestrelon::runtime::HandlerResult;
using zq_core::domain::GeneralError;

namespace {

// The handler's name as an interned Python string, made once and kept for the process.
PyObject* method_name(const char* method) {
    // Gives a new reference that is not released: the callers keep it in statics for the life of
    // the process.
    PyObject* name = PyUnicode_InternFromString(method);
    if (name == nullptr) throw nb::python_error();
    return name;
}

// The interned name of an event handler (`event_handler_name` gives one of a few texts), made once.
PyObject* event_method_name(const char* method) {
    // The keys are views, not copies, so the texts passed in must outlive the map, as string
    // literals do. The interpreter lock is what guards the map.
    static std::map<std::string_view, PyObject*> names;
    auto found = names.find(method);
    if (found == names.end()) found = names.emplace(method, method_name(method)).first;
    return found->second;
}

constexpr const char* kOnCandleClosed = "on_candle_closed";
constexpr const char* kOnDatasourceInterval = "on_datasource_interval";
constexpr const char* kExiting = "The interpreter is exiting";

// KeyboardInterrupt and SystemExit (Ctrl-C, sys.exit() in a handler) leave the loop, as from any asyncio callback.
bool leaves_the_loop(const nb::python_error& error) {
    return error.matches(PyExc_KeyboardInterrupt) || error.matches(PyExc_SystemExit);
}

// The kind crosses to Python as its plain number, so the values of the enum are part of the
// agreement with the replay task: a changed number changes what the task does.
nb::tuple pause(ReplayStepper::Pause kind, nb::handle task = nb::none()) {
    return nb::make_tuple(static_cast<int>(kind), task);
}

}  // namespace

ReplayStepper::ReplayStepper(std::shared_ptr<BacktestReplay> replay, std::shared_ptr<bridge::PyRef> strategy,
                             nb::object trader, std::shared_ptr<bridge::LoopMailbox> mailbox,
                             std::shared_ptr<ReplayOutcome> outcome, RunCallsRef calls, Span span)
    : replay_(std::move(replay)),
      strategy_(std::move(strategy)),
      trader_(std::move(trader)),
      mailbox_(std::move(mailbox)),
      outcome_(std::move(outcome)),
      calls_(std::move(calls)),
      span_(span) {
    // `keys_` and `symbols_` run parallel to the replay's topics, and a step's topic index is used
    // on both unchecked. The symbols start out empty and are made at a topic's first candle call.
    for (const auto& topic : replay_->topics()) keys_.push_back(nb::str(topic.key.data(), topic.key.size()));
    symbols_.resize(keys_.size());
}

nb::tuple ReplayStepper::end(HandlerResult result) {
    // The first outcome stands: a later end() still gives an Ended pause but leaves the stored
    // result alone, so a clean end cannot cover an earlier error.
    if (!ended_) outcome_->result = std::move(result);
    ended_ = true;
    return pause(Pause::Ended);
}

nb::tuple ReplayStepper::run() {
    bridge::PythonWork work;  // the interpreter's exit waits for the stretch to end
    if (!work) return end(std::unexpected(GeneralError(kExiting)));
    // Whatever begin_stretch() answered goes back to end_stretch() on both ways out, so the
    // stretch is closed even when a KeyboardInterrupt leaves run_rows().
    const bool claimed = mailbox_->begin_stretch();
    try {
        nb::tuple paused = run_rows();
        mailbox_->end_stretch(claimed);
        return paused;
    } catch (...) {
        mailbox_->end_stretch(claimed);
        throw;
    }
}

nb::tuple ReplayStepper::run_rows() {
    using Clock = std::chrono::steady_clock;
    // The limit is looked at after a data handler has finished, not during it. With a slice of 20
    // ms, a handler that takes 50 ms makes the stretch last at least 50 ms, and a stretch that
    // reaches a row gets that row done however late it is.
    const auto slice_end = Clock::now() + kSlice;
    for (;;) {
        // Queued work comes ahead of the checks below, so that whatever it changes is seen before
        // another handler is called.
        mailbox_->run_queued();
        if (ended_) return pause(Pause::Ended);
        if (!bridge::python_alive()) return end(std::unexpected(GeneralError(kExiting)));
        // Nobody waits for the replay any more: the run has ended.
        if (replay_->abandoned()) return end(HandlerResult{});
        // False means one of two things, told apart by `ended_`. A waiting handler's pause is
        // moved out of `waiting_`, so the stepper does not keep the task alive after handing it
        // over.
        if (!deliver_events()) return ended_ ? pause(Pause::Ended) : std::exchange(waiting_, nb::tuple());
        if (span_ == Span::Events) return end(HandlerResult{});
        if (due_) {
            const Step step = *due_;
            // Cleared before the call: if the handler waits, run() returns, and the next run()
            // must go on to the following row instead of calling this handler a second time.
            due_.reset();
            if (!call_data_handler(step)) return std::exchange(waiting_, nb::tuple());
            if (Clock::now() >= slice_end) return pause(Pause::SliceSpent);
            continue;
        }
        // Reached with no event left and no row due. The new row is parked in `due_` or
        // `pending_update_`, never handled at once, so that the loop's next turn delivers events
        // before the row's data handler runs.
        auto next = replay_->next();
        if (!next) return end(std::unexpected(std::move(next.error())));
        if (next->kind == Step::Kind::End) return end(HandlerResult{});
        if (next->update_pending) {
            auto share = calls_.lock();
            if (!share) return end(HandlerResult{});  // the run is over
            pending_update_ = *next;
            nb::object future = bridge::to_python_awaitable(
                BacktestReplay::send_update(replay_, *next),
                [](kestrelon::runtime::RuntimeResult<void> sent) -> nb::object {
                    // A failed Update comes back as a text value, not as a raised exception;
                    // update_ended() makes the replay's error of it.
                    if (sent) return nb::none();
                    const std::string& text = sent.error().message();
                    return nb::str(text.data(), text.size());
                },
                "backtest update", {}, std::move(share));
            return pause(Pause::UpdatePending, future);
        }
        due_ = *next;  // its handler follows the events its Update caused
    }
}

bool ReplayStepper::deliver_events() {
    // The replay is asked anew after each handler, so the loop ends when it has no event left, not
    // after a number fixed at the start.
    for (;;) {
        auto next = replay_->next_event();
        if (!next) {
            (void)end(std::unexpected(std::move(next.error())));
            return false;
        }
        if (!*next) return true;
        const kestrelon::trader::TraderEvent& event = **next;
        kestrelon::runtime::log_trader_event(event, kestrelon::runtime::LoopFlavor::Backtest);
        const char* method = kestrelon::runtime::event_handler_name(event);
        nb::object result;
        std::optional<HandlerCallScope> in_call;  // until its first step has been taken
        nb::object context;
        try {
            nb::tuple arguments = event_arguments(event, &active_orders_);
            // The strategy, the trader and the event's own arguments (two at most), without an allocation.
            std::array<PyObject*, 4> args{strategy_->ptr(), trader_.ptr()};
            const std::size_t count = 2 + arguments.size();
            if (count > args.size()) throw std::logic_error("an event handler takes two arguments at most");
            // The items are borrowed from `arguments`, which has to live until the call returns.
            // An event with two arguments gives count = 2 + 2 = 4 and fills the array exactly.
            for (std::size_t i = 2; i < count; ++i) args[i] = PyTuple_GET_ITEM(arguments.ptr(), i - 2);
            result = call_strategy(event_method_name(method), args.data(), count, context, in_call);
        } catch (nb::python_error& error) {
            end_call();
            if (leaves_the_loop(error)) throw;
            handler_failed(method, true, bridge::failed(HandlerOutcome::Kind::CallFailed, error.value()));
            return false;
        }
        // When the handler waits, the call is left open on purpose: handler_ended() closes it once
        // the task is over or given up.
        if (!start_handler(method, true, result, context)) return false;
        end_call();
        // start_handler() also returns true for a handler that failed, so the end of the replay
        // shows in `ended_` alone.
        if (ended_) return false;
    }
}

// Gives a borrowed handle that `symbols_` keeps alive. If the strategy stored the symbol of row 1,
// the object is no longer held alone and row 2 gets a new one; if it let go of that one, row 3 is
// given it again. The base and quote are compared because a handler may have altered the object
// while it had it.
nb::handle ReplayStepper::symbol_for(std::uint32_t topic, const zq_core::domain::CurrencyPair& pair) {
    nb::object& held = symbols_[topic];
    if (held.is_valid() && bridge::held_alone(held.ptr())) {
        const auto* symbol = nb::inst_ptr<models::Symbol>(held);
        if (symbol->base == pair.base && symbol->quote == pair.quote) return held;
    }
    held = nb::cast(to_symbol(pair));
    return held;
}

bool ReplayStepper::call_data_handler(const Step& step) {
    static PyObject* const on_candle_closed = method_name(kOnCandleClosed);
    static PyObject* const on_datasource_interval = method_name(kOnDatasourceInterval);
    const bool candle = step.kind == Step::Kind::Candle;
    const char* method = candle ? kOnCandleClosed : kOnDatasourceInterval;
    const auto& topic = replay_->topic(step);
    // Counted ahead of the call, so the total includes calls that fail; handler_failed() counts
    // those separately.
    replay_->count_data_call(step.kind);

    nb::object result;
    std::optional<HandlerCallScope> in_call;  // until its first step has been taken
    nb::object context;
    try {
        // Built inside the try, so a Python error raised while converting the rows is treated as a
        // failure of this handler's call.
        nb::object data = rows_.data_map(topic.key, *step.window);
        if (candle) {
            nb::handle symbol = symbol_for(step.topic, *topic.symbol);
            PyObject* args[] = {strategy_->ptr(), trader_.ptr(), keys_[step.topic].ptr(), symbol.ptr(), data.ptr()};
            result = call_strategy(on_candle_closed, args, 5, context, in_call);
        } else {
            PyObject* args[] = {strategy_->ptr(), trader_.ptr(), keys_[step.topic].ptr(), data.ptr()};
            result = call_strategy(on_datasource_interval, args, 4, context, in_call);
        }
    } catch (nb::python_error& error) {
        end_call();
        if (leaves_the_loop(error)) throw;
        handler_failed(method, false, bridge::failed(HandlerOutcome::Kind::CallFailed, error.value()));
        // True in spite of the failure: the replay goes on with the next row.
        return true;
    }
    if (!start_handler(method, false, result, context)) return false;
    end_call();
    return true;
}

nb::object ReplayStepper::call_strategy(PyObject* name, PyObject** args, std::size_t count, nb::object& context,
                                        std::optional<HandlerCallScope>& scope) {
    // Looked up as PyObject_VectorcallMethod does: a function of the class is called with the strategy first, without
    // a bound method made for the call; anything else (an attribute of the strategy's own, say) without it.
    PyObject* found = nullptr;
    // 1 means a plain function found on the class, which needs the strategy passed as its first
    // argument; otherwise `found` is already complete, or null with the error set.
    const bool function_of_class = _PyObject_GetMethod(args[0], name, &found) == 1;
    nb::object handler = nb::steal(found);
    if (!handler.is_valid()) throw nb::python_error();
    begin_call();
    // Calling a coroutine function runs none of its body, so the call can be named through the
    // context the coroutine steps in later. Any other callable may run strategy code right away,
    // so its scope must be entered before the call.
    if (makes_coroutine_only(handler.ptr())) {
        context = call_contexts_.context_for(call_);
    } else {
        scope.emplace(call_);
    }
    nb::object result;
    if (function_of_class) {
        result = nb::steal(PyObject_Vectorcall(handler.ptr(), args, count, nullptr));
    } else {
        // (The offset lets a bound method put its object in the slot before the arguments.)
        const std::size_t arguments = (count - 1) | PY_VECTORCALL_ARGUMENTS_OFFSET;
        // For a candle call count is 5: the callee gets 4 arguments starting at the trader, and
        // may use the strategy's slot before them as long as it restores it.
        result = nb::steal(PyObject_Vectorcall(handler.ptr(), args + 1, arguments, nullptr));
    }
    if (!result.is_valid()) throw nb::python_error();
    return result;
}

void ReplayStepper::begin_call() { call_ = call_contexts_.next_call(call_); }

void ReplayStepper::end_call() { call_.end(); }

// True means the call is over, well or badly; false means that its task still runs. What the
// bridge returns has three forms: null with an exception raised, None for a handler that finished
// at once, or a task, which may already be done.
bool ReplayStepper::start_handler(const char* method, bool event, nb::handle awaitable, nb::handle context) {
    // The loop is the mailbox's (asking asyncio for the running loop costs a system call per handler call).
    nb::object task = nb::steal(bridge::start_handler(awaitable.ptr(), mailbox_->loop().ptr(), context.ptr(), method));
    if (!task.is_valid()) {
        nb::python_error error;  // takes the raised exception
        handler_failed(method, event, bridge::failed(HandlerOutcome::Kind::AwaitFailed, error.value()));
        if (leaves_the_loop(error)) {
            // The callers run this outside their try blocks, so nobody else would close the call
            // on this way out.
            end_call();
            throw std::move(error);
        }
        return true;
    }
    if (task.is_none()) return true;  // finished without waiting: the usual case
    if (nb::cast<bool>(task.attr("done")())) {
        nb::object exception = bridge::outcome_function()(task);
        if (!exception.is_none()) {
            handler_failed(method, event, bridge::failed(HandlerOutcome::Kind::AwaitFailed, exception));
        }
        return true;
    }
    // Kept for handler_ended(), which is told neither the handler's name nor its kind.
    waiting_method_ = method;
    waiting_event_ = event;
    waiting_ = pause(Pause::HandlerWaits, task);
    return false;
}

void ReplayStepper::handler_failed(const char* method, bool event, HandlerOutcome outcome) {
    // Read first, because `outcome` is moved from below. A stopping exception is not counted as a
    // failed data call.
    const bool stops = outcome.stops;  // raised on from the loop: the run ends, not the call
    log_handler_failure(method, outcome);
    HandlerResult result = handler_result(method, std::move(outcome));
    if (result) return;
    if (event) {
        (void)end(std::move(result));
    } else if (!stops) {
        // Compares the text, not the pointer. With `event` false the method is one of the two data
        // handlers, so anything but the interval's name is the candle's.
        replay_->count_failed_data_call(std::string_view(method) == kOnDatasourceInterval ? Step::Kind::Data
                                                                                          : Step::Kind::Candle);
    }
}

void ReplayStepper::handler_ended(nb::handle exception, bool timed_out) {
    // Comes before the check for an abandoned replay, so the call is closed even when nothing is
    // reported. A timeout is logged here and nothing more: it does not end the replay, even for an
    // event handler, and does not count as a failed data call.
    end_call();
    if (replay_->abandoned()) return;
    if (timed_out) {
        kestrelon::runtime::log_handler_timeout(waiting_method_);
    } else if (!exception.is_none()) {
        handler_failed(waiting_method_, waiting_event_, bridge::failed(HandlerOutcome::Kind::AwaitFailed, exception));
    }
}

void ReplayStepper::update_ended(nb::handle error) {
    // An answer with no update pending is ignored, so a repeated one cannot make the same row due
    // twice.
    if (!pending_update_) return;
    const Step step = *pending_update_;
    pending_update_.reset();
    if (error.is_none()) {
        due_ = step;  // the next run() delivers what the Update caused, then calls the candle's handler
        return;
    }
    (void)end(std::unexpected(GeneralError(nb::cast<std::string>(nb::str(error)))));
}

void register_replay_stepper(nb::module_& module) {
    // No constructor is registered, so instances come from C++ alone. The method names are what
    // the Python replay task calls, so renaming one means changing both sides.
    nb::class_<ReplayStepper>(module, "_ReplayStepper")
        .def("run", &ReplayStepper::run)
        .def("handler_ended", &ReplayStepper::handler_ended, nb::arg("exception").none(), nb::arg("timed_out"))
        .def("update_ended", &ReplayStepper::update_ended, nb::arg("error").none())
        .def_prop_ro("waiting_method", &ReplayStepper::waiting_method);
}

}  // namespace bindings::python::runtime
