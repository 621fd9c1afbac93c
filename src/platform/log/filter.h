#pragma once

// Which events pass: a default threshold plus per-target rules.
//
// A rule names a target prefix; it applies to that target and to every target below it in the
// module path ("kestrelon" covers "kestrelon" and "kestrelon::runtime", not "kestrelonx"). The
// most specific (longest) matching rule decides; with no matching rule the default applies.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/level.h"
#include "platform/text/display.h"

namespace platform::log {

// A directive list that `Filter::parse` could not read; `text()` says which part and why.
class FilterParseError {
public:
    explicit FilterParseError(std::string text) : text_(std::move(text)) {}
    [[nodiscard]] const std::string& text() const noexcept { return text_; }
    friend bool operator==(const FilterParseError&, const FilterParseError&) = default;

private:
    std::string text_;
};

class Filter {
public:
    struct Rule {
        std::string prefix;
        LevelFilter level;
        friend bool operator==(const Rule&, const Rule&) = default;
    };

    explicit Filter(LevelFilter default_level = LevelFilter::Info) noexcept : default_level_(default_level) {}

    // Reads comma-separated directives in the env-logger style:
    //   "info"               sets the default threshold;
    //   "kestrelon=debug"    sets the threshold of a target and its children;
    //   "kestrelon"          a bare target lets everything of it through (trace).
    // Blanks around items are ignored, as are empty items; a later directive for the same target
    // (or a later default) replaces the earlier one. Example: "off,kestrelon=info,zq_core=info".
    [[nodiscard]] static std::expected<Filter, FilterParseError> parse(std::string_view directives);

    // Adds or replaces the rule of `prefix`.
    Filter& set(std::string_view prefix, LevelFilter level);
    Filter& set_default(LevelFilter level) noexcept {
        default_level_ = level;
        return *this;
    }

    [[nodiscard]] LevelFilter default_level() const noexcept { return default_level_; }
    [[nodiscard]] const std::vector<Rule>& rules() const noexcept { return rules_; }

    // The threshold that applies to `target`.
    [[nodiscard]] LevelFilter level_for(std::string_view target) const noexcept;
    [[nodiscard]] bool enabled(Level level, std::string_view target) const noexcept {
        return passes(level, level_for(target));
    }
    // The most verbose threshold of the default and all rules: nothing more verbose can pass.
    [[nodiscard]] LevelFilter max_level() const noexcept;

    // Directives that `parse` reads back into an equal filter, e.g. "off,kestrelon=info".
    [[nodiscard]] std::string to_directives() const;

    friend bool operator==(const Filter&, const Filter&) = default;

private:
    LevelFilter default_level_;
    std::vector<Rule> rules_;
};

// True when `target` is `prefix` or lies below it ("a::b" is below "a", "ab" is not).
[[nodiscard]] bool target_matches(std::string_view target, std::string_view prefix) noexcept;

}  // namespace platform::log

template <>
struct platform::text::Display<platform::log::FilterParseError> {
    static void write(std::string& out, const platform::log::FilterParseError& error) { out.append(error.text()); }
};
