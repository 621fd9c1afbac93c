/*
 * Reads a double from a JSON number or from text with its commas dropped, and writes it as text.
 */
#include <gtest/gtest.h>

#include "example_records.h"

namespace platform::json::testing {

Result NumberOrText::read(ValueRef value, double& out) {
    if (value.is_number()) {
        out = value.number_as_double();
        return {};
    }
    if (value.is_string()) {
        std::string text;
        for (char c : value.as_string()) {
            if (c != ',') text.push_back(c);
        }
        try {
            std::size_t used = 0;
            out = std::stod(text, &used);
            // std::stod stops at the first character it can't use: "12x" uses 2 of 3 characters
            // and ends in the error below.
            if (used == text.size()) return {};
        } catch (...) {}
        return std::unexpected(Error::custom("invalid float literal"));
    }
    return std::unexpected(Error::untagged_no_match("StringOrFloat"));
}

void NumberOrText::write(Output& out, const double& value) { out.string(text::float_display(value)); }

}  // namespace platform::json::testing
