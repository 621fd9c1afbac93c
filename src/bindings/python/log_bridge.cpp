#include "bindings/python/log_bridge.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>

#include "bindings/python/bridge/loop_mailbox.h"
#include "bindings/python/bridge/python_gate.h"
#include "bindings/python/bridge/run_context.h"
#include "bindings/python/support/errors.h"
#include "platform/log/logger.h"
#include "platform/log/sink.h"
#include "platform/process/fork.h"
#include "platform/process/thread_start.h"

namespace bindings::python {

namespace nb = nanobind;
using platform::log::Level;
using platform::log::LevelFilter;

namespace {

constexpr const char* kTargets[] = {"kestrelon", "zq_core", "ri_vevizidav", "bybit"};

// The most verbose of our thresholds that lets through only events Python's level number `threshold` lets
// through; below info only where `verbose` (a level set within the tree asks for it).
LevelFilter threshold_of(long threshold, bool verbose) {
    if (verbose && threshold <= 5) return LevelFilter::Trace;
    if (verbose && threshold <= 10) return LevelFilter::Debug;
    if (threshold <= 20) return LevelFilter::Info;
    if (threshold <= 30) return LevelFilter::Warn;
    if (threshold <= 40) return LevelFilter::Error;
    return LevelFilter::Off;
}

std::string target_of(std::string_view logger_name) {
    std::string target(logger_name);
    for (std::size_t at = 0; (at = target.find('.', at)) != std::string::npos; at += 2) target.replace(at, 1, "::");
    return target;
}

bool below(std::string_view name, std::string_view prefix) {
    return name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] == '.';
}

// Whether a level below info is asked for within the tree the logger belongs to: set on the logger itself or on a
// parent of it in the tree (the root logger's level, which `basicConfig(level=DEBUG)` sets for every library, is not).
bool verbose_in_tree(nb::handle logger, std::string_view tree) {
    for (nb::object at = nb::borrow(logger); at.is_valid() && !at.is_none(); at = at.attr("parent")) {
        const std::string name = nb::cast<std::string>(at.attr("name"));
        if (name != tree && !below(name, tree)) return false;
        const long level = nb::cast<long>(at.attr("level"));
        if (level != 0) return level < 20;
    }
    return false;
}

// Interpreter lock held. The bridge's filter narrowed to what Python's loggers let through now: one rule per
// bridged logger that has a level of its own (or is one of the four), at its effective level and
// `logging.disable`'s.
platform::log::Filter python_levels_filter() {
    nb::module_ logging = nb::module_::import_("logging");
    nb::object manager = logging.attr("Logger").attr("manager");
    const long disabled_up_to = nb::cast<long>(manager.attr("disable"));
    auto rule = [&](nb::handle logger, std::string_view tree) {
        const long effective = nb::cast<long>(logger.attr("getEffectiveLevel")());
        return threshold_of(std::max(effective, disabled_up_to + 1), verbose_in_tree(logger, tree));
    };
    platform::log::Filter filter(LevelFilter::Off);
    nb::object get_logger = logging.attr("getLogger");
    for (const char* target : kTargets) filter.set(target, rule(get_logger(target), target));
    nb::object loggers = nb::list(manager.attr("loggerDict").attr("items")());
    nb::handle logger_type = logging.attr("Logger");
    for (nb::handle item : loggers) {
        nb::handle logger = item[1];
        if (!PyObject_IsInstance(logger.ptr(), logger_type.ptr())) continue;  // placeholders hold no level
        const std::string name = nb::cast<std::string>(item[0]);
        for (const char* target : kTargets) {
            if (below(name, target)) filter.set(target_of(name), rule(logger, target));
        }
    }
    return filter;
}

}  // namespace

platform::log::Filter python_log_filter() {
    platform::log::Filter filter(LevelFilter::Off);
    for (const char* target : kTargets) filter.set(target, LevelFilter::Info);
    return filter;
}

void follow_python_log_levels() {
    try {
        platform::log::set_filter(python_levels_filter());
    } catch (nb::python_error& error) {
        // Logging's own state could not be read: let through what the bridge lets through.
        error.discard_as_unraisable("kestrelon log levels");
        platform::log::set_filter(python_log_filter());
    }
}

namespace {

int python_level(Level level) {
    switch (level) {
        case Level::Error: return 40;
        case Level::Warn: return 30;
        case Level::Info: return 20;
        case Level::Debug: return 10;
        case Level::Trace: return 5;
    }
    return 20;
}

struct Record {
    Level level;
    std::string target;
    platform::log::SourceLocation location;
    std::chrono::system_clock::time_point time;
    std::string text;
    std::string exc_text;
};

// The records written on threads that do not hold the interpreter lock (the asynchronous runtime's pool, the
// transports), in the order written, until a thread holding the lock emits them: the next batch of an event loop's
// mailbox (before its completions, so that what was logged before a completion is in `logging` when the awaiting code
// goes on), the next record written with the lock held, or else the forwarding thread, which takes the lock once for
// all that is waiting (see `emit_handed_off`). So no thread of the runtime waits for the lock to log, and the lock is
// not fought over by every thread that logs: a run's own work (its handlers, its requests' answers) is never queued
// behind other work's log lines (a copy-trading leader's behind its followers'). Past `kMaxWaiting` records the writer
// emits its own as before.
struct HandOff {
    static constexpr std::size_t kMaxWaiting = 65536;

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Record> waiting;
    std::thread forwarder;  // started with the first record handed off
    bool forwarding = false;
    bool stopped = false;  // the interpreter's exit: from then on records are emitted by their writers
};

// Never destroyed: a thread may still be writing while the process ends.
HandOff& hand_off = *new HandOff;

// A forked child has no forwarding thread (it starts one with its first record); what its parent had handed off
// stays to be emitted there.
void forget_parent_forwarder() noexcept {
    platform::process::renew(hand_off.mutex);
    new (&hand_off.arrived) std::condition_variable();
    new (&hand_off.forwarder) std::thread();  // the parent's handle is left behind
    hand_off.forwarding = false;
}
[[maybe_unused]] const bool hand_off_fork_step = (platform::process::on_fork_child(&forget_parent_forwarder), true);

class PythonLogSink final : public platform::log::Sink {
public:
    explicit PythonLogSink(nb::handle get_logger) : get_logger_(get_logger.inc_ref().ptr()) {}

    void write(const platform::log::Event& event) noexcept override {
        if (!filter_.enabled(event.level, event.target)) return;
        Record record{event.level, std::string(event.target), event.location, event.time, {}, {}};
        // A "traceback" field becomes the record's `exc_text`, which logging's formatters print after the message.
        std::vector<platform::log::Field> fields;
        for (const auto& field : event.fields) {
            if (field.name == "traceback") {
                record.exc_text = field.value;
            } else {
                fields.push_back(field);
            }
        }
        platform::log::render_text(record.text, event.message, fields);
        const bool alive = bridge::python_alive();
        const bool locked = alive && PyGILState_Check();
        if (alive && !locked) {
            // While the loop runs a long stretch holding the interpreter lock (the backtest replay), another
            // thread's event is handed to that stretch, which emits it between rows, instead of waiting for the lock.
            if (auto stretch = bridge::LoopMailbox::stretching()) {
                stretch->post([this, record = std::move(record)]() mutable {
                    bool raised = false;
                    {
                        const auto no_task = bridge::enter_no_task_context();
                        raised = emit(record, Raise::Here);
                    }
                    if (raised) throw nb::python_error();
                });
                return;
            }
            if (handed_off(record)) return;
        }
        if (locked) emit_handed_off();  // what other threads wrote before it
        emit(record, Raise::Later);
    }

    // Emits the records handed off so far. Interpreter lock held, or taken here, before a record is taken out: one
    // taken out is emitted before another thread of the bridge can hold the lock and find the queue empty (unless the
    // lock passes while that record is in `logging`'s own code). They were written by threads that serve every run
    // and belong to no task: they are emitted in a context of their own, not in whatever context the emitting thread
    // runs (an event loop's wake-up keeps the context it was registered in, the first run's of the process).
    void emit_handed_off() noexcept {
        {
            std::lock_guard lock(hand_off.mutex);
            if (hand_off.waiting.empty()) return;
        }
        bridge::PythonEntry entry;  // once for all of them (each record's own entry is then the same)
        const auto no_task = entry ? bridge::enter_no_task_context() : nullptr;
        for (;;) {
            std::optional<Record> next;
            {
                std::lock_guard lock(hand_off.mutex);
                if (hand_off.waiting.empty()) return;
                next.emplace(std::move(hand_off.waiting.front()));
                hand_off.waiting.pop_front();
            }
            emit(*next, Raise::Later);
        }
    }

    // The interpreter's exit (lock held): what waits is emitted, the forwarding thread ends, and from now on each
    // record is emitted by its writer.
    void stop_forwarding() noexcept {
        std::thread forwarder;
        {
            std::lock_guard lock(hand_off.mutex);
            hand_off.stopped = true;
            forwarder = std::move(hand_off.forwarder);
        }
        hand_off.arrived.notify_all();
        if (forwarder.joinable()) {
            nb::gil_scoped_release unlocked;  // it may be waiting for the lock
            forwarder.join();
        }
        emit_handed_off();
    }

private:
    // Where a KeyboardInterrupt or SystemExit that a signal's handler raised while the record was handled goes (a
    // second Ctrl-C or SIGTERM landing in the write to a full stream, say): raised on by the caller, Python's code on
    // the loop's thread (`Here`: left set, and `emit` returns true), or at the main thread's next step (`Later`).
    // Never swallowed: it is the user's stop.
    enum class Raise { Here, Later };

    bool emit(const Record& record, Raise raise) noexcept {
        bridge::PythonEntry entry;
        if (!entry) {
            platform::log::Event event;
            event.level = record.level;
            event.target = record.target;
            std::string text = record.text;
            if (!record.exc_text.empty()) text += "\n" + record.exc_text;
            event.message = text;
            event.time = record.time;
            event.location = record.location;
            late_.write(event);
            return false;
        }
        PyObject* saved_type = nullptr;
        PyObject* saved_value = nullptr;
        PyObject* saved_traceback = nullptr;
        PyErr_Fetch(&saved_type, &saved_value, &saved_traceback);  // an error being raised stays intact
        PyObject* stop = nullptr;
        try {
            forward(record);
        } catch (nb::python_error& error) {
            if (error.matches(PyExc_KeyboardInterrupt) || error.matches(PyExc_SystemExit)) {
                stop = Py_NewRef(error.value().ptr());
            } else {
                error.restore();
                PyErr_WriteUnraisable(nullptr);
            }
        } catch (...) {}
        if (stop == nullptr) {
            PyErr_Restore(saved_type, saved_value, saved_traceback);
            return false;
        }
        // The stop goes before whatever was being raised.
        Py_XDECREF(saved_type);
        Py_XDECREF(saved_value);
        Py_XDECREF(saved_traceback);
        if (raise == Raise::Here) {
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(stop)), stop);
            Py_DECREF(stop);
            return true;
        }
        if (Py_AddPendingCall(&raise_stop, stop) != 0) Py_DECREF(stop);
        return false;
    }

    // A pending call (main thread, lock held): raises the stop it was given (its reference taken).
    static int raise_stop(void* stop) {
        auto* exception = static_cast<PyObject*>(stop);
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception)), exception);
        Py_DECREF(exception);
        return -1;
    }

    // Queues the record for a thread that holds the interpreter lock; false when it is to be emitted by its writer (the
    // exit has begun, too many wait, or no forwarding thread could be started).
    bool handed_off(Record& record) {
        {
            std::lock_guard lock(hand_off.mutex);
            if (hand_off.stopped || hand_off.waiting.size() >= HandOff::kMaxWaiting) return false;
            if (!hand_off.forwarding) {
                if (!start_forwarder()) return false;  // the process's limits: tried again with the next record
                hand_off.forwarding = true;
            }
            hand_off.waiting.push_back(std::move(record));
        }
        hand_off.arrived.notify_one();
        return true;
    }

    // Started as the module's other threads are (thread_start.h): only with room left for it, in full before
    // its starter goes on, leaving the process's signals to Python's thread. `hand_off.mutex` held.
    bool start_forwarder() {
        auto thread = platform::process::start_module_thread([this] { forward_handed_off(); });
        if (!thread) return false;
        hand_off.forwarder = std::move(*thread);
        return true;
    }

    // The forwarding thread: emits each burst of records handed off, until the interpreter's exit.
    void forward_handed_off() noexcept {
        pthread_setname_np(pthread_self(), "kn-log");
        for (;;) {
            {
                std::unique_lock lock(hand_off.mutex);
                hand_off.arrived.wait(lock, [] { return hand_off.stopped || !hand_off.waiting.empty(); });
                if (hand_off.stopped) return;
            }
            emit_handed_off();
        }
    }

    // Interpreter lock held.
    void forward(const Record& event) {
        nb::handle logger = logger_for(event.target);
        int level = python_level(event.level);
        nb::object enabled = logger.attr("isEnabledFor")(level);
        if (!PyObject_IsTrue(enabled.ptr())) return;
        nb::object record =
            logger.attr("makeRecord")(logger.attr("name"), level, event.location.file, event.location.line,
                                      nb::str(event.text.data(), event.text.size()), nb::tuple(), nb::none());
        if (!event.exc_text.empty()) record.attr("exc_text") = nb::str(event.exc_text.data(), event.exc_text.size());
        logger.attr("handle")(record);
    }

    // The logger of a target, looked up once (interpreter lock held, which also guards the cache).
    nb::handle logger_for(std::string_view target) {
        auto found = loggers_.find(std::string(target));
        if (found != loggers_.end()) return found->second;
        std::string name(target);
        for (std::size_t at = 0; (at = name.find("::", at)) != std::string::npos;) name.replace(at, 2, ".");
        nb::object logger = nb::handle(get_logger_)(nb::str(name.data(), name.size()));
        // Loggers live in logging's own registry for the rest of the process; the cache keeps a reference too.
        PyObject* kept = logger.release().ptr();
        loggers_.emplace(std::string(target), kept);
        return kept;
    }

    // The trees the bridge serves, at any level: which of their events pass is the process's filter's to say.
    platform::log::Filter filter_ = [] {
        platform::log::Filter trees(LevelFilter::Off);
        for (const char* target : kTargets) trees.set(target, LevelFilter::Trace);
        return trees;
    }();
    PyObject* get_logger_;  // never released: the sink outlives the interpreter
    std::unordered_map<std::string, PyObject*> loggers_;
    platform::log::StderrSink late_;
};

}  // namespace

namespace {
std::shared_ptr<PythonLogSink> installed;  // set once, before any other thread logs
}  // namespace

void emit_handed_off_log_records() noexcept {
    if (installed) installed->emit_handed_off();
}

void stop_log_forwarding() noexcept {
    if (installed) installed->stop_forwarding();
}

void install_log_bridge() {
    nb::object logging = nb::module_::import_("logging");
    auto sink = std::make_shared<PythonLogSink>(logging.attr("getLogger"));
    if (!platform::log::install_sink(sink)) {
        support::raise_exception("Installing the log bridge failed: a log sink is already installed");
    }
    installed = sink;
    platform::log::set_filter(python_log_filter());
    // Every level change made through `logging` (setLevel, basicConfig, dictConfig, disable) clears the
    // manager's cache of enabled levels: follow it there.
    nb::object manager = logging.attr("Logger").attr("manager");
    if (nb::hasattr(manager, "_clear_cache")) {
        nb::object clear_cache = manager.attr("_clear_cache");
        manager.attr("_clear_cache") = nb::cpp_function([clear_cache] {
            clear_cache();
            follow_python_log_levels();
        });
    }
    follow_python_log_levels();
}

}  // namespace bindings::python
