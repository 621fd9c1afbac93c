#pragma once

// The bridge from the system's log events to Python's `logging`. Only the targets "kestrelon", "zq_core",
// "ri_vevizidav" and "bybit" (and the targets below them) pass, at info and above, and below info where a logger of
// the tree is set to that level (`logging.getLogger("kestrelon.runtime").setLevel(logging.DEBUG)`; the root logger's
// level alone never lets them through); the filter is applied in C++, before the interpreter lock is taken. A passing
// event becomes a record of the Python logger named after its target ("kestrelon::runtime" -> "kestrelon.runtime")
// with the level numbers error 40, warn 30, info 20, debug 10, trace 5, handled through the logger's own level,
// handlers and propagation. The process's filter also follows the Python loggers' effective levels (refreshed
// whenever a level changes through `logging`), so an event Python would drop is not even built: what passes is
// never below the level of its logger. Once the interpreter starts finalising, events are written to stderr
// instead.

#include "platform/log/filter.h"

namespace bindings::python {

// The bridge's filter.
platform::log::Filter python_log_filter();

// Sets the process's filter from the Python loggers' effective levels now; interpreter lock held.
void follow_python_log_levels();

// An event written on a thread that does not hold the interpreter lock is handed off, never waited for there: it is
// emitted by the next thread of the bridge that holds the lock (an event loop's batch of completions, before them; an
// event written with the lock held, before it) or else by the bridge's forwarding thread ("kn-log"), once per burst.
// Emits the events handed off so far; interpreter lock held.
void emit_handed_off_log_records() noexcept;
// The interpreter's exit (lock held, after the asynchronous runtime has stopped): emits what was handed off, ends the
// forwarding thread, and from then on each event is emitted by the thread that writes it.
void stop_log_forwarding() noexcept;

// Installs the bridge as the process's log sink and its filter as the process's filter. Raises `Exception`
// ("Installing the log bridge failed: a log sink is already installed") when another sink was installed first.
void install_log_bridge();

}  // namespace bindings::python
