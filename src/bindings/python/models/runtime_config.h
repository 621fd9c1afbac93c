#pragma once

// The run configuration a Python program builds (`RuntimeConfig`): its record, the gate of each of its settings
// (which the constructor and the attribute's setter share), and its conversion into the run parameters of its mode.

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

// Settles every setting as its gate below does, in this order: the mode, the candle topics, the data topics, the
// defaults of what was left out, then what the settings ask of each other (the service key with its secret); the
// error is the message the constructor raises.
std::expected<RuntimeConfig, std::string> validate_runtime_config(RuntimeConfigArguments arguments);

// The gates of the settings: what an attribute stores of the value it was given (none: None, or left out of the
// constructor), or the constructor's refusal of it as its message. The constructor and the attribute's setter call
// the same gate, so a setting set later is held to what the constructor holds it to, with the same text.
// - the mode: any but Paper, which a run cannot take;
// - the topics: each checked as a candle or a data topic, stored with the suffix (a topic that ends in it already, as
//   the configuration reads its topics back, is kept as it is) and named once in its list;
// - the permutation's name: "default_permutation" for none;
// - the market-data service's key and its secret: each "none" for none (the pair is checked where both are read:
//   check_service_credentials);
// - the capital: 10000.0 for none, else a finite number above zero.
std::expected<RuntimeMode, std::string> settled_mode(RuntimeMode mode);
std::expected<std::vector<std::string>, std::string> stored_candle_topics(std::vector<std::string> topics);
std::expected<std::vector<std::string>, std::string> stored_datasource_topics(std::vector<std::string> topics);
std::string settled_permutation_id(std::optional<std::string> id);
std::string settled_service_credential(std::optional<std::string> text);
std::expected<double, std::string> settled_initial_capital(std::optional<double> capital);

// The service's key and secret come as a pair: both given, or neither ("none"). The constructor checks it and so
// does `Runtime.connect`, where two settings set one at a time are read together.
std::optional<std::string> check_service_credentials(const std::string& key, const std::string& secret);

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
