#pragma once

// Passes a result through unchanged and, when it is a failure, writes the failure's display text alone to the
// log at ERROR (target "kestrelon::utils"). For results that must both reach the caller and be recorded.
//
//     return log_error(co_await client.place_order(request));

#include <concepts>
#include <exception>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/text/display.h"

namespace kestrelon::utils {

// Writes one ERROR event whose message is exactly `text`.
void log_error_text(std::string_view text);

namespace detail {

template <class E>
std::string error_display_text(const E& error) {
    if constexpr (platform::text::HasDisplay<E>) {
        return platform::text::display(error);
    } else if constexpr (requires {
                             { error.display() } -> std::convertible_to<std::string>;
                         }) {
        return error.display();
    } else if constexpr (requires {
                             { error.message() } -> std::convertible_to<std::string>;
                         }) {
        return std::string(error.message());
    } else if constexpr (std::derived_from<E, std::exception>) {
        return error.what();
    } else {
        static_assert(std::is_void_v<E> && false, "log_error needs an error type with a display text");
    }
}

}  // namespace detail

// `prefix` begins the line: whose operation failed (a copy-trading follower's `[follower "<user id>"] `).
template <class T, class E>
std::expected<T, E> log_error(std::expected<T, E> result, std::string_view prefix = {}) {
    if (!result) {
        if (prefix.empty()) {
            log_error_text(detail::error_display_text(result.error()));
        } else {
            log_error_text(std::string(prefix) + detail::error_display_text(result.error()));
        }
    }
    return result;
}

}  // namespace kestrelon::utils
