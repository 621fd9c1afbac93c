/*
 * Checks how a base/quote pair is parsed from text, rendered as text, spelled for each exchange
 * and carried through JSON. The tests are table-driven: a row holds an input and the exact
 * expected strings, and a loop runs the rows through one conversion, naming the row in the failure
 * message. Parsing hands back a result that must be tested before it is dereferenced, while the
 * rendering calls return their text directly. The tests share no state, so they can run in any
 * order.
 */
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"

#include <unordered_set>

#include <gtest/gtest.h>

namespace zq_core::domain {
namespace currency_pair_test {
namespace {

namespace json = platform::json;

// Delimiters are tried in the order given, and the first one present in the symbol does the split.
// For `a_b-c` with `/`, `-`, `_`, the slash is absent, so the dash splits it into `a_b` and `c`
// although the underscore stands earlier. Anything from a second delimiter on is dropped:
// `BTC-USDT-SWAP` gives `BTC` and `USDT`. An empty side is accepted.
TEST(CurrencyPair, FromDelimitedSymbol) {
    struct Case {
        std::string_view symbol;
        // Owned by the row, because the span passed to the parser only views these characters and
        // needs them alive during the call.
        std::vector<char> delimiters;
        const char* base;
        const char* quote;
    };
    const Case cases[] = {
        {"ETH/USDT", {'/'}, "ETH", "USDT"},
        {"BTC-USDT-SWAP", {'-'}, "BTC", "USDT"},
        {"a_b-c", {'/', '-', '_'}, "a_b", "c"},  // list order decides, not position
        {"BTC_ETH-USDT", {'/', '-', '_'}, "BTC_ETH", "USDT"},
        {"BTC/", {'/'}, "BTC", ""},
        {"-USDT", {'-'}, "", "USDT"},
        {"btc/usd", {'/'}, "btc", "usd"},  // no case change
    };
    for (const auto& c : cases) {
        const auto pair = CurrencyPair::from_delimited_symbol(c.symbol, std::span<const char>(c.delimiters));
        // Must be an ASSERT: the next two lines dereference the result, which holds no pair after
        // a failure.
        ASSERT_TRUE(pair.has_value()) << c.symbol;
        EXPECT_EQ(pair->base, c.base) << c.symbol;
        EXPECT_EQ(pair->quote, c.quote) << c.symbol;
    }
    // A symbol without any of the delimiters is an error that quotes the whole input. An empty
    // delimiter list fails in the same way, even for `ETH/USDT`.
    EXPECT_EQ(CurrencyPair::from_delimited_symbol("ETHUSDT", {'/'}).error().message(), "Invalid symbol: ETHUSDT");
    EXPECT_EQ(CurrencyPair::from_delimited_symbol("ETH/USDT", std::span<const char>()).error().message(),
              "Invalid symbol: ETH/USDT");
}

TEST(CurrencyPair, ToSymbolAndTextForms) {
    const CurrencyPair pair("BTC", "USDT");
    EXPECT_EQ(pair.to_symbol(), "BTCUSDT");
    EXPECT_EQ(pair.to_symbol('-'), "BTC-USDT");
    // With no quote, to_symbol leaves out the separator as well, so no dangling dash appears. The
    // display form keeps its slash and gives `BTC/`, which still shows where the base ends.
    const CurrencyPair no_quote("BTC", "");
    EXPECT_EQ(no_quote.to_symbol(), "BTC");
    EXPECT_EQ(no_quote.to_symbol('-'), "BTC");
    EXPECT_EQ(platform::text::display(no_quote), "BTC/");
    EXPECT_EQ(platform::text::display(pair), "BTC/USDT");
    EXPECT_EQ(platform::text::debug(pair), R"(CurrencyPair { base: "BTC", quote: "USDT" })");

    // Hashing and equality go by exact text: the second BTC/USDT collapses into the first, while
    // `btc` stays a separate key, so three inserts leave two entries.
    std::unordered_set<CurrencyPair> set{pair, CurrencyPair("BTC", "USDT"), CurrencyPair("btc", "USDT")};
    EXPECT_EQ(set.size(), 2U);
}

// Two quotes are tried per exchange because the suffix can depend on the quote: BinanceInverse
// adds `_PERP` to BTC/USD but leaves BTC/USDT bare.
TEST(CurrencyPair, ToExchangeSymbolForEveryExchange) {
    const CurrencyPair usdt("BTC", "USDT");
    const CurrencyPair usd("BTC", "USD");
    struct Case {
        Exchange exchange;
        const char* for_usdt;
        const char* for_usd;
    };
    const Case cases[] = {
        {exchanges::BinanceSpot, "BTCUSDT", "BTCUSD"},
        {exchanges::BinanceLinear, "BTCUSDT", "BTCUSD"},
        {exchanges::BinanceInverse, "BTCUSDT", "BTCUSD_PERP"},
        {exchanges::BinanceOption, "BTC-USDT", "BTC-USD"},
        {exchanges::BybitSpot, "BTCUSDT", "BTCUSD"},
        {exchanges::BybitLinear, "BTCUSDT", "BTCUSD"},
        {exchanges::BybitOption, "BTC-USDT", "BTC-USD"},
        {exchanges::BybitCopyTrade, "BTCUSDT", "BTCUSD"},
        {exchanges::BybitInverse, "BTCUSDT", "BTCUSD"},
        {exchanges::ZoomexLinear, "BTCUSDT", "BTCUSD"},
        {exchanges::ZoomexInverse, "BTCUSDT", "BTCUSD"},
        {exchanges::OkxSpot, "BTC-USDT", "BTC-USD"},
        {exchanges::OkxLinear, "BTC-USDT-SWAP", "BTC-USD-SWAP"},
        {exchanges::OkxInverse, "BTC-USDT-SWAP", "BTC-USD-SWAP"},
        {exchanges::OkxOption, "BTC-USDT", "BTC-USD"},
        {exchanges::KucoinSpot, "BTC-USDT", "BTC-USD"},
        {exchanges::KucoinLinear, "XBTUSDTM", "XBTUSDM"},
        {exchanges::KucoinInverse, "XBTUSDTM", "XBTUSDM"},
        {exchanges::GateIoSpot, "BTC_USDT", "BTC_USD"},
        {exchanges::GateIoLinear, "BTC_USDT", "BTC_USD"},
        {exchanges::GateIoInverse, "BTC_USDT", "BTC_USD"},
        {exchanges::GateIoOption, "BTC_USDT", "BTC_USD"},
        {exchanges::ParadigmFutureSpreadDashboard, "BTCUSDT", "BTCUSD"},
        {exchanges::BinanceSpotMargin, "BTCUSDT", "BTCUSD"},
        {exchanges::BybitSpotMargin, "BTCUSDT", "BTCUSD"},
        {exchanges::OkxSpotMargin, "BTC-USDT", "BTC-USD"},
        {exchanges::GateIoSpotMargin, "BTC_USDT", "BTC_USD"},
        {exchanges::KucoinSpotMargin, "BTC-USDT", "BTC-USD"},
        {exchanges::BitmartSpot, "BTC_USDT", "BTC_USD"},
        {exchanges::BitmartSpotMargin, "BTC_USDT", "BTC_USD"},
        {exchanges::BitmartLinear, "BTCUSDT", "BTCUSD"},
        {exchanges::BitmartInverse, "BTCUSDT", "BTCUSD"},
        {exchanges::MexcSpot, "BTCUSDT", "BTCUSD"},
        {exchanges::MexcLinear, "BTC_USDT", "BTC_USD"},
        {exchanges::MexcInverse, "BTC_USDT", "BTC_USD"},
        {exchanges::GmexSpot, "BTC/USDT", "BTC/USD"},
    };
    // Ties the table to the full exchange list, so adding an exchange without a row here fails the
    // test instead of going unnoticed.
    ASSERT_EQ(std::size(cases), all_exchanges().size());
    for (const auto& c : cases) {
        EXPECT_EQ(usdt.to_exchange_symbol(c.exchange), c.for_usdt) << exchange_name(c.exchange);
        EXPECT_EQ(usd.to_exchange_symbol(c.exchange), c.for_usd) << exchange_name(c.exchange);
    }
    // exact, case-sensitive rules
    EXPECT_EQ(CurrencyPair("BTC", "usd").to_exchange_symbol(exchanges::BinanceInverse), "BTCusd");
    // For Kucoin futures the base `BTC`, in exactly that case, becomes `XBT`, while `ETH` and
    // `btc` pass unchanged. The trailing `M` goes with the quotes USDT and USD; with an empty
    // quote or `ETH` it is left out.
    EXPECT_EQ(CurrencyPair("ETH", "USDT").to_exchange_symbol(exchanges::KucoinLinear), "ETHUSDTM");
    EXPECT_EQ(CurrencyPair("btc", "USDT").to_exchange_symbol(exchanges::KucoinLinear), "btcUSDTM");
    EXPECT_EQ(CurrencyPair("BTC", "").to_exchange_symbol(exchanges::KucoinLinear), "XBT");
    EXPECT_EQ(CurrencyPair("BTC", "ETH").to_exchange_symbol(exchanges::KucoinInverse), "XBTETH");
    // The swap suffix is added even when the quote is empty, and the separator is not doubled:
    // `BTC-SWAP`, not `BTC--SWAP`.
    EXPECT_EQ(CurrencyPair("BTC", "").to_exchange_symbol(exchanges::OkxLinear), "BTC-SWAP");
    EXPECT_EQ(CurrencyPair("BTC", "USDT").to_exchange_symbol(exchanges::BybitLinear), "BTCUSDT");
}

// Reading accepts slash, dash or underscore, but writing uses the slash.
TEST(CurrencyPair, Json) {
    for (const char* text : {R"("BTC/USDT")", R"("BTC-USDT")", R"("BTC_USDT")"}) {
        const auto pair = json::from_str<CurrencyPair>(text);
        ASSERT_TRUE(pair.has_value()) << text;
        EXPECT_EQ(*pair, CurrencyPair("BTC", "USDT"));
    }
    // Column 9 is the closing quote: seven letters plus two quotation marks.
    EXPECT_EQ(json::from_str<CurrencyPair>(R"("BTCUSDT")").error().display(),
              R"(invalid value: string "BTCUSDT", expected string for CurrencyPair at line 1 column 9)");
    EXPECT_EQ(json::from_str<CurrencyPair>("5").error().display(),
              "invalid type: integer `5`, expected string for CurrencyPair at line 1 column 1");
    // Neither null nor an object with named sides stands for a pair; a string is needed.
    EXPECT_FALSE(json::from_str<CurrencyPair>("null").has_value());
    EXPECT_FALSE(json::from_str<CurrencyPair>(R"({"base":"BTC"})").has_value());

    EXPECT_EQ(json::to_string(CurrencyPair("BTC", "USDT")), R"("BTC/USDT")");
    // A dash inside the base survives the round trip because the slash is tried first: `a-b/c`
    // splits into `a-b` and `c`. Trying the dash first would break the base apart.
    const CurrencyPair dashed("a-b", "c");
    EXPECT_EQ(json::from_str<CurrencyPair>(json::to_string(dashed)).value(), dashed);
}

}  // namespace
}  // namespace currency_pair_test
}  // namespace zq_core::domain
