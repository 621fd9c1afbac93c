/*
 * Holds requests until they fall due, at most one per key, and lets them be replaced or withdrawn
 * up to the moment they are sent. next_due hands out copies and leaves the originals in the list,
 * noting their serials as taken; carry_out later sends a copy only if its serial is still listed.
 * Removing an entry is therefore enough to void a copy already handed out. One mutex guards the
 * list, the serials and the departure, and is released before any callback or await. After give_up
 * nothing is added and next_due returns none.
 */
#include "kestrelon/server/waiting_requests.h"

#include <algorithm>
#include <utility>

#include "platform/async/race.h"
#include "platform/async/time.h"

namespace kestrelon::server {

std::string_view departure_text(Departure departure) {
    switch (departure) {
        case Departure::Stopped: return "the follower's stop";
        case Departure::Deleted: return "the follower's deletion";
        case Departure::RunEnds: return "the run's end";
    }
    // Reached only by a value outside the enumerators.
    return "the run's end";
}

platform::async::Awaitable<bool> wait_to_send_again(std::chrono::nanoseconds pause,
                                                    platform::async::StopToken cut_short) {
    // A token that has already fired gives false without starting the race, even for a zero pause.
    if (cut_short.stop_requested()) co_return false;
    auto waited = co_await platform::async::race(platform::async::RaceStart::InOrder, cut_short.wait(),
                                                 platform::async::sleep(pause));
    // Index 1 is the sleep, the second awaitable raced; index 0 means the stop came first.
    co_return waited.index() == 1;
}

void WaitingRequests::begin(const std::string& key) {
    std::lock_guard lock(mutex_);
    std::erase_if(waiting_, [&](const WaitingRequest& request) { return request.key == key; });
}

void WaitingRequests::wait(WaitingRequest request) {
    std::optional<Departure> departed;
    {
        std::lock_guard lock(mutex_);
        departed = departed_;
        if (!departed) {
            std::erase_if(waiting_, [&](const WaitingRequest& other) { return other.key == request.key; });
            // A fresh serial tells a replacement from the request it replaces: if serial 4 was
            // handed out and serial 5 takes its key, carry_out passes over 4 while next_due still
            // returns 5.
            request.serial = ++serials_;
            waiting_.push_back(std::move(request));
        }
    }
    if (departed) {
        if (request.dropped) request.dropped(*departed);
        return;
    }
    (void)changes_.first.send(std::monostate{});
}

platform::async::Awaitable<std::optional<std::vector<WaitingRequest>>> WaitingRequests::next_due() {
    // Each wake-up only leads to another look at the list, so a message left from an earlier
    // change costs one extra pass. One sent between the unlock and the receive stays queued and is
    // not missed.
    for (;;) {
        std::optional<std::chrono::steady_clock::time_point> earliest;
        {
            std::lock_guard lock(mutex_);
            if (departed_) co_return std::nullopt;
            const auto now = std::chrono::steady_clock::now();
            std::vector<WaitingRequest> due;
            for (const WaitingRequest& request : waiting_) {
                if (std::ranges::find(taken_, request.serial) != taken_.end()) continue;
                if (request.due <= now) {
                    due.push_back(request);
                } else if (!earliest || request.due < *earliest) {
                    earliest = request.due;
                }
            }
            if (!due.empty()) {
                // Stable, so requests with equal times keep the order in which they began to wait:
                // due at 5, 3 and 3 ms, the two at 3 come first, as listed.
                std::ranges::stable_sort(due, {}, &WaitingRequest::due);
                for (const WaitingRequest& request : due) taken_.push_back(request.serial);
                co_return due;
            }
        }
        // Until a request begins to wait, or the earliest is due.
        if (!earliest) {
            (void)co_await changes_.second.recv();
        } else {
            (void)co_await platform::async::race(platform::async::RaceStart::InOrder, changes_.second.recv(),
                                                 platform::async::sleep_until(*earliest));
        }
    }
}

bool WaitingRequests::still_waiting(const WaitingRequest& request) const {
    // Takes no lock itself: carry_out calls it with the mutex held, and a std::mutex cannot be
    // locked twice by one thread.
    return std::ranges::any_of(waiting_, [&](const WaitingRequest& other) { return other.serial == request.serial; });
}

platform::async::Awaitable<void> WaitingRequests::carry_out(WaitingRequest request) {
    std::optional<Departure> departed;
    bool current = false;
    {
        std::lock_guard lock(mutex_);
        std::erase(taken_, request.serial);
        departed = departed_;
        current = still_waiting(request);
        // Sent now: one it makes wait again takes a new place.
        std::erase_if(waiting_, [&](const WaitingRequest& other) { return other.serial == request.serial; });
    }
    if (!current) co_return;  // another request on its key began since, or it was dropped as the follower left
    if (departed) {
        if (request.dropped) request.dropped(*departed);
        co_return;
    }
    co_await request.again();
}

std::size_t WaitingRequests::size() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

void WaitingRequests::order_ended(const std::string& key, std::string_view status) {
    std::vector<WaitingRequest> ended;
    {
        std::lock_guard lock(mutex_);
        // One taken out and not sent yet is no longer waiting either: carry_out passes it over.
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (it->key != key) {
                ++it;
                continue;
            }
            ended.push_back(std::move(*it));
            it = waiting_.erase(it);
        }
    }
    // Told after the unlock, so a callback may call back into this object.
    for (WaitingRequest& request : ended) {
        if (request.order_ended) request.order_ended(status);
    }
}

void WaitingRequests::give_up(Departure departure) {
    std::vector<WaitingRequest> dropped;
    {
        std::lock_guard lock(mutex_);
        // The first departure stands; a later one tells nobody and fires nothing here.
        if (departed_) return;
        departed_ = departure;
        dropped.swap(waiting_);
        taken_.clear();
    }
    left_.fire();
    if (departure == Departure::RunEnds) run_ended_.fire();
    (void)changes_.first.send(std::monostate{});
    for (WaitingRequest& request : dropped) {
        if (request.dropped) request.dropped(departure);
    }
}

void WaitingRequests::end_run() {
    give_up(Departure::RunEnds);
    // Needed when the follower was stopped or deleted earlier, as give_up then returns before
    // firing this.
    run_ended_.fire();
}

}  // namespace kestrelon::server
