#pragma once

// The reconnect options of a private connection: the schedule of pauses between reconnection attempts, whether
// a failed first connection is final, and callbacks run on every connect, disconnect and failed connect.
//
//     WsReconnectConfig config;                        // five tries 100 ms apart, callbacks that do nothing
//     config.on_connected = SharedFn<void()>([] { ... });
//
// After a drop the stream never gives up: once the schedule is used up it goes on trying, each pause double the
// one before, up to `max_delay` (the shared reconnection backoff, platform/async/backoff.h). A connection that
// drops within `max_delay` of opening does not start the schedule afresh: the next reconnection takes the pause after
// the last one taken (reconnecting_stream.h). Only a first connection is bounded by the schedule alone.
//
// The operations are shared, not copied: a copy of the options calls the very same callables (a counting
// callback counts the calls made through either copy). They may be called from any thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/net/ws/error.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"

namespace zq_core::client::ws {

// A callable held behind a shared reference; copies share it.
template <class Signature>
class SharedFn;

template <class R, class... Args>
class SharedFn<R(Args...)> {
public:
    template <class F>
    requires std::is_invocable_r_v<R, const F&, Args...> &&
        (!std::is_same_v<std::remove_cvref_t<F>, SharedFn>)explicit SharedFn(F f)
        : fn_(std::make_shared<const std::function<R(Args...)>>(std::move(f))) {}

    R operator()(Args... args) const { return (*fn_)(std::forward<Args>(args)...); }

    // Whether both hold the same callable.
    friend bool operator==(const SharedFn& a, const SharedFn& b) { return a.fn_ == b.fn_; }

private:
    std::shared_ptr<const std::function<R(Args...)>> fn_;
};

// One reconnection schedule: the pauses before each attempt, in order; its length is the number of attempts.
using ReconnectDelays = std::vector<std::chrono::nanoseconds>;

// The default schedule: five attempts, 100 ms apart. A new sequence on every call.
ReconnectDelays reconnect_backoff();

struct WsReconnectConfig {
    // Asked anew for the first connection and at every disconnect.
    SharedFn<ReconnectDelays()> retry_delays{&reconnect_backoff};
    // When true, a failed first attempt of the first connection ends connecting at once.
    bool stop_after_first_failure = false;
    // The longest pause between reconnection attempts once the schedule is used up.
    std::chrono::nanoseconds max_delay = std::chrono::seconds(60);
    SharedFn<void()> on_connected{[] {}};
    SharedFn<void()> on_disconnected{[] {}};
    SharedFn<void()> on_connect_failed{[] {}};
    // After a failed reconnection attempt (a drop's, not the first connection's), once `on_connect_failed` has run:
    // the attempt's error and the pause before the next one.
    SharedFn<void(const platform::net::ws::WsError&, std::chrono::nanoseconds)> on_reconnect_failed{
        [](const platform::net::ws::WsError&, std::chrono::nanoseconds) {}};
    // Begins each failed reconnection attempt's line (one of several streams alike: whose it is); empty for none.
    std::string line_prefix;
};

// The default options: the backoff above, no early stop, callbacks that do nothing.
WsReconnectConfig default_reconnect_options();

}  // namespace zq_core::client::ws

// Only the flag shows: the operations have no text form.
template <>
struct platform::text::Debug<zq_core::client::ws::WsReconnectConfig> {
    static void write(std::string& out, const zq_core::client::ws::WsReconnectConfig& c) {
        DebugStruct(out, "WsReconnectConfig")
            .field("stop_after_first_failure", c.stop_after_first_failure)
            .field("max_delay", c.max_delay)
            .finish_non_exhaustive();
    }
};
