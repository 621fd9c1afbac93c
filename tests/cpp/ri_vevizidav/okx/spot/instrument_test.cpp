// The SPOT instrument record: OKX's form, the written form kept in the cache (read back by either market), and
// the unified form for each market.

#include <limits>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/okx/models/response.h"
#include "ri_vevizidav/okx/models/spot_instrument.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/okx.h"

namespace spot_instrument_test {
namespace {

using namespace ri_vevizidav::okx::models;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
namespace json = platform::json;
using Envelope = Response<spot::SymbolInfoResult>;

// A missing contract field in OKX's form must end up as nullopt, so that no contract multiplier
// reaches the unified record of either spot market. max_stop_size is compared with an empty string
// instead, because it is kept as text and so has no absent state here.
TEST(OkxSpotInstrument, ReadsOkxFormWithEmptyContractFieldsAsAbsent) {
    KN_LOAD_FIXTURE(text, "okx/v5/public/instruments.spot.response.json");
    auto read = json::from_str<Envelope>(*text);
    ASSERT_TRUE(read) << read.error().display();
    // An assertion rather than an expectation: the next line indexes element 0, which an empty
    // result would not have.
    ASSERT_EQ(read->result.size(), 1u);
    const spot::SymbolInfoResult& btc = read->result[0];
    EXPECT_EQ(btc.instrument_id, "BTC-USDT");
    EXPECT_EQ(btc.contract_value, std::nullopt);
    EXPECT_EQ(btc.contract_multiplier, std::nullopt);
    EXPECT_EQ(btc.max_market_size, std::nullopt);
    EXPECT_EQ(btc.min_size, 0.00001);
    EXPECT_EQ(btc.max_limit_size, 9999999999.0);
    EXPECT_EQ(btc.max_stop_size, "");

    // The same record is converted once per market. Whatever differs between the markets must come
    // from the exchange argument alone, and for this record nothing but info.exchange does.
    for (const Exchange exchange : {exchanges::OkxSpot, exchanges::OkxSpotMargin}) {
        auto unified = spot::to_unified_symbol_info(read->result, exchange);
        ASSERT_TRUE(unified) << unified.error().message();
        const auto& info = unified->at("BTC-USDT");
        EXPECT_EQ(info.symbol, CurrencyPair("BTC", "USDT"));
        EXPECT_EQ(info.exchange, exchange);
        // Eight decimals cannot come from the minimum size, since 0.00001 has five. Precision
        // follows the lot size, as the ETH record in the next test also shows.
        EXPECT_EQ(info.quantity_precision, 8);
        EXPECT_EQ(info.price_precision, 1);
        EXPECT_EQ(info.min_qty, 0.00001);
        EXPECT_EQ(info.max_qty, 9999999999.0);  // no market maximum: the limit maximum
        EXPECT_EQ(info.max_amount, info.max_qty);
        EXPECT_EQ(info.min_amount, 1.0);
        EXPECT_EQ(info.quanto_multiplier, std::nullopt);
    }
}

// What one market's client stores in the cache, the other's reads back unchanged: numbers as text, absent as null,
// an unlimited size included.
TEST(OkxSpotInstrument, WrittenFormReadsBackAndConvertsPerMarket) {
    spot::SymbolInfoResult eth;
    eth.instrument_type = "SPOT";
    eth.instrument_id = "ETH-USDT";
    eth.base_currency = "ETH";
    eth.quote_currency = "USDT";
    eth.tick_size = 0.01;
    // Lot size and minimum size differ on purpose: a lot of 1 has no decimals while 0.001 has
    // three, so the quantity precision checked below shows which of the two is used.
    eth.lot_size = 1;
    eth.min_size = 0.001;
    // JSON numbers have no infinity, so this value survives the round trip only because sizes are
    // written as text.
    eth.max_limit_size = std::numeric_limits<double>::infinity();
    eth.max_market_size = 500;
    eth.contract_multiplier = 10;
    // The instrument is listed twice to show that duplicates survive in the envelope but collapse
    // in the unified map.
    Envelope envelope{0, std::nullopt, {eth, eth}};
    const std::string written = json::to_string(envelope);
    // The code is the number 0 in memory and the text "0" when written, and the absent message is
    // written as null rather than left out.
    EXPECT_NE(written.find(R"("ret_code":"0","ret_msg":null,"result":[{"instrument_type":"SPOT")"), std::string::npos);
    EXPECT_NE(written.find(R"("contract_value":null,"contract_multiplier":"10")"), std::string::npos);
    EXPECT_NE(written.find(R"("tick_size":"0.01")"), std::string::npos);
    auto back = json::from_str<Envelope>(written);
    ASSERT_TRUE(back) << back.error().display();
    // Equality covers each member at once, the infinite limit size included, as infinity equals
    // itself.
    EXPECT_EQ(*back, envelope);

    auto spot_info = spot::to_unified_symbol_info(back->result, exchanges::OkxSpot);
    auto margin_info = spot::to_unified_symbol_info(back->result, exchanges::OkxSpotMargin);
    ASSERT_TRUE(spot_info && margin_info);
    EXPECT_EQ(spot_info->size(), 1u);  // one entry per instrument id
    // Both markets read the same cached record, yet only the plain spot conversion passes the
    // contract multiplier on; the spot-margin one drops it.
    EXPECT_EQ(spot_info->at("ETH-USDT").quanto_multiplier, 10.0);
    EXPECT_EQ(margin_info->at("ETH-USDT").quanto_multiplier, std::nullopt);
    // With both maxima present the market one is used: 500, not the infinite limit size.
    EXPECT_EQ(margin_info->at("ETH-USDT").max_qty, 500.0);
    // The lot of 1 gives 0 decimals. The minimum size of 0.001 would have given 3.
    EXPECT_EQ(margin_info->at("ETH-USDT").quantity_precision, 0);
    EXPECT_EQ(margin_info->at("ETH-USDT").price_precision, 2);

    auto other = spot::to_unified_symbol_info(back->result, exchanges::OkxLinear);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().message(), "Unsupported exchange: OkxLinear");
    // An empty list succeeds even for an exchange that was refused just above, so the exchange is
    // judged only when there is a record to convert.
    EXPECT_TRUE(spot::to_unified_symbol_info({}, exchanges::OkxLinear));
}

TEST(OkxSpotInstrument, RefusesWhatIsNotAnInstrument) {
    // The text stops before the tick size and the closing brace. Each row's tail supplies the
    // brace, and the tick size where it has one, so a tail must start with a comma or be the brace
    // itself.
    const std::string base =
        R"({"instType":"SPOT","instId":"BTC-USDT","uly":"","instFamily":"","category":"1","baseCcy":"BTC",)"
        R"("quoteCcy":"USDT","settleCcy":"","ctValCcy":"","optType":"","stk":"","listTime":"","expTime":"",)"
        R"("lever":"10","lotSz":"0.00000001","minSz":"0.00001","ctType":"","alias":"","state":"live",)"
        R"("maxLmtSz":"9999999999","maxTwapSz":"","maxIcebergSz":"","maxTriggerSz":"","maxStopSz":"")";
    struct Row {
        std::string tail;
        bool reads;
    };
    // The tick size is required: missing or empty, the record is refused, while "1,000" reads. A
    // word is accepted for maxMktSz but not for ctVal. Giving both tickSz and tick_size is refused
    // even though the values agree, because they are two spellings of one member.
    const Row rows[] = {
        {R"(,"tickSz":"0.1","maxMktSz":"UNKNOWN"})", true},
        {R"(,"tickSz":"1,000"})", true},
        {R"(,"tickSz":""})", false},
        {R"(})", false},  // no tick size
        {R"(,"tickSz":"0.1","tick_size":"0.1"})", false},
        {R"(,"tickSz":"0.1","ctVal":"abc"})", false},
    };
    for (const Row& row : rows) {
        auto read = json::from_str<spot::SymbolInfoResult>(base + row.tail);
        // The conditional is needed because a row that reads against expectation has no error to
        // display.
        EXPECT_EQ(read.has_value(), row.reads) << row.tail << (read ? "" : read.error().display());
    }
}

}  // namespace
}  // namespace spot_instrument_test
