#include "bindings/python/log_bridge.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <nanobind/nanobind.h>

#include "bindings/python/bridge/python_gate.h"
#include "bindings/python/support/errors.h"
#include "platform/log/logger.h"
#include "platform/log/sink.h"

namespace bindings::python {

namespace nb = nanobind;
using platform::log::Level;
using platform::log::LevelFilter;

platform::log::Filter python_log_filter() {
    platform::log::Filter filter(LevelFilter::Off);
    for (const char* target : {"kestrelon", "zq_core", "ri_vevizidav", "bybit"}) {
        filter.set(target, LevelFilter::Info);
    }
    return filter;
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

class PythonLogSink final : public platform::log::Sink {
public:
    explicit PythonLogSink(nb::handle get_logger) : get_logger_(get_logger.inc_ref().ptr()) {}

    void write(const platform::log::Event& event) noexcept override {
        if (!filter_.enabled(event.level, event.target)) return;
        bridge::PythonEntry entry;
        if (!entry) {
            late_.write(event);
            return;
        }
        PyObject* saved_type = nullptr;
        PyObject* saved_value = nullptr;
        PyObject* saved_traceback = nullptr;
        PyErr_Fetch(&saved_type, &saved_value, &saved_traceback);  // an error being raised stays intact
        try {
            forward(event);
        } catch (nb::python_error& error) {
            error.restore();
            PyErr_WriteUnraisable(nullptr);
        } catch (...) {
        }
        PyErr_Restore(saved_type, saved_value, saved_traceback);
    }

private:
    // Interpreter lock held.
    void forward(const platform::log::Event& event) {
        nb::handle logger = logger_for(event.target);
        int level = python_level(event.level);
        nb::object enabled = logger.attr("isEnabledFor")(level);
        if (!PyObject_IsTrue(enabled.ptr())) return;
        std::string text = event.text();
        nb::object record = logger.attr("makeRecord")(logger.attr("name"), level, event.location.file,
                                                      event.location.line, nb::str(text.data(), text.size()),
                                                      nb::tuple(), nb::none());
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

    platform::log::Filter filter_ = python_log_filter();
    PyObject* get_logger_;  // never released: the sink outlives the interpreter
    std::unordered_map<std::string, PyObject*> loggers_;
    platform::log::StderrSink late_;
};

}  // namespace

void install_log_bridge() {
    nb::object logging = nb::module_::import_("logging");
    auto sink = std::make_shared<PythonLogSink>(logging.attr("getLogger"));
    if (!platform::log::install_sink(sink)) {
        support::raise_exception("Installing the log bridge failed: a log sink is already installed");
    }
    platform::log::set_filter(python_log_filter());
}

}  // namespace bindings::python
