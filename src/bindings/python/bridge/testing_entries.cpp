// TEST-ONLY: `kestrelon._testing` entries for the bridges:
//   sleep_value(ms, value)          awaitable of `value` after `ms` of C++ waiting
//   sleep_fail(ms, text)            awaitable failing with Exception(text)
//   cancelled_work_count()          how many C++ works ended because their future was cancelled
//   call_handler(obj, name, args, times)  C++ calls `obj.<name>(*args)` `times` times in a row on this loop;
//                                   awaitable of the list of (kind, error) outcomes
//   log(level, target, message, from_pool)  emits one log event from C++ (on a pool thread when asked; what it
//                                   handed off is emitted once the call has the interpreter lock back, as a loop's
//                                   batch of completions emits it)
//   log_from_pool_while_locked(target, message, limit)  a pool thread writes one INFO event while this thread holds
//                                   the interpreter lock and waits up to `limit` seconds for it to have written it
//                                   (then without the lock, until it has); whether it had by the limit
//   log_enabled(level, target)      whether the process's filter lets such an event be built
//   mailbox_burst(record, threads, coroutines, per_sender)  `threads` plain threads and `coroutines` pool tasks
//                                   each queue `per_sender` items for this loop, every item calling
//                                   `record(sender, i)`; awaitable of the most items senders saw queued
//   mailbox_post_here(record, count, unlocked)  queues `count` items from the loop's own thread (with the
//                                   interpreter lock released when `unlocked`), without running them
//   management_lookup(secret_id, token)  awaitable of the API key of that secret's Bybit linear testnet
//                                   credentials from the management service at MANAGEMENT_API_URL
//   use_test_services(candles, real_market_data, handler_timeout, direct_updates)
//                                   the services of later `Runtime.connect`
//                                   calls: generated candles (or the market-data service) and fixed trading
//                                   rules; `candles=None` restores the production services
#include "bindings/python/bridge/testing_entries.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include "bindings/python/bridge/awaitable.h"
#include "bindings/python/bridge/handler_call.h"
#include "bindings/python/log_bridge.h"
#include "bindings/python/runtime/test_services.h"
#include "kestrelon/trader/exchange/management.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zqapi_management/registry.h"
#include "platform/async/detail/live_tasks.h"
#include "platform/async/oneshot.h"
#include "platform/log/log.h"

namespace bindings::python::bridge {

namespace nb = nanobind;
namespace asio = boost::asio;
using platform::async::Awaitable;

namespace {

std::atomic<int> cancelled_works{0};

// Counts the works that were torn down before they finished.
struct CancelProbe {
    bool finished = false;
    ~CancelProbe() {
        if (!finished) cancelled_works.fetch_add(1);
    }
};

Awaitable<void> wait_ms(int ms) {
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor, std::chrono::milliseconds(ms));
    co_await timer.async_wait(asio::use_awaitable);
}

Awaitable<std::shared_ptr<PyRef>> sleep_value(int ms, std::shared_ptr<PyRef> value) {
    CancelProbe probe;
    co_await wait_ms(ms);
    probe.finished = true;
    co_return value;
}

Awaitable<int> sleep_fail(int ms, std::string text) {
    co_await wait_ms(ms);
    throw WorkError(text);
}

using Outcomes = std::vector<HandlerOutcome>;

Awaitable<Outcomes> call_handler(std::shared_ptr<LoopMailbox> mailbox, std::shared_ptr<PyRef> object, std::string name,
                                 std::shared_ptr<PyRef> args, int times) {
    Outcomes outcomes;
    for (int i = 0; i < times; ++i) {
        MakeAwaitable make = [object, name, args]() -> nb::object {
            nb::object method = nb::steal(PyObject_GetAttrString(object->ptr(), name.c_str()));
            if (!method.is_valid()) throw nb::python_error();
            nb::object result = nb::steal(PyObject_Call(method.ptr(), args->ptr(), nullptr));
            if (!result.is_valid()) throw nb::python_error();
            return result;
        };
        outcomes.push_back(co_await call_on_loop(mailbox, std::move(make)));
    }
    co_return outcomes;
}

const char* kind_name(HandlerOutcome::Kind kind) {
    switch (kind) {
        case HandlerOutcome::Kind::Completed: return "completed";
        case HandlerOutcome::Kind::CallFailed: return "call_failed";
        case HandlerOutcome::Kind::AwaitFailed: return "await_failed";
        case HandlerOutcome::Kind::LoopGone: return "loop_gone";
    }
    return "";
}

platform::log::Level level_named(const std::string& name) {
    if (name == "error") return platform::log::Level::Error;
    if (name == "warn") return platform::log::Level::Warn;
    if (name == "debug") return platform::log::Level::Debug;
    if (name == "trace") return platform::log::Level::Trace;
    return platform::log::Level::Info;
}

void emit(platform::log::Level level, const std::string& target, const std::string& message) {
    KN_LOG(level, target, "{}", message);
}

Awaitable<void> emitted(platform::log::Level level, std::string target, std::string message) {
    emit(level, target, message);
    co_return;
}

LoopMailbox::Item record_call(std::shared_ptr<PyRef> record, int sender, int index) {
    return [record = std::move(record), sender, index] {
        nb::object done = nb::steal(PyObject_CallFunction(record->ptr(), "ii", sender, index));
        if (!done.is_valid()) throw nb::python_error();
    };
}

// What the senders of a burst share: how many are still sending and the longest queue any of them saw.
struct Burst {
    std::shared_ptr<LoopMailbox> mailbox;
    std::shared_ptr<PyRef> record;
    std::atomic<int> left{0};
    std::atomic<std::size_t> peak{0};
    std::shared_ptr<platform::async::OneshotSender<std::monostate>> done;

    void saw_queue() {
        const std::size_t now = mailbox->queued();
        std::size_t before = peak.load();
        while (now > before && !peak.compare_exchange_weak(before, now)) {}
    }
    void finished() {
        if (left.fetch_sub(1) == 1) (void)done->send(std::monostate{});
    }
};

Awaitable<void> send_burst(std::shared_ptr<Burst> burst, int sender, int count) {
    for (int i = 0; i < count; ++i) {
        LoopMailbox::Item item = record_call(burst->record, sender, i);
        co_await burst->mailbox->send(std::move(item));
        burst->saw_queue();
    }
    burst->finished();
}

Awaitable<std::size_t> run_burst(std::shared_ptr<Burst> burst, int threads, int coroutines, int per_sender,
                                 platform::async::OneshotReceiver<std::monostate> all_sent) {
    const auto executor = co_await asio::this_coro::executor;
    for (int t = 0; t < threads; ++t) {
        std::thread([burst, t, per_sender] {
            for (int i = 0; i < per_sender; ++i) {
                burst->mailbox->post(record_call(burst->record, t, i));
                burst->saw_queue();
            }
            burst->finished();
        }).detach();
    }
    for (int c = 0; c < coroutines; ++c) {
        platform::async::spawn(executor, send_burst(burst, threads + c, per_sender), "test mailbox burst");
    }
    (void)co_await all_sent.recv();
    co_return burst->peak.load();
}

}  // namespace

void add_bridge_testing_entries(nb::handle testing) {
    nb::module_ module = nb::borrow<nb::module_>(testing);
    // The management messages' registry entries, filled when the module was initialised.
    module.def("management_registry_entries", [] { return zqapi_management::registry_entry_count(); });
    module.def(
        "sleep_value",
        [](int ms, nb::handle value) {
            return to_python_awaitable(
                sleep_value(ms, std::make_shared<PyRef>(value)), [](std::shared_ptr<PyRef> v) { return v->object(); },
                "test sleep");
        },
        nb::arg("ms"), nb::arg("value").none());
    module.def("sleep_fail", [](int ms, std::string text) {
        return to_python_awaitable(
            sleep_fail(ms, std::move(text)), [](int) { return nb::none(); }, "test fail");
    });
    module.def("mailbox_burst", [](nb::handle record, int threads, int coroutines, int per_sender) {
        auto burst = std::make_shared<Burst>();
        burst->mailbox = LoopMailbox::of_running_loop();
        burst->record = std::make_shared<PyRef>(record);
        burst->left = threads + coroutines;
        auto [done, all_sent] = platform::async::oneshot<std::monostate>();
        burst->done = std::make_shared<platform::async::OneshotSender<std::monostate>>(std::move(done));
        return to_python_awaitable(
            run_burst(burst, threads, coroutines, per_sender, std::move(all_sent)),
            [](std::size_t peak) { return nb::int_(peak); }, "test mailbox burst");
    });
    module.def("mailbox_post_here", [](nb::handle record, int count, bool unlocked) {
        auto mailbox = LoopMailbox::of_running_loop();
        auto shared = std::make_shared<PyRef>(record);
        std::optional<nb::gil_scoped_release> released;
        if (unlocked) released.emplace();
        for (int i = 0; i < count; ++i) mailbox->post(record_call(shared, 0, i));
    });
    module.def("cancelled_work_count", [] { return cancelled_works.load(); });
    module.def("live_tasks", [] {
        auto& rt = platform::async::runtime();
        return platform::async::detail::LiveTasks::of(rt.executor()).names();
    });
    module.def("call_handler", [](nb::handle object, std::string name, nb::tuple args, int times) {
        auto work = call_handler(LoopMailbox::of_running_loop(), std::make_shared<PyRef>(object), std::move(name),
                                 std::make_shared<PyRef>(args), times);
        return to_python_awaitable(
            std::move(work),
            [](Outcomes outcomes) {
                nb::list list;
                for (const auto& outcome : outcomes)
                    list.append(nb::make_tuple(kind_name(outcome.kind), outcome.error));
                return nb::object(list);
            },
            "test handler calls");
    });
    module.def("management_lookup", [](std::string secret_id, std::string token) {
        auto lookup = [](std::string secret_id, std::string token) -> Awaitable<std::string> {
            auto credentials = co_await kestrelon::trader::get_exchange_secret(
                std::move(secret_id), std::move(token), zq_core::domain::exchanges::BybitLinear,
                zq_core::domain::Environment::Testnet, std::nullopt);
            if (!credentials) throw WorkError(credentials.error().message());
            co_return std::string(credentials->api_key());
        };
        return to_python_awaitable(
            lookup(std::move(secret_id), std::move(token)),
            [](std::string key) { return nb::object(nb::str(key.c_str())); }, "test management lookup");
    });
    module.def(
        "use_test_services",
        [](std::optional<std::size_t> candles, bool real_market_data, double handler_timeout, bool direct_updates) {
            if (!candles) {
                runtime::use_test_services(std::nullopt);
                return;
            }
            // A duration the clock cannot hold would overflow into a timer that never waits.
            if (!(handler_timeout > 0.0 && handler_timeout <= 86'400.0)) {
                throw nb::value_error("handler_timeout must be above 0 and at most 86400 seconds");
            }
            runtime::use_test_services(
                runtime::TestServiceSettings{*candles, real_market_data, handler_timeout, direct_updates});
        },
        nb::arg("candles").none(), nb::arg("real_market_data") = false, nb::arg("handler_timeout") = 60.0,
        nb::arg("direct_updates") = true);
    module.def("log_enabled", [](const std::string& level_name, const std::string& target) {
        return platform::log::enabled(level_named(level_name), target);
    });
    module.def("log", [](std::string level_name, std::string target, std::string message, bool from_pool) {
        const auto level = level_named(level_name);
        if (!from_pool) {
            emit(level, target, message);
            return;
        }
        {
            nb::gil_scoped_release unlocked;
            platform::async::spawn_future(platform::async::runtime().executor(),
                                          emitted(level, std::move(target), std::move(message)))
                .wait();
        }
        emit_handed_off_log_records();
    });
    module.def("log_from_pool_while_locked", [](std::string target, std::string message, double limit) {
        auto done =
            platform::async::spawn_future(platform::async::runtime().executor(),
                                          emitted(platform::log::Level::Info, std::move(target), std::move(message)));
        const bool in_time =
            done.wait_for(std::chrono::duration<double>(limit)) == std::future_status::ready;  // the lock held
        nb::gil_scoped_release unlocked;  // a writer waiting for the lock gets it, and ends
        done.wait();
        return in_time;
    });
}

}  // namespace bindings::python::bridge
