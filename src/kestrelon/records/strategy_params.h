#pragma once

// The per-mode parameters the runtime builds from the run configuration and hands to the strategies and the
// traders' constructors: records below both, so a trader needs no strategy header for them. Their debug texts
// never show `api_secret`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::records {

// The longest active-order interval, in minutes (100 years): any longer period would overflow the clock's
// arithmetic. Configurations refuse more; the local trader's timer saturates there.
inline constexpr std::uint64_t kLongestActiveOrderInterval = 52'596'000;

// The minutes an active-order interval may be, as the refusals of every setting of it say:
// "from 1 to 52596000 minutes (100 years)".
inline std::string active_order_interval_range() {
    return "from 1 to " + std::to_string(kLongestActiveOrderInterval) + " minutes (100 years)";
}

struct BacktestStrategyParams {
    zq_core::domain::Exchange exchange = zq_core::domain::exchanges::BybitLinear;  // whose trading rules apply
    std::vector<std::string> datasource_topics;
    std::vector<std::string> candle_topics;  // "candles-1m-BTC/USDT-bybit_linear": the run's symbols and intervals
    platform::text::UtcTime start_date{};
    platform::text::UtcTime end_date{};
    double initial_capital = 0.0;
    std::uint16_t data_count = 0;
    bool hedge_mode = false;
    std::uint64_t active_order_interval = 0;  // minutes
    std::string api_key;                      // market-data service key
    std::string api_secret;                   // market-data service secret: never shown
    std::string permutation_id;
};

struct LiveStrategyParams {
    zq_core::domain::Exchange exchange = zq_core::domain::exchanges::BybitLinear;
    bool hedge_mode = false;
    std::vector<std::string> datasource_topics;
    std::vector<std::string> candle_topics;
    std::uint16_t data_count = 0;             // historical candles loaded per candle topic at start
    std::uint64_t active_order_interval = 0;  // minutes
    std::optional<std::string> exchange_keys_path;
    std::string api_key;
    std::string api_secret;  // never shown
    // The copy-trading follower whose account this is (its user id), named by the trader's lines about the account;
    // none for a run's own account. Not part of the debug form.
    std::optional<std::string> follower_user_id;
};

// What begins the lines about the account of `params`: `[follower "<user id>"] ` for a copy-trading follower's (the
// id in its debug form, escaped), nothing for a run's own.
inline std::string account_prefix(const LiveStrategyParams& params) {
    if (!params.follower_user_id) return {};
    return "[follower " + platform::text::debug(*params.follower_user_id) + "] ";
}

}  // namespace kestrelon::records

// Every field in declared order, with the secret's value replaced by a fixed mark.
template <>
struct platform::text::Debug<kestrelon::records::BacktestStrategyParams> {
    static void write(std::string& out, const kestrelon::records::BacktestStrategyParams& p) {
        DebugStruct(out, "BacktestStrategyParams")
            .field("exchange", p.exchange)
            .field("datasource_topics", p.datasource_topics)
            .field("candle_topics", p.candle_topics)
            .field("start_date", p.start_date)
            .field("end_date", p.end_date)
            .field("initial_capital", p.initial_capital)
            .field("data_count", p.data_count)
            .field("hedge_mode", p.hedge_mode)
            .field("active_order_interval", p.active_order_interval)
            .field("api_key", p.api_key)
            .field("api_secret", Verbatim{"<redacted>"})
            .field("permutation_id", p.permutation_id)
            .finish();
    }
};

template <>
struct platform::text::Debug<kestrelon::records::LiveStrategyParams> {
    static void write(std::string& out, const kestrelon::records::LiveStrategyParams& p) {
        DebugStruct(out, "LiveStrategyParams")
            .field("exchange", p.exchange)
            .field("hedge_mode", p.hedge_mode)
            .field("datasource_topics", p.datasource_topics)
            .field("candle_topics", p.candle_topics)
            .field("data_count", p.data_count)
            .field("active_order_interval", p.active_order_interval)
            .field("exchange_keys_path", p.exchange_keys_path)
            .field("api_key", p.api_key)
            .field("api_secret", Verbatim{"<redacted>"})
            .finish();
    }
};
