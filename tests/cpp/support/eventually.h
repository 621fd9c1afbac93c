#pragma once

// Waiting from the test thread for what the code under test does on threads of its own, where nothing notifies the
// test: `eventually` reads a value until it is what the case awaits, at most `limit`. A wait that runs out ends the
// case there, at the line that called it (from within any helper: the case does not go on to its next wait),
// saying what was awaited, what was seen and for how long, then the log the case captures (platform/log/
// capture_sink.h, `report`: its WARN and ERROR lines first):
//
//     support::eventually("the exit's size", [&] { return last_size(id); }, 0.006);
//         // "the exit's size: awaited 0.006 for 10 s; saw None, then Some(0.01) (the last)"
//     support::eventually("the position's size", [&] { return size(); }, ::testing::Gt(0.5), 30s);
//     support::eventually("the stop's line", [&] { return capture->logged(query); });  // a condition
//
// `wait_until` is the same wait as a plain answer, for stand-ins that wait for their own state and code that must
// not end the case (a destructor).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <source_location>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"

namespace support {

// How long a wait lasts unless the case says otherwise: room for a busy machine; a wait that succeeds ends at once.
inline constexpr std::chrono::milliseconds wait_limit{10'000};

// Whether `done()` held within `limit`, read every 2 ms.
template <std::predicate Done>
bool wait_until(Done&& done, std::chrono::milliseconds limit = wait_limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A value as a failure shows it: its debug form (platform/text/debug.h), else as GoogleTest prints it.
template <class T>
std::string described(const T& value) {
    if constexpr (platform::text::HasDebug<T>) {
        return platform::text::debug(value);
    } else {
        return ::testing::PrintToString(value);
    }
}

namespace detail {

template <class T>
inline constexpr bool is_duration = false;
template <class Rep, class Period>
inline constexpr bool is_duration<std::chrono::duration<Rep, Period>> = true;

// The log the case captures, if it installed a capture (its WARNING and ERROR lines first).
inline std::string captured_log() {
    const auto capture = std::dynamic_pointer_cast<platform::log::CaptureSink>(platform::log::current_sink());
    if (!capture || capture->count() == 0) return {};
    return "\nThe log of the case:\n" + capture->report();
}

// Fails the case at `where` with `message` and the captured log, and ends it: the exception is one GoogleTest takes
// for a failure reported already.
[[noreturn]] inline void end_case(const std::source_location& where, const std::string& message) {
    const std::string text = message + captured_log();
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << text;
    throw ::testing::AssertionException(::testing::TestPartResult(
        ::testing::TestPartResult::kFatalFailure, where.file_name(), static_cast<int>(where.line()), text.c_str()));
}

inline std::string seconds_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}

}  // namespace detail

// Waits until `value()` is `wanted` (a value compared with ==, or a GoogleTest matcher); fails and ends the case
// when it is not within `limit`: "<what>: awaited <wanted> for <limit>; saw <value>, then <value> (the last)", the
// distinct values it read in turn (the first and the last few of many).
template <class Value, class Wanted>
requires std::invocable<Value&> &&(!detail::is_duration<std::remove_cvref_t<Wanted>>)void eventually(
    std::string_view what, Value&& value, const Wanted& wanted, std::chrono::milliseconds limit = wait_limit,
    std::source_location where = std::source_location::current()) {
    using Seen = std::remove_cvref_t<std::invoke_result_t<Value&>>;
    constexpr bool compared = requires(const Seen& seen) { seen == wanted; };
    const auto meets = [&](const Seen& seen) {
        if constexpr (compared) {
            return seen == wanted;
        } else {
            return ::testing::Matches(wanted)(seen);
        }
    };
    std::vector<std::string> seen;  // each value read that differs from the one before
    std::size_t changes = 0;
    const auto matched = wait_until(
        [&] {
            const Seen now = value();
            if (meets(now)) return true;
            std::string text = described(now);
            if (seen.empty() || seen.back() != text) {
                ++changes;
                // The first and the last few, of a value that changes often.
                if (seen.size() == 6) seen.erase(seen.begin() + 1);
                seen.push_back(std::move(text));
            }
            return false;
        },
        limit);
    if (matched) return;
    std::string awaited;
    if constexpr (compared) {
        awaited = described(wanted);
    } else {
        awaited = "a value that " + ::testing::DescribeMatcher<const Seen&>(wanted);
    }
    std::string saw;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (i > 0) saw += i == 1 && changes > seen.size() ? ", ..., " : ", then ";
        saw += seen[i];
    }
    detail::end_case(where, std::string(what) + ": awaited " + awaited + " for " + detail::seconds_text(limit) +
                                "; saw " + saw + (seen.size() > 1 ? " (the last)" : ""));
}

// Waits until the condition `done()` holds; fails and ends the case when it does not within `limit`: "<what>: did
// not happen within <limit>".
template <std::predicate Done>
void eventually(std::string_view what, Done&& done, std::chrono::milliseconds limit = wait_limit,
                std::source_location where = std::source_location::current()) {
    if (!wait_until(done, limit)) {
        detail::end_case(where, std::string(what) + ": did not happen within " + detail::seconds_text(limit));
    }
}

}  // namespace support
