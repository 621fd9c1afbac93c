#pragma once

// One call of a strategy handler, as the strategy's own requests name it. A backtest takes a request of the
// strategy (an order, a lookup, another pass) only when it comes from a handler call still running, so that it
// lands at the moment of that call's row: a request from work that outlived its call (a task the handler left
// running) would land at whatever moment the replay had reached by then. Whoever calls a handler begins a call
// before the strategy's method runs, has the requests made within it carry it (the Python bridge keeps it in the
// context of the handler's task, which the tasks it starts inherit), and ends it once the method has returned, or
// once the runtime stops waiting for it.
//
//     const HandlerCall call = HandlerCall::begin();
//     co_await send->send(request, call);     // taken
//     call.end();                             // a request carrying it from now on is refused
//
// Copies share the call; `end` takes effect once, from any thread. An empty one (`HandlerCall()`) is no call.

#include <atomic>
#include <memory>

namespace kestrelon::runtime {

class HandlerCall {
public:
    HandlerCall() = default;
    static HandlerCall begin() {
        HandlerCall call;
        call.running_ = std::make_shared<std::atomic<bool>>(true);
        return call;
    }
    // A call begun as `begin` does, on the state of `last` when that call has ended and the `holders` copies its
    // caller keeps of it are all there are: no request and no context can tell the two calls apart then, and the call
    // costs no allocation. (Copies are made where the caller makes them; one that goes on another thread only lowers
    // the count.)
    static HandlerCall begin_after(const HandlerCall& last, long holders) {
        if (!last.running_ || last.running() || last.running_.use_count() != holders) return begin();
        last.running_->store(true, std::memory_order_release);
        return last;
    }
    // Whether the two name the same call.
    [[nodiscard]] bool same_call(const HandlerCall& other) const { return running_ == other.running_; }
    void end() const {
        if (running_) running_->store(false, std::memory_order_release);
    }
    [[nodiscard]] bool running() const { return running_ && running_->load(std::memory_order_acquire); }

private:
    std::shared_ptr<std::atomic<bool>> running_;
};

}  // namespace kestrelon::runtime
