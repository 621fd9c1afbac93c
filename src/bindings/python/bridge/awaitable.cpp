/*
 * Carries the outcome and the cancellation of C++ work between the runtime and a Python future,
 * and wraps such futures in named coroutines. A future is created on the mailbox's loop and
 * connected to its cancellation before the work is spawned; when the outcome comes back,
 * settle_cancelled decides whether it may still be set, and set_failure turns an exception into a
 * Python one. Plain futures abort their task when cancelled, while a RunFuture calls its own hook
 * and is finished later. The code touches Python objects throughout, so it needs the interpreter
 * lock except where it releases it.
 */
#include "bindings/python/bridge/awaitable.h"

#include <new>
#include <string>
#include <unordered_map>

#include <boost/system/system_error.hpp>

#include "bindings/python/bridge/python_helpers.h"
#include "bindings/python/support/errors.h"

namespace bindings::python::bridge::detail {

// Rethrows the stored exception to sort it by type. The specific handlers must stay ahead of
// std::exception, their common base, or an abort would be reported as a failure and lost memory as
// a plain Exception. What is not a std::exception keeps the text "unknown error".
void set_failure(nb::handle future, std::exception_ptr error, std::string_view name) {
    std::string text = "unknown error";
    PyObject* type = PyExc_Exception;
    try {
        std::rethrow_exception(error);
    } catch (const boost::system::system_error& e) {
        if (e.code() == boost::asio::error::operation_aborted) {
            // The work was cancelled: only a cancelled future asks for that, and it is done already.
            if (!nb::cast<bool>(future.attr("done")())) future.attr("cancel")();
            return;
        }
        text = e.what();
    } catch (const std::bad_alloc&) {
        // Nothing of its own to tell: what ran out of memory is said.
        type = PyExc_MemoryError;
        text = "Out of memory in the " + std::string(name) +
               " (std::bad_alloc): the process reached its memory or address-space limit";
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {}
    nb::object exception = nb::steal(PyObject_CallOneArg(type, nb::str(text.c_str()).ptr()));
    if (!exception.is_valid()) throw nb::python_error();
    future.attr("set_exception")(exception);
}

// Asked before any result is set, because asyncio raises InvalidStateError when a finished future
// is given an outcome.
bool settle_cancelled(nb::handle future, bool custom_cancel) {
    if (nb::cast<bool>(future.attr("done")())) return true;
    if (custom_cancel && nb::cast<bool>(future.attr("_kn_cancel_requested"))) {
        future.attr("_kn_finish_cancelled")();
        return true;
    }
    return false;
}

nb::object create_future(LoopMailbox& mailbox, bool custom_cancel) {
    if (!custom_cancel) {
        // Interned once and never released, so later calls reuse the same name object.
        static PyObject* const name = PyUnicode_InternFromString("create_future");
        if (name == nullptr) throw nb::python_error();
        nb::object future = nb::steal(PyObject_CallMethodNoArgs(mailbox.loop().ptr(), name));
        if (!future.is_valid()) throw nb::python_error();
        return future;
    }
    return run_future_type()(nb::arg("loop") = mailbox.loop());
}

void connect_cancellation(const std::shared_ptr<PendingFuture>& pending, std::function<void()> on_cancel) {
    nb::handle future = pending->future.handle();
    // With a hook the task is not aborted from here: the work ends by itself, and settle_cancelled
    // completes the future afterwards.
    if (on_cancel) {
        future.attr("_kn_on_cancel") = nb::cpp_function([on_cancel = std::move(on_cancel)] { on_cancel(); });
        return;
    }
    // Weak, because `pending` holds the future and the future holds this callback; a strong
    // pointer would close a cycle that keeps both alive.
    std::weak_ptr<PendingFuture> weak = pending;
    future.attr("add_done_callback")(nb::cpp_function([weak](nb::handle done) {
        if (!nb::cast<bool>(done.attr("cancelled")())) return;
        auto pending = weak.lock();
        if (!pending) return;
        // The interpreter lock is released before the mutex is taken, so this thread never waits
        // for the mutex while holding it. Destruction runs in reverse: the mutex is free before
        // the interpreter lock is taken back.
        UnlockedPython unlocked;
        std::lock_guard lock(pending->mutex);
        pending->task.abort();
    }));
}

}  // namespace bindings::python::bridge::detail

namespace bindings::python::bridge {

namespace {

// The two makers of a call name's coroutines (bridge_helpers.py, `trader_call`).
struct CallMakers {
    PyObject* make = nullptr;
    PyObject* answered = nullptr;
};

// Made on first use of a name and kept for the process (the lock guards the map).
const CallMakers& makers_of(const std::string& name) {
    static std::unordered_map<std::string, CallMakers> makers;
    auto found = makers.find(name);
    if (found == makers.end()) {
        nb::tuple pair = nb::cast<nb::tuple>(trader_call_function()(nb::str(name.c_str(), name.size())));
        // release() gives up ownership, so the map's destructor at process exit touches no Python
        // object. Entries are never erased and unordered_map keeps references valid through a
        // rehash, so the returned reference stays good.
        found =
            makers.emplace(name, CallMakers{nb::object(pair[0]).release().ptr(), nb::object(pair[1]).release().ptr()})
                .first;
    }
    return found->second;
}

nb::object called(PyObject* maker, nb::handle argument) {
    // A null result means that a Python error is set; it is thrown on as python_error rather than
    // returned as an empty object.
    nb::object coroutine = nb::steal(PyObject_CallOneArg(maker, argument.ptr()));
    if (!coroutine.is_valid()) throw nb::python_error();
    return coroutine;
}

}  // namespace

nb::object trader_call(const std::string& name, nb::object future) {
    watch_wait_function()(future);  // a SIGTERM while it is waited on ends the wait
    return called(makers_of(name).make, future);
}

nb::object answered_trader_call(const std::string& name, nb::handle value) {
    return called(makers_of(name).answered, value);
}

}  // namespace bindings::python::bridge
