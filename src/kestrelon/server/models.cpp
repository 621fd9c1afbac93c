#include "kestrelon/server/models.h"

namespace kestrelon::server {

namespace {

using Core = zq_core::domain::Exchange;

struct Market {
    std::string_view text;
    Core core;
};

constexpr std::array<Market, kExchangeCount> kMarkets = {{
    {"binance_spot", Core::BinanceSpot},
    {"binance_spot_margin", Core::BinanceSpotMargin},
    {"binance_linear", Core::BinanceLinear},
    {"binance_inverse", Core::BinanceInverse},
    {"binance_option", Core::BinanceOption},
    {"bybit_spot", Core::BybitSpot},
    {"bybit_spot_margin", Core::BybitSpotMargin},
    {"bybit_linear", Core::BybitLinear},
    {"bybit_option", Core::BybitOption},
    {"bybit_copy_trade", Core::BybitCopyTrade},
    {"bybit_inverse", Core::BybitInverse},
    {"zoomex_linear", Core::ZoomexLinear},
    {"zoomex_inverse", Core::ZoomexInverse},
    {"okx_spot", Core::OkxSpot},
    {"okx_spot_margin", Core::OkxSpotMargin},
    {"okx_linear", Core::OkxLinear},
    {"okx_inverse", Core::OkxInverse},
    {"okx_option", Core::OkxOption},
    {"kucoin_spot", Core::KucoinSpot},
    {"kucoin_spot_margin", Core::KucoinSpotMargin},
    {"kucoin_linear", Core::KucoinLinear},
    {"kucoin_inverse", Core::KucoinInverse},
    {"gate_io_spot", Core::GateIoSpot},
    {"gate_io_spot_margin", Core::GateIoSpotMargin},
    {"gate_io_linear", Core::GateIoLinear},
    {"gate_io_inverse", Core::GateIoInverse},
    {"gate_io_option", Core::GateIoOption},
    {"paradigm_future_spread_dashboard", Core::ParadigmFutureSpreadDashboard},
}};

constexpr std::array<std::string_view, kExchangeCount> kTexts = [] {
    std::array<std::string_view, kExchangeCount> texts{};
    for (std::size_t i = 0; i < kExchangeCount; ++i) texts[i] = kMarkets[i].text;
    return texts;
}();

}  // namespace

const std::array<std::string_view, kExchangeCount>& exchange_texts() { return kTexts; }

std::string_view exchange_text(Exchange exchange) { return kMarkets[static_cast<std::size_t>(exchange)].text; }

zq_core::domain::Exchange to_core(Exchange exchange) { return kMarkets[static_cast<std::size_t>(exchange)].core; }

lenient::Read<Exchange> read_exchange(platform::json::ValueRef value) {
    if (value && value.is_string()) {
        for (std::size_t i = 0; i < kExchangeCount; ++i) {
            if (kMarkets[i].text == value.as_string()) return static_cast<Exchange>(i);
        }
    }
    return std::unexpected(lenient::expected_type("Exchange", value));
}

lenient::Read<CurrencyPair> read_currency_pair(platform::json::ValueRef value) {
    if (!value || !value.is_object()) return std::unexpected(lenient::expected_type("CurrencyPair", value));
    auto base = lenient::read_field<std::string>(value, "base", "CurrencyPair", lenient::read_text);
    if (!base) return std::unexpected(std::move(base.error()));
    auto quote = lenient::read_field<std::string>(value, "quote", "CurrencyPair", lenient::read_text);
    if (!quote) return std::unexpected(std::move(quote.error()));
    return CurrencyPair{std::move(*base), std::move(*quote)};
}

}  // namespace kestrelon::server
