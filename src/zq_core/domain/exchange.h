#pragma once

// One market of one exchange (Bybit linear and Bybit spot are different values). The positions are fixed:
// credential variants use the same positions, and the "unknown variant" text lists the names in this order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zq_core/domain/general_error.h"
#include "platform/json/enumeration.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace zq_core::domain {

enum class Exchange : std::uint8_t {
    BinanceSpot = 0,
    BinanceLinear = 1,
    BinanceInverse = 2,
    BinanceOption = 3,
    BybitSpot = 4,
    BybitLinear = 5,
    BybitOption = 6,
    BybitCopyTrade = 7,
    BybitInverse = 8,
    ZoomexLinear = 9,
    ZoomexInverse = 10,
    OkxSpot = 11,
    OkxLinear = 12,
    OkxInverse = 13,
    OkxOption = 14,
    KucoinSpot = 15,
    KucoinLinear = 16,
    KucoinInverse = 17,
    GateIoSpot = 18,
    GateIoLinear = 19,
    GateIoInverse = 20,
    GateIoOption = 21,
    ParadigmFutureSpreadDashboard = 22,
    BinanceSpotMargin = 23,
    BybitSpotMargin = 24,
    OkxSpotMargin = 25,
    GateIoSpotMargin = 26,
    KucoinSpotMargin = 27,
    BitmartSpot = 28,
    BitmartSpotMargin = 29,
    BitmartLinear = 30,
    BitmartInverse = 31,
    MexcSpot = 32,
    MexcLinear = 33,
    MexcInverse = 34,
    GmexSpot = 35,
};

inline constexpr std::size_t kExchangeCount = 36;

// The value a new trader state holds when nothing else is chosen.
inline constexpr Exchange kDefaultExchange = Exchange::BybitLinear;

// Every value in position order.
const std::array<Exchange, kExchangeCount>& all_exchanges();

// Primary name ("BinanceSpot"): the debug form.
std::string_view exchange_name(Exchange exchange);

// Written form ("binance_spot", "gate_io_spot"): the display and JSON form.
std::string_view exchange_written(Exchange exchange);

// Every text read as this value (upper snake case, primary name, written form and the extra spellings).
std::span<const std::string_view> exchange_read_forms(Exchange exchange);

// Exact, case-sensitive match against the read forms; no trimming.
std::optional<Exchange> exchange_from_text(std::string_view text);

// The "unknown variant `x`, expected one of `BinanceSpot`, ..." text of a rejected reading.
std::string exchange_unknown_variant_message(std::string_view text);

// Market kind: at most one is true; options, spot margin, copy trading and the future-spread venue are none.
bool is_spot(Exchange exchange);
bool is_linear(Exchange exchange);
bool is_inverse(Exchange exchange);

// Order-book depths of the market in ascending order; BybitCopyTrade and GmexSpot have no order book.
std::expected<std::vector<std::uint64_t>, GeneralError> order_book_depths(Exchange exchange);

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::Exchange> {
    static void write(std::string& out, zq_core::domain::Exchange value) {
        out.append(zq_core::domain::exchange_name(value));
    }
};

template <>
struct platform::text::Display<zq_core::domain::Exchange> {
    static void write(std::string& out, zq_core::domain::Exchange value) {
        out.append(zq_core::domain::exchange_written(value));
    }
};

// Reading accepts the forms listed per value (exact match) and the object form {"bybit_linear": null};
// a rejected text lists the primary names. JSON writing and display give the snake-case written form.
template <>
struct platform::json::Describe<zq_core::domain::Exchange> {
    using Exchange = zq_core::domain::Exchange;
    static constexpr auto description = json::enumeration<Exchange>(
        "Exchange",
        json::variant(Exchange::BinanceSpot, "BinanceSpot")
            .reads("BINANCE_SPOT", "BinanceSpot", "binance_spot")
            .displays("binance_spot"),
        json::variant(Exchange::BinanceLinear, "BinanceLinear")
            .reads("BINANCE_LINEAR", "BinanceLinear", "binance_linear")
            .displays("binance_linear"),
        json::variant(Exchange::BinanceInverse, "BinanceInverse")
            .reads("BINANCE_INVERSE", "BinanceInverse", "binance_inverse")
            .displays("binance_inverse"),
        json::variant(Exchange::BinanceOption, "BinanceOption")
            .reads("BINANCE_OPTION", "BinanceOption", "binance_option")
            .displays("binance_option"),
        json::variant(Exchange::BybitSpot, "BybitSpot")
            .reads("BYBIT_SPOT", "BybitSpot", "bybit_spot")
            .displays("bybit_spot"),
        json::variant(Exchange::BybitLinear, "BybitLinear")
            .reads("BYBIT_LINEAR", "BybitLinear", "bybit_linear")
            .displays("bybit_linear"),
        json::variant(Exchange::BybitOption, "BybitOption")
            .reads("BYBIT_OPTION", "BybitOption", "bybit_option")
            .displays("bybit_option"),
        json::variant(Exchange::BybitCopyTrade, "BybitCopyTrade")
            .reads("BYBIT_COPYTRADE", "BYBIT_COPY_TRADE", "BybitCopyTrade", "bybit_copy_trade", "bybit_copytrade")
            .displays("bybit_copy_trade"),
        json::variant(Exchange::BybitInverse, "BybitInverse")
            .reads("BYBIT_INVERSE", "BybitInverse", "bybit_inverse")
            .displays("bybit_inverse"),
        json::variant(Exchange::ZoomexLinear, "ZoomexLinear")
            .reads("ZOOMEX_LINEAR", "ZoomexLinear", "zoomex_linear")
            .displays("zoomex_linear"),
        json::variant(Exchange::ZoomexInverse, "ZoomexInverse")
            .reads("ZOOMEX_INVERSE", "ZoomexInverse", "zoomex_inverse")
            .displays("zoomex_inverse"),
        json::variant(Exchange::OkxSpot, "OkxSpot").reads("OKX_SPOT", "OkxSpot", "okx_spot").displays("okx_spot"),
        json::variant(Exchange::OkxLinear, "OkxLinear")
            .reads("OKX_LINEAR", "OkxLinear", "okx_linear")
            .displays("okx_linear"),
        json::variant(Exchange::OkxInverse, "OkxInverse")
            .reads("OKX_INVERSE", "OkxInverse", "okx_inverse")
            .displays("okx_inverse"),
        json::variant(Exchange::OkxOption, "OkxOption")
            .reads("OKX_OPTION", "OkxOption", "okx_option")
            .displays("okx_option"),
        json::variant(Exchange::KucoinSpot, "KucoinSpot")
            .reads("KUCOIN_SPOT", "KucoinSpot", "kucoin_spot")
            .displays("kucoin_spot"),
        json::variant(Exchange::KucoinLinear, "KucoinLinear")
            .reads("KUCOIN_LINEAR", "KucoinLinear", "kucoin_linear")
            .displays("kucoin_linear"),
        json::variant(Exchange::KucoinInverse, "KucoinInverse")
            .reads("KUCOIN_INVERSE", "KucoinInverse", "kucoin_inverse")
            .displays("kucoin_inverse"),
        json::variant(Exchange::GateIoSpot, "GateIoSpot")
            .reads("GATEIO_SPOT", "GATE_IO_SPOT", "GateIoSpot", "gate_io_spot", "gateio_spot")
            .displays("gate_io_spot"),
        json::variant(Exchange::GateIoLinear, "GateIoLinear")
            .reads("GATEIO_LINEAR", "GATE_IO_LINEAR", "GateIoLinear", "gate_io_linear", "gateio_linear")
            .displays("gate_io_linear"),
        json::variant(Exchange::GateIoInverse, "GateIoInverse")
            .reads("GATEIO_INVERSE", "GATE_IO_INVERSE", "GateIoInverse", "gate_io_inverse", "gateio_inverse")
            .displays("gate_io_inverse"),
        json::variant(Exchange::GateIoOption, "GateIoOption")
            .reads("GATEIO_OPTION", "GATE_IO_OPTION", "GateIoOption", "gate_io_option", "gateio_option")
            .displays("gate_io_option"),
        json::variant(Exchange::ParadigmFutureSpreadDashboard, "ParadigmFutureSpreadDashboard")
            .reads("PARADIGM_FUTURE_SPREAD_DASHBOARD", "ParadigmFutureSpreadDashboard", "paradigmFutureSpreadDashboard",
                   "paradigm_future_spread_dashboard")
            .displays("paradigm_future_spread_dashboard"),
        json::variant(Exchange::BinanceSpotMargin, "BinanceSpotMargin")
            .reads("BINANCE_SPOT_MARGIN", "BinanceSpotMargin", "binance_spot_margin")
            .displays("binance_spot_margin"),
        json::variant(Exchange::BybitSpotMargin, "BybitSpotMargin")
            .reads("BYBIT_SPOT_MARGIN", "BybitSpotMargin", "bybit_spot_margin")
            .displays("bybit_spot_margin"),
        json::variant(Exchange::OkxSpotMargin, "OkxSpotMargin")
            .reads("OKX_SPOT_MARGIN", "OkxSpotMargin", "okx_spot_margin")
            .displays("okx_spot_margin"),
        json::variant(Exchange::GateIoSpotMargin, "GateIoSpotMargin")
            .reads("GATEIO_SPOT_MARGIN", "GATE_IO_SPOT_MARGIN", "GateIoSpotMargin", "gate_io_spot_margin",
                   "gateio_spot_margin")
            .displays("gate_io_spot_margin"),
        json::variant(Exchange::KucoinSpotMargin, "KucoinSpotMargin")
            .reads("KUCOIN_SPOT_MARGIN", "KucoinSpotMargin", "kucoin_spot_margin")
            .displays("kucoin_spot_margin"),
        json::variant(Exchange::BitmartSpot, "BitmartSpot")
            .reads("BITMART_SPOT", "BitmartSpot", "bitmart_spot")
            .displays("bitmart_spot"),
        json::variant(Exchange::BitmartSpotMargin, "BitmartSpotMargin")
            .reads("BITMART_SPOT_MARGIN", "BitmartSpotMargin", "bitmart_spot_margin")
            .displays("bitmart_spot_margin"),
        json::variant(Exchange::BitmartLinear, "BitmartLinear")
            .reads("BITMART_LINEAR", "BitmartLinear", "bitmart_linear")
            .displays("bitmart_linear"),
        json::variant(Exchange::BitmartInverse, "BitmartInverse")
            .reads("BITMART_INVERSE", "BitmartInverse", "bitmart_inverse")
            .displays("bitmart_inverse"),
        json::variant(Exchange::MexcSpot, "MexcSpot").reads("MEXC_SPOT", "MexcSpot", "mexc_spot").displays("mexc_spot"),
        json::variant(Exchange::MexcLinear, "MexcLinear")
            .reads("MEXC_LINEAR", "MexcLinear", "mexc_linear")
            .displays("mexc_linear"),
        json::variant(Exchange::MexcInverse, "MexcInverse")
            .reads("MEXC_INVERSE", "MexcInverse", "mexc_inverse")
            .displays("mexc_inverse"),
        json::variant(Exchange::GmexSpot, "GmexSpot")
            .reads("GMEX_SPOT", "GmexSpot", "gmex_spot")
            .displays("gmex_spot"));
};

template <>
struct platform::json::Writer<zq_core::domain::Exchange> {
    static void write(Output& out, zq_core::domain::Exchange value) {
        out.string(zq_core::domain::exchange_written(value));
    }
};
