#include "zq_core/domain/exchange.h"

#include <algorithm>

namespace zq_core::domain {
namespace {

using namespace std::string_view_literals;

enum class Kind : std::uint8_t { None, Spot, Linear, Inverse };

// Market kind and order-book depths per value, in position order; the names and read forms live in the
// JSON description of Exchange.
struct ExchangeRow {
    std::string_view name;
    std::string_view written;
    Kind kind;
    std::span<const std::uint64_t> depths;
};

constexpr std::array<std::uint64_t, 3> kDepthBinance{5, 10, 20};
constexpr std::array<std::uint64_t, 4> kDepthBinanceOption{10, 20, 50, 100};
constexpr std::array<std::uint64_t, 2> kDepthBybitSpot{1, 50};
constexpr std::array<std::uint64_t, 4> kDepthBybitFutures{1, 50, 200, 500};
constexpr std::array<std::uint64_t, 2> kDepthBybitOption{25, 100};
constexpr std::array<std::uint64_t, 2> kDepthZoomex{25, 200};
constexpr std::array<std::uint64_t, 4> kDepthOkx{1, 5, 50, 400};
constexpr std::array<std::uint64_t, 2> kDepthKucoin{5, 50};
constexpr std::array<std::uint64_t, 5> kDepthGateIo{5, 10, 20, 50, 100};
constexpr std::array<std::uint64_t, 5> kDepthGateIoOption{1, 5, 10, 20, 50};
constexpr std::array<std::uint64_t, 3> kDepthBitmart{5, 20, 50};
constexpr std::array<std::uint64_t, 3> kDepthMexc{5, 10, 20};
constexpr std::span<const std::uint64_t> kNoDepths{};

const std::array<ExchangeRow, kExchangeCount> kExchangeRows{{
    {"BinanceSpot", "binance_spot", Kind::Spot, kDepthBinance},
    {"BinanceLinear", "binance_linear", Kind::Linear, kDepthBinance},
    {"BinanceInverse", "binance_inverse", Kind::Inverse, kDepthBinance},
    {"BinanceOption", "binance_option", Kind::None, kDepthBinanceOption},
    {"BybitSpot", "bybit_spot", Kind::Spot, kDepthBybitSpot},
    {"BybitLinear", "bybit_linear", Kind::Linear, kDepthBybitFutures},
    {"BybitOption", "bybit_option", Kind::None, kDepthBybitOption},
    {"BybitCopyTrade", "bybit_copy_trade", Kind::None, kNoDepths},
    {"BybitInverse", "bybit_inverse", Kind::Inverse, kDepthBybitFutures},
    {"ZoomexLinear", "zoomex_linear", Kind::Linear, kDepthZoomex},
    {"ZoomexInverse", "zoomex_inverse", Kind::Inverse, kDepthZoomex},
    {"OkxSpot", "okx_spot", Kind::Spot, kDepthOkx},
    {"OkxLinear", "okx_linear", Kind::Linear, kDepthOkx},
    {"OkxInverse", "okx_inverse", Kind::Inverse, kDepthOkx},
    {"OkxOption", "okx_option", Kind::None, kDepthOkx},
    {"KucoinSpot", "kucoin_spot", Kind::Spot, kDepthKucoin},
    {"KucoinLinear", "kucoin_linear", Kind::Linear, kDepthKucoin},
    {"KucoinInverse", "kucoin_inverse", Kind::Inverse, kDepthKucoin},
    {"GateIoSpot", "gate_io_spot", Kind::Spot, kDepthGateIo},
    {"GateIoLinear", "gate_io_linear", Kind::Linear, kDepthGateIo},
    {"GateIoInverse", "gate_io_inverse", Kind::Inverse, kDepthGateIo},
    {"GateIoOption", "gate_io_option", Kind::None, kDepthGateIoOption},
    {"ParadigmFutureSpreadDashboard", "paradigm_future_spread_dashboard", Kind::None, kNoDepths},
    {"BinanceSpotMargin", "binance_spot_margin", Kind::None, kDepthBinance},
    {"BybitSpotMargin", "bybit_spot_margin", Kind::None, kDepthBybitSpot},
    {"OkxSpotMargin", "okx_spot_margin", Kind::None, kDepthOkx},
    {"GateIoSpotMargin", "gate_io_spot_margin", Kind::None, kDepthGateIo},
    {"KucoinSpotMargin", "kucoin_spot_margin", Kind::None, kDepthKucoin},
    {"BitmartSpot", "bitmart_spot", Kind::Spot, kDepthBitmart},
    {"BitmartSpotMargin", "bitmart_spot_margin", Kind::None, kDepthBitmart},
    {"BitmartLinear", "bitmart_linear", Kind::Linear, kDepthBitmart},
    {"BitmartInverse", "bitmart_inverse", Kind::Inverse, kDepthBitmart},
    {"MexcSpot", "mexc_spot", Kind::Spot, kDepthMexc},
    {"MexcLinear", "mexc_linear", Kind::Linear, kDepthMexc},
    {"MexcInverse", "mexc_inverse", Kind::Inverse, kDepthMexc},
    {"GmexSpot", "gmex_spot", Kind::Spot, kNoDepths},
}};

const ExchangeRow& row(Exchange exchange) {
    const auto index = static_cast<std::size_t>(exchange);
    return kExchangeRows[index < kExchangeCount ? index : static_cast<std::size_t>(kDefaultExchange)];
}

}  // namespace

const std::array<Exchange, kExchangeCount>& all_exchanges() {
    static const std::array<Exchange, kExchangeCount> values = [] {
        std::array<Exchange, kExchangeCount> out{};
        for (std::size_t i = 0; i < kExchangeCount; ++i) out[i] = static_cast<Exchange>(i);
        return out;
    }();
    return values;
}

std::string_view exchange_name(Exchange exchange) { return row(exchange).name; }

std::string_view exchange_written(Exchange exchange) { return row(exchange).written; }

std::span<const std::string_view> exchange_read_forms(Exchange exchange) {
    const auto* v = platform::json::Describe<Exchange>::description.find(exchange);
    if (v == nullptr) return {};
    return std::span<const std::string_view>(v->forms.data(), v->form_count);
}

std::optional<Exchange> exchange_from_text(std::string_view text) {
    if (const auto* v = platform::json::Describe<Exchange>::description.find_text(text)) return v->value;
    return std::nullopt;
}

std::string exchange_unknown_variant_message(std::string_view text) {
    std::string out = "unknown variant `";
    out.append(text);
    out.append("`, expected one of ");
    for (std::size_t i = 0; i < kExchangeCount; ++i) {
        if (i != 0) out.append(", ");
        out.push_back('`');
        out.append(kExchangeRows[i].name);
        out.push_back('`');
    }
    return out;
}

bool is_spot(Exchange exchange) { return row(exchange).kind == Kind::Spot; }
bool is_linear(Exchange exchange) { return row(exchange).kind == Kind::Linear; }
bool is_inverse(Exchange exchange) { return row(exchange).kind == Kind::Inverse; }

std::expected<std::vector<std::uint64_t>, GeneralError> order_book_depths(Exchange exchange) {
    switch (exchange) {
        case Exchange::BybitCopyTrade:
            return std::unexpected(GeneralError("not implemented: Bybit copy trade does not have order book"));
        case Exchange::GmexSpot:
            return std::unexpected(GeneralError("not implemented: GmexSpot doest not have order book"));
        default: {
            const auto depths = row(exchange).depths;
            return std::vector<std::uint64_t>(depths.begin(), depths.end());
        }
    }
}

}  // namespace zq_core::domain
