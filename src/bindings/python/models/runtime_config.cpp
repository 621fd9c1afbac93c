#include "bindings/python/models/runtime_config.h"

#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "bindings/python/models/enum_conversions.h"
#include "bindings/python/models/topic_checks.h"

namespace bindings::python::models {

namespace {

std::expected<platform::text::UtcTime, std::string> core_time(const UtcTime& time, std::string_view name) {
    auto converted = time.to_core();
    if (!converted) return std::unexpected("`" + std::string(name) + "` is out of range: " + converted.error());
    return *converted;
}

constexpr std::string_view kPaperRefused = "Invalid mode passed in. Runtime currently does not support Paper mode";
constexpr std::string_view kUnpairedCredentials = "Api key passed in without Api secret or vice versa!";
constexpr std::string_view kNoCredential = "none";
constexpr double kDefaultCapital = 10000.0;
constexpr std::string_view kDataCountMissing = "`data_count` is required when `mode` is RuntimeMode.Backtest";
constexpr std::string_view kZeroInterval = "`active_order_interval` must be at least 1 minute";

using TopicCheck = std::optional<std::string> (*)(const std::string&);

// The first fault of `topics`: each topic's characters, then what `check` asks of its kind.
std::optional<std::string> check_each_topic(const std::vector<std::string>& topics, TopicCheck check) {
    for (const auto& topic : topics) {
        if (auto failure = check_topic_characters(topic)) return failure;
        if (auto failure = check(topic)) return failure;
    }
    return std::nullopt;
}

// Each topic checked by `check` and stored with the suffix (kept as it is where it ends in it), each named once.
std::expected<std::vector<std::string>, std::string> stored_topics(std::vector<std::string> topics, TopicCheck check,
                                                                   std::string_view kind) {
    if (auto failure = check_each_topic(topics, check)) return std::unexpected(std::move(*failure));
    for (auto& topic : topics) {
        if (!topic.ends_with(kTopicSuffix)) topic += kTopicSuffix;
    }
    if (auto failure = check_named_once(topics, kind)) return std::unexpected(std::move(*failure));
    return topics;
}

// The values of a configuration that may have been changed since it was built, checked again by `connect`.
std::optional<std::string> check_run_values(const RuntimeConfig& config) {
    if (auto mode = settled_mode(config.mode); !mode) return mode.error();
    for (const auto* topics : {&config.candle_topics, &config.datasource_topics}) {
        for (const auto& topic : *topics) {
            if (auto failure = check_topic_characters(topic)) return failure;
        }
    }
    if (auto failure = check_named_once(config.candle_topics, "candle")) return failure;
    if (auto failure = check_named_once(config.datasource_topics, "data")) return failure;
    if (auto capital = settled_initial_capital(config.initial_capital); !capital) return capital.error();
    if (config.active_order_interval > kestrelon::records::kLongestActiveOrderInterval) {
        return fmt::format("`active_order_interval` must be {}, got {}",
                           kestrelon::records::active_order_interval_range(), config.active_order_interval);
    }
    return check_service_credentials(config.api_key, config.api_secret);
}

kestrelon::records::LiveStrategyParams live_params(RuntimeConfig& config) {
    kestrelon::records::LiveStrategyParams params;
    params.exchange = to_core(config.exchange);
    params.hedge_mode = config.hedge_mode;
    params.datasource_topics = std::move(config.datasource_topics);
    params.candle_topics = std::move(config.candle_topics);
    params.data_count = *config.data_count;
    params.active_order_interval = config.active_order_interval;
    params.exchange_keys_path = std::move(config.exchange_keys);
    params.api_key = std::move(config.api_key);
    params.api_secret = std::move(config.api_secret);
    return params;
}

}  // namespace

std::expected<RuntimeMode, std::string> settled_mode(RuntimeMode mode) {
    if (mode == RuntimeMode::Paper) return std::unexpected(std::string(kPaperRefused));
    return mode;
}

std::expected<std::vector<std::string>, std::string> stored_candle_topics(std::vector<std::string> topics) {
    return stored_topics(std::move(topics), &check_candle_topic, "candle");
}

std::expected<std::vector<std::string>, std::string> stored_datasource_topics(std::vector<std::string> topics) {
    return stored_topics(std::move(topics), &check_datasource_topic, "data");
}

std::string settled_permutation_id(std::optional<std::string> id) {
    return id ? std::move(*id) : std::string("default_permutation");
}

std::string settled_service_credential(std::optional<std::string> text) {
    return text ? std::move(*text) : std::string(kNoCredential);
}

std::expected<double, std::string> settled_initial_capital(std::optional<double> capital) {
    if (!capital) return kDefaultCapital;
    if (!std::isfinite(*capital) || !(*capital > 0.0)) {
        return std::unexpected(fmt::format("`initial_capital` must be a finite number above zero, got {}", *capital));
    }
    return *capital;
}

std::optional<std::string> check_service_credentials(const std::string& key, const std::string& secret) {
    if ((key == kNoCredential) == (secret == kNoCredential)) return std::nullopt;
    return std::string(kUnpairedCredentials);
}

std::expected<RuntimeConfig, std::string> validate_runtime_config(RuntimeConfigArguments arguments) {
    RuntimeConfig config;
    auto mode = settled_mode(arguments.mode);
    if (!mode) return std::unexpected(std::move(mode.error()));
    auto candle_topics = stored_candle_topics(std::move(arguments.candle_topics));
    if (!candle_topics) return std::unexpected(std::move(candle_topics.error()));
    auto datasource_topics = stored_datasource_topics(std::move(arguments.datasource_topics));
    if (!datasource_topics) return std::unexpected(std::move(datasource_topics.error()));
    auto capital = settled_initial_capital(arguments.initial_capital);
    if (!capital) return std::unexpected(std::move(capital.error()));
    config.mode = *mode;
    config.exchange = arguments.exchange;
    config.datasource_topics = std::move(*datasource_topics);
    config.candle_topics = std::move(*candle_topics);
    config.api_key = settled_service_credential(std::move(arguments.api_key));
    config.api_secret = settled_service_credential(std::move(arguments.api_secret));
    config.permutation_id = settled_permutation_id(std::move(arguments.permutation_id));
    config.initial_capital = *capital;
    config.secret_id = std::move(arguments.secret_id);
    config.access_token = std::move(arguments.access_token);
    config.hedge_mode = arguments.hedge_mode;
    config.active_order_interval = arguments.active_order_interval;
    config.exchange_keys = std::move(arguments.exchange_keys);
    config.start_time = arguments.start_time;
    config.end_time = arguments.end_time;
    config.data_count = arguments.data_count;
    if (auto failure = check_run_values(config)) return std::unexpected(std::move(*failure));
    return config;
}

std::expected<kestrelon::runtime::RuntimeParams, std::string> to_runtime_params(RuntimeConfig config) {
    using namespace kestrelon::runtime;
    if (auto failure = check_run_values(config)) return std::unexpected(std::move(*failure));
    if (auto failure = check_topic_markets(config.candle_topics, to_core(config.exchange))) {
        return std::unexpected(std::move(*failure));
    }
    if (config.mode == RuntimeMode::Backtest) {
        if (!config.start_time) return std::unexpected("`start_time` is required when `mode` is RuntimeMode.Backtest");
        if (!config.end_time) return std::unexpected("`end_time` is required when `mode` is RuntimeMode.Backtest");
        if (!config.initial_capital) return std::unexpected("Initial capital must be given in backtests");
        if (!config.data_count) return std::unexpected(std::string(kDataCountMissing));
        // A backtest over an empty or reversed range, or one whose active-order timer has a zero period,
        // cannot run.
        if (*config.end_time <= *config.start_time) {
            return std::unexpected("`end_time` must be after `start_time` in a backtest");
        }
        // Without candles a backtest replays nothing and trades nothing: its "success" says nothing.
        if (config.candle_topics.empty()) {
            return std::unexpected("A backtest needs at least one candle topic: `candle_topics` is empty");
        }
        if (config.active_order_interval == 0) return std::unexpected(std::string(kZeroInterval));
        auto start = core_time(*config.start_time, "start_time");
        if (!start) return std::unexpected(start.error());
        auto end = core_time(*config.end_time, "end_time");
        if (!end) return std::unexpected(end.error());
        BacktestParams out;
        auto& p = out.params;
        p.exchange = to_core(config.exchange);
        p.datasource_topics = std::move(config.datasource_topics);
        p.candle_topics = std::move(config.candle_topics);
        p.start_date = *start;
        p.end_date = *end;
        p.initial_capital = *config.initial_capital;
        p.data_count = *config.data_count;
        p.hedge_mode = config.hedge_mode;
        p.active_order_interval = config.active_order_interval;
        p.api_key = std::move(config.api_key);
        p.api_secret = std::move(config.api_secret);
        p.permutation_id = std::move(config.permutation_id);
        return out;
    }
    if (!config.data_count) return std::unexpected(std::string(kDataCountMissing));
    if (config.active_order_interval == 0) return std::unexpected(std::string(kZeroInterval));
    if (auto failure = check_live_candle_topics(config.candle_topics)) return std::unexpected(std::move(*failure));
    LiveParams live{nullptr, config.secret_id.value_or(""), config.access_token.value_or(""), live_params(config)};
    if (config.mode == RuntimeMode::Live) return live;
    return LiveTestnetParams{std::move(live)};
}

}  // namespace bindings::python::models
