#pragma once

// What an exchange's clock reads against this machine's, measured from its answers: each answer that tells the time
// it was made (on the exchange's clock) was made after its request left and before it arrived, so the exchange's clock
// was then ahead of this machine's by at least the answer's time less its arrival and at most its time less the
// request's departure. The tightest of those bounds over every answer is kept. A trader compares the exchange's own
// times (of fills, of orders) with a moment of its own only on the exchange's clock: `earliest` and `latest` give
// what the exchange's clock could have read at that moment.
//
//     clock.observe(sent, received, answered);          // by the REST kit, for every answer that tells its time
//     const UtcTime from = clock.earliest(watched_since); // ask the exchange's records since then, on its clock
//
// A measured skew of more than half a second is said once in the process for each owner (the client's account), at
// WARNING. Safe to use from several tasks at once.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/text/datetime.h"

namespace zq_core::client::rest {

class ExchangeClock {
public:
    using UtcTime = platform::text::UtcTime;
    using Offset = std::chrono::nanoseconds;

    // Bounds of how far the exchange's clock is ahead of this machine's (behind when negative).
    struct Bounds {
        Offset least{};
        Offset most{};

        friend bool operator==(const Bounds&, const Bounds&) = default;
    };

    // `owner`: the account or client the clock is measured for, named in its WARNING.
    explicit ExchangeClock(std::string owner = {}) : owner_(std::move(owner)) {}

    // An answer made at `answered` on the exchange's clock (to the millisecond it tells: the answer was made within
    // `resolution` after it) to a request sent at `sent` that arrived at `received`, both on this machine's clock.
    // Bounds that contradict what was measured before (this machine's clock was set meanwhile) start again from it.
    void observe(UtcTime sent, UtcTime received, UtcTime answered, Offset resolution = std::chrono::milliseconds(1));

    // None before any answer told its time.
    std::optional<Bounds> bounds() const;
    // What the exchange's clock read at `machine` at the earliest, and at the latest; `machine` itself while nothing
    // is measured.
    UtcTime earliest(UtcTime machine) const;
    UtcTime latest(UtcTime machine) const;

private:
    std::string owner_;
    mutable std::mutex mutex_;
    std::optional<Bounds> bounds_;
    bool said_ = false;
};

}  // namespace zq_core::client::rest
