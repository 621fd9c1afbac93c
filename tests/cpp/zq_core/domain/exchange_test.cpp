/*
 * Checks the exchange identifiers: the spellings read for each, the one written back, the
 * refusals, the market kind and the order book depths. Most tests walk the full list of exchanges,
 * so a new value is covered as soon as it is listed. Tests with fixed expectations, such as the
 * refusal text and the counts per market kind, have to be updated by hand when the list changes.
 */
#include "zq_core/domain/exchange.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace zq_core::domain {
namespace exchange_test {
namespace {

namespace json = platform::json;

// Adds the quotation marks without escaping, so it suits texts that contain no quote or backslash
// themselves.
std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Several spellings may be read for one exchange, but a single one is written. The written form
// has to be readable too, or stored values could not be loaded again. Display gives the written
// form, while debug gives the name.
TEST(Exchange, EveryValueReadsItsFormsAndWritesItsSnakeCaseForm) {
    for (Exchange e : all_exchanges()) {
        for (std::string_view form : exchange_read_forms(e)) {
            auto read = json::from_str<Exchange>(quoted(form));
            ASSERT_TRUE(read.has_value()) << form;
            EXPECT_EQ(*read, e) << form;
        }
        EXPECT_EQ(json::to_string(e), quoted(exchange_written(e)));
        EXPECT_EQ(json::from_str<Exchange>(json::to_string(e)).value(), e);
        EXPECT_EQ(platform::text::display(e), exchange_written(e));
        EXPECT_EQ(platform::text::debug(e), exchange_name(e));
    }
}

// Alternative spellings are folded on reading: `gateio_spot` and `GATE_IO_SPOT` both become
// GateIoSpot, which is then written as `gate_io_spot`.
TEST(Exchange, ExtraSpellings) {
    const std::pair<std::string_view, Exchange> cases[] = {
        {"ZOOMEX_LINEAR", exchanges::ZoomexLinear},
        {"KUCOIN_LINEAR", exchanges::KucoinLinear},
        {"ZOOMEX_INVERSE", exchanges::ZoomexInverse},
        {"KUCOIN_INVERSE", exchanges::KucoinInverse},
        {"gateio_spot", exchanges::GateIoSpot},
        {"GATEIO_SPOT", exchanges::GateIoSpot},
        {"GATE_IO_SPOT", exchanges::GateIoSpot},
        {"bybit_copytrade", exchanges::BybitCopyTrade},
        {"BYBIT_COPYTRADE", exchanges::BybitCopyTrade},
        {"paradigmFutureSpreadDashboard", exchanges::ParadigmFutureSpreadDashboard},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(exchange_from_text(text), expected) << text;
    EXPECT_EQ(json::to_string(exchanges::GateIoSpot), "\"gate_io_spot\"");
}

// The names are compared as one exact string, so their order matters, and a new exchange has to be
// added at its place in the list.
TEST(Exchange, RejectedFormsListThePrimaryNames) {
    const std::string names =
        "`BinanceSpot`, `BinanceLinear`, `BinanceInverse`, `BinanceOption`, `BybitSpot`, `BybitLinear`, "
        "`BybitOption`, `BybitCopyTrade`, `BybitInverse`, `ZoomexLinear`, `ZoomexInverse`, `OkxSpot`, `OkxLinear`, "
        "`OkxInverse`, `OkxOption`, `KucoinSpot`, `KucoinLinear`, `KucoinInverse`, `GateIoSpot`, `GateIoLinear`, "
        "`GateIoInverse`, `GateIoOption`, `ParadigmFutureSpreadDashboard`, `BinanceSpotMargin`, `BybitSpotMargin`, "
        "`OkxSpotMargin`, `GateIoSpotMargin`, `KucoinSpotMargin`, `BitmartSpot`, `BitmartSpotMargin`, "
        "`BitmartLinear`, `BitmartInverse`, `MexcSpot`, `MexcLinear`, `MexcInverse`, `GmexSpot`";
    // Matching is exact: mixed case, a trailing space or a lower first letter is enough for
    // refusal, even where the words themselves are right.
    for (std::string_view bad : {"Binance_spot", "binance_spot ", "", "gateIoSpot", "bybitLinear", "BINANCESPOT"}) {
        auto read = json::from_str<Exchange>(quoted(bad));
        ASSERT_FALSE(read.has_value()) << bad;
        EXPECT_EQ(read.error().message(), "unknown variant `" + std::string(bad) + "`, expected one of " + names);
        // The standalone message function has to agree with the JSON reader's error, so both paths
        // report the same text.
        EXPECT_EQ(exchange_unknown_variant_message(bad), read.error().message());
    }
    EXPECT_FALSE(json::from_str<Exchange>("5").has_value());
    EXPECT_FALSE(json::from_str<Exchange>("null").has_value());
    // An object with the name as its key and null as its value also counts as the exchange;
    // another value there is refused.
    EXPECT_EQ(json::from_str<Exchange>(R"({"bybit_linear": null})").value(), exchanges::BybitLinear);
    EXPECT_FALSE(json::from_str<Exchange>(R"({"bybit_linear": 1})").has_value());
}

// A spelling shared by two exchanges would make the result of reading it depend on lookup order.
// Each form is therefore compared with the forms of each other exchange, skipping its own.
TEST(Exchange, EveryAcceptedFormBelongsToOneValue) {
    for (Exchange e : all_exchanges()) {
        for (std::string_view form : exchange_read_forms(e)) {
            for (Exchange other : all_exchanges()) {
                if (other == e) continue;
                for (std::string_view f : exchange_read_forms(other)) EXPECT_NE(f, form);
            }
        }
    }
}

TEST(Exchange, MarketKinds) {
    int spot = 0, linear = 0, inverse = 0;
    for (Exchange e : all_exchanges()) {
        // The kinds exclude one another: the sum of the three flags is 0 or 1. Zero is valid, for
        // margin, option, copy trade and spread dashboard markets.
        EXPECT_LE(int(is_spot(e)) + int(is_linear(e)) + int(is_inverse(e)), 1) << exchange_name(e);
        spot += is_spot(e);
        linear += is_linear(e);
        inverse += is_inverse(e);
    }
    // 24 of the 36 exchanges have a kind. These totals catch a new exchange that was left out of
    // the kind functions or put in the wrong one.
    EXPECT_EQ(spot, 8);
    EXPECT_EQ(linear, 8);
    EXPECT_EQ(inverse, 8);
    EXPECT_TRUE(is_spot(exchanges::GmexSpot));
    for (Exchange e : {exchanges::BinanceSpotMargin, exchanges::BinanceOption, exchanges::BybitCopyTrade,
                       exchanges::ParadigmFutureSpreadDashboard, exchanges::OkxSpotMargin}) {
        EXPECT_FALSE(is_spot(e) || is_linear(e) || is_inverse(e)) << exchange_name(e);
    }
}

// An empty list is a success and differs from the error given by an exchange without an order
// book, so callers have to handle both. Where just the last depth is checked, it is 100, 20 and
// 50.
TEST(Exchange, OrderBookDepths) {
    using V = std::vector<std::uint64_t>;
    EXPECT_EQ(order_book_depths(exchanges::ParadigmFutureSpreadDashboard).value(), V{});
    EXPECT_EQ(order_book_depths(exchanges::OkxOption).value(), (V{1, 5, 50, 400}));
    EXPECT_EQ(order_book_depths(exchanges::GateIoSpot).value().back(), 100u);
    EXPECT_EQ(order_book_depths(exchanges::BinanceLinear).value().back(), 20u);
    EXPECT_EQ(order_book_depths(exchanges::BitmartSpot).value().back(), 50u);
    EXPECT_EQ(order_book_depths(exchanges::BybitCopyTrade).error().message(),
              "not implemented: Bybit copy trade does not have order book");
    EXPECT_EQ(order_book_depths(exchanges::GmexSpot).error().message(),
              "not implemented: GmexSpot doest not have order book");
}

// Pinned because changing the default would silently move code that relies on it to another
// market.
TEST(Exchange, DefaultIsBybitLinear) { EXPECT_EQ(kDefaultExchange, exchanges::BybitLinear); }

}  // namespace
}  // namespace exchange_test
}  // namespace zq_core::domain
