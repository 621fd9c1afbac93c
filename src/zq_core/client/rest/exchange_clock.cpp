#include "zq_core/client/rest/exchange_clock.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "platform/log/log.h"
#include "platform/text/duration.h"

namespace zq_core::client::rest {

namespace {

constexpr std::string_view clock_log_target = "zq_core::client::rest::exchange_clock";

// A skew beyond this is said: an exchange refuses requests whose stamp is ahead of its clock by a second or more.
constexpr std::chrono::milliseconds kSkewSaid{500};

// The clocks whose skew was said, by owner: once in the process, however many clients measure the same exchange's.
bool first_to_say(const std::string& owner) {
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard lock(mutex);
    return said.insert(owner).second;
}

}  // namespace

void ExchangeClock::observe(UtcTime sent, UtcTime received, UtcTime answered, Offset resolution) {
    const Bounds sample{answered - received, answered + resolution - sent};
    if (sample.least > sample.most) return;  // an answer before its request: this machine's clock moved meanwhile
    std::optional<Bounds> said;
    {
        std::lock_guard lock(mutex_);
        if (!bounds_) {
            bounds_ = sample;
        } else {
            Bounds tighter{std::max(bounds_->least, sample.least), std::min(bounds_->most, sample.most)};
            bounds_ = tighter.least <= tighter.most ? tighter : sample;
        }
        if (!said_ && (bounds_->least > kSkewSaid || bounds_->most < -kSkewSaid)) {
            said_ = true;
            said = bounds_;
        }
    }
    if (said && first_to_say(owner_)) {
        const bool ahead = said->least > Offset::zero();
        const auto least = std::chrono::floor<std::chrono::milliseconds>(ahead ? said->least : -said->most);
        KN_LOG_WARN(clock_log_target,
                    "The clock of {} is at least {} {} this machine's (measured from its answers): its times are "
                    "compared on its own clock, but requests are stamped by this machine's, which the exchange "
                    "refuses once they are too far off: set this machine's clock",
                    owner_.empty() ? std::string("the exchange") : owner_, platform::text::duration_debug(least),
                    ahead ? "ahead of" : "behind");
    }
}

std::optional<ExchangeClock::Bounds> ExchangeClock::bounds() const {
    std::lock_guard lock(mutex_);
    return bounds_;
}

ExchangeClock::UtcTime ExchangeClock::earliest(UtcTime machine) const {
    const auto measured = bounds();
    return measured ? machine + measured->least : machine;
}

ExchangeClock::UtcTime ExchangeClock::latest(UtcTime machine) const {
    const auto measured = bounds();
    return measured ? machine + measured->most : machine;
}

}  // namespace zq_core::client::rest
