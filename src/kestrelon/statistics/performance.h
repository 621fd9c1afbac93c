#pragma once

// The performance record of one permutation of a backtest, and "performance.json", the file that holds the
// records of every permutation at the end of a backtest.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestrelon/records/trade.h"
#include "platform/json/json.h"
#include "platform/text/datetime.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/interval.h"

namespace kestrelon::statistics {

using zq_core::domain::CurrencyPair;
using zq_core::domain::GeneralError;
using zq_core::domain::Interval;

inline constexpr std::string_view performance_version = "1.0.1alpha";
inline constexpr std::string_view performance_file_name = "performance.json";

using IntervalsByPair = std::unordered_map<CurrencyPair, std::vector<Interval>>;
using TradesByPair = std::unordered_map<CurrencyPair, std::vector<records::Trade>>;

// What a backtest replayed of one candle topic: how many candles of how many its span holds, and the stretch they
// cover, so that a run whose service answered less than the span (a capped answer, a gap) reads apart from a full
// one in its file.
struct ReplayedCandles {
    std::string topic;  // as the handlers get it: "candles-1m-BTC/USDT-bybit_linear"
    std::uint64_t replayed = 0;
    // The candles the span holds on the series' grid (those that close in it and start before its end); none when
    // no candle was replayed, which leaves the grid unknown.
    std::optional<std::uint64_t> in_span;
    std::optional<std::string> from;  // the first replayed candle's start, milliseconds since the Unix epoch
    std::optional<std::string> to;    // the last one's close

    friend bool operator==(const ReplayedCandles&, const ReplayedCandles&) = default;
};
using CandleCoverage = std::vector<ReplayedCandles>;

// What a symbol's figures are in: the coin its contracts settle in (the initial capital, the balance and every profit
// are in it), and how a quantity is worth that coin: quantity × price, or for inverse contracts quantity × face value
// / price (a quantity of them counts face value in the quote currency).
struct SymbolSettlement {
    std::string coin;  // "USDT"; "BTC" for BTC/USD inverse contracts
    bool inverse = false;
    double face_value = 1.0;  // of one unit of quantity of inverse contracts, in the quote currency

    friend bool operator==(const SymbolSettlement&, const SymbolSettlement&) = default;
};
using SettlementByPair = std::unordered_map<CurrencyPair, SymbolSettlement>;

struct Performance {
    std::string id;                     // the permutation's identifier
    std::optional<std::string> params;  // the permutation's parameters; none for the first permutation
    std::vector<CurrencyPair> symbols;  // each once, in order of first appearance among the candle topics
    double initial_capital = 0.0;
    IntervalsByPair intervals;  // per symbol, its intervals in order of first appearance
    TradesByPair trades;        // per symbol, the permutation's trades in execution order
    std::string start_time;     // milliseconds since the Unix epoch, decimal digits
    std::string end_time;
    std::string version{performance_version};
    // Per candle topic, in the run's order: what the replay had of it (the same for every pass). Written after the
    // record's other members, as "candles".
    CandleCoverage candles;
    // The market the run traded ("bybit_inverse") and, per symbol, what its figures are in. Written last, as "market"
    // and "settlement" ({"BTC/USD": {"coin": "BTC", "inverse": true, "face_value": 1}}).
    std::string market;
    SettlementByPair settlement;

    // A record with empty trade lists for the symbols and intervals of the candle topics
    // ("candles-1m-BTC/USDT-bybit_linear"). Fails with the topic reader's error for a topic without a pair or
    // interval part.
    static std::expected<Performance, GeneralError> create(std::string id, std::optional<std::string> params,
                                                           std::vector<std::string> candle_topics,
                                                           platform::text::UtcTime start, platform::text::UtcTime end,
                                                           double initial_capital);

    friend bool operator==(const Performance&, const Performance&) = default;
};

// The exact text of "performance.json": one compact JSON array of the records, in order, no trailing newline.
std::string performance_json(std::span<const Performance> records);
void write_performance_json(platform::json::Output& out, std::span<const Performance> records);

// JSON codecs of the per-symbol maps: an object whose member names are the symbols written base/quote.
struct IntervalsByPairCodec {
    static void write(platform::json::Output& out, const IntervalsByPair& map);
};
struct TradesByPairCodec {
    static void write(platform::json::Output& out, const TradesByPair& map);
};
// An object with one member per topic: {"replayed": 1000, "in_span": 43200, "from": "...", "to": "..."}, the times as
// decimal text, null when unknown.
struct CandleCoverageCodec {
    static void write(platform::json::Output& out, const CandleCoverage& coverage);
};
struct SettlementByPairCodec {
    static void write(platform::json::Output& out, const SettlementByPair& map);
};

}  // namespace kestrelon::statistics

template <>
struct platform::json::Describe<kestrelon::statistics::Performance> {
    using P = kestrelon::statistics::Performance;
    static constexpr auto description =
        json::record<P>("Performance", json::field(&P::id, "id"), json::field(&P::params, "params"),
                        json::field(&P::symbols, "symbols"), json::field(&P::initial_capital, "initial_capital"),
                        json::field(&P::intervals, "intervals").with<kestrelon::statistics::IntervalsByPairCodec>(),
                        json::field(&P::trades, "trades").with<kestrelon::statistics::TradesByPairCodec>(),
                        json::field(&P::start_time, "start_time"), json::field(&P::end_time, "end_time"),
                        json::field(&P::version, "version"),
                        json::field(&P::candles, "candles").with<kestrelon::statistics::CandleCoverageCodec>(),
                        json::field(&P::market, "market"),
                        json::field(&P::settlement, "settlement").with<kestrelon::statistics::SettlementByPairCodec>());
};
