#pragma once

// The checks of the topics a `RuntimeConfig` names. A candle topic joins with "-" the word "candles", an interval,
// the pair written BASE/QUOTE in upper case and an exchange's written name: "candles-1m-BTC/USDT-bybit_linear",
// which a "|" may follow with a qualifier of the series ("...-bybit_linear|Normalized"). A
// data topic joins at least three parts with "|". Each check gives the message the constructor raises, naming
// the topic as written and what it should be.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zq_core/domain/exchange.h"

namespace bindings::python::models {

// Control characters (a NUL cuts a topic short in places) are refused, the topic shown escaped.
std::optional<std::string> check_topic_characters(const std::string& topic);

std::optional<std::string> check_candle_topic(const std::string& topic);

std::optional<std::string> check_datasource_topic(const std::string& topic);

// A tick topic in a live run's list, which the run would not deliver: its live stream hands a candle topic's candle
// to the strategy once the service confirms it closed. Shown without the stored suffix.
std::optional<std::string> check_live_candle_topics(const std::vector<std::string>& topics);
// A candle topic of another market than the run's `exchange` (a binance_spot topic in a bybit_spot run), naming
// both. Shown without the stored suffix.
std::optional<std::string> check_topic_markets(const std::vector<std::string>& topics,
                                               zq_core::domain::Exchange exchange);
// A topic named twice in its list; `kind` is "candle" or "data". Shown without the stored suffix.
std::optional<std::string> check_named_once(const std::vector<std::string>& topics, std::string_view kind);

}  // namespace bindings::python::models
