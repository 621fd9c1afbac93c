#pragma once
// A traded market named by its base and quote currency (BTC and USDT), and the symbol texts each exchange
// market expects for it. Both texts are kept exactly as given: no case change, no trimming, no checks.

#include <cstddef>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/read.h"
#include "platform/json/write.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::domain {

struct CurrencyPair {
    std::string base;
    std::string quote;  // may be empty

    CurrencyPair() = default;
    CurrencyPair(std::string base_currency, std::string quote_currency)
        : base(std::move(base_currency)), quote(std::move(quote_currency)) {}

    // Splits at the first delimiter of the list (in list order) that occurs in the symbol: the base is the text
    // before its first occurrence, the quote the text up to the second occurrence or the end; the rest is
    // dropped (BTC-USDT-SWAP with "-" gives BTC and USDT). Fails with "Invalid symbol: " + symbol when no
    // delimiter of the list occurs.
    static std::expected<CurrencyPair, GeneralError> from_delimited_symbol(std::string_view symbol,
                                                                           std::span<const char> delimiters);
    static std::expected<CurrencyPair, GeneralError> from_delimited_symbol(std::string_view symbol,
                                                                           std::initializer_list<char> delimiters) {
        return from_delimited_symbol(symbol, std::span<const char>(delimiters.begin(), delimiters.size()));
    }

    // Base and quote joined by the delimiter (BTC-USDT) or directly (BTCUSDT); the base alone when the quote
    // is empty.
    std::string to_symbol(std::optional<char> delimiter = std::nullopt) const;

    // The symbol in the form of the exchange market (BTCUSDT, BTC-USDT-SWAP, XBTUSDTM, BTCUSD_PERP, ...).
    std::string to_exchange_symbol(Exchange exchange) const;

    friend bool operator==(const CurrencyPair&, const CurrencyPair&) = default;
    friend auto operator<=>(const CurrencyPair&, const CurrencyPair&) = default;
};

// The delimiters tried when a pair is read from JSON, in this order.
inline constexpr char currency_pair_json_delimiters[] = {'/', '-', '_'};

}  // namespace zq_core::domain

// Display: base "/" quote (BTC/USDT); also the JSON form.
template <>
struct platform::text::Display<zq_core::domain::CurrencyPair> {
    static void write(std::string& out, const zq_core::domain::CurrencyPair& pair) {
        out.append(pair.base);
        out.push_back('/');
        out.append(pair.quote);
    }
};

// Debug: CurrencyPair { base: "BTC", quote: "USDT" }
template <>
struct platform::text::Debug<zq_core::domain::CurrencyPair> {
    static void write(std::string& out, const zq_core::domain::CurrencyPair& pair) {
        platform::text::DebugStruct(out, "CurrencyPair").field("base", pair.base).field("quote", pair.quote).finish();
    }
};

// JSON: a string split at "/", "-" or "_" (BTC/USDT, BTC-USDT, BTC_USDT); written as the display text.
template <>
struct platform::json::Reader<zq_core::domain::CurrencyPair> {
    static std::string_view expecting() { return "string for CurrencyPair"; }
    static Result read(ValueRef value, zq_core::domain::CurrencyPair& out);
};

template <>
struct platform::json::Writer<zq_core::domain::CurrencyPair> {
    static void write(Output& out, const zq_core::domain::CurrencyPair& pair) {
        out.string(platform::text::display(pair));
    }
};

template <>
struct std::hash<zq_core::domain::CurrencyPair> {
    std::size_t operator()(const zq_core::domain::CurrencyPair& pair) const noexcept {
        const std::size_t h = std::hash<std::string>{}(pair.base);
        return h ^ (std::hash<std::string>{}(pair.quote) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
