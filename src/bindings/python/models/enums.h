/*
 * Defines the enumerations and, for each, a Describe specialisation pairing every constant with a
 * listed name and a JSON text. The class registration reads these descriptions to name the Python
 * classes and create their constants, and the core conversions search them by listed name.
 * Declaration order fixes the integer that Python sees, while the two strings fix the names and
 * the written text. A new constant therefore has to be added to both the enumeration and its
 * description.
 */
#pragma once

// The enumerations of the Python data model. Each has its own numbering (the position in its list) and
// writes its constants under snake-case JSON names ("gate_io_spot", "g_t_c"; intervals as "1m" .. "1M").
// Several mirror a core enumeration with fewer values; enum_conversions.h crosses between the two by name.

#include <cstdint>
#include <string_view>

#include "platform/json/enumeration.h"

namespace bindings::python::models {

// Positions are visible through int() and integer comparison, so inserting a constant renumbers
// those after it: OkxSpot is 6 and ZoomexInverse is 16. The spot, linear, inverse triples stop at
// GateIoInverse (14). ZoomexLinear is 15, so position modulo 3 does not tell the market type.
enum class Exchange : std::uint8_t {
    BinanceSpot,
    BinanceLinear,
    BinanceInverse,
    BybitSpot,
    BybitLinear,
    BybitInverse,
    OkxSpot,
    OkxLinear,
    OkxInverse,
    KucoinSpot,
    KucoinLinear,
    KucoinInverse,
    GateIoSpot,
    GateIoLinear,
    GateIoInverse,
    ZoomexLinear,
    ZoomexInverse
};
// Testnet is 0 and Mainnet is 2, so a zero-initialised value means Testnet.
enum class Environment : std::uint8_t { Testnet, Demo, Mainnet };
// to_core tests for Buy and turns anything else into Sell, so a further constant would need a
// change there too.
enum class OrderSide : std::uint8_t { Buy, Sell };
// Holds no stop kinds: from_core folds StopMarket into Market and StopLimit into Limit.
enum class OrderType : std::uint8_t { Market, Limit };
// The numbers do not follow an order's life: Filled is 3 while Active is 10. Test for particular
// constants, not for ranges.
enum class OrderStatus : std::uint8_t {
    Created,
    PartiallyFilled,
    PartiallyFilledCancelled,
    Filled,
    Cancelled,
    Rejected,
    CancelRejected,
    Untriggered,
    Triggered,
    Deactivated,
    Active,
    Updated,
    ReplaceRejected
};
// The core conversion switches over these constants one by one, so an addition here needs a case
// there.
enum class TimeInForce : std::uint8_t { GTC, IOC, FOK, PostOnly };
// Long and short each appear twice, so a test for a long position has to accept both OneWayLong
// (1) and HedgeLong (3). Closed is the zero value.
enum class PositionSide : std::uint8_t { Closed, OneWayLong, OneWayShort, HedgeLong, HedgeShort };
enum class PositionMargin : std::uint8_t { Cross, Isolated };
// Runs from shortest to longest, so positions sort by duration but do not measure it: OneHour is 5
// and OneMonth is 13. The Python hash is computed from the position, so reordering changes hashes
// as well as int() results.
enum class Interval : std::uint8_t {
    OneMinute,
    ThreeMinute,
    FiveMinute,
    FifteenMinute,
    ThirtyMinute,
    OneHour,
    TwoHour,
    FourHour,
    SixHour,
    TwelveHour,
    OneDay,
    ThreeDay,
    OneWeek,
    OneMonth
};
// to_core treats every value other than Up as Down.
enum class Direction : std::uint8_t { Up, Down };
// LiveTestnet is a separate constant (3), so a check for Live alone does not cover it.
enum class RuntimeMode : std::uint8_t { Backtest, Paper, Live, LiveTestnet };
enum class OrderSizeUnit : std::uint8_t { Base, Quote, Percentage };

// The constant's name as listed ("BinanceSpot", "LiveTestnet"): the plain text used in log messages.
template <class E>
constexpr std::string_view plain_name(E value) {
    return platform::json::debug_name(value);
}

}  // namespace bindings::python::models

// The first string of each variant becomes the Python attribute and is the key for conversion to
// and from the core; the string in writes() is what repr() and str() show. A constant left out of
// the list would get no Python attribute, and from_core could not find it.
template <>
struct platform::json::Describe<bindings::python::models::Exchange> {
    using enum bindings::python::models::Exchange;
    static constexpr auto description = enumeration<bindings::python::models::Exchange>(
        "Exchange", variant(BinanceSpot, "BinanceSpot").writes("binance_spot"),
        variant(BinanceLinear, "BinanceLinear").writes("binance_linear"),
        variant(BinanceInverse, "BinanceInverse").writes("binance_inverse"),
        variant(BybitSpot, "BybitSpot").writes("bybit_spot"),
        variant(BybitLinear, "BybitLinear").writes("bybit_linear"),
        variant(BybitInverse, "BybitInverse").writes("bybit_inverse"), variant(OkxSpot, "OkxSpot").writes("okx_spot"),
        variant(OkxLinear, "OkxLinear").writes("okx_linear"), variant(OkxInverse, "OkxInverse").writes("okx_inverse"),
        variant(KucoinSpot, "KucoinSpot").writes("kucoin_spot"),
        variant(KucoinLinear, "KucoinLinear").writes("kucoin_linear"),
        variant(KucoinInverse, "KucoinInverse").writes("kucoin_inverse"),
        variant(GateIoSpot, "GateIoSpot").writes("gate_io_spot"),
        variant(GateIoLinear, "GateIoLinear").writes("gate_io_linear"),
        variant(GateIoInverse, "GateIoInverse").writes("gate_io_inverse"),
        variant(ZoomexLinear, "ZoomexLinear").writes("zoomex_linear"),
        variant(ZoomexInverse, "ZoomexInverse").writes("zoomex_inverse"));
};

// The listed names are passed to the core's environment_from_text, so respelling one requires the
// core to accept the new spelling.
template <>
struct platform::json::Describe<bindings::python::models::Environment> {
    using enum bindings::python::models::Environment;
    static constexpr auto description = enumeration<bindings::python::models::Environment>(
        "Environment", variant(Testnet, "Testnet").writes("testnet"), variant(Demo, "Demo").writes("demo"),
        variant(Mainnet, "Mainnet").writes("mainnet"));
};

// from_core finds a side by these listed names, so they must equal the core's names for the two
// sides.
template <>
struct platform::json::Describe<bindings::python::models::OrderSide> {
    using enum bindings::python::models::OrderSide;
    static constexpr auto description = enumeration<bindings::python::models::OrderSide>(
        "OrderSide", variant(Buy, "Buy").writes("buy"), variant(Sell, "Sell").writes("sell"));
};

template <>
struct platform::json::Describe<bindings::python::models::OrderType> {
    using enum bindings::python::models::OrderType;
    static constexpr auto description = enumeration<bindings::python::models::OrderType>(
        "OrderType", variant(Market, "Market").writes("market"), variant(Limit, "Limit").writes("limit"));
};

// A core status whose name is not listed here makes from_core return an error, so a spelling
// difference shows up as a failed conversion and not as a wrong status.
template <>
struct platform::json::Describe<bindings::python::models::OrderStatus> {
    using enum bindings::python::models::OrderStatus;
    static constexpr auto description = enumeration<bindings::python::models::OrderStatus>(
        "OrderStatus", variant(Created, "Created").writes("created"),
        variant(PartiallyFilled, "PartiallyFilled").writes("partially_filled"),
        variant(PartiallyFilledCancelled, "PartiallyFilledCancelled").writes("partially_filled_cancelled"),
        variant(Filled, "Filled").writes("filled"), variant(Cancelled, "Cancelled").writes("cancelled"),
        variant(Rejected, "Rejected").writes("rejected"),
        variant(CancelRejected, "CancelRejected").writes("cancel_rejected"),
        variant(Untriggered, "Untriggered").writes("untriggered"), variant(Triggered, "Triggered").writes("triggered"),
        variant(Deactivated, "Deactivated").writes("deactivated"), variant(Active, "Active").writes("active"),
        variant(Updated, "Updated").writes("updated"),
        variant(ReplaceRejected, "ReplaceRejected").writes("replace_rejected"));
};

// The initials are written letter by letter, so repr() of GTC is "g_t_c"; shortening it to "gtc"
// would change the JSON output.
template <>
struct platform::json::Describe<bindings::python::models::TimeInForce> {
    using enum bindings::python::models::TimeInForce;
    static constexpr auto description = enumeration<bindings::python::models::TimeInForce>(
        "TimeInForce", variant(GTC, "GTC").writes("g_t_c"), variant(IOC, "IOC").writes("i_o_c"),
        variant(FOK, "FOK").writes("f_o_k"), variant(PostOnly, "PostOnly").writes("post_only"));
};

template <>
struct platform::json::Describe<bindings::python::models::PositionSide> {
    using enum bindings::python::models::PositionSide;
    static constexpr auto description = enumeration<bindings::python::models::PositionSide>(
        "PositionSide", variant(Closed, "Closed").writes("closed"),
        variant(OneWayLong, "OneWayLong").writes("one_way_long"),
        variant(OneWayShort, "OneWayShort").writes("one_way_short"),
        variant(HedgeLong, "HedgeLong").writes("hedge_long"), variant(HedgeShort, "HedgeShort").writes("hedge_short"));
};

template <>
struct platform::json::Describe<bindings::python::models::PositionMargin> {
    using enum bindings::python::models::PositionMargin;
    static constexpr auto description = enumeration<bindings::python::models::PositionMargin>(
        "PositionMargin", variant(Cross, "Cross").writes("cross"), variant(Isolated, "Isolated").writes("isolated"));
};

// Letter case carries meaning: "1m" is OneMinute and "1M" is OneMonth, so these texts must not be
// case-folded. The week is also upper case ("1W"), while hours and days are lower case.
template <>
struct platform::json::Describe<bindings::python::models::Interval> {
    using enum bindings::python::models::Interval;
    static constexpr auto description = enumeration<bindings::python::models::Interval>(
        "Interval", variant(OneMinute, "OneMinute").writes("1m"), variant(ThreeMinute, "ThreeMinute").writes("3m"),
        variant(FiveMinute, "FiveMinute").writes("5m"), variant(FifteenMinute, "FifteenMinute").writes("15m"),
        variant(ThirtyMinute, "ThirtyMinute").writes("30m"), variant(OneHour, "OneHour").writes("1h"),
        variant(TwoHour, "TwoHour").writes("2h"), variant(FourHour, "FourHour").writes("4h"),
        variant(SixHour, "SixHour").writes("6h"), variant(TwelveHour, "TwelveHour").writes("12h"),
        variant(OneDay, "OneDay").writes("1d"), variant(ThreeDay, "ThreeDay").writes("3d"),
        variant(OneWeek, "OneWeek").writes("1W"), variant(OneMonth, "OneMonth").writes("1M"));
};

template <>
struct platform::json::Describe<bindings::python::models::Direction> {
    using enum bindings::python::models::Direction;
    static constexpr auto description = enumeration<bindings::python::models::Direction>(
        "Direction", variant(Up, "Up").writes("up"), variant(Down, "Down").writes("down"));
};

// Two-word names gain an underscore in JSON only: the Python attribute is LiveTestnet, its str()
// is "live_testnet".
template <>
struct platform::json::Describe<bindings::python::models::RuntimeMode> {
    using enum bindings::python::models::RuntimeMode;
    static constexpr auto description = enumeration<bindings::python::models::RuntimeMode>(
        "RuntimeMode", variant(Backtest, "Backtest").writes("backtest"), variant(Paper, "Paper").writes("paper"),
        variant(Live, "Live").writes("live"), variant(LiveTestnet, "LiveTestnet").writes("live_testnet"));
};

template <>
struct platform::json::Describe<bindings::python::models::OrderSizeUnit> {
    using enum bindings::python::models::OrderSizeUnit;
    static constexpr auto description = enumeration<bindings::python::models::OrderSizeUnit>(
        "OrderSizeUnit", variant(Base, "Base").writes("base"), variant(Quote, "Quote").writes("quote"),
        variant(Percentage, "Percentage").writes("percentage"));
};
