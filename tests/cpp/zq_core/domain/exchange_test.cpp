#include "zq_core/domain/exchange.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace zq_core::domain {
namespace exchange_test {
namespace {

namespace json = platform::json;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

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

TEST(Exchange, ExtraSpellings) {
    const std::pair<std::string_view, Exchange> cases[] = {
        {"ZOOMEX_LINEAR", Exchange::ZoomexLinear},
        {"KUCOIN_LINEAR", Exchange::KucoinLinear},
        {"ZOOMEX_INVERSE", Exchange::ZoomexInverse},
        {"KUCOIN_INVERSE", Exchange::KucoinInverse},
        {"gateio_spot", Exchange::GateIoSpot},
        {"GATEIO_SPOT", Exchange::GateIoSpot},
        {"GATE_IO_SPOT", Exchange::GateIoSpot},
        {"bybit_copytrade", Exchange::BybitCopyTrade},
        {"BYBIT_COPYTRADE", Exchange::BybitCopyTrade},
        {"paradigmFutureSpreadDashboard", Exchange::ParadigmFutureSpreadDashboard},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(exchange_from_text(text), expected) << text;
    EXPECT_EQ(json::to_string(Exchange::GateIoSpot), "\"gate_io_spot\"");
}

TEST(Exchange, RejectedFormsListThePrimaryNames) {
    const std::string names =
        "`BinanceSpot`, `BinanceLinear`, `BinanceInverse`, `BinanceOption`, `BybitSpot`, `BybitLinear`, "
        "`BybitOption`, `BybitCopyTrade`, `BybitInverse`, `ZoomexLinear`, `ZoomexInverse`, `OkxSpot`, `OkxLinear`, "
        "`OkxInverse`, `OkxOption`, `KucoinSpot`, `KucoinLinear`, `KucoinInverse`, `GateIoSpot`, `GateIoLinear`, "
        "`GateIoInverse`, `GateIoOption`, `ParadigmFutureSpreadDashboard`, `BinanceSpotMargin`, `BybitSpotMargin`, "
        "`OkxSpotMargin`, `GateIoSpotMargin`, `KucoinSpotMargin`, `BitmartSpot`, `BitmartSpotMargin`, "
        "`BitmartLinear`, `BitmartInverse`, `MexcSpot`, `MexcLinear`, `MexcInverse`, `GmexSpot`";
    for (std::string_view bad : {"Binance_spot", "binance_spot ", "", "gateIoSpot", "bybitLinear", "BINANCESPOT"}) {
        auto read = json::from_str<Exchange>(quoted(bad));
        ASSERT_FALSE(read.has_value()) << bad;
        EXPECT_EQ(read.error().message(), "unknown variant `" + std::string(bad) + "`, expected one of " + names);
        EXPECT_EQ(exchange_unknown_variant_message(bad), read.error().message());
    }
    EXPECT_FALSE(json::from_str<Exchange>("5").has_value());
    EXPECT_FALSE(json::from_str<Exchange>("null").has_value());
    EXPECT_EQ(json::from_str<Exchange>(R"({"bybit_linear": null})").value(), Exchange::BybitLinear);
    EXPECT_FALSE(json::from_str<Exchange>(R"({"bybit_linear": 1})").has_value());
}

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
        EXPECT_LE(int(is_spot(e)) + int(is_linear(e)) + int(is_inverse(e)), 1) << exchange_name(e);
        spot += is_spot(e);
        linear += is_linear(e);
        inverse += is_inverse(e);
    }
    EXPECT_EQ(spot, 8);
    EXPECT_EQ(linear, 8);
    EXPECT_EQ(inverse, 8);
    EXPECT_TRUE(is_spot(Exchange::GmexSpot));
    for (Exchange e : {Exchange::BinanceSpotMargin, Exchange::BinanceOption, Exchange::BybitCopyTrade,
                       Exchange::ParadigmFutureSpreadDashboard, Exchange::OkxSpotMargin}) {
        EXPECT_FALSE(is_spot(e) || is_linear(e) || is_inverse(e)) << exchange_name(e);
    }
}

TEST(Exchange, OrderBookDepths) {
    using V = std::vector<std::uint64_t>;
    EXPECT_EQ(order_book_depths(Exchange::ParadigmFutureSpreadDashboard).value(), V{});
    EXPECT_EQ(order_book_depths(Exchange::OkxOption).value(), (V{1, 5, 50, 400}));
    EXPECT_EQ(order_book_depths(Exchange::GateIoSpot).value().back(), 100u);
    EXPECT_EQ(order_book_depths(Exchange::BinanceLinear).value().back(), 20u);
    EXPECT_EQ(order_book_depths(Exchange::BitmartSpot).value().back(), 50u);
    EXPECT_EQ(order_book_depths(Exchange::BybitCopyTrade).error().message(),
              "not implemented: Bybit copy trade does not have order book");
    EXPECT_EQ(order_book_depths(Exchange::GmexSpot).error().message(),
              "not implemented: GmexSpot doest not have order book");
}

TEST(Exchange, DefaultIsBybitLinear) { EXPECT_EQ(kDefaultExchange, Exchange::BybitLinear); }

}  // namespace
}  // namespace exchange_test
}  // namespace zq_core::domain
