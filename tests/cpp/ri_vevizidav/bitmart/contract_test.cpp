// Bitmart's futures contract details (its documented answer) through reader, writer and the unified rules of the
// linear and the inverse market, and the futures balances (Binance's USD-M account body).

#include <gtest/gtest.h>

#include <limits>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/bitmart/models/contract.h"
#include "ri_vevizidav/bitmart/models/contract_rules.h"
#include "ri_vevizidav/bitmart/models/futures_balance.h"
#include "ri_vevizidav/bitmart/rest/market.h"
#include "support/bitmart_stand_in.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/bitmart.h"

namespace contract_test {
namespace {

namespace json = platform::json;
using namespace ri_vevizidav::bitmart;
using namespace ri_vevizidav::bitmart::models::futures;
using namespace zq_core::domain;

// Expected as the largest order value where a market sets no bound.
constexpr double unlimited = std::numeric_limits<double>::max();

// Adds a contract to the documented list by putting it before the last "]" of the text, so [A]
// becomes [A,B]. This needs a list that is not empty, because a comma is always written first, and
// no other array closing after it. The contract is inserted unchecked, which lets the failure
// table pass incomplete ones.
std::string with_contract(const std::string& documented, const std::string& contract) {
    std::string text = documented;
    text.insert(text.rfind(']'), "," + contract);
    return text;
}

// Follows one answer through reading, writing and reading again, then does the same with a second
// contract full of unusual values.
TEST(BitmartContracts, DocumentedAnswerReadsAndRoundTrips) {
    KN_LOAD_FIXTURE(text, "bitmart/futures/01-contract-details.response.json");
    auto response = json::from_str<ContractResponse>(*text);
    ASSERT_TRUE(response) << response.error().display();
    EXPECT_EQ(response->code, 1000);
    EXPECT_EQ(response->trace, "");  // the documented envelope has none
    ASSERT_EQ(response->data.symbols.size(), 1u);
    const SymbolInfoResult& btc = response->data.symbols[0];
    EXPECT_EQ(btc.symbol, "BTCUSDT");
    EXPECT_EQ(btc.product_type, 1);
    EXPECT_EQ(btc.open_timestamp, 1594080000000u);
    EXPECT_EQ(btc.base_asset, "BTC");
    EXPECT_EQ(btc.quote_asset, "USDT");
    EXPECT_EQ(btc.last_price, 67123.4);
    EXPECT_EQ(btc.contract_size, 0.001);
    EXPECT_EQ(btc.price_precision, 0.1);
    EXPECT_EQ(btc.max_volume, 1000000.0);
    EXPECT_EQ(btc.min_volume, 1.0);
    EXPECT_EQ(btc.open_interest_value, 823456789.12);

    // The cache's text: the records' own keys, the amounts as text, the skipped keys gone; it reads back equal.
    const std::string written = json::to_string(*response);
    // With a start position of 0, rfind can match only at the beginning, so this tests a prefix
    // and with it the order of the keys.
    EXPECT_EQ(written.rfind(R"({"code":1000,"message":"OK","trace":"","data":{"symbols":[{"symbol":"BTCUSDT",)", 0), 0u)
        << written;
    // Amounts are held as double but written as text, here "67123.4".
    EXPECT_NE(written.find(R"("base_asset":"BTC","quote_asset":"USDT","last_price":"67123.4",)"), std::string::npos)
        << written;
    EXPECT_EQ(written.find("market_max_volume"), std::string::npos) << written;
    EXPECT_EQ(json::from_str<ContractResponse>(written).value(), *response);

    // Numbers and texts read alike; special values are written as text and read back.
    auto odd = json::from_str<ContractResponse>(with_contract(
        *text, R"({"symbol":"X","product_type":255,"open_timestamp":0,"expire_timestamp":0,"settle_timestamp":0,)"
               R"("base_asset":"X","quote_asset":"Y","last_price":27000.5,"volume_24h":"1,234.5",)"
               R"("turnover_24h":"INF","index_price":1e300,"index_name":"","contract_size":1,"min_leverage":1,)"
               R"("max_leverage":1,"price_precision":0,"vol_precision":1,"max_volume":1,"min_volume":1,)"
               R"("funding_rate":0,"expected_funding_rate":0,"open_interest":0,"open_interest_value":0})"));
    ASSERT_TRUE(odd) << odd.error().display();
    // Index 1, because with_contract appends behind the documented contract. The comma in
    // "1,234.5" is dropped, "INF" becomes infinity, and 255 is accepted as a product type, one
    // below the value the failure table rejects.
    const SymbolInfoResult& x = odd->data.symbols[1];
    EXPECT_EQ(x.last_price, 27000.5);
    EXPECT_EQ(x.volume_24h, 1234.5);
    EXPECT_EQ(x.turnover_24h, std::numeric_limits<double>::infinity());
    // Infinity equals itself, so whole records can be compared even with this value in them.
    EXPECT_EQ(json::from_str<ContractResponse>(json::to_string(*odd)).value(), *odd);
}

TEST(BitmartContracts, ReadingFailuresTable) {
    KN_LOAD_FIXTURE(text, "bitmart/futures/01-contract-details.response.json");
    // Together with rest this forms a complete contract that lacks only "last_price", so a failure
    // with these two parts is due to the price put between them.
    const std::string head = R"({"symbol":"X","product_type":1,"open_timestamp":0,"expire_timestamp":0,)"
                             R"("settle_timestamp":0,"base_asset":"X","quote_asset":"Y",)";
    const std::string rest = R"("volume_24h":1,"turnover_24h":1,"index_price":1,"index_name":"X","contract_size":1,)"
                             R"("min_leverage":1,"max_leverage":1,"price_precision":1,"vol_precision":1,)"
                             R"("max_volume":1,"min_volume":1,"funding_rate":0,"expected_funding_rate":0,)"
                             R"("open_interest":0,"open_interest_value":0})";
    // The short records fail at the offending field before their missing fields are noticed. An
    // amount may be a number or text, but null and empty text are errors, and a timestamp given as
    // text is refused. "base_currency" is read as a second name of "base_asset", so having both
    // counts as a duplicate.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {with_contract(*text, head + R"("last_price":null,)" + rest),
         "data did not match any variant of untagged enum StringOrFloat"},
        {with_contract(*text, head + R"("last_price":"",)" + rest), "error while parsing a float"},
        {with_contract(*text, R"({"symbol":"X","product_type":256})"), "invalid value"},
        {with_contract(*text, R"({"symbol":"X","product_type":1,"open_timestamp":"1"})"), "invalid type: string"},
        {with_contract(*text, R"({"symbol":"X","base_asset":"X","base_currency":"X"})"),
         "duplicate field `base_asset`"},
        {with_contract(*text, R"({"last_price":"1"})"), "missing field `symbol`"},
        {R"({"code":1000,"message":"OK","data":null})", "invalid type: null"},
        {R"({"code":1000,"message":"OK","data":{}})", "missing field `symbols`"},
    };
    for (const auto& [body, message] : cases) {
        auto read = json::from_str<ContractResponse>(body);
        ASSERT_FALSE(read) << body;
        // Looks for a fragment, so the message may say more around it.
        EXPECT_NE(read.error().message().find(message), std::string::npos) << read.error().message();
    }
    // Renames the key in an otherwise complete contract; 12 is the length of the key with its
    // quotes. The unknown name is not what gets reported, the missing one is.
    std::string no_index = *text;
    no_index.replace(no_index.find(R"("index_name")"), 12, R"("other_name")");
    EXPECT_NE(json::from_str<ContractResponse>(no_index).error().message().find("missing field `index_name`"),
              std::string::npos);
}

// One contract list, two markets: the quantity bounds are the market's, the rest alike.
TEST(BitmartContracts, LinearAndInverseRulesSideBySide) {
    KN_LOAD_FIXTURE(text, "bitmart/futures/01-contract-details.response.json");
    auto response = json::from_str<ContractResponse>(with_contract(*text, support::bitmart_btc_usd_contract));
    ASSERT_TRUE(response) << response.error().display();
    // One expected row of unified rules for a symbol on one market. The market pointer supplies
    // the exchange and the way bounds are computed.
    struct Case {
        const FuturesMarket* market;
        std::string symbol;
        CurrencyPair pair;
        std::uint8_t quantity_precision, price_precision;
        double tick_size, min_qty, max_qty, min_amount, max_amount, quanto_multiplier;
    };
    // BTCUSDT has volumes 1 to 1000000 and a contract size of 0.001: linear multiplies them to
    // 0.001 and 1000, inverse keeps them as they are. For BTCUSD the size is 1, so both markets
    // agree. The precisions are the decimals of the steps: 0.001 gives 3, 0.1 and 0.5 give 1.
    const std::vector<Case> cases = {
        // The volumes bound the quantity in the unit orders take (coins on linear, contracts on inverse); no
        // bound on an order's value.
        {&linear_market, "BTCUSDT", {"BTC", "USDT"}, 3, 1, 0.1, 0.001, 1000, 0, unlimited, 0.001},
        {&inverse_market, "BTCUSDT", {"BTC", "USDT"}, 3, 1, 0.1, 1, 1000000, 0, unlimited, 0.001},
        {&linear_market, "BTCUSD", {"BTC", "USD"}, 0, 1, 0.5, 1, 10000, 0, unlimited, 1},
        {&inverse_market, "BTCUSD", {"BTC", "USD"}, 0, 1, 0.5, 1, 10000, 0, unlimited, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol + " " + std::string(c.market->row.log_target));
        const auto table = to_unified_symbol_info(response->data, c.market->row.exchange, c.market->bounds, "t");
        // Both contracts appear on either market; the conversion does not sort them by linear or
        // inverse.
        ASSERT_EQ(table.size(), 2u);
        const UnifiedSymbolInfo& info = table.at(c.symbol);
        EXPECT_EQ(info.symbol, c.pair);
        EXPECT_EQ(info.quantity_precision, c.quantity_precision);
        EXPECT_EQ(info.price_precision, c.price_precision);
        EXPECT_EQ(info.tick_size, c.tick_size);
        EXPECT_EQ(info.min_qty, c.min_qty);
        EXPECT_EQ(info.max_qty, c.max_qty);
        EXPECT_EQ(info.min_amount, c.min_amount);
        EXPECT_EQ(info.max_amount, c.max_amount);
        EXPECT_EQ(info.quanto_multiplier, c.quanto_multiplier);
        EXPECT_FALSE(info.option_info.has_value());
        EXPECT_EQ(info.exchange, c.market->row.exchange);
    }

    // A later contract of one symbol replaces an earlier one; one whose steps have no decimal form is left out
    // with a WARN naming it.
    SymbolInfoResult later = response->data.symbols[0];
    // Differs from the first BTCUSDT in the minimum only and is appended after it. The linear rule
    // gives 7 x 0.001 = 0.007, which the last check expects in place of 0.001.
    later.min_volume = 7;
    SymbolInfoResult infinite = response->data.symbols[0];
    infinite.symbol = "INFUSDT";
    // An infinite contract size has no count of decimals, so no quantity precision can be derived
    // from it.
    infinite.contract_size = std::numeric_limits<double>::infinity();
    response->data.symbols.push_back(later);
    response->data.symbols.push_back(infinite);
    // Must exist before the conversion that logs the warning.
    platform::log::ScopedCapture capture;
    const auto table =
        to_unified_symbol_info(response->data, exchanges::BitmartLinear, QuantityBounds::ContractSize, "bitmart-test");
    EXPECT_NE(capture.sink().dump().find("INFUSDT"), std::string::npos) << capture.sink().report();
    EXPECT_EQ(table.count("INFUSDT"), 0u);
    // The predicate has to agree with the conversion about which contract is left out.
    EXPECT_FALSE(has_decimal_steps(infinite));
    EXPECT_EQ(table.at("BTCUSDT").min_qty, 0.007);
}

TEST(BitmartFuturesBalances, OnePerAssetInOrderWithoutMargins) {
    KN_LOAD_FIXTURE(text, "binance/usdm/account/account-v2.response.json");
    auto account = json::from_str<UsdmAccount>(*text);
    ASSERT_TRUE(account) << account.error().display();
    // Left at its default amounts and appended last, it shows that an asset with a zero balance is
    // kept and that the order of the assets is preserved.
    UsdmAsset zero;
    zero.asset = "BTC";
    account->assets.push_back(zero);
    // Both markets report the same assets; only the exchange on each balance differs.
    for (const Exchange market : {exchanges::BitmartLinear, exchanges::BitmartInverse}) {
        const auto balances = to_unified_balances(account->assets, market);
        ASSERT_EQ(balances.size(), 2u);
        EXPECT_EQ(balances[0].coin, "USDT");
        EXPECT_EQ(balances[0].wallet_balance, 23.72469206);
        EXPECT_EQ(balances[0].available_balance, 23.72469206);
        EXPECT_EQ(balances[1].coin, "BTC");
        EXPECT_EQ(balances[1].wallet_balance, 0.0);
        for (const auto& balance : balances) {
            EXPECT_EQ(balance.exchange, market);
            // The three fields are optionals, so the condition asks whether one is present; a
            // margin of 0.0 would fail it too.
            EXPECT_FALSE(balance.initial_margin || balance.margin_balance || balance.maintenance_margin);
        }
    }
}

}  // namespace
}  // namespace contract_test
