#include "platform/net/http/transfer.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/async/detail/wakes_in_flight.h"
#include "platform/net/http/transport.h"

namespace platform::net::http::detail {

namespace asio = boost::asio;

Transfer::~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (header_list != nullptr) curl_slist_free_all(header_list);
}

void Transfer::cancel(const std::shared_ptr<Transfer>& transfer) {
    std::function<void()> waiter;
    {
        std::lock_guard lock(transfer->mutex);
        if (transfer->finished || transfer->canceled) return;
        transfer->canceled = true;
        waiter = std::move(transfer->waiter);
        transfer->waiter = nullptr;
    }
    if (auto transport = transfer->transport.lock()) transport->remove(transfer);
    wake(std::move(waiter));
}

void wake(std::function<void()> waiter) {
    if (!waiter) return;
    platform::async::detail::WakeInFlight wake;  // until the waiter's executor copy is gone
    waiter();
    waiter = nullptr;
}

asio::awaitable<void> wait_for(const std::shared_ptr<Transfer>& transfer_ref, bool (*ready)(const Transfer&)) {
    std::shared_ptr<Transfer> transfer = transfer_ref;
    // A named initiation: g++ 12 may destroy a lambda temporary inside a co_await expression twice.
    auto initiation = [transfer, ready](auto handler) {
        using Handler = decltype(handler);
        auto slot = asio::get_associated_cancellation_slot(handler);
        // The pending wait is outstanding work of the coroutine's executor, like any Asio I/O operation. The
        // transport thread wakes it inside a `WakeInFlight` (wake()): the coroutine could resume, finish and
        // let its runtime stop while that thread is still between posting and releasing the executor (a
        // strand's release then locks a mutex of the destroyed context), and a stopping runtime waits for it.
        auto executor = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
        auto held = std::make_shared<std::optional<Handler>>(std::move(handler));
        // Posts the completion to the coroutine's executor; runs at most once per wait.
        auto complete = [held, executor, slot]() mutable {
            asio::post(executor, [held, slot]() mutable {
                if (slot.is_connected()) slot.clear();
                Handler h = std::move(**held);
                held->reset();
                std::move(h)();
            });
        };

        std::uint64_t id = 0;
        {
            std::lock_guard lock(transfer->mutex);
            id = ++transfer->waiter_id;
        }
        // The slot is assigned before the waiter is published, so the transport cannot complete the
        // wait (and clear the slot) while it is being assigned.
        if (slot.is_connected()) {
            slot.assign([transfer, id](asio::cancellation_type type) {
                if ((type & (asio::cancellation_type::terminal | asio::cancellation_type::partial |
                             asio::cancellation_type::total)) == asio::cancellation_type::none) {
                    return;
                }
                {
                    std::lock_guard lock(transfer->mutex);
                    if (!transfer->waiter || transfer->waiter_id != id) return;
                }
                Transfer::cancel(transfer);
            });
        }
        {
            std::unique_lock lock(transfer->mutex);
            if (!(transfer->finished || transfer->canceled || ready(*transfer))) {
                transfer->waiter = std::move(complete);
                return;
            }
        }
        complete();
    };
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(std::move(initiation), asio::use_awaitable);
}

}  // namespace platform::net::http::detail
