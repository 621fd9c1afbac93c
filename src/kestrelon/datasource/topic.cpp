#include "kestrelon/datasource/topic.h"

#include <optional>
#include <string>

namespace kestrelon::datasource {

namespace {

// The n-th (0-based) hyphen-separated part of the topic.
std::optional<std::string_view> topic_part(std::string_view topic, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t part = 0;; ++part) {
        const std::size_t end = topic.find('-', start);
        if (part == index) return topic.substr(start, end == std::string_view::npos ? end : end - start);
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

}  // namespace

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
