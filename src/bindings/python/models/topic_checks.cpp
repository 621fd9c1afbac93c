/*
 * Checks topic strings by cutting them at their separators, and returns either nothing for an
 * accepted topic or the finished message for the first problem found. The checks of a single topic
 * judge its form, while the checks of a list look at one property across its topics and pass over
 * a topic that lacks the parts they read. A list check therefore does not vouch for a topic's
 * form. Nothing is kept between calls, and the pieces are views into the caller's strings, valid
 * only while those strings live.
 */
#include "bindings/python/models/topic_checks.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "bindings/python/models/runtime_config.h"
#include "platform/text/debug.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/interval.h"

namespace bindings::python::models {

namespace {

constexpr std::string_view kCandleTopicForm = "candles-<interval>-<BASE>/<QUOTE>-<exchange>";

// Cuts at each separator and keeps empty pieces, so n separators give n + 1 pieces: "a--b" at '-'
// gives "a", "" and "b". Empty text gives one empty piece, which is why callers may read pieces[0]
// without a check.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        // After a separator that ends the text, start equals text.size(). substr accepts that
        // position and yields a last empty piece.
        start = end + 1;
    }
}

// No character outside ASCII lower-cases into one of the letters of "candles", so an ASCII fold is exact.
bool is_candles(std::string_view piece) {
    constexpr std::string_view expected = "candles";
    if (piece.size() != expected.size()) return false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // The cast matters: std::tolower is undefined for a negative value, which a plain char
        // holds for bytes from 0x80 where char is signed.
        if (std::tolower(static_cast<unsigned char>(piece[i])) != expected[i]) return false;
    }
    return true;
}

// The comparison is exact, so an exchange in other letter case is not found, unlike the word
// "candles", which is_candles takes in either case.
bool names_an_exchange(std::string_view text) {
    const auto exchanges = zq_core::domain::all_exchanges();
    return std::any_of(exchanges.begin(), exchanges.end(),
                       [&](auto exchange) { return zq_core::domain::exchange_written(exchange) == text; });
}

std::string exchange_written_names() {
    std::string names;
    for (const auto exchange : zq_core::domain::all_exchanges()) {
        if (!names.empty()) names += ", ";
        names += zq_core::domain::exchange_written(exchange);
    }
    return names;
}

std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A topic as the user wrote it: without the suffix the configuration stores it with.
std::string_view as_written(std::string_view topic) {
    if (topic.ends_with(kTopicSuffix)) topic.remove_suffix(kTopicSuffix.size());
    return topic;
}

// The exchange part of a candle topic of at least four parts: the rest of the topic after its third "-", hyphens
// included, up to a "|" that may qualify the series.
std::string_view topic_exchange(std::string_view topic, const std::vector<std::string_view>& pieces) {
    // The 3 stands for the hyphens after the first three pieces. For
    // "candles-1m-BTC/USDT-bybit_linear" the offset is 7 + 2 + 8 + 3 = 20, where "bybit_linear"
    // starts. The pieces must come from splitting this same topic at '-', or the offset points
    // elsewhere.
    std::string_view exchange = topic.substr(pieces[0].size() + pieces[1].size() + pieces[2].size() + 3);
    // Without a "|" find gives npos, and substr then keeps the whole rest.
    return exchange.substr(0, exchange.find('|'));
}

std::string invalid_candle_topic(const std::string& topic, std::string_view why) {
    return fmt::format("Invalid topic passed in for candle topic: {}. {}", topic, why);
}

}  // namespace

std::optional<std::string> check_topic_characters(const std::string& topic) {
    const bool control = std::any_of(topic.begin(), topic.end(), [](char c) {
        // Compared as unsigned: a signed char would make bytes from 0x80 negative, hence below
        // 0x20, and refuse every topic with non-ASCII UTF-8 text.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    if (!control) return std::nullopt;
    std::string text = "Topics may not hold control characters: ";
    platform::text::write_str_debug(text, topic);
    return text;
}

// Goes through the parts from left to right and reports the first that fails. The count comes
// first because the later steps index pieces[0] to pieces[2] and topic_exchange needs the third
// hyphen.
std::optional<std::string> check_candle_topic(const std::string& topic) {
    const auto pieces = split(topic, '-');
    // "candles-1m-BTC/USDT" has three parts and ends here. An exchange name with hyphens gives
    // more than four, which is allowed, as topic_exchange takes the whole rest.
    if (pieces.size() < 4) return invalid_candle_topic(topic, "Perhaps exchange was not specified?");
    if (!is_candles(pieces[0])) {
        return fmt::format(
            "Irrelevant topic passed in for candle topic: {}. A candle topic is {}, e.g. "
            "candles-1m-BTC/USDT-bybit_linear",
            topic, kCandleTopicForm);
    }
    if (!zq_core::domain::interval_from_text(pieces[1])) {
        return invalid_candle_topic(topic, fmt::format("\"{}\" is no interval; the intervals are {}", pieces[1],
                                                       zq_core::domain::interval_short_forms()));
    }
    const std::string_view pair = pieces[2];
    // "BTCUSDT" splits into one piece and is refused, "BTC/USDT" into two.
    if (split(pair, '/').size() < 2) return invalid_candle_topic(topic, "Perhaps the passed Symbol was not a pair?");
    // Only the letters a to z are refused, so digits pass: "1000PEPE/USDT" is accepted, while
    // "btc/usdt" is answered with "BTC/USDT" as the spelling to use.
    if (std::any_of(pair.begin(), pair.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return invalid_candle_topic(topic, fmt::format("Symbols are upper case: {}", upper_case(pair)));
    }
    const std::string_view exchange = topic_exchange(topic, pieces);
    if (!names_an_exchange(exchange)) {
        return invalid_candle_topic(
            topic, fmt::format("\"{}\" names no exchange; the exchanges are {}", exchange, exchange_written_names()));
    }
    return std::nullopt;
}

std::optional<std::string> check_datasource_topic(const std::string& topic) {
    // Only the number of parts counts, not what they hold: "funding|BTCUSDT" has two and is
    // refused, "funding|BTCUSDT|bybit" has three and passes.
    if (split(topic, '|').size() >= 3) return std::nullopt;
    return "Invalid topic passed in for datasource topic: " + topic +
           ". A datasource topic is <kind>|<symbol>|<exchange> (three parts or more, separated by \"|\"), e.g. "
           "funding|BTCUSDT|bybit";
}

std::optional<std::string> check_live_candle_topics(const std::vector<std::string>& topics) {
    for (const auto& topic : topics) {
        const auto pieces = split(topic, '-');
        // An interval that cannot be read gives an empty optional, which never equals Tick, so
        // such a topic is skipped here rather than reported.
        if (pieces.size() < 2 || zq_core::domain::interval_from_text(pieces[1]) != zq_core::domain::Interval::Tick) {
            continue;
        }
        return fmt::format(
            "The candle topic {} is a tick topic, which a live run does not deliver: its stream hands a candle "
            "topic's candle to on_candle_closed once the market-data service confirms it closed, and a tick has no "
            "close to confirm. Trade live on a candle interval (1m, ...), or backtest the ticks",
            as_written(topic));
    }
    return std::nullopt;
}

std::optional<std::string> check_topic_markets(const std::vector<std::string>& topics,
                                               zq_core::domain::Exchange exchange) {
    const std::string_view run_market = zq_core::domain::exchange_written(exchange);
    for (const auto& topic : topics) {
        const auto pieces = split(topic, '-');
        // topic_exchange reads three pieces and the hyphen after them, so a shorter topic has to
        // be skipped before the call.
        if (pieces.size() < 4) continue;
        const std::string_view market = topic_exchange(topic, pieces);
        // The qualifier is already cut off, so a topic ending in "bybit_linear|Normalized" matches
        // a run on bybit_linear.
        if (market == run_market) continue;
        return fmt::format(
            "The candle topic {} is of {}, but the run trades on {}: its orders would be filled by {}'s rules at {}'s "
            "prices. Name the run's market in each candle topic (candles-...-{}), or run on {}",
            as_written(topic), market, run_market, run_market, market, run_market, market);
    }
    return std::nullopt;
}

namespace {

// The series a topic names: a candle topic's interval in its short form ("candles-d-..." and "candles-1D-..." name the
// series of "candles-1d-..."), any other topic as it is.
std::string series_of(const std::string& topic) {
    const auto pieces = split(topic, '-');
    if (pieces.size() < 2 || !is_candles(pieces[0])) return topic;
    const auto interval = zq_core::domain::interval_from_text(pieces[1]);
    if (!interval) return topic;
    // The rest is taken from the hyphen after the interval on. For
    // "candles-d-BTC/USDT-bybit_linear" that is offset 7 + 1 + 1 = 9, and with the short form "1d"
    // the result is "candles-1d-BTC/USDT-bybit_linear".
    return std::string(pieces[0]) + "-" + std::string(zq_core::domain::short_form(*interval)) +
           topic.substr(pieces[0].size() + 1 + pieces[1].size());
}

}  // namespace

// A topic named twice would deliver each of its rows twice (every candle fed to the simulator twice, each fill
// doubled), in whichever of its interval's spellings. Named as the user wrote it.
std::optional<std::string> check_named_once(const std::vector<std::string>& topics, std::string_view kind) {
    // Runs parallel to topics: series[i] belongs to topics[i], which lets a position found in one
    // index the other below.
    std::vector<std::string> series;
    series.reserve(topics.size());
    for (const auto& topic : topics) series.push_back(series_of(topic));
    for (std::size_t i = 0; i < topics.size(); ++i) {
        // Searches only the entries before i, so a topic never matches itself. With the series A,
        // B, A the search at i = 2 stops at position 0; at i = 0 the range is empty. Reaching the
        // end of the range means no earlier topic names this series.
        const auto first = std::find(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(i), series[i]);
        if (first == series.begin() + static_cast<std::ptrdiff_t>(i)) continue;
        const std::string& earlier = topics[static_cast<std::size_t>(first - series.begin())];
        // The earlier spelling is added only where it differs: "candles-1d-..." followed by
        // "candles-d-..." names both, an exact repeat names the topic alone.
        const std::string also = earlier == topics[i] ? "" : fmt::format(" (as {})", as_written(earlier));
        return fmt::format("The {} topic {} is named twice{}: name each topic once", kind, as_written(topics[i]), also);
    }
    return std::nullopt;
}

}  // namespace bindings::python::models
