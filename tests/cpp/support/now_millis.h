#pragma once

// The wall clock in milliseconds since the epoch, as the exchanges stamp their messages.

#include <chrono>
#include <cstdint>

namespace support {

inline std::uint64_t now_millis() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

}  // namespace support
