// MEXC's futures contract list: MEXC's documented answer, the cache's round trip, the record's readings, and the
// linear and inverse unified tables side by side.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json/json.h"
#include "ri_vevizidav/mexc/models/contract.h"
#include "ri_vevizidav/mexc/models/futures_symbol_rules.h"
#include "support/fixtures.h"
#include "support/mexc_stand_in.h"
#include "zq_core/domain/exchanges/mexc.h"

namespace contract_test {
namespace {

namespace json = platform::json;
using namespace ri_vevizidav::mexc::models::futures;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;

TEST(MexcContracts, DocumentedListReadsAsItStandsAndRoundTrips) {
    KN_LOAD_FIXTURE(text, "mexc/futures/market/contract-detail.response.json");
    auto response = json::from_str<Response>(*text);
    ASSERT_TRUE(response) << response.error().display();
    ASSERT_EQ(response->data.size(), 1u);
    const SymbolInfoResult& btc = response->data.front();
    EXPECT_EQ(btc.symbol, "BTC_USDT");
    EXPECT_EQ(btc.base_asset, "BTC");
    EXPECT_EQ(btc.quote_asset, "USDT");
    EXPECT_EQ(btc.contract_size, 0.0001);
    EXPECT_EQ(btc.price_unit, 0.5);
    EXPECT_EQ(btc.maxnumorders, (std::vector<double>{200, 50}));
    // Left out of the documented answer: absent.
    EXPECT_EQ(btc.base_coin_icon_url, "");
    EXPECT_EQ(btc.limit_max_vol, 0.0);
    EXPECT_FALSE(btc.threshold);

    // The cache's text: the records' own names, threshold as text; it reads back equal.
    Response both = *response;
    // This contract has a threshold and the documented one has none, so the written text of the
    // pair covers both forms: 1000.0 becomes the text "1000", an absent one becomes null.
    auto inverse = json::from_str<SymbolInfoResult>(support::mexc_btc_usd_contract);
    ASSERT_TRUE(inverse) << inverse.error().display();
    EXPECT_EQ(inverse->threshold, 1000.0);
    both.data.push_back(*inverse);
    const std::string written = json::to_string(both);
    EXPECT_NE(written.find(R"("base_asset":"BTC","quote_asset":"USDT")"), std::string::npos);
    EXPECT_NE(written.find(R"("threshold":"1000")"), std::string::npos);
    EXPECT_NE(written.find(R"("threshold":null)"), std::string::npos);
    auto back = json::from_str<Response>(written);
    ASSERT_TRUE(back) << back.error().display();
    // Compares whole records, so a member lost or rounded on the way through the text fails here
    // even if no line above names it.
    EXPECT_EQ(*back, both);
}

TEST(MexcContracts, FieldReadingTable) {
    const std::string contract = support::mexc_btc_usd_contract;
    // Returns a copy of the contract with one member's value replaced by raw JSON text. The value
    // starts after the key, its two quotes and the colon: for "threshold", 9 letters plus 3 puts
    // it 12 characters after the opening quote. The key must be present with no space after the
    // colon, and a string must hold no escaped quote, an array no nested array, since the first
    // closing character ends the value.
    const auto with = [&](std::string_view key, std::string value) {
        std::string out = contract;
        const auto at = out.find("\"" + std::string(key) + "\":");
        const auto start = at + key.size() + 3;
        const auto end = out[start] == '"'   ? out.find('"', start + 1) + 1
                         : out[start] == '[' ? out.find(']', start) + 1
                                             : out.find_first_of(",}", start);
        out.replace(start, end - start, value);
        return out;
    };
    struct Case {
        std::string body;
        std::string error;  // empty: reads
    };
    // The integer rows sit one past their type's range: 65536 for a u16 that ends at 65535, 256
    // for a u8 that ends at 255. The last row cuts off the closing brace and appends the record's
    // own name for a volume the contract already gives, so both spellings count as one field.
    const std::vector<Case> cases = {
        {with("threshold", "null"), ""},
        {with("threshold", R"("UNKNOWN")"), ""},
        {with("threshold", R"("INF")"), ""},
        {with("threshold", R"("abc")"), "error while parsing a float"},
        {with("contractSize", R"("100")"), "invalid type: string \"100\", expected f64"},
        {with("priceScale", "65536"), "invalid value: integer `65536`, expected u16"},
        {with("state", "256"), "invalid value: integer `256`, expected u8"},
        {with("maxLeverage", "20.5"), "invalid type: floating point `20.5`, expected u16"},
        {with("depthStepList", "[1]"), "invalid type: integer `1`, expected a string"},
        {contract.substr(0, contract.size() - 1) + R"(,"max_vol":5})", "duplicate field `max_vol`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto read = json::from_str<SymbolInfoResult>(c.body);
        if (c.error.empty()) {
            EXPECT_TRUE(read) << read.error().display();
        } else {
            ASSERT_FALSE(read);
            // The expected text may stand anywhere in the message, so the table need not repeat a
            // position that follows it.
            EXPECT_NE(read.error().message().find(c.error), std::string::npos) << read.error().message();
        }
    }
    // The table above only shows that this value reads; this line shows that it becomes infinity
    // instead of being dropped.
    EXPECT_EQ(json::from_str<SymbolInfoResult>(with("threshold", R"("INF")"))->threshold,
              std::numeric_limits<double>::infinity());
    // A missing required key fails under the record's own name.
    std::string no_size = contract;
    // The comma is erased with the member, so the text stays valid JSON and the missing key is the
    // only cause of failure.
    no_size.erase(no_size.find(R"("contractSize":100,)"), std::string(R"("contractSize":100,)").size());
    EXPECT_EQ(json::from_str<SymbolInfoResult>(no_size).error().message(), "missing field `contract_size`");
    // An error answer without "data" does not read as a contract list.
    EXPECT_EQ(json::from_str<Response>(R"({"success":false,"code":1002})").error().message(), "missing field `data`");
}

TEST(MexcContracts, LinearAndInverseTablesSideBySide) {
    auto contract = json::from_str<SymbolInfoResult>(support::mexc_btc_usd_contract);
    ASSERT_TRUE(contract);
    // The decimal places of these two values become the precisions below: 0.0001 gives 4 for
    // quantities, 0.01 gives 2 for prices.
    contract->contract_size = 0.0001;
    contract->price_unit = 0.01;
    // Copied after the two changes above, so the records share symbol, contract size and price
    // unit and differ only in the maximum volume. The bounds below then tell which of them was
    // kept.
    SymbolInfoResult later = *contract;
    later.max_vol = 5000;
    const std::vector<SymbolInfoResult> list = {*contract, later};
    auto linear = to_unified_symbol_info(list, exchanges::MexcLinear, QuantityBounds::ContractSize);
    auto inverse = to_unified_symbol_info(list, exchanges::MexcInverse, QuantityBounds::Volume);
    ASSERT_TRUE(linear && inverse);
    ASSERT_EQ(linear->size(), 1u);  // the later record of a symbol wins
    const auto& l = linear->at("BTC_USD");
    const auto& i = inverse->at("BTC_USD");
    for (const auto* info : {&l, &i}) {
        EXPECT_EQ(info->symbol, CurrencyPair("BTC", "USD"));
        EXPECT_EQ(info->quantity_precision, 4);
        EXPECT_EQ(info->price_precision, 2);
        EXPECT_EQ(info->tick_size, 0.01);
        // No bound on an order's value; the volumes bound its quantity.
        EXPECT_EQ(info->min_amount, 0.0);
        EXPECT_EQ(info->max_amount, std::numeric_limits<double>::max());
        EXPECT_EQ(info->quanto_multiplier, 0.0001);
    }
    // Linear quantities are in coins: the volumes times the contract size.
    EXPECT_EQ(l.min_qty, 0.0001);
    // The later record's 5000 contracts times 0.0001 give 0.5 coins, while the inverse table keeps
    // the plain count of 5000.
    EXPECT_EQ(l.max_qty, 0.5);
    EXPECT_EQ(l.exchange, exchanges::MexcLinear);
    EXPECT_EQ(i.min_qty, 1.0);
    EXPECT_EQ(i.max_qty, 5000.0);
    EXPECT_EQ(i.exchange, exchanges::MexcInverse);

    // An infinite price unit fails the whole conversion instead of leaving the contract out. An
    // empty list is no failure and gives an empty table.
    contract->price_unit = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(to_unified_symbol_info({*contract}, exchanges::MexcLinear, QuantityBounds::ContractSize));
    EXPECT_TRUE(to_unified_symbol_info({}, exchanges::MexcLinear, QuantityBounds::ContractSize)->empty());
}

}  // namespace
}  // namespace contract_test
