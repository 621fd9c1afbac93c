/*
 * Source and tokens share one state whose flag, once set, stays set; firing sets it under the
 * mutex and wakes the waiters, which then check it again.
 */
#include "platform/async/stop.h"

namespace platform::async {

namespace {
void fire_state(const std::shared_ptr<detail::StopState>& state) {
    // A moved-from source holds no state, so destroying it fires nothing.
    if (!state) return;
    std::lock_guard lock(state->mutex);
    state->fired = true;
    state->waiters.notify_all();
}
}  // namespace

StopToken::StopToken() : state_(std::make_shared<detail::StopState>()) {}

bool StopToken::stop_requested() const {
    std::lock_guard lock(state_->mutex);
    return state_->fired;
}

Awaitable<void> StopToken::wait() const {
    auto state = state_;
    for (;;) {
        co_await detail::throw_if_cancelled();
        std::unique_lock lock(state->mutex);
        if (state->fired) co_return;
        co_await state->waiters.wait(lock);
    }
}

StopSource::StopSource() : state_(std::make_shared<detail::StopState>()) {}

StopSource& StopSource::operator=(StopSource&& other) noexcept {
    if (this != &other) {
        // Nothing else could fire the replaced signal, so its waiters would otherwise never
        // complete.
        fire_state(state_);
        state_ = std::move(other.state_);
    }
    return *this;
}

StopSource::~StopSource() { fire_state(state_); }

void StopSource::fire() { fire_state(state_); }

std::pair<StopSource, StopToken> stop_signal() {
    StopSource source;
    auto token = source.token();
    return {std::move(source), std::move(token)};
}

HoldSignal hold_signal() {
    auto source = std::make_shared<StopSource>();
    StopToken released = source->token();
    // The type-erased pointer still runs the source's destructor, so the last copy to go fires
    // `released`.
    return {std::move(source), std::move(released)};
}

}  // namespace platform::async
