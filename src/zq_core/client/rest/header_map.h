#pragma once

// The header map of a received response: lower-case names in the order each first arrived, with all
// values of one name kept together in their order of arrival.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq_core::client::rest {

class HeaderMap {
public:
    struct Entry {
        std::string name;  // lower case
        std::string value;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    HeaderMap() = default;

    // Adds one value; the name is lower-cased, and the value joins the other values of its name.
    void append(std::string_view name, std::string value);

    // The first value of the name (compared without regard to case), or nothing.
    std::optional<std::string_view> get(std::string_view name) const;
    // Every value of the name, in order of arrival.
    std::vector<std::string_view> get_all(std::string_view name) const;

    // One entry per value, grouped by name in first-arrival order.
    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    // {"name": "value", "name": "value2"}; "{}" when empty.
    void write_debug(std::string& out) const;

    friend bool operator==(const HeaderMap&, const HeaderMap&) = default;

private:
    std::vector<Entry> entries_;
};

}  // namespace zq_core::client::rest
