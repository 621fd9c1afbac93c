#include "bindings/python/bridge/loop_mailbox.h"

#include <map>
#include <optional>

#include "bindings/python/bridge/python_gate.h"

namespace bindings::python::bridge {

namespace nb = nanobind;

namespace {

// Loop object -> its mailbox. A live mailbox holds its loop, so a key cannot be reused while its entry lives;
// expired entries are replaced on the next lookup. Touched only with the interpreter lock held.
std::map<PyObject*, std::weak_ptr<LoopMailbox>>& registry() {
    static auto* mailboxes = new std::map<PyObject*, std::weak_ptr<LoopMailbox>>();
    return *mailboxes;
}

}  // namespace

std::shared_ptr<LoopMailbox> LoopMailbox::of_running_loop() {
    static PyObject* get_running_loop = [] {
        nb::object asyncio = nb::module_::import_("asyncio");
        return nb::object(asyncio.attr("get_running_loop")).release().ptr();
    }();
    nb::object loop = nb::steal(PyObject_CallNoArgs(get_running_loop));
    if (!loop.is_valid()) throw nb::python_error();
    return of_loop(loop);
}

std::shared_ptr<LoopMailbox> LoopMailbox::of_loop(nb::handle loop) {
    auto& mailboxes = registry();
    auto& entry = mailboxes[loop.ptr()];
    if (auto mailbox = entry.lock()) return mailbox;
    auto mailbox = std::make_shared<LoopMailbox>(loop);
    std::weak_ptr<LoopMailbox> weak = mailbox;
    mailbox->wake_callback_ = PyRef(nb::cpp_function([weak] {
        if (auto self = weak.lock()) self->drain();
    }));
    entry = mailbox;
    std::erase_if(mailboxes, [](const auto& item) { return item.second.expired(); });
    return mailbox;
}

LoopMailbox::LoopMailbox(nb::handle loop) : loop_(loop) {}

LoopMailbox::~LoopMailbox() {
    // Queued items may own Python references; they are dropped with the same care as any PyRef.
    items_.clear();
}

void LoopMailbox::post(Item item) {
    bool must_wake = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;  // `item` dropped on leaving
        items_.push_back(std::move(item));
        queued_.store(true, std::memory_order_release);
        if (!wake_pending_) wake_pending_ = must_wake = true;
    }
    if (must_wake) wake();
}

void LoopMailbox::wake() {
    std::vector<Item> dropped;
    {
        PythonEntry entry;
        if (entry) {
            release_deferred_references();
            PyObject* result = PyObject_CallMethod(loop_.ptr(), "call_soon_threadsafe", "O", wake_callback_.ptr());
            if (result != nullptr) {
                Py_DECREF(result);
                return;
            }
            PyErr_Clear();  // the loop is closed: nothing will run here any more
        }
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(items_);
        if (entry) {
            dropped.clear();  // release what the items own while the lock is held
        }
    }
}

std::vector<LoopMailbox::Item> LoopMailbox::take_items(bool wake_done) {
    std::vector<Item> batch;
    std::lock_guard lock(mutex_);
    batch.swap(items_);
    queued_.store(false, std::memory_order_relaxed);
    if (wake_done) wake_pending_ = false;
    return batch;
}

void LoopMailbox::drain() {
    release_deferred_references();
    run_batch(take_items(true));
}

namespace {

std::mutex stretching_mutex;
std::weak_ptr<LoopMailbox> stretching_mailbox;  // guarded by stretching_mutex

}  // namespace

std::shared_ptr<LoopMailbox> LoopMailbox::stretching() {
    std::lock_guard lock(stretching_mutex);
    return stretching_mailbox.lock();
}

bool LoopMailbox::begin_stretch() {
    {
        std::lock_guard lock(stretching_mutex);
        stretching_mailbox = weak_from_this();
    }
    std::lock_guard lock(mutex_);
    if (wake_pending_) return false;  // a wake is on its way already
    wake_pending_ = true;
    return true;
}

void LoopMailbox::end_stretch(bool claimed) noexcept {
    {
        std::lock_guard lock(stretching_mutex);
        if (stretching_mailbox.lock().get() == this) stretching_mailbox.reset();
    }
    if (!claimed) return;
    {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            wake_pending_ = false;
            return;
        }
    }
    // Items arrived after the stretch last looked: they run with the loop's next turn.
    PyObject* result = PyObject_CallMethod(loop_.ptr(), "call_soon_threadsafe", "O", wake_callback_.ptr());
    if (result != nullptr) {
        Py_DECREF(result);
    } else {
        PyErr_Clear();
    }
}

void LoopMailbox::run_batch(std::vector<Item> batch) {
    // KeyboardInterrupt and SystemExit leave the loop, as they do from any asyncio callback (Ctrl-C or
    // sys.exit() inside a strategy handler); the rest of the batch runs first, so no completion is lost.
    PythonWork work;  // the interpreter's exit waits for the batch; once it began, the items are dropped
    std::optional<nb::python_error> leaving;
    for (Item& item : batch) {
        if (!work || !python_alive()) break;
        try {
            item();
        } catch (nb::python_error& error) {
            if (!leaving && (error.matches(PyExc_KeyboardInterrupt) || error.matches(PyExc_SystemExit))) {
                leaving.emplace(std::move(error));
            } else {
                error.restore();
                PyErr_WriteUnraisable(loop_.ptr());
            }
        } catch (...) {}
        item = nullptr;
    }
    if (leaving) throw std::move(*leaving);
}

}  // namespace bindings::python::bridge
