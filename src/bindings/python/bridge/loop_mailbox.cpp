#include "bindings/python/bridge/loop_mailbox.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>
#include <string_view>

#include "bindings/python/log_bridge.h"
#include "bindings/python/bridge/python_gate.h"
#include "platform/process/fork.h"

namespace bindings::python::bridge {

namespace nb = nanobind;

namespace {

// Loop object -> its mailbox. A live mailbox holds its loop, so a key cannot be reused while its entry lives;
// expired entries are replaced on the next lookup. Touched only with the interpreter lock held.
std::map<PyObject*, std::weak_ptr<LoopMailbox>>& registry() {
    static auto* mailboxes = new std::map<PyObject*, std::weak_ptr<LoopMailbox>>();
    return *mailboxes;
}

// The mailboxes of a forked child's parent are never destroyed there: a thread that is gone may have been waiting
// for room in one (destroying a condition variable waits for its waiters) or holding its lock. (The registry is
// whole: the forking thread holds the interpreter lock.)
void keep_parent_mailboxes() noexcept {
    for (const auto& [loop, weak] : registry()) {
        if (auto mailbox = weak.lock()) platform::process::leave_unfreed(std::move(mailbox));
    }
}
[[maybe_unused]] const bool mailboxes_fork_step = (platform::process::on_fork_child(&keep_parent_mailboxes), true);

}  // namespace

std::size_t LoopMailbox::configured_capacity() {
    const char* text = std::getenv("KESTRELON_LOOP_MAILBOX_CAPACITY");
    if (text == nullptr) return kDefaultCapacity;
    const std::string_view view(text);
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size() || value == 0) return kDefaultCapacity;
    return value;
}

namespace {
// The mailbox in a stretch on this thread: its loop is the one running here (a thread runs one loop at a time).
thread_local LoopMailbox* stretching_here = nullptr;
}  // namespace

std::shared_ptr<LoopMailbox> LoopMailbox::of_running_loop() {
    // Asked for by every StrategyTrader call of a backtest: without asking asyncio, whose answer costs a
    // system call (it checks the process id).
    if (stretching_here != nullptr) return stretching_here->shared_from_this();
    static PyObject* get_running_loop = [] {
        nb::object asyncio = nb::module_::import_("asyncio");
        return nb::object(asyncio.attr("get_running_loop")).release().ptr();
    }();
    nb::object loop = nb::steal(PyObject_CallNoArgs(get_running_loop));
    if (!loop.is_valid()) throw nb::python_error();
    auto mailbox = of_loop(loop);
    mailbox->note_loop_thread();
    return mailbox;
}

std::shared_ptr<LoopMailbox> LoopMailbox::of_loop(nb::handle loop) {
    auto& mailboxes = registry();
    // A forked child does not share its parent's mailbox (nor the doorbell the parent's loop watches).
    if (auto found = mailboxes.find(loop.ptr()); found != mailboxes.end()) {
        if (auto mailbox = found->second.lock(); mailbox && mailbox->made_.here()) return mailbox;
    }
    // Making the doorbell runs the loop's Python code, which may let other threads in to look up (and prune) the
    // registry: it is entered only once the mailbox is whole, with no Python code run in between.
    auto mailbox = std::make_shared<LoopMailbox>(loop, configured_capacity());
    if (auto doorbell = LoopDoorbell::of(loop)) {
        const std::weak_ptr<LoopMailbox> weak = mailbox;
        doorbell->serve({.on_ring =
                             [weak] {
                                 if (auto served = weak.lock()) served->drain();
                             },
                         .on_dead =
                             [weak] {
                                 if (auto served = weak.lock()) served->loop_closed();
                             }});
        mailbox->doorbell_ = std::move(doorbell);
    }
    std::erase_if(mailboxes, [](const auto& item) { return item.second.expired(); });
    mailboxes[loop.ptr()] = mailbox;
    return mailbox;
}

void LoopMailbox::stop_waiting_for_exit() noexcept {
    for (const auto& [loop, weak] : registry()) {
        if (auto mailbox = weak.lock(); mailbox && mailbox->made_.here()) {
            std::lock_guard lock(mailbox->mutex_);
            mailbox->exiting_ = true;
            mailbox->release_waiters();
        }
    }
}

LoopMailbox::LoopMailbox(nb::handle loop, std::size_t capacity)
    : loop_(loop), capacity_(std::max<std::size_t>(capacity, 1)) {}

LoopMailbox::~LoopMailbox() {
    // Queued items may own Python references; they are dropped with the same care as any PyRef.
    items_.clear();
}

bool LoopMailbox::may_wait() const {
    if (!python_alive()) return false;
    // Only the loop's thread empties the mailbox, and it needs the interpreter lock to do so.
    if (loop_thread_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return false;
    return PyGILState_Check() == 0;
}

bool LoopMailbox::push(Item& item) {
    items_.push_back(std::move(item));
    queued_.store(true, std::memory_order_release);
    if (wake_pending_) return false;
    wake_pending_ = true;
    if (doorbell_) held_for_wake_ = shared_from_this();
    return true;
}

void LoopMailbox::release_waiters() {
    if (sleeping_ > 0) room_.notify_all();
    waiting_.notify_all();
}

platform::async::Awaitable<void> LoopMailbox::send(Item item) {
    const auto self = shared_from_this();
    const bool wait = may_wait();
    for (;;) {
        co_await platform::async::detail::throw_if_cancelled();
        std::unique_lock lock(mutex_);
        if (closed_) co_return;  // `item` dropped on leaving
        if (!wait || has_room()) {
            const bool must_wake = push(item);
            lock.unlock();
            if (must_wake) wake();
            co_return;
        }
        co_await waiting_.wait(lock);
    }
}

void LoopMailbox::post(Item item) {
    const bool wait = may_wait();
    bool must_wake = false;
    {
        std::unique_lock lock(mutex_);
        if (wait && !closed_ && !has_room()) {
            ++sleeping_;
            room_.wait(lock, [this] { return closed_ || has_room(); });
            --sleeping_;
        }
        if (closed_) return;  // `item` dropped on leaving, after the lock
        must_wake = push(item);
    }
    if (must_wake) wake();
}

void LoopMailbox::post_without_waiting(Item item) {
    bool must_wake = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        must_wake = push(item);
    }
    if (must_wake) wake();
}

// One wake-up handed to the loop. It keeps the mailbox, and so what is queued, alive until the loop has run
// it, whoever else lets the mailbox go. The loop drops the callback unrun only when it is closed (`close()`
// clears what is scheduled): then nothing queued will ever run, and the senders must not wait for it.
struct LoopMailbox::WakeToken {
    std::shared_ptr<LoopMailbox> mailbox;
    bool ran = false;
    ~WakeToken() {
        if (!ran && mailbox) mailbox->loop_closed();
    }
};

bool LoopMailbox::schedule_drain() {
    auto token = std::make_shared<WakeToken>();
    token->mailbox = shared_from_this();
    nb::object callback = nb::cpp_function([token] {
        token->ran = true;
        token->mailbox->drain();
    });
    PyObject* result = PyObject_CallMethod(loop_.ptr(), "call_soon_threadsafe", "O", callback.ptr());
    if (result != nullptr) {
        Py_DECREF(result);
        return true;
    }
    PyErr_Clear();      // the loop is closed: nothing will run there any more
    token->ran = true;  // the caller deals with it
    return false;
}

void LoopMailbox::loop_closed() noexcept {
    std::shared_ptr<LoopMailbox> held;  // let go last
    std::vector<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        held = std::move(held_for_wake_);
        closed_ = true;
        dropped.swap(items_);
        queued_.store(false, std::memory_order_relaxed);
        release_waiters();
    }
    // What the items own is released here, after the lock (references are released with the interpreter lock
    // when this thread holds it, or later).
}

void LoopMailbox::wake() {
    if (doorbell_) {
        if (python_alive() && doorbell_->ring()) return;
        loop_closed();
        return;
    }
    PythonEntry entry;
    if (entry) {
        release_deferred_references();
        if (schedule_drain()) return;
    }
    loop_closed();
}

std::vector<LoopMailbox::Item> LoopMailbox::take_items(bool wake_done) {
    std::vector<Item> batch;
    std::lock_guard lock(mutex_);
    batch.swap(items_);
    queued_.store(false, std::memory_order_relaxed);
    if (wake_done) wake_pending_ = false;
    if (!batch.empty()) release_waiters();
    return batch;
}

void LoopMailbox::drain() {
    std::shared_ptr<LoopMailbox> held;  // whoever runs the wake-up holds the mailbox too
    {
        std::lock_guard lock(mutex_);
        held = std::move(held_for_wake_);
    }
    note_loop_thread();
    release_deferred_references();
    emit_handed_off_log_records();  // what was logged before the completions of the batch
    run_batch(take_items(true));
}

namespace {

std::mutex stretching_mutex;
std::weak_ptr<LoopMailbox> stretching_mailbox;  // guarded by stretching_mutex

// A stretch of another thread of a forked child's parent does not go on in the child: log records posted there
// would never be emitted.
void forget_parent_stretch() noexcept {
    platform::process::renew(stretching_mutex);
    if (stretching_here == nullptr) new (&stretching_mailbox) std::weak_ptr<LoopMailbox>();  // the old one leaks
}
[[maybe_unused]] const bool stretch_fork_step = (platform::process::on_fork_child(&forget_parent_stretch), true);

}  // namespace

std::shared_ptr<LoopMailbox> LoopMailbox::stretching() {
    std::lock_guard lock(stretching_mutex);
    return stretching_mailbox.lock();
}

bool LoopMailbox::begin_stretch() {
    note_loop_thread();
    {
        std::lock_guard lock(stretching_mutex);
        stretching_mailbox = weak_from_this();
    }
    stretching_here = this;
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
    if (stretching_here == this) stretching_here = nullptr;
    if (!claimed) return;
    {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            wake_pending_ = false;
            return;
        }
    }
    // Items arrived after the stretch last looked: they run with the loop's next turn.
    if (!schedule_drain()) loop_closed();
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
