/*
 * Builds a backtest permutation's record from its candle topics and turns finished records into
 * JSON. `Performance::create` leaves the trade lists, coverage, market and settlement empty. On
 * output, `write_performance_json` hands each record to the JSON library, which follows the field
 * list in `Describe<Performance>` and calls the codecs here for intervals, trades, candles and
 * settlement. Three of those walk unordered maps, so the order of their members is not fixed;
 * `symbols` is what keeps the order of the pairs.
 */
#include "kestrelon/statistics/performance.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kestrelon/datasource/topic.h"
#include "platform/text/display.h"

namespace kestrelon::statistics {

namespace {

std::string millis_text(platform::text::UtcTime time) { return std::to_string(records::unix_millis(time)); }

}  // namespace

// Stops at the first topic that does not parse, so no partly filled record is returned. Topics for
// 1m and 5m candles of BTC/USDT give one symbol, one empty trade list and two intervals; a
// repeated topic adds nothing. With no topics the record has no symbols, which is not an error.
std::expected<Performance, GeneralError> Performance::create(std::string id, std::optional<std::string> params,
                                                             std::vector<std::string> candle_topics,
                                                             platform::text::UtcTime start, platform::text::UtcTime end,
                                                             double initial_capital) {
    Performance record;
    for (const std::string& topic : candle_topics) {
        auto pair = datasource::currency_pair_from_topic(topic);
        if (!pair) return std::unexpected(pair.error());
        auto interval = datasource::interval_from_topic(topic);
        if (!interval) return std::unexpected(interval.error());

        if (std::find(record.symbols.begin(), record.symbols.end(), *pair) == record.symbols.end()) {
            record.symbols.push_back(*pair);
        }
        // Gives the pair its empty list now, so a symbol that never trades still appears in the
        // JSON, with an empty array.
        record.trades.try_emplace(*pair);
        auto& intervals = record.intervals[*pair];
        if (std::find(intervals.begin(), intervals.end(), *interval) == intervals.end()) {
            intervals.push_back(*interval);
        }
    }
    record.id = std::move(id);
    record.params = std::move(params);
    record.initial_capital = initial_capital;
    record.start_time = millis_text(start);
    record.end_time = millis_text(end);
    return record;
}

void IntervalsByPairCodec::write(platform::json::Output& out, const IntervalsByPair& map) {
    out.begin_object();
    for (const auto& [pair, intervals] : map) {
        out.key(platform::text::display(pair));
        out.begin_array();
        for (Interval interval : intervals) out.string(zq_core::domain::name(interval));
        out.end_array();
    }
    out.end_object();
}

void TradesByPairCodec::write(platform::json::Output& out, const TradesByPair& map) {
    out.begin_object();
    for (const auto& [pair, trades] : map) {
        out.key(platform::text::display(pair));
        platform::json::write_value(out, trades);
    }
    out.end_object();
}

// Coverage is a vector, so members keep its order; a topic listed twice would be written as two
// members of the same name.
void CandleCoverageCodec::write(platform::json::Output& out, const CandleCoverage& coverage) {
    const auto optional_text = [&out](const std::optional<std::string>& text) {
        if (text) {
            out.string(*text);
        } else {
            out.null();
        }
    };
    out.begin_object();
    for (const ReplayedCandles& topic : coverage) {
        out.key(topic.topic);
        out.begin_object();
        out.key("replayed");
        out.integer(topic.replayed);
        out.key("in_span");
        if (topic.in_span) {
            out.integer(*topic.in_span);
        } else {
            // Null means the count is unknown, which a 0 would hide.
            out.null();
        }
        out.key("from");
        optional_text(topic.from);
        out.key("to");
        optional_text(topic.to);
        out.end_object();
    }
    out.end_object();
}

void SettlementByPairCodec::write(platform::json::Output& out, const SettlementByPair& map) {
    out.begin_object();
    for (const auto& [pair, settlement] : map) {
        out.key(platform::text::display(pair));
        out.begin_object();
        out.key("coin");
        out.string(settlement.coin);
        out.key("inverse");
        out.boolean(settlement.inverse);
        out.key("face_value");
        out.number(settlement.face_value);
        out.end_object();
    }
    out.end_object();
}

// Both `performance_json` and the records file writer go through here, so their text is the same.
// An empty span gives an empty array.
void write_performance_json(platform::json::Output& out, std::span<const Performance> records) {
    out.begin_array();
    for (const Performance& record : records) platform::json::write_value(out, record);
    out.end_array();
}

// Holds the whole text in memory; the file writer instead gives its `Output` a sink that takes the
// text in pieces.
std::string performance_json(std::span<const Performance> records) {
    std::string text;
    platform::json::Output out(text);
    write_performance_json(out, records);
    return text;
}

}  // namespace kestrelon::statistics
