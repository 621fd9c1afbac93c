#pragma once

// The run configuration a Python program builds (`RuntimeConfig`): its record, the validation applied when
// it is constructed, and its conversion into the run parameters of its mode.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "bindings/python/models/enums.h"
#include "bindings/python/models/utc_time.h"
#include "kestrelon/runtime/runtime_params.h"
#include "platform/json/json.h"

namespace bindings::python::models {

struct RuntimeConfig {
    RuntimeMode mode = RuntimeMode::Backtest;
    Exchange exchange = Exchange::BinanceSpot;
    std::vector<std::string> datasource_topics;  // stored with the "|Normalized" suffix
    std::optional<double> initial_capital;
    std::vector<std::string> candle_topics;   // stored with the "|Normalized" suffix
    std::uint64_t active_order_interval = 0;  // minutes
    std::string api_key;                      // market-data service key, "none" without credentials
    std::string api_secret;                   // never written
    std::string permutation_id;
    bool hedge_mode = false;
    std::optional<std::string> exchange_keys;  // path of the exchange-keys file
    std::optional<UtcTime> start_time;
    std::optional<UtcTime> end_time;
    std::optional<std::uint16_t> data_count;
    std::optional<std::string> secret_id;
    std::optional<std::string> access_token;  // never written
};

// The constructor's values after their Python types were checked and converted.
struct RuntimeConfigArguments {
    RuntimeMode mode = RuntimeMode::Backtest;
    Exchange exchange = Exchange::BinanceSpot;
    std::vector<std::string> datasource_topics;
    std::vector<std::string> candle_topics;
    bool hedge_mode = false;
    std::uint64_t active_order_interval = 0;
    std::optional<std::string> permutation_id;
    std::optional<std::string> api_key;
    std::optional<std::string> api_secret;
    std::optional<std::string> exchange_keys;
    std::optional<double> initial_capital;
    std::optional<UtcTime> start_time;
    std::optional<UtcTime> end_time;
    std::optional<std::uint16_t> data_count;
    std::optional<std::string> secret_id;
    std::optional<std::string> access_token;
};

inline constexpr std::string_view kTopicSuffix = "|Normalized";

// Refuses the Paper mode, checks every candle topic and then every data topic, pairs the service key with
// its secret and fills the defaults; the error is the message the constructor raises.
std::expected<RuntimeConfig, std::string> validate_runtime_config(RuntimeConfigArguments arguments);

// The values a configuration's attributes are set to, checked and stored as the constructor does (the error is the
// message it raises): each topic checked as a candle or a data topic, stored with the suffix (a topic that ends in it
// already, as the configuration reads its topics back, is kept as it is) and named once in its list; a capital, when
// given, a finite number above zero.
std::expected<std::vector<std::string>, std::string> stored_candle_topics(std::vector<std::string> topics);
std::expected<std::vector<std::string>, std::string> stored_datasource_topics(std::vector<std::string> topics);
std::optional<std::string> check_initial_capital(std::optional<double> capital);

// The run parameters of the configuration's mode, or the message `Runtime.connect` reports after
// "Failed to parse config: ".
std::expected<kestrelon::runtime::RuntimeParams, std::string> to_runtime_params(RuntimeConfig config);

}  // namespace bindings::python::models

template <>
struct platform::json::Describe<bindings::python::models::RuntimeConfig> {
    using T = bindings::python::models::RuntimeConfig;
    static constexpr auto description = record<T>(
        "RuntimeConfig", field(&T::mode, "mode").skip_write(), field(&T::exchange, "exchange"),
        field(&T::datasource_topics, "datasource_topics", "datasourceTopics"),
        field(&T::initial_capital, "initial_capital", "initialCapital"),
        field(&T::candle_topics, "candle_topics", "candleTopics"),
        field(&T::active_order_interval, "active_order_interval", "activeOrderInterval"),
        field(&T::api_key, "api_key", "apiKey"), field(&T::api_secret, "api_secret").skip_write().skip_debug(),
        field(&T::permutation_id, "permutation_id", "permutationId"), field(&T::hedge_mode, "hedge_mode", "hedgeMode"),
        field(&T::exchange_keys, "exchange_keys", "exchangeKeys"), field(&T::start_time, "start_time", "startTime"),
        field(&T::end_time, "end_time", "endTime"), field(&T::data_count, "data_count", "dataCount"),
        field(&T::secret_id, "secret_id", "secretId"),
        field(&T::access_token, "access_token").skip_write().skip_debug());
};
