/*
 * Keeps response headers in one flat vector, grouped by name, so a lookup is a linear scan whose
 * first match is the earliest value. `append` lowers a name before looking for its group, while
 * the lookups fold case on both sides and take any spelling. The views they return point into the
 * entries, so a later `append` or the end of the map can leave them dangling.
 */
#include "zq_core/client/rest/header_map.h"

#include <algorithm>

#include "platform/text/debug.h"

namespace zq_core::client::rest {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

void HeaderMap::append(std::string_view name, std::string value) {
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
    // Values of one name stay together: insert after the last entry of the same name.
    auto last = std::find_if(entries_.rbegin(), entries_.rend(), [&](const Entry& e) { return e.name == lowered; });
    if (last == entries_.rend()) {
        entries_.push_back(Entry{std::move(lowered), std::move(value)});
    } else {
        // `base()` of a reverse iterator is one past the element found: with entries [a, a, b],
        // another a matches index 1 and goes in at index 2, before b.
        entries_.insert(last.base(), Entry{std::move(lowered), std::move(value)});
    }
}

std::optional<std::string_view> HeaderMap::get(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (equals_ignoring_case(e.name, name)) return std::string_view(e.value);
    }
    return std::nullopt;
}

std::vector<std::string_view> HeaderMap::get_all(std::string_view name) const {
    std::vector<std::string_view> out;
    for (const Entry& e : entries_) {
        if (equals_ignoring_case(e.name, name)) out.emplace_back(e.value);
    }
    return out;
}

void HeaderMap::write_debug(std::string& out) const {
    out.push_back('{');
    bool first = true;
    for (const Entry& e : entries_) {
        if (!first) out.append(", ");
        first = false;
        platform::text::write_debug(out, std::string_view(e.name));
        out.append(": ");
        platform::text::write_debug(out, std::string_view(e.value));
    }
    out.push_back('}');
}

}  // namespace zq_core::client::rest
