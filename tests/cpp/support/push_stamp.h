#pragma once

// A stamp for a test's pushed record later than every one handed out before in the process and than every recorded
// one (milliseconds, from the process's first ask on): each push a test makes is then a change of its own, as a live
// one is, and not a repeat or an older record that the stream leaves out (zq_core/client/ws/told_order.h).
//
//     set_data(push, {{"currentTimestamp", json::Value(support::later_stamp())}});

#include <atomic>
#include <chrono>
#include <cstdint>

namespace support {

inline std::uint64_t later_stamp() {
    static std::atomic<std::uint64_t> stamp{static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count())};
    return ++stamp;
}

}  // namespace support
