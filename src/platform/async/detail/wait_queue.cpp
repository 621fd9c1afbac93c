#include "platform/async/detail/wait_queue.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/recycling_allocator.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "platform/async/detail/wakes_in_flight.h"

namespace platform::async::detail {

using boost::system::error_code;

struct WaitQueue::Entry {
    // Whoever flips `claimed` first (a notifier or the cancellation) completes the waiter; the other leaves
    // the entry alone.
    std::atomic<bool> claimed{false};

    virtual ~Entry() = default;
    // Posts the coroutine's resumption to its own executor. Called once.
    virtual void complete(error_code ec) = 0;
};

namespace {

// The entry of one waiting coroutine: its completion handler, and its executor tracking outstanding work (so the
// waiter's context stays alive while it waits). Made with Asio's recycling allocator, which keeps freed blocks
// per thread: a wait allocates nothing in the steady state.
template <class Handler, class WorkExecutor>
class HandlerEntry final : public WaitQueue::Entry {
public:
    HandlerEntry(Handler handler, WorkExecutor ex) : handler_(std::move(handler)), ex_(std::move(ex)) {}

    void complete(error_code ec) override {
        // Deferring through the waiter's own executor never runs the handler inline.
        asio::defer(ex_, [h = std::move(handler_), ec]() mutable { std::move(h)(ec); });
    }

private:
    Handler handler_;
    WorkExecutor ex_;
};

}  // namespace

WaitQueue::~WaitQueue() {
    // Only reachable once every waiter's owner is gone; handlers left here are destroyed unrun.
}

Awaitable<void> WaitQueue::wait(std::unique_lock<std::mutex>& lock) {
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(error_code)>(
        [this, &lock](auto handler) {
            auto slot = asio::get_associated_cancellation_slot(handler);
            auto ex = asio::prefer(Executor(asio::get_associated_executor(handler)),
                                   asio::execution::outstanding_work.tracked);
            using Made = HandlerEntry<decltype(handler), decltype(ex)>;
            std::shared_ptr<Entry> entry =
                std::allocate_shared<Made>(asio::recycling_allocator<Made>(), std::move(handler), std::move(ex));
            entries_.push_back(entry);
            if (slot.is_connected()) {
                slot.assign([this, weak = std::weak_ptr<Entry>(entry)](asio::cancellation_type) {
                    auto e = weak.lock();
                    if (!e || e->claimed.exchange(true)) return;
                    // Still suspended, so the primitive (and this queue) is alive.
                    {
                        std::lock_guard guard(mutex_);
                        auto it = std::find(entries_.begin(), entries_.end(), e);
                        if (it != entries_.end()) entries_.erase(it);
                    }
                    e->complete(asio::error::operation_aborted);
                });
            }
            // The lock gives up the mutex before the mutex is unlocked: once it is, the waiter may be resumed on
            // another thread, which may use `lock` again (unlock() would still be writing to it then).
            lock.release()->unlock();
        },
        asio::use_awaitable);
}

void WaitQueue::notify_one() {
    WakeInFlight wake;  // until the entry's executor copy is gone
    while (!entries_.empty()) {
        auto entry = std::move(entries_.front());
        entries_.pop_front();
        if (!entry->claimed.exchange(true)) {
            entry->complete({});
            return;
        }
    }
}

void WaitQueue::notify_all() {
    // Taken one by one: moving the whole deque out would allocate a new one for every wake-up.
    WakeInFlight wake;  // until the entries' executor copies are gone
    while (!entries_.empty()) {
        auto entry = std::move(entries_.front());
        entries_.pop_front();
        if (!entry->claimed.exchange(true)) entry->complete({});
    }
}

Awaitable<void> throw_if_cancelled() {
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) {
        throw boost::system::system_error(asio::error::operation_aborted);
    }
}

}  // namespace platform::async::detail
