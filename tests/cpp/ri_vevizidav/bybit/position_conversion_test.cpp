// Bybit positions, wallet balances and funding rates as unified records.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/account_conversion.h"
#include "ri_vevizidav/bybit/models/position_conversion.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace ri_vevizidav::bybit::models {
namespace position_conversion_test {
namespace {

namespace json = platform::json;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::OptionType;
using zq_core::domain::PositionMargin;
using zq_core::domain::PositionSide;
using zq_core::domain::UnifiedBalance;
using zq_core::domain::UnifiedOptionInfo;
using zq_core::domain::UnifiedSymbolInfo;

// The records carry times as plain milliseconds while the conversions return UtcTime, so an
// expected time is built from the same raw number that went in: 1697682317038 stands in both the
// record and its check.
platform::text::UtcTime at_millis(std::int64_t millis) {
    return platform::text::UtcTime(std::chrono::milliseconds(millis));
}

// Keyed by the exchange's own symbol, which is what the conversions look up. BTCUSDT has no option
// details and the put has them, so one table serves the linear, the option and the refused-option
// cases. ETHUSDT has to stay out of it: StreamPosition relies on that lookup failing.
SymbolInfoMap symbols() {
    SymbolInfoMap table;
    UnifiedSymbolInfo linear;
    linear.symbol = {"BTC", "USDT"};
    table["BTCUSDT"] = linear;
    UnifiedSymbolInfo option;
    option.symbol = {"BTC", "USDC"};
    option.option_info = UnifiedOptionInfo{40000.0, "USDC", OptionType::Put, at_millis(1704412800000)};  // 2024-01-05
    table["BTC-5JAN24-40000-P"] = option;
    return table;
}

// A long of 2 at 100, worth 200. Trade mode, position index, leverage and liquidation price are
// left untouched, and StreamPosition reads their fallbacks from that: cross margin, one-way long,
// leverage 1 and liquidation price 0. Setting one of them here would change what that test proves.
Position stream_position(std::string symbol = "BTCUSDT") {
    Position p;
    p.symbol = std::move(symbol);
    p.side = "Buy";
    p.size = 2.0;
    p.entry_price = 100.0;
    p.position_value = 200.0;
    p.unrealised_pnl = 3.0;
    p.cum_realised_pnl = -1.0;
    p.updated_time = 1697682317038;
    return p;
}

TEST(BybitPositions, StreamPosition) {
    const SymbolInfoMap table = symbols();
    auto position = to_unified_position(stream_position(), exchanges::BybitLinear, table);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(position->position_side, PositionSide::OneWayLong);
    EXPECT_EQ(position->margin, PositionMargin::Cross);
    EXPECT_EQ(position->leverage, 1.0);
    // With no leverage reported the divisor is 1, so the whole position value is margin: 200 / 1 =
    // 200.
    EXPECT_EQ(position->initial_margin, 200.0);
    EXPECT_EQ(position->value, 200.0);
    EXPECT_EQ(position->cumulative_realized_pnl, -1.0);
    EXPECT_EQ(position->liquidation_price, 0.0);
    EXPECT_EQ(position->updated_time, at_millis(1697682317038));

    // Leverage 4 gives a quarter of the margin; a reported 0 or a negative leverage counts as absent.
    for (const auto& [leverage, margin] : {std::pair{4.0, 50.0}, std::pair{0.0, 200.0}, std::pair{-2.0, 200.0}}) {
        Position p = stream_position();
        p.leverage = leverage;
        const auto converted = to_unified_position(p, exchanges::BybitLinear, table);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->initial_margin, margin) << leverage;
        // A leverage of 0 must not surface as an infinity or a NaN either; isfinite rejects both,
        // whichever value the fallback picks.
        EXPECT_TRUE(std::isfinite(converted->leverage));
    }

    Position missing = stream_position("ETHUSDT");
    // An unknown symbol and an odd trade mode in one record show the order of the checks: the
    // message is about the symbol, so the lookup is judged before the mode.
    missing.trade_mode = 9;
    EXPECT_EQ(to_unified_position(missing, exchanges::BybitLinear, table).error().message(),
              "Cannot find symbol info for ETHUSDT in exchange bybit_linear");
    Position bad_mode = stream_position();
    bad_mode.trade_mode = 2;
    EXPECT_EQ(to_unified_position(bad_mode, exchanges::BybitLinear, table).error().message(), "invalid trade mode: 2");
}

TEST(BybitPositions, Sides) {
    struct Case {
        std::uint8_t index;
        const char* side;
        // Empty when position_side must return an error for the pair.
        std::optional<PositionSide> expected;
    };
    // At index 0 the side picks one-way long or short. At 1 and 2 it is again the side that
    // decides, not the index: {1, "Sell"} is a hedge short. "None" or an empty side means closed
    // even at index 7, so the side is looked at before the index is refused. Sides are matched
    // with their case, hence "buy" fails, and its message names the index 0 although the side is
    // what did not match.
    const Case cases[] = {
        {0, "Buy", PositionSide::OneWayLong},
        {0, "Sell", PositionSide::OneWayShort},
        {1, "Buy", PositionSide::HedgeLong},
        {2, "Sell", PositionSide::HedgeShort},
        {1, "Sell", PositionSide::HedgeShort},
        {7, "None", PositionSide::Closed},
        {7, "", PositionSide::Closed},
        {3, "Buy", std::nullopt},
        {0, "buy", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto side = position_side(c.index, c.side);
        if (c.expected) {
            // A std::uint8_t would be streamed as a character, so the index is widened to int to
            // be readable in a failure.
            EXPECT_EQ(side, *c.expected) << int(c.index) << c.side;
        } else {
            ASSERT_FALSE(side);
            EXPECT_EQ(side.error().message(), "invalid position index: " + std::to_string(c.index));
        }
    }
    EXPECT_EQ(position_margin(1), PositionMargin::Isolated);
}

TEST(BybitPositions, StreamOptionPosition) {
    const SymbolInfoMap table = symbols();
    const auto option = to_unified_position(stream_position("BTC-5JAN24-40000-P"), exchanges::BybitOption, table);
    ASSERT_TRUE(option);
    // The base is what stands before the first dash and the quote is all the rest of the exchange
    // symbol. The table's own pair, BTC and USDC, is not what comes out: it would be the same for
    // every strike and expiry.
    EXPECT_EQ(option->symbol, CurrencyPair("BTC", "5JAN24-40000-P"));

    // Without option details: the symbol is named, not the whole table.
    const auto refused = to_unified_position(stream_position(), exchanges::BybitOption, table);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "invalid option info: BTCUSDT");

    PositionInfo rest;
    rest.symbol = "BTC-5JAN24-40000-P";
    rest.side = "Sell";
    rest.size = 1.0;
    // The REST list names the option as the stream does: the pair its orders take.
    EXPECT_EQ(to_unified_position(rest, exchanges::BybitOption, table)->symbol, CurrencyPair("BTC", "5JAN24-40000-P"));
}

TEST(BybitPositions, RestPosition) {
    KN_LOAD_FIXTURE(body, "bybit/v5/position/list.inverse.response.json");
    const auto read = json::from_str<Response<GetPositionResult>>(*body);
    ASSERT_TRUE(read);
    SymbolInfoMap table;
    table["BTCUSD"].symbol = {"BTC", "USD"};
    // The fixture must hold at least one position, as the first is taken without a size check.
    const auto position = to_unified_position(read->result.list[0], exchanges::BybitInverse, table);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->symbol, CurrencyPair("BTC", "USD"));
    EXPECT_EQ(position->position_side, PositionSide::OneWayShort);
    EXPECT_EQ(position->quantity, 300.0);
    EXPECT_EQ(position->entry_price, 27464.50441675);
    EXPECT_EQ(position->leverage, 10.0);
    // In the coin, as Bybit tells it ("positionIM"): never 300 contracts × the price.
    EXPECT_EQ(position->initial_margin, 0.00010923);
    EXPECT_EQ(position->liquidation_price, 0.0);
    EXPECT_EQ(position->cumulative_realized_pnl, -0.00096902);
    EXPECT_EQ(position->updated_time, at_millis(1697673600012));
    EXPECT_EQ(position->exchange, exchanges::BybitInverse);

    // Only symbol, side and size are set, to show how absent figures come out. Entry price and
    // initial margin become 0.0, while realized profit and update time stay empty, so a caller can
    // tell "not reported" from zero for those two only.
    PositionInfo sparse;
    sparse.symbol = "BTCUSD";
    sparse.side = "Buy";
    sparse.size = 5.0;
    const auto defaults = to_unified_position(sparse, exchanges::BybitInverse, table);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->entry_price, 0.0);
    EXPECT_EQ(defaults->initial_margin, 0.0);
    EXPECT_EQ(defaults->cumulative_realized_pnl, std::nullopt);
    EXPECT_EQ(defaults->updated_time, std::nullopt);

    // The side test comes before the lookup.
    sparse.symbol = "UNKNOWN";
    EXPECT_EQ(to_unified_position(sparse, exchanges::BybitInverse, table).error().message(),
              "cannot find symbol info for symbol: UNKNOWN");
    // The symbol is still UNKNOWN here, so both checks would fail, and the side's message wins.
    // The index 0 in it is the untouched default.
    sparse.side = "Long";
    EXPECT_EQ(to_unified_position(sparse, exchanges::BybitInverse, table).error().message(),
              "invalid position index: 0");
}

// Each coin's balance holds that coin's figures: its equity as its margin balance, what its orders and positions
// hold as its margins; the account's totals (USD on a unified account) are no coin's.
TEST(BybitAccount, Balances) {
    KN_LOAD_FIXTURE(body, "bybit/v5/account/wallet-balance.response.json");
    const auto read = json::from_str<Response<GetBalanceResult>>(*body);
    ASSERT_TRUE(read);
    const auto balances = to_unified_balance(read->result, exchanges::BybitLinear);
    ASSERT_EQ(balances.size(), 1u);
    // Figures reported as zero arrive as 0.0, not as empty optionals; compare ETH below, whose
    // margins are not reported at all.
    EXPECT_EQ(balances[0], (UnifiedBalance{exchanges::BybitLinear, "BTC", 0.0, 0.0, 0.0, 0.0, 0.0}));

    // An inverse account: 0.00102964 BTC beside the account's 9684.46 USD.
    GetBalanceFullData inverse{
        .total_margin_balance = 9684.46297164, .total_initial_margin = 12.5, .total_maintenance_margin = 3.0};
    inverse.coin = {GetBalanceData{.coin = "BTC",
                                   .equity = 0.00102964,
                                   .wallet_balance = 0.001,
                                   .available_to_withdraw = 0.0008,
                                   .total_order_im = 0.00002,
                                   .total_position_im = 0.0001,
                                   .total_position_mm = 0.00001},
                    GetBalanceData{.coin = "ETH", .wallet_balance = 7.0}};
    // A second account in the same answer. Its coins follow the first account's in one flat list,
    // which is why "C" is expected at index 2.
    GetBalanceFullData second;
    second.coin = {GetBalanceData{.coin = "C", .total_position_im = 0.5}};
    const auto all = to_unified_balance(GetBalanceResult{{inverse, second}}, exchanges::BybitInverse);
    ASSERT_EQ(all.size(), 3u);
    // The initial margin is the sum of what orders and positions hold: 0.00002 + 0.0001 = 0.00012.
    // The account's 12.5 and 3.0 must not show up in any coin.
    EXPECT_EQ(all[0], (UnifiedBalance{exchanges::BybitInverse, "BTC", 0.001, 0.0008, 0.00012, 0.00102964, 0.00001}));
    // With only a wallet balance given, the available amount falls back to 0.0, but the three
    // margin figures stay empty.
    EXPECT_EQ(all[1],
              (UnifiedBalance{exchanges::BybitInverse, "ETH", 7.0, 0.0, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(all[2].coin, "C");
    // One of the two parts is enough: the order margin is absent here and counts as zero beside
    // 0.5. Only when both are missing, as for ETH, is the sum empty.
    EXPECT_EQ(all[2].initial_margin, 0.5);
}

TEST(BybitAccount, FundingRate) {
    KN_LOAD_FIXTURE(body, "bybit/v5/market/tickers.inverse.response.json");
    const auto read = json::from_str<Response<GetFundingRateResult>>(*body);
    ASSERT_TRUE(read);
    SymbolInfoMap table;
    table["BTCUSD"].symbol = {"BTC", "USD"};
    const auto rate = to_unified_funding_rate(read->result.list[0], exchanges::BybitInverse, table);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->symbol, CurrencyPair("BTC", "USD"));
    EXPECT_EQ(rate->funding_rate, 0.0001);
    EXPECT_EQ(rate->mark_price, 114898.43);
    EXPECT_EQ(rate->index_price, 114890.92);
    EXPECT_EQ(rate->next_funding_time, at_millis(1760371200000));
    // An empty table makes the lookup fail, and the message names the exchange's symbol, since no
    // unified pair could be formed.
    EXPECT_EQ(to_unified_funding_rate(read->result.list[0], exchanges::BybitInverse, {}).error().message(),
              "cannot find symbol info for symbol: BTCUSD");
}

}  // namespace
}  // namespace position_conversion_test
}  // namespace ri_vevizidav::bybit::models
