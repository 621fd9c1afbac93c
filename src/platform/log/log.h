#pragma once

// Structured log events. Include this header to emit.
//
// Each file names its target once, after its path:
//     static constexpr std::string_view log_target = "zq_core::utils::time";
//
// A message is an {fmt} format string (checked at compile time) with its arguments:
//     KN_LOG_INFO(log_target, "Connected to {}", host);
// Text only known at run time goes through "{}": KN_LOG_INFO(log_target, "{}", text).
// Values with a debug form format by it with "{:?}" (or `platform::text::debug_arg(v)`), by their
// display form with "{}".
//
// Named fields, rendered after the message as ` name=<debug form>`, are chained:
//     KN_LOG_WARN(log_target, "Order rejected: {}", reason).field("order_id", id).field("qty", qty);
// and the line reads:  Order rejected: too small order_id="abc-1" qty=0.5
// `.field_display(name, value)` renders a field by its display form instead.
//
// Filtering comes first: when the event does not pass the filter for its level and target, no
// argument, field value or format string is evaluated and nothing is formatted. A log call never
// throws. The target expression is evaluated once.
//
// The macros are single statements and are safe inside an unbraced if/else.

#include "platform/log/logger.h"

#define KN_LOG_DETAIL_LOCATION() (::platform::log::SourceLocation{__FILE__, static_cast<std::uint32_t>(__LINE__)})

namespace platform::log::detail {
// A log call's target, read once, and whether its events pass the filter.
struct Gate {
    std::string_view target;
    bool open;
};
[[nodiscard]] inline Gate gate(Level level, std::string_view target) noexcept {
    return {target, enabled(level, target)};
}
}  // namespace platform::log::detail

// KN_LOG(level, target, format, args...): the event builder, so fields can be chained. The statement is a loop run
// at most once rather than an `if`: having no `else`, it is one an unbraced `if` can hold without a warning.
#define KN_LOG(level, target, ...)                                                                             \
    for (auto [kn_log_target_, kn_log_open_] = ::platform::log::detail::gate((level), (target)); kn_log_open_; \
         kn_log_open_ = false)                                                                                 \
    ::platform::log::Record((level), kn_log_target_, KN_LOG_DETAIL_LOCATION(), __VA_ARGS__)

#define KN_LOG_ERROR(target, ...) KN_LOG(::platform::log::Level::Error, target, __VA_ARGS__)
#define KN_LOG_WARN(target, ...) KN_LOG(::platform::log::Level::Warn, target, __VA_ARGS__)
#define KN_LOG_INFO(target, ...) KN_LOG(::platform::log::Level::Info, target, __VA_ARGS__)
#define KN_LOG_DEBUG(target, ...) KN_LOG(::platform::log::Level::Debug, target, __VA_ARGS__)
#define KN_LOG_TRACE(target, ...) KN_LOG(::platform::log::Level::Trace, target, __VA_ARGS__)
