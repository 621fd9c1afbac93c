/*
 * Carries a Python call from a C++ coroutine to the loop's thread and its outcome back through a
 * oneshot channel. `call_on_loop` posts an item to the mailbox, then waits on the receiver; on the
 * loop, that item builds the awaitable and hands it to the Python drive helper with a done
 * callback. The outcome is sent by the item itself when building raises, otherwise by the
 * callback. `failed` turns the exception into C++ strings while the lock is held, so the waiting
 * side can read them without it.
 */
#include "bindings/python/bridge/handler_call.h"

#include "bindings/python/bridge/python_helpers.h"
#include "platform/async/oneshot.h"

namespace bindings::python::bridge {

namespace nb = nanobind;
using platform::async::Awaitable;

std::string exception_display(nb::handle exception) {
    std::string text = "Exception";
    if (PyObject* name = PyType_GetQualName(Py_TYPE(exception.ptr()))) {
        if (const char* data = PyUnicode_AsUTF8(name)) text = data;
        Py_DECREF(name);
    }
    // Drops an error from either name lookup, which keeps the fallback: ValueError("bad") gives
    // "ValueError: bad", or "Exception: bad" without its name.
    PyErr_Clear();
    text += ": ";
    PyObject* message = PyObject_Str(exception.ptr());
    if (message == nullptr) {
        PyErr_Clear();
        text += "<exception str() failed>";
        return text;
    }
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(message, &size);
    if (data != nullptr) {
        text.append(data, static_cast<std::size_t>(size));
    } else {
        // Text with no UTF-8 form, such as a lone surrogate, is left out and the result ends after
        // "ValueError: ".
        PyErr_Clear();
    }
    Py_DECREF(message);
    return text;
}

HandlerOutcome failed(HandlerOutcome::Kind kind, nb::handle exception) {
    HandlerOutcome outcome{kind, exception_display(exception), {}, std::make_shared<PyRef>(exception)};
    outcome.stops = PyErr_GivenExceptionMatches(exception.ptr(), PyExc_KeyboardInterrupt) ||
                    PyErr_GivenExceptionMatches(exception.ptr(), PyExc_SystemExit);
    PyObject* text = PyObject_CallOneArg(traceback_function().ptr(), exception.ptr());
    Py_ssize_t size = 0;
    // A traceback that cannot be formatted stays empty; the failure is still reported with its
    // display.
    const char* data = text != nullptr ? PyUnicode_AsUTF8AndSize(text, &size) : nullptr;
    if (data != nullptr) {
        outcome.traceback.assign(data, static_cast<std::size_t>(size));
    } else {
        PyErr_Clear();
    }
    Py_XDECREF(text);
    return outcome;
}

namespace {

using Sender = std::shared_ptr<platform::async::OneshotSender<HandlerOutcome>>;

nb::object done_callback(Sender sender, Ended ended) {
    return nb::cpp_function(
        [sender, ended = std::move(ended)](nb::handle exception) {
            HandlerOutcome outcome =
                exception.is_none() ? HandlerOutcome{} : failed(HandlerOutcome::Kind::AwaitFailed, exception);
            // `ended` has to read the outcome first, since the send moves it away.
            if (ended) ended(outcome, !sender->is_closed());
            (void)sender->send(std::move(outcome));
        },
        nb::arg("exception").none());
}

}  // namespace

// `method` is kept as a bare pointer and read only when the item runs on the loop, so its text
// must live until then.
Awaitable<HandlerOutcome> call_on_loop(std::shared_ptr<LoopMailbox> mailbox, MakeAwaitable make,
                                       std::shared_ptr<PyRef> tasks, const char* method, Ended ended,
                                       std::function<std::shared_ptr<void>()> around) {
    auto channel = platform::async::oneshot<HandlerOutcome>();
    auto sender = std::make_shared<platform::async::OneshotSender<HandlerOutcome>>(std::move(channel.first));
    auto receiver = std::move(channel.second);
    LoopMailbox::Item call = [sender, make = std::move(make), tasks = std::move(tasks), method,
                              ended = std::move(ended), around = std::move(around)]() mutable {
        // Kept until the item returns, so it outlasts both `make()` and the drive call.
        const std::shared_ptr<void> held = around ? around() : nullptr;
        nb::object awaitable;
        try {
            awaitable = make();
        } catch (nb::python_error& error) {
            HandlerOutcome outcome = failed(HandlerOutcome::Kind::CallFailed, error.value());
            if (ended) ended(outcome, !sender->is_closed());
            (void)sender->send(std::move(outcome));
            return;
        }
        nb::object named = method != nullptr ? nb::object(nb::str(method)) : nb::none();
        drive_function()(awaitable, done_callback(sender, std::move(ended)), tasks ? tasks->handle() : nb::none(),
                         named);
    };
    co_await mailbox->send(std::move(call));
    auto outcome = co_await receiver.recv();
    if (!outcome) co_return HandlerOutcome{HandlerOutcome::Kind::LoopGone, "the event loop is no longer running"};
    co_return std::move(*outcome);
}

}  // namespace bindings::python::bridge
