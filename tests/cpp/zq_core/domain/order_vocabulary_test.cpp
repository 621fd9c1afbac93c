/*
 * Pins down how the trading enums and order types are read from text, printed, and turned into the
 * words each exchange expects. Reading goes through the JSON reader by way of a small helper, or
 * straight through the order type's text parser. Printing has a plain text form and a debug form,
 * and GoogleTest's own output must match the latter. The exchange words depend on both the value
 * and the market, so those cases pair the two. The tests share no state and can run in any order.
 */
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/currency_pair.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/text/debug.h"

namespace zq_core::domain {
namespace order_vocabulary_test {
namespace {

namespace json = platform::json;

// Wraps the text in quotes so that the JSON reader sees a string, and folds a read error into
// nullopt so that a refusal can be compared like a value. The text is not escaped, so it must hold
// no quote or backslash. The message of the error is lost here; a test that needs it calls
// from_str itself.
template <class E>
std::optional<E> read(std::string_view text) {
    auto r = json::from_str<E>("\"" + std::string(text) + "\"");
    if (!r) return std::nullopt;
    return *r;
}

// Matching goes by listed spellings, not by ignoring case: "buy" and "BUY" are read, "bUY" is not.
// The refusals matter as much as the matches, since a looser reader would pass every positive
// case.
TEST(OrderVocabulary, ReadsTheExchangeForms) {
    EXPECT_EQ(read<OrderSide>("buy"), OrderSide::Buy);
    EXPECT_EQ(read<OrderSide>("BUY"), OrderSide::Buy);
    EXPECT_EQ(read<OrderSide>("bUY"), std::nullopt);
    // Direction is read by its capitalised name alone, though its text form below is the
    // lower-case "up".
    EXPECT_EQ(read<Direction>("Up"), Direction::Up);
    EXPECT_EQ(read<Direction>("UP"), std::nullopt);
    EXPECT_EQ(read<Direction>("up"), std::nullopt);
    // An unfamiliar time in force such as "RPI" still reads, as UNKNOWN, so it does not fail the
    // read. TriggerByType has no such fallback for "unknown": it takes the exact upper-case name.
    EXPECT_EQ(read<TimeInForce>("unknown"), TimeInForce::UNKNOWN);
    EXPECT_EQ(read<TimeInForce>("RPI"), TimeInForce::UNKNOWN);  // Bybit's retail-price-improvement order
    EXPECT_EQ(read<TriggerByType>("unknown"), std::nullopt);
    EXPECT_EQ(read<TriggerByType>("UNKNOWN"), TriggerByType::UNKNOWN);
    EXPECT_EQ(read<TimeInForce>("GTX"), TimeInForce::PostOnly);
    // Several exchange words fold into one status, so the word cannot be recovered from the
    // status: "ACCEPTED", "PENDING" and "live" all become Created. The text streamed after each
    // check names the row that failed.
    const std::pair<std::string_view, OrderStatus> statuses[] = {
        {"PENDING_NEW", OrderStatus::Rejected},
        {"ACCEPTED", OrderStatus::Created},
        {"PENDING", OrderStatus::Created},
        {"live", OrderStatus::Created},
        {"CLOSED", OrderStatus::Filled},
        {"done", OrderStatus::Filled},
        {"expired", OrderStatus::Cancelled},
        {"match", OrderStatus::PartiallyFilled},
        {"partially_filled_canceled", OrderStatus::PartiallyFilledCancelled},
    };
    for (const auto& [text, status] : statuses) EXPECT_EQ(read<OrderStatus>(text), status) << text;
    // An empty status is refused and does not fall back to a default.
    EXPECT_EQ(read<OrderStatus>(""), std::nullopt);
    // The order type has its own parser, which takes a spelling with a space and a hyphen.
    // "post_only" is read here as an order type, LimitMaker, while the time in force has a
    // PostOnly of its own.
    EXPECT_EQ(order_type_kind_from_text("Block trade-Limit"), OrderTypeKind::BlockTradeLimit);
    EXPECT_EQ(order_type_kind_from_text("BLOCK_TRADE"), std::nullopt);
    EXPECT_EQ(order_type_kind_from_text("post_only"), OrderTypeKind::LimitMaker);

    // Calls the reader directly to keep the error: it quotes the refused text and lists the
    // canonical names, not the other spellings accepted. A bare JSON number is refused too, so an
    // enum's numeric value is no way in.
    auto bad = json::from_str<OrderSide>("\"bUY\"");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "unknown variant `bUY`, expected `Buy` or `Sell`");
    EXPECT_FALSE(json::from_str<OrderSide>("0").has_value());
}

// The plain text form of an order type gives its kind alone; the debug form adds the trigger
// direction and price when the kind carries them.
TEST(OrderVocabulary, TextForms) {
    EXPECT_EQ(to_string(Direction::Up), "up");
    EXPECT_EQ(platform::text::debug(Direction::Down), "Down");
    EXPECT_EQ(opposite(OrderSide::Buy), OrderSide::Sell);
    EXPECT_EQ(opposite(OrderSide::Sell), OrderSide::Buy);
    EXPECT_EQ(to_string(OrderType::stop_market(Direction::Up, 1.0)), "StopMarket");
    EXPECT_EQ(platform::text::debug(OrderType::stop_limit(Direction::Down, 25000.5)),
              "StopLimit { trigger_direction: Down, trigger_price: 25000.5 }");
    EXPECT_EQ(platform::text::debug(OrderType::limit()), "Limit");
    // Equality looks at the trigger as well as the kind: the same price with the opposite
    // direction is a different order type. A kind that needs no trigger can be built straight from
    // its enum value.
    EXPECT_NE(OrderType::stop_limit(Direction::Down, 1.0), OrderType::stop_limit(Direction::Up, 1.0));
    EXPECT_EQ(OrderType::market(), OrderType(OrderTypeKind::Market));
}

// A failed comparison names the values it compared: GoogleTest prints the vocabulary by its debug forms
// (support/printers.h), alone or in the containers it prints, never as bytes.
TEST(OrderVocabulary, FailuresPrintTheValuesByName) {
    // PrintToString is the printer GoogleTest uses for a failed comparison, so checking it needs
    // no failing test. The outer braces and parentheses come from GoogleTest's vector and optional
    // printers, the names inside from the debug forms.
    EXPECT_EQ(::testing::PrintToString(OrderStatus::PartiallyFilled), "PartiallyFilled");
    EXPECT_EQ(::testing::PrintToString(std::vector{OrderSide::Buy, OrderSide::Sell}), "{ Buy, Sell }");
    EXPECT_EQ(::testing::PrintToString(std::optional(exchanges::BybitLinear)), "(BybitLinear)");
    EXPECT_EQ(::testing::PrintToString(OrderType::stop_market(Direction::Up, 1.5)),
              "StopMarket { trigger_direction: Up, trigger_price: 1.5 }");
    EXPECT_EQ(::testing::PrintToString(CurrencyPair("BTC", "USDT")), "CurrencyPair { base: \"BTC\", quote: \"USDT\" }");
}

// Case follows the exchange: Sell goes out as "Sell" to Bybit, "sell" to OKX and "SELL" to
// Binance.
TEST(OrderVocabulary, ExchangeStrings) {
    EXPECT_EQ(to_exchange_string(OrderSide::Sell, exchanges::BybitSpotMargin), "Sell");
    EXPECT_EQ(to_exchange_string(OrderSide::Sell, exchanges::OkxSpotMargin), "sell");
    EXPECT_EQ(to_exchange_string(OrderSide::Sell, exchanges::BinanceSpotMargin), "SELL");
    EXPECT_EQ(to_exchange_string(OrderSide::Buy, exchanges::MexcSpot), "BUY");
    EXPECT_EQ(to_exchange_string(OrderSide::Buy, exchanges::BitmartSpotMargin), "buy");
    EXPECT_EQ(to_exchange_string(OrderSide::Buy, exchanges::GateIoLinear), "Buy");

    // The upper and lower forms are the name with its case changed and no underscore put in, hence
    // "LIMITMAKER".
    const OrderType maker = OrderType::limit_maker();
    EXPECT_EQ(to_exchange_string(maker, exchanges::BinanceSpot), "LIMITMAKER");
    EXPECT_EQ(to_exchange_string(maker, exchanges::OkxSpot), "limitmaker");
    EXPECT_EQ(to_exchange_string(maker, exchanges::BybitLinear), "LimitMaker");
    const OrderType stop_market = OrderType::stop_market(Direction::Up, 1.0);
    const OrderType stop_limit = OrderType::stop_limit(Direction::Up, 1.0);
    // Both stop kinds share one word on OKX, so the word alone does not tell a stop market from a
    // stop limit. The loop holds this for each OKX market listed.
    for (Exchange e : {exchanges::OkxSpot, exchanges::OkxLinear, exchanges::OkxInverse, exchanges::OkxOption,
                       exchanges::OkxSpotMargin}) {
        EXPECT_EQ(to_exchange_string(stop_market, e), "conditional");
        EXPECT_EQ(to_exchange_string(stop_limit, e), "conditional");
    }
    // Binance keeps the two apart, with "STOP" for the stop limit and not "STOP_LIMIT".
    for (Exchange e : {exchanges::BinanceSpot, exchanges::BinanceLinear, exchanges::BinanceInverse,
                       exchanges::BinanceOption, exchanges::BinanceSpotMargin}) {
        EXPECT_EQ(to_exchange_string(stop_limit, e), "STOP");
        EXPECT_EQ(to_exchange_string(stop_market, e), "STOP_MARKET");
    }
    // Here the word names only the kind of order placed once triggered, "Market" or "limit";
    // nothing in it says that the order is a stop.
    EXPECT_EQ(to_exchange_string(stop_market, exchanges::ZoomexLinear), "Market");
    EXPECT_EQ(to_exchange_string(stop_limit, exchanges::KucoinSpot), "limit");
    // One brand can differ by market: Gate.io spot takes lower case, Gate.io linear the name as it
    // stands.
    EXPECT_EQ(to_exchange_string(stop_limit, exchanges::GateIoSpot), "stoplimit");
    EXPECT_EQ(to_exchange_string(stop_limit, exchanges::MexcSpot), "STOPLIMIT");
    EXPECT_EQ(to_exchange_string(stop_limit, exchanges::GateIoLinear), "StopLimit");
    EXPECT_EQ(to_exchange_string(OrderType::market(), exchanges::ParadigmFutureSpreadDashboard), "MARKET");

    // The market decides here too: Binance linear has "GTX" for post-only, while Binance options
    // get the plain name. For Paradigm, post-only becomes "GOOD_TILL_CANCELED", so that word does
    // not carry the post-only condition.
    EXPECT_EQ(to_exchange_string(TimeInForce::PostOnly, exchanges::BinanceLinear), "GTX");
    EXPECT_EQ(to_exchange_string(TimeInForce::PostOnly, exchanges::BinanceOption), "PostOnly");
    EXPECT_EQ(to_exchange_string(TimeInForce::PostOnly, exchanges::ParadigmFutureSpreadDashboard),
              "GOOD_TILL_CANCELED");
    EXPECT_EQ(to_exchange_string(TimeInForce::IOC, exchanges::ParadigmFutureSpreadDashboard), "IMMEDIATE_OR_CANCEL");
    EXPECT_EQ(to_exchange_string(TimeInForce::FOK, exchanges::ParadigmFutureSpreadDashboard), "FOK");

    // The flag picks repay when true and borrow when false, but the wording varies: Binance has an
    // upper-case word and KuCoin the flag itself as text. Bybit linear, not a margin market, still
    // gets a word.
    EXPECT_EQ(auto_borrow_repay_param(true, exchanges::BinanceSpotMargin), "AUTO_REPAY");
    EXPECT_EQ(auto_borrow_repay_param(true, exchanges::KucoinSpotMargin), "true");
    EXPECT_EQ(auto_borrow_repay_param(false, exchanges::OkxSpotMargin), "auto_borrow");
    EXPECT_EQ(auto_borrow_repay_param(false, exchanges::BybitLinear), "auto_borrow");
}

}  // namespace
}  // namespace order_vocabulary_test
}  // namespace zq_core::domain
