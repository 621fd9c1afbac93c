#pragma once

// Polls `predicate` from the test thread until it holds or `timeout` has passed; whether it held. For stand-in
// state that changes on the stand-in's own thread without a notification to wait on.

#include <chrono>
#include <functional>
#include <thread>

namespace support {

inline bool poll_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace support
