// The table of markets of docs/markets.md against the factory: a row per market, in position order,
// whose REST client and order, position and wallet streams are those the factory builds. Its Python column is
// checked by the Python tests (tests/python/models/test_enums.py), which see the module.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/client/rest_client_factory.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::client {
namespace markets_table_test {
namespace {

constexpr std::string_view kHeader =
    "| market | written | Python | REST client | order stream | position stream | wallet stream | what it is |";

// A row's cells, without the bars around them.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        const auto first = cell.find_first_not_of(' ');
        const auto last = cell.find_last_not_of(' ');
        out.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return out;
}

std::string mark(bool has) { return has ? "yes" : "—"; }

TEST(MarketsTable, TheTableOfMarketsIsWhatTheFactoryBuilds) {
    std::ifstream page(support::source_root() / "docs" / "markets.md");
    ASSERT_TRUE(page) << "docs/markets.md missing at " << support::source_root();
    std::vector<std::vector<std::string>> rows;
    bool in_table = false;
    for (std::string line; std::getline(page, line);) {
        if (line == kHeader) {
            in_table = true;
            std::getline(page, line);  // the line under the header
        } else if (in_table && line.starts_with("|")) {
            rows.push_back(cells(line));
        } else if (in_table) {
            break;
        }
    }
    ASSERT_TRUE(in_table) << "docs/markets.md has no table headed " << kHeader;

    // The table as the factory has it, the Python column and the words of the last as the page writes them (the
    // one checked elsewhere, the other prose); on a difference, the rows to write are printed whole.
    std::string expected, found;
    const auto written = [&](std::size_t row, std::size_t cell) {
        return row < rows.size() && cell < rows[row].size() ? rows[row][cell] : std::string("?");
    };
    std::size_t at = 0;
    for (const auto exchange : zq_core::domain::all_exchanges()) {
        expected += "| `" + platform::text::debug(exchange) + "` | `" + platform::text::display(exchange) + "` | " +
                    written(at, 2) + " | " + mark(has_rest_client(exchange)) + " | " +
                    mark(has_order_update_listener(exchange)) + " | " + mark(has_position_listener(exchange)) + " | " +
                    mark(has_wallet_listener(exchange)) + " | " + written(at, 7) + " |\n";
        ++at;
    }
    for (const auto& row : rows) {
        found += "|";
        for (const auto& cell : row) found += " " + cell + " |";
        found += "\n";
    }
    EXPECT_EQ(found, expected) << "the table of markets of docs/markets.md differs from the factory; its rows are:\n"
                               << expected;
}

}  // namespace
}  // namespace markets_table_test
}  // namespace ri_vevizidav::client
