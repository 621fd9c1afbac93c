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
// Named fields, rendered after the message as ` name=<debug form>`, either chained:
//     KN_LOG_WARN(log_target, "Order rejected: {}", reason).field("order_id", id).field("qty", qty);
// or listed first as (name, value) pairs (up to eight):
//     KN_LOG_WARN_F(log_target, ("order_id", id), ("qty", qty), "Order rejected: {}", reason);
// Either way the line reads:  Order rejected: too small order_id="abc-1" qty=0.5
// `.field_display(name, value)` renders a field by its display form instead.
//
// Filtering comes first: when the event does not pass the filter for its level and target, no
// argument, field value or format string is evaluated and nothing is formatted. A log call never
// throws. The target expression is evaluated once.
//
// The macros are single statements and are safe inside an unbraced if/else.

#include "platform/log/logger.h"

#define KN_LOG_DETAIL_LOCATION() (::platform::log::SourceLocation{__FILE__, static_cast<std::uint32_t>(__LINE__)})

// KN_LOG(level, target, format, args...): the event builder, so fields can be chained.
#define KN_LOG(level, target, ...)                                                            \
  if (const ::std::string_view kn_log_target_ = (target);                                     \
      !::platform::log::enabled((level), kn_log_target_)) {                                   \
  } else                                                                                      \
    ::platform::log::Record((level), kn_log_target_, KN_LOG_DETAIL_LOCATION(), __VA_ARGS__)

#define KN_LOG_ERROR(target, ...) KN_LOG(::platform::log::Level::Error, target, __VA_ARGS__)
#define KN_LOG_WARN(target, ...) KN_LOG(::platform::log::Level::Warn, target, __VA_ARGS__)
#define KN_LOG_INFO(target, ...) KN_LOG(::platform::log::Level::Info, target, __VA_ARGS__)
#define KN_LOG_DEBUG(target, ...) KN_LOG(::platform::log::Level::Debug, target, __VA_ARGS__)
#define KN_LOG_TRACE(target, ...) KN_LOG(::platform::log::Level::Trace, target, __VA_ARGS__)

// KN_LOG_F(level, target, (name, value)..., format, args...): fields listed before the message.
#define KN_LOG_F(level, target, ...)                                                          \
  if (const ::std::string_view kn_log_target_ = (target);                                     \
      !::platform::log::enabled((level), kn_log_target_)) {                                   \
  } else                                                                                      \
    ::platform::log::Record((level), kn_log_target_, KN_LOG_DETAIL_LOCATION()) KN_LOG_DETAIL_F1(__VA_ARGS__)

#define KN_LOG_ERROR_F(target, ...) KN_LOG_F(::platform::log::Level::Error, target, __VA_ARGS__)
#define KN_LOG_WARN_F(target, ...) KN_LOG_F(::platform::log::Level::Warn, target, __VA_ARGS__)
#define KN_LOG_INFO_F(target, ...) KN_LOG_F(::platform::log::Level::Info, target, __VA_ARGS__)
#define KN_LOG_DEBUG_F(target, ...) KN_LOG_F(::platform::log::Level::Debug, target, __VA_ARGS__)
#define KN_LOG_TRACE_F(target, ...) KN_LOG_F(::platform::log::Level::Trace, target, __VA_ARGS__)

// ---- machinery of the _F forms: peel parenthesised (name, value) pairs off the front ----------
#define KN_LOG_DETAIL_HEAD(x, ...) x
#define KN_LOG_DETAIL_TAIL(x, ...) __VA_ARGS__
#define KN_LOG_DETAIL_CAT(a, b) KN_LOG_DETAIL_CAT_(a, b)
#define KN_LOG_DETAIL_CAT_(a, b) a##b
// 1 when the argument starts with a parenthesis, else 0.
#define KN_LOG_DETAIL_IS_PAREN(x) KN_LOG_DETAIL_IS_PAREN_CHECK(KN_LOG_DETAIL_IS_PAREN_PROBE x)
#define KN_LOG_DETAIL_IS_PAREN_PROBE(...) ~, 1
#define KN_LOG_DETAIL_IS_PAREN_CHECK(...) KN_LOG_DETAIL_IS_PAREN_SECOND(__VA_ARGS__, 0, ~)
#define KN_LOG_DETAIL_IS_PAREN_SECOND(a, b, ...) b
// Step n: a pair becomes `.field pair` and step n+1 goes on; anything else starts the message.
// Every step has its own macros: a macro cannot expand inside its own expansion.
#define KN_LOG_DETAIL_F1(...) \
  KN_LOG_DETAIL_CAT(KN_LOG_DETAIL_F1_, KN_LOG_DETAIL_IS_PAREN(KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~)))(__VA_ARGS__)
#define KN_LOG_DETAIL_F1_1(...) .field KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~) KN_LOG_DETAIL_F2(KN_LOG_DETAIL_TAIL(__VA_ARGS__))
#define KN_LOG_DETAIL_F1_0(...) .message(__VA_ARGS__)
#define KN_LOG_DETAIL_F2(...) \
  KN_LOG_DETAIL_CAT(KN_LOG_DETAIL_F2_, KN_LOG_DETAIL_IS_PAREN(KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~)))(__VA_ARGS__)
#define KN_LOG_DETAIL_F2_1(...) .field KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~) KN_LOG_DETAIL_F3(KN_LOG_DETAIL_TAIL(__VA_ARGS__))
#define KN_LOG_DETAIL_F2_0(...) .message(__VA_ARGS__)
#define KN_LOG_DETAIL_F3(...) \
  KN_LOG_DETAIL_CAT(KN_LOG_DETAIL_F3_, KN_LOG_DETAIL_IS_PAREN(KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~)))(__VA_ARGS__)
#define KN_LOG_DETAIL_F3_1(...) .field KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~) KN_LOG_DETAIL_F4(KN_LOG_DETAIL_TAIL(__VA_ARGS__))
#define KN_LOG_DETAIL_F3_0(...) .message(__VA_ARGS__)
#define KN_LOG_DETAIL_F4(...) \
  KN_LOG_DETAIL_CAT(KN_LOG_DETAIL_F4_, KN_LOG_DETAIL_IS_PAREN(KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~)))(__VA_ARGS__)
#define KN_LOG_DETAIL_F4_1(...) .field KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~) KN_LOG_DETAIL_F5(KN_LOG_DETAIL_TAIL(__VA_ARGS__))
#define KN_LOG_DETAIL_F4_0(...) .message(__VA_ARGS__)
#define KN_LOG_DETAIL_F5(...) \
  KN_LOG_DETAIL_CAT(KN_LOG_DETAIL_F5_, KN_LOG_DETAIL_IS_PAREN(KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~)))(__VA_ARGS__)
#define KN_LOG_DETAIL_F5_1(...) .field KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~) KN_LOG_DETAIL_F6(KN_LOG_DETAIL_TAIL(__VA_ARGS__))
#define KN_LOG_DETAIL_F5_0(...) .message(__VA_ARGS__)
#define KN_LOG_DETAIL_F6(...) \
  KN_LOG_DETAIL_CAT(KN_LOG_DETAIL_F6_, KN_LOG_DETAIL_IS_PAREN(KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~)))(__VA_ARGS__)
#define KN_LOG_DETAIL_F6_1(...) .field KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~) KN_LOG_DETAIL_F7(KN_LOG_DETAIL_TAIL(__VA_ARGS__))
#define KN_LOG_DETAIL_F6_0(...) .message(__VA_ARGS__)
#define KN_LOG_DETAIL_F7(...) \
  KN_LOG_DETAIL_CAT(KN_LOG_DETAIL_F7_, KN_LOG_DETAIL_IS_PAREN(KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~)))(__VA_ARGS__)
#define KN_LOG_DETAIL_F7_1(...) .field KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~) KN_LOG_DETAIL_F8(KN_LOG_DETAIL_TAIL(__VA_ARGS__))
#define KN_LOG_DETAIL_F7_0(...) .message(__VA_ARGS__)
#define KN_LOG_DETAIL_F8(...) \
  KN_LOG_DETAIL_CAT(KN_LOG_DETAIL_F8_, KN_LOG_DETAIL_IS_PAREN(KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~)))(__VA_ARGS__)
#define KN_LOG_DETAIL_F8_1(...) .field KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~) KN_LOG_DETAIL_F9(KN_LOG_DETAIL_TAIL(__VA_ARGS__))
#define KN_LOG_DETAIL_F8_0(...) .message(__VA_ARGS__)
#define KN_LOG_DETAIL_F9(...) \
  KN_LOG_DETAIL_CAT(KN_LOG_DETAIL_F9_, KN_LOG_DETAIL_IS_PAREN(KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~)))(__VA_ARGS__)
#define KN_LOG_DETAIL_F9_1(...) .field KN_LOG_DETAIL_HEAD(__VA_ARGS__, ~) KN_LOG_DETAIL_TOO_MANY_FIELDS(KN_LOG_DETAIL_TAIL(__VA_ARGS__))
#define KN_LOG_DETAIL_F9_0(...) .message(__VA_ARGS__)
