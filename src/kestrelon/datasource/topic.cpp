/*
 * Cuts market-data topics at their hyphens to read the interval and the pair, and rewrites
 * intervals the service would not read. ServiceTopics runs each topic through service_topic once,
 * at construction, and remembers the changed ones, so that run_name can later turn a name in an
 * answer back into the run's spelling. The parts are views into the caller's topic, so that text
 * must outlive them.
 */
#include "kestrelon/datasource/topic.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace kestrelon::datasource {

namespace {

// The n-th (0-based) hyphen-separated part of the topic.
std::optional<std::string_view> topic_part(std::string_view topic, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t part = 0;; ++part) {
        const std::size_t end = topic.find('-', start);
        // Without a further hyphen the rest of the topic is the part; "a--b" has an empty part 1,
        // which is not the same as none.
        if (part == index) return topic.substr(start, end == std::string_view::npos ? end : end - start);
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

// Whether the protocol reads `text` as an interval: a whole number of minutes, or of the unit after it ("m", "h",
// "d", "w", "M"), or "D", "W", "M" alone.
bool service_reads(std::string_view text) {
    if (text == "D" || text == "W" || text == "M") return true;
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) ++digits;
    // A leading zero is refused, so "0m" and "01h" are left to interval_from_text.
    if (digits == 0 || text[0] == '0') return false;
    const std::string_view unit = text.substr(digits);
    return unit.empty() || (unit.size() == 1 && std::string_view("mhdwM").find(unit[0]) != std::string_view::npos);
}

// Whether the topic's first part is "candles", in any letter case (as the run's checks take it).
bool is_candle_topic(std::string_view topic) {
    constexpr std::string_view word = "candles-";
    // The size check comes first because std::equal reads as many characters of the topic as the
    // word has.
    return topic.size() > word.size() && std::equal(word.begin(), word.end(), topic.begin(), [](char expected, char c) {
               return std::tolower(static_cast<unsigned char>(c)) == expected;
           });
}

}  // namespace

std::string service_topic(std::string_view topic) {
    const auto part = topic_part(topic, 1);
    // An interval the protocol already reads is kept letter for letter, not brought to its short
    // form.
    if (!is_candle_topic(topic) || !part || service_reads(*part)) return std::string(topic);
    const auto interval = zq_core::domain::interval_from_text(*part);
    if (!interval) return std::string(topic);
    // The part points into the topic, so the difference is its offset: in "candles-1D-BTC/USDT-x"
    // it is 8, and "1D" gives way to "1d" between "candles-" and "-BTC/USDT-x".
    const std::size_t start = part->data() - topic.data();
    std::string asked(topic.substr(0, start));
    asked.append(zq_core::domain::short_form(*interval));
    asked.append(topic.substr(start + part->size()));
    return asked;
}

ServiceTopics::ServiceTopics(const std::vector<std::string>& topics) {
    asked_.reserve(topics.size());
    for (const auto& topic : topics) {
        asked_.push_back(service_topic(topic));
        if (asked_.back() != topic) renamed_.emplace_back(asked_.back(), topic);
    }
}

std::string_view ServiceTopics::run_name(std::string_view named) const {
    // When several spellings were asked for under one text, the first in the run's order is
    // returned.
    for (const auto& [asked, run] : renamed_) {
        if (asked == named) return run;
    }
    return named;
}

std::expected<zq_core::domain::CurrencyPair, zq_core::domain::GeneralError> currency_pair_from_topic(
    std::string_view topic) {
    const auto refuse = [&] {
        return std::unexpected(
            zq_core::domain::GeneralError("Invalid topic passed in for candle topic: " + std::string(topic)));
    };
    const auto pair = topic_part(topic, 2);
    if (!pair) return refuse();
    const std::size_t slash = pair->find('/');
    if (slash == std::string_view::npos) return refuse();
    // Only the first two pieces count, as "BTC/USDT/X" names BTC/USDT.
    std::string_view quote = pair->substr(slash + 1);
    // With no second slash, find gives npos and the whole quote stays.
    quote = quote.substr(0, quote.find('/'));
    return zq_core::domain::CurrencyPair(std::string(pair->substr(0, slash)), std::string(quote));
}

std::expected<zq_core::domain::Interval, zq_core::domain::GeneralError> interval_from_topic(std::string_view topic) {
    const auto part = topic_part(topic, 1);
    if (part) {
        if (auto interval = zq_core::domain::interval_from_text(*part)) return *interval;
    }
    return std::unexpected(zq_core::domain::GeneralError("Invalid interval from topic."));
}

}  // namespace kestrelon::datasource
