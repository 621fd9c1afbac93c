#pragma once

// Reading the parts of a market-data topic. A candle topic joins with "-" the word "candles", the interval,
// the pair written base/quote and the exchange: "candles-1m-BTC/USDT-bybit_linear".

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/interval.h"

namespace kestrelon::datasource {

// The pair of the topic's third part, split at "/" with both texts kept as written. A topic without a third
// part, or whose third part holds no "/", fails with "Invalid topic passed in for candle topic: <topic>".
std::expected<zq_core::domain::CurrencyPair, zq_core::domain::GeneralError> currency_pair_from_topic(
    std::string_view topic);

// The interval of the topic's second part ("1m", "4h"); fails with "Invalid interval from topic." when there
// is no such part or it is no interval text.
std::expected<zq_core::domain::Interval, zq_core::domain::GeneralError> interval_from_topic(std::string_view topic);

// The topic as the market-data service is asked for it: a candle topic's interval in a text the protocol reads
// (docs/market-data-protocol.md: "1m", "4h", "3d", "1w", "1M", a bare number of minutes, "D", "W", "M"). The other
// spellings a run takes ("d", "1D", "3D", "w", "1W", "m") become the interval's short form ("1d", "3d", "1w", "1M");
// any other topic is asked for as it is.
std::string service_topic(std::string_view topic);

// A run's topics as the service is asked for them (`service_topic`), and the run's name of each topic the service
// names in its answers: what the history and the live stream hand on is under the topic as the run wrote it.
class ServiceTopics {
public:
    explicit ServiceTopics(const std::vector<std::string>& topics);

    const std::vector<std::string>& asked() const { return asked_; }
    // Whether any topic is asked for under another text than the run's.
    bool renames() const { return !renamed_.empty(); }
    // The run's name of a topic the service named; the text itself for a topic the run named so.
    std::string_view run_name(std::string_view named) const;

private:
    std::vector<std::string> asked_;
    std::vector<std::pair<std::string, std::string>> renamed_;  // the service's text and the run's
};

}  // namespace kestrelon::datasource
