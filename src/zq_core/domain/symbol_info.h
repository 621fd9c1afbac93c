#pragma once

// The trading rules of one symbol (precisions, price step, quantity and amount limits, option data), loaded
// by every exchange client when it is built and kept as JSON text in the shared cache.
//
// JSON: an object with every field under its own name in declaration order (or an array of the values in that
// order). Unknown keys are skipped; `option_info`, `quanto_multiplier` and `quantity_step` may be absent or null,
// every other field is required; `quantity_step` may also be left off the end of the array form, and is written
// only when there is one, so the text of every symbol without one is what it was. The precisions are integers 0..255;
// `symbol` is the pair's display text (BTC/USDT; "-" and "_" also read); `exchange` its written form; `delivery_time`
// RFC 3339 text, written in UTC with "Z".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/enumeration.h"
#include "platform/json/record.h"
#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/utils/rfc3339_field.h"

namespace zq_core::domain {

enum class OptionType : std::uint8_t { Put = 0, Call = 1 };

constexpr std::string_view name(OptionType type) { return type == OptionType::Call ? "Call" : "Put"; }
// "P", "PUT", "Put", "p", "put" and the same for Call; exact match.
std::optional<OptionType> option_type_from_text(std::string_view text);
// The option kind an order names in its extra parameters: "c" or "call", "p" or "put", in any letter case; none
// for any other text.
std::optional<OptionType> option_type_from_param(std::string_view text);
// The letter an option's name carries for its kind: 'C' for a call, 'P' for a put.
constexpr char option_letter(OptionType type) { return type == OptionType::Call ? 'C' : 'P'; }
// The letter of the kind an order's "option_type" names (option_type_from_param); none for any other text.
std::optional<char> option_letter_of_param(std::string_view text);

// The change one price level of an order-book update carries.
enum class LevelAction : std::uint8_t { Add = 0, Remove = 1, Update = 2 };

constexpr std::string_view name(LevelAction action) {
    switch (action) {
        case LevelAction::Remove: return "Remove";
        case LevelAction::Update: return "Update";
        case LevelAction::Add: break;
    }
    return "Add";
}
// "ADD", "Add", "REMOVE", "Remove", "UPDATE", "Update"; exact match.
std::optional<LevelAction> level_action_from_text(std::string_view text);

struct UnifiedOptionInfo {
    double price = 0.0;  // strike
    std::string settle_coin;
    OptionType option_type = OptionType::Put;
    platform::text::UtcTime delivery_time{};

    friend bool operator==(const UnifiedOptionInfo&, const UnifiedOptionInfo&) = default;
};

struct UnifiedSymbolInfo {
    CurrencyPair symbol;
    std::uint8_t quantity_precision = 0;  // decimals an order quantity may carry
    std::uint8_t price_precision = 0;     // decimals a price may carry
    std::optional<UnifiedOptionInfo> option_info;
    Exchange exchange = kDefaultExchange;
    double tick_size = 0.0;
    double max_qty = 0.0;
    double min_qty = 0.0;
    double max_amount = 0.0;  // in the unit the market's conversion uses (quote value or contracts)
    double min_amount = 0.0;
    std::optional<double> quanto_multiplier;
    // The step an order quantity goes out on where its decimals cannot say it (OKX's inverse swaps count USD in lots
    // of 100); none: the unit of `quantity_precision`.
    std::optional<double> quantity_step;

    friend bool operator==(const UnifiedSymbolInfo&, const UnifiedSymbolInfo&) = default;
};

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::OptionType> {
    static void write(std::string& out, zq_core::domain::OptionType v) { out.append(zq_core::domain::name(v)); }
};

template <>
struct platform::text::Debug<zq_core::domain::LevelAction> {
    static void write(std::string& out, zq_core::domain::LevelAction v) { out.append(zq_core::domain::name(v)); }
};

template <>
struct platform::text::Debug<zq_core::domain::UnifiedOptionInfo> {
    static void write(std::string& out, const zq_core::domain::UnifiedOptionInfo& o) {
        DebugStruct(out, "UnifiedOptionInfo")
            .field("price", o.price)
            .field("settle_coin", o.settle_coin)
            .field("option_type", o.option_type)
            .field("delivery_time", o.delivery_time)
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::UnifiedSymbolInfo> {
    static void write(std::string& out, const zq_core::domain::UnifiedSymbolInfo& s) {
        DebugStruct(out, "UnifiedSymbolInfo")
            .field("symbol", s.symbol)
            .field("quantity_precision", s.quantity_precision)
            .field("price_precision", s.price_precision)
            .field("option_info", s.option_info)
            .field("exchange", s.exchange)
            .field("tick_size", s.tick_size)
            .field("max_qty", s.max_qty)
            .field("min_qty", s.min_qty)
            .field("max_amount", s.max_amount)
            .field("min_amount", s.min_amount)
            .field("quanto_multiplier", s.quanto_multiplier)
            .field("quantity_step", s.quantity_step)
            .finish();
    }
};

template <>
struct platform::json::Describe<zq_core::domain::OptionType> {
    using E = zq_core::domain::OptionType;
    static constexpr auto description =
        json::enumeration<E>("OptionType", json::variant(E::Put, "Put").reads("P", "PUT", "Put", "p", "put"),
                             json::variant(E::Call, "Call").reads("C", "CALL", "Call", "c", "call"));
};

template <>
struct platform::json::Describe<zq_core::domain::LevelAction> {
    using E = zq_core::domain::LevelAction;
    static constexpr auto description =
        json::enumeration<E>("LevelAction", json::variant(E::Add, "Add").reads("ADD", "Add"),
                             json::variant(E::Remove, "Remove").reads("REMOVE", "Remove"),
                             json::variant(E::Update, "Update").reads("UPDATE", "Update"));
};

template <>
struct platform::json::Describe<zq_core::domain::UnifiedOptionInfo> {
    using T = zq_core::domain::UnifiedOptionInfo;
    static constexpr auto description =
        json::record<T>("UnifiedOptionInfo", json::field(&T::price, "price"),
                        json::field(&T::settle_coin, "settle_coin"), json::field(&T::option_type, "option_type"),
                        json::field(&T::delivery_time, "delivery_time").with<zq_core::utils::Rfc3339Utc>());
};

template <>
struct platform::json::Describe<zq_core::domain::UnifiedSymbolInfo> {
    using T = zq_core::domain::UnifiedSymbolInfo;
    static constexpr auto description = json::record<T>(
        "UnifiedSymbolInfo", json::field(&T::symbol, "symbol"),
        json::field(&T::quantity_precision, "quantity_precision"), json::field(&T::price_precision, "price_precision"),
        json::field(&T::option_info, "option_info"), json::field(&T::exchange, "exchange"),
        json::field(&T::tick_size, "tick_size"), json::field(&T::max_qty, "max_qty"),
        json::field(&T::min_qty, "min_qty"), json::field(&T::max_amount, "max_amount"),
        json::field(&T::min_amount, "min_amount"), json::field(&T::quanto_multiplier, "quanto_multiplier"),
        json::field(&T::quantity_step, "quantity_step").defaulted().skip_if_none());
};
