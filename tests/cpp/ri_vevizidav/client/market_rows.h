#pragma once

// The markets of a case that holds a row per road (a list read page after page, a record of an instrument listed
// since, a figure that does not read, a stream that comes back), checked against the registry of markets
// (zq_core/domain/exchange.h, `all_exchanges`): every market on the case's road has a row of its own, or is named
// among the markets without one, with why (another market's row reads it by the same code, it has nothing on that
// road, or its row is still to be written). A market the case does not name (one added since), a market named both
// ways, and one named without a row that is not on the road fail the case, each naming the market.
//
//     const std::vector<factory_test::WithoutRow> without = {
//         {{exchanges::BybitInverse, exchanges::BybitSpot}, "read by BybitLinear's readers (bybit/rest/...)"},
//     };
//     factory_test::expect_a_row_for_every_market(factory_test::rest_client_road("ListPaging"),
//                                                 factory_test::markets_of(lists), without);

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "ri_vevizidav/client/rest_client_factory.h"
#include "zq_core/domain/exchange.h"

namespace factory_test {

// The road of a case: its name, what puts a market on it, and whether a market is.
struct MarketRoad {
    std::string_view name;
    std::string_view on_it;  // "has a REST client", ...
    std::function<bool(zq_core::domain::Exchange)> holds;
};

// The road of the markets with a REST client (ri_vevizidav/client/rest_client_factory.h, `has_rest_client`).
inline MarketRoad rest_client_road(std::string_view name) {
    return {name, "has a REST client", &ri_vevizidav::client::has_rest_client};
}

// The markets of a case's rows, each row's `market`, in order.
template <class Row>
std::vector<zq_core::domain::Exchange> markets_of(const std::vector<Row>& rows) {
    std::vector<zq_core::domain::Exchange> markets;
    for (const Row& row : rows) markets.push_back(row.market);
    return markets;
}

// Markets without a row of their own on a road, and why.
struct WithoutRow {
    std::vector<zq_core::domain::Exchange> markets;
    std::string why;
};

inline void expect_a_row_for_every_market(const MarketRoad& road, const std::vector<zq_core::domain::Exchange>& rowed,
                                          const std::vector<WithoutRow>& without) {
    const auto has_row = [&](zq_core::domain::Exchange market) {
        return std::find(rowed.begin(), rowed.end(), market) != rowed.end();
    };
    std::vector<zq_core::domain::Exchange> said;
    for (const WithoutRow& entry : without) {
        EXPECT_FALSE(entry.why.empty()) << road.name << ": markets named without a row say why";
        for (const zq_core::domain::Exchange market : entry.markets) {
            const std::string name = platform::text::debug(market);
            EXPECT_FALSE(has_row(market)) << road.name << ": " << name << " has a row and is named without one";
            EXPECT_TRUE(road.holds(market)) << road.name << ": " << name << " is named without a row, but it "
                                            << "is not on the road (it no longer " << road.on_it << ")";
            EXPECT_EQ(std::count(said.begin(), said.end(), market), 0) << road.name << ": " << name << " named twice";
            said.push_back(market);
        }
    }
    for (const zq_core::domain::Exchange market : zq_core::domain::all_exchanges()) {
        if (!road.holds(market) || has_row(market)) continue;
        EXPECT_TRUE(std::find(said.begin(), said.end(), market) != said.end())
            << road.name << ": " << platform::text::debug(market) << " " << road.on_it << " and no row: give it its "
            << "rows, or name it among the markets without one, saying why";
    }
}

}  // namespace factory_test
