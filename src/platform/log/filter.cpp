/*
 * Decides which log level passes for a target, and converts such rules from and to a
 * comma-separated text. A filter is a default threshold plus a list of prefix rules; parse fills
 * both through set_default and set, and level_for searches the list on each query. The list holds
 * a prefix at most once as long as rules are added through set, and it keeps the order in which
 * prefixes first appeared.
 */
#include "platform/log/filter.h"

#include <algorithm>
#include <cctype>

namespace platform::log {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool target_matches(std::string_view target, std::string_view prefix) noexcept {
    if (!target.starts_with(prefix)) return false;
    // The remainder must be empty or start a new path segment: for prefix "a", "a::b" leaves "::b"
    // and matches, while "ab" leaves "b" and doesn't.
    const std::string_view rest = target.substr(prefix.size());
    return rest.empty() || rest.starts_with("::");
}

// Starts from an Info default, which an empty text leaves unchanged. The first bad item ends the
// parse with an error, and the rules read before it are discarded.
std::expected<Filter, FilterParseError> Filter::parse(std::string_view directives) {
    Filter filter(LevelFilter::Info);
    std::size_t start = 0;
    while (start <= directives.size()) {
        // Without a further comma the item runs to the end of the text, and start then lands one
        // past the size, which ends the loop. For "info" comma is 4 and start becomes 5.
        const std::size_t comma = std::min(directives.find(',', start), directives.size());
        const std::string_view item = trim(directives.substr(start, comma - start));
        start = comma + 1;
        if (item.empty()) continue;
        if (item.find('/') != std::string_view::npos) {
            return std::unexpected(FilterParseError("unsupported log directive `" + std::string(item) + "`"));
        }
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            // Level names are tried first, so a bare "debug" sets the default and can't name a
            // target.
            if (const auto level = parse_level_filter(item)) {
                filter.set_default(*level);
            } else {
                filter.set(item, LevelFilter::Trace);
            }
            continue;
        }
        const std::string_view target = trim(item.substr(0, equals));
        const std::string_view level_text = trim(item.substr(equals + 1));
        if (target.empty()) {
            return std::unexpected(FilterParseError("missing target in log directive `" + std::string(item) + "`"));
        }
        const auto level = parse_level_filter(level_text);
        if (!level) {
            return std::unexpected(FilterParseError("invalid log level `" + std::string(level_text) +
                                                    "` in log directive `" + std::string(item) + "`"));
        }
        filter.set(target, *level);
    }
    return filter;
}

Filter& Filter::set(std::string_view prefix, LevelFilter level) {
    for (Rule& rule : rules_) {
        if (rule.prefix == prefix) {
            rule.level = level;
            return *this;
        }
    }
    rules_.push_back(Rule{std::string(prefix), level});
    return *this;
}

LevelFilter Filter::level_for(std::string_view target) const noexcept {
    const Rule* best = nullptr;
    for (const Rule& rule : rules_) {
        // Prefixes of equal length that match the same target are identical, so set's uniqueness
        // rules out ties.
        if (target_matches(target, rule.prefix) && (best == nullptr || rule.prefix.size() > best->prefix.size())) {
            best = &rule;
        }
    }
    return best != nullptr ? best->level : default_level_;
}

// set_filter publishes this value for the quick test in enabled, so it must cover the rules too:
// "off,kestrelon=info" gives Info, not Off.
LevelFilter Filter::max_level() const noexcept {
    LevelFilter most = default_level_;
    for (const Rule& rule : rules_) most = std::max(most, rule.level);
    return most;
}

std::string Filter::to_directives() const {
    std::string out = lower(level_filter_name(default_level_));
    for (const Rule& rule : rules_) {
        out += ',';
        out += rule.prefix;
        out += '=';
        out += lower(level_filter_name(rule.level));
    }
    return out;
}

}  // namespace platform::log
