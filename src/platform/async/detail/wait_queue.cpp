#include "platform/async/detail/wait_queue.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace platform::async::detail {

using boost::system::error_code;

struct WaitQueue::Entry {
    // Whoever flips `claimed` first (a notifier or the cancellation) completes the waiter; the other leaves
    // the entry alone.
    std::atomic<bool> claimed{false};
    // Posts the coroutine's resumption to its own executor (which tracks outstanding work, so the waiter's
    // context stays alive while it waits).
    std::move_only_function<void(error_code)> resume;

    void complete(error_code ec) {
        auto run = std::move(resume);
        run(ec);
    }
};

WaitQueue::~WaitQueue() {
    // Only reachable once every waiter's owner is gone; handlers left here are destroyed unrun.
}

Awaitable<void> WaitQueue::wait(std::unique_lock<std::mutex>& lock) {
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(error_code)>(
        [this, &lock](auto handler) {
            auto entry = std::make_shared<Entry>();
            auto slot = asio::get_associated_cancellation_slot(handler);
            // The coroutine's own executor: deferring through it never runs the handler inline.
            Executor ex = asio::get_associated_executor(handler);
            entry->resume = [h = std::move(handler),
                             ex = asio::prefer(ex, asio::execution::outstanding_work.tracked)](error_code ec) mutable {
                asio::defer(ex, [h = std::move(h), ec]() mutable { std::move(h)(ec); });
            };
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
            lock.unlock();
        },
        asio::use_awaitable);
}

void WaitQueue::notify_one() {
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
    if (entries_.empty()) return;  // (moving an empty deque out still allocates)
    auto entries = std::move(entries_);
    entries_.clear();
    for (auto& entry : entries) {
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
