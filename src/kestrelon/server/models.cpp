/*
 * Translates the API's markets between enum value, written text and core exchange through one
 * constant table, and reads a market or a currency pair from JSON. Going out, the enum value is
 * the table index; coming in, the text is searched for and its index becomes the enum value. A
 * read that fails returns an error naming the expected type or the field's own error, never a
 * default.
 */
#include "kestrelon/server/models.h"

#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace kestrelon::server {

namespace {

using Core = zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;

struct Market {
    std::string_view text;
    Core core;
};

// Row order must equal the declaration order of `Exchange`: `BybitSpot` has the value 5, so its
// row is `kMarkets[5]`. The compiler rejects too many rows, but it accepts swapped rows, and it
// fills missing ones with an empty text. A new market therefore needs its enumerator, its row at
// the same position and a higher `kExchangeCount`.
constexpr std::array<Market, kExchangeCount> kMarkets = {{
    {"binance_spot", exchanges::BinanceSpot},
    {"binance_spot_margin", exchanges::BinanceSpotMargin},
    {"binance_linear", exchanges::BinanceLinear},
    {"binance_inverse", exchanges::BinanceInverse},
    {"binance_option", exchanges::BinanceOption},
    {"bybit_spot", exchanges::BybitSpot},
    {"bybit_spot_margin", exchanges::BybitSpotMargin},
    {"bybit_linear", exchanges::BybitLinear},
    {"bybit_option", exchanges::BybitOption},
    {"bybit_copy_trade", exchanges::BybitCopyTrade},
    {"bybit_inverse", exchanges::BybitInverse},
    {"zoomex_linear", exchanges::ZoomexLinear},
    {"zoomex_inverse", exchanges::ZoomexInverse},
    {"okx_spot", exchanges::OkxSpot},
    {"okx_spot_margin", exchanges::OkxSpotMargin},
    {"okx_linear", exchanges::OkxLinear},
    {"okx_inverse", exchanges::OkxInverse},
    {"okx_option", exchanges::OkxOption},
    {"kucoin_spot", exchanges::KucoinSpot},
    {"kucoin_spot_margin", exchanges::KucoinSpotMargin},
    {"kucoin_linear", exchanges::KucoinLinear},
    {"kucoin_inverse", exchanges::KucoinInverse},
    {"gate_io_spot", exchanges::GateIoSpot},
    {"gate_io_spot_margin", exchanges::GateIoSpotMargin},
    {"gate_io_linear", exchanges::GateIoLinear},
    {"gate_io_inverse", exchanges::GateIoInverse},
    {"gate_io_option", exchanges::GateIoOption},
    {"paradigm_future_spread_dashboard", exchanges::ParadigmFutureSpreadDashboard},
}};

// Derived from the table at compile time, so the list of texts cannot drift from it. The views
// point at string literals, which live as long as the program.
constexpr std::array<std::string_view, kExchangeCount> kTexts = [] {
    std::array<std::string_view, kExchangeCount> texts{};
    for (std::size_t i = 0; i < kExchangeCount; ++i) texts[i] = kMarkets[i].text;
    return texts;
}();

}  // namespace

const std::array<std::string_view, kExchangeCount>& exchange_texts() { return kTexts; }

// The index is not checked: `exchange` must be a declared enumerator, as those `read_exchange`
// returns are.
std::string_view exchange_text(Exchange exchange) { return kMarkets[static_cast<std::size_t>(exchange)].text; }

zq_core::domain::Exchange to_core(Exchange exchange) { return kMarkets[static_cast<std::size_t>(exchange)].core; }

lenient::Read<Exchange> read_exchange(platform::json::ValueRef value) {
    if (value && value.is_string()) {
        for (std::size_t i = 0; i < kExchangeCount; ++i) {
            // The cast is in range because `i` stays below `kExchangeCount`, and right only while
            // the rows follow the enum.
            if (kMarkets[i].text == value.as_string()) return static_cast<Exchange>(i);
        }
    }
    return std::unexpected(lenient::expected_type("Exchange", value));
}

lenient::Read<CurrencyPair> read_currency_pair(platform::json::ValueRef value) {
    if (!value || !value.is_object()) return std::unexpected(lenient::expected_type("CurrencyPair", value));
    // Base is read before quote and the first failure returns at once, so a pair with both fields
    // wrong reports only `base`.
    auto base = lenient::read_field<std::string>(value, "base", "CurrencyPair", lenient::read_text);
    if (!base) return std::unexpected(std::move(base.error()));
    auto quote = lenient::read_field<std::string>(value, "quote", "CurrencyPair", lenient::read_text);
    if (!quote) return std::unexpected(std::move(quote.error()));
    return CurrencyPair{std::move(*base), std::move(*quote)};
}

}  // namespace kestrelon::server
