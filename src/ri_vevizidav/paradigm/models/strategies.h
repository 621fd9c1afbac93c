#pragma once

// Paradigm's strategy list ("/v1/fs/strategies", paged by "cursor"): one page, one strategy (a spread of legs) and
// one leg. The page gathered from every page is also written: the client keeps it in the shared cache as compact
// JSON, which reads back under the same keys. Keys are read in camel case or snake case and written in camel case;
// a strategy's three sizes are read from a number or a text and written as text. Required: a page's "results", and
// what a placement and the symbol information take from a strategy (its id, name, sizes and legs, a leg's base and
// quote currencies); any other field left out reads as absent (empty text, zero).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ri_vevizidav/paradigm/models/fields.h"

namespace ri_vevizidav::paradigm::models {

struct Leg {
    std::string instrument_id;
    std::string instrument_name;
    std::string venue_instrument_name;
    std::string kind;
    std::string base_currency;
    std::string clearing_currency;
    std::string quote_currency;
    std::string settlement_currency;
    std::string min_tick_size;
    std::string min_order_size_decimal;
    std::string min_block_size_decimal;
    std::string margin_type;
    std::string state;
    std::int64_t expires_at = 0;
    std::uint64_t created_at = 0;
    std::string ratio;
    std::string side;
    std::uint64_t contract_size = 0;
    std::string product_code;

    friend bool operator==(const Leg&, const Leg&) = default;
};

struct StrategiesResult {
    std::string id;
    std::string venue;
    std::string name;
    std::string state;
    std::string kind;
    std::string base_currency;
    std::string clearing_currency;
    std::string quote_currency;
    std::string settlement_currency;
    double min_tick_size = 0.0;
    double min_order_size_decimal = 0.0;
    double min_block_size_decimal = 0.0;
    std::uint64_t created_at = 0;
    std::int64_t expires_at = 0;
    std::uint64_t last_updated = 0;
    std::string margin_type;
    std::vector<Leg> legs;

    friend bool operator==(const StrategiesResult&, const StrategiesResult&) = default;
};

struct Strategies {
    std::optional<std::string> prev;
    std::optional<std::string> next;  // none on the last page
    std::vector<StrategiesResult> results;

    friend bool operator==(const Strategies&, const Strategies&) = default;
};

}  // namespace ri_vevizidav::paradigm::models

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::Leg> {
    using T = ri_vevizidav::paradigm::models::Leg;
    static constexpr auto description = json::record<T>(
        "Leg", KN_PARADIGM_FIELD(instrument_id, "instrumentId").defaulted(),
        KN_PARADIGM_FIELD(instrument_name, "instrumentName").defaulted(),
        KN_PARADIGM_FIELD(venue_instrument_name, "venueInstrumentName").defaulted(),
        KN_PARADIGM_ONE_WORD(kind).defaulted(), KN_PARADIGM_FIELD(base_currency, "baseCurrency"),
        KN_PARADIGM_FIELD(clearing_currency, "clearingCurrency").defaulted(),
        KN_PARADIGM_FIELD(quote_currency, "quoteCurrency"),
        KN_PARADIGM_FIELD(settlement_currency, "settlementCurrency").defaulted(),
        KN_PARADIGM_FIELD(min_tick_size, "minTickSize").defaulted(),
        KN_PARADIGM_FIELD(min_order_size_decimal, "minOrderSizeDecimal").defaulted(),
        KN_PARADIGM_FIELD(min_block_size_decimal, "minBlockSizeDecimal").defaulted(),
        KN_PARADIGM_FIELD(margin_type, "marginType").defaulted(), KN_PARADIGM_ONE_WORD(state).defaulted(),
        KN_PARADIGM_FIELD(expires_at, "expiresAt").defaulted(), KN_PARADIGM_FIELD(created_at, "createdAt").defaulted(),
        KN_PARADIGM_ONE_WORD(ratio).defaulted(), KN_PARADIGM_ONE_WORD(side).defaulted(),
        KN_PARADIGM_FIELD(contract_size, "contractSize").defaulted(),
        KN_PARADIGM_FIELD(product_code, "productCode").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::StrategiesResult> {
    using T = ri_vevizidav::paradigm::models::StrategiesResult;
    static constexpr auto description = json::record<T>(
        "StrategiesResult", KN_PARADIGM_ID(id), KN_PARADIGM_ONE_WORD(venue).defaulted(), KN_PARADIGM_ONE_WORD(name),
        KN_PARADIGM_ONE_WORD(state).defaulted(), KN_PARADIGM_ONE_WORD(kind).defaulted(),
        KN_PARADIGM_FIELD(base_currency, "baseCurrency").defaulted(),
        KN_PARADIGM_FIELD(clearing_currency, "clearingCurrency").defaulted(),
        KN_PARADIGM_FIELD(quote_currency, "quoteCurrency").defaulted(),
        KN_PARADIGM_FIELD(settlement_currency, "settlementCurrency").defaulted(),
        KN_PARADIGM_SIZE(min_tick_size, "minTickSize"), KN_PARADIGM_SIZE(min_order_size_decimal, "minOrderSizeDecimal"),
        KN_PARADIGM_SIZE(min_block_size_decimal, "minBlockSizeDecimal"),
        KN_PARADIGM_FIELD(created_at, "createdAt").defaulted(), KN_PARADIGM_FIELD(expires_at, "expiresAt").defaulted(),
        KN_PARADIGM_FIELD(last_updated, "lastUpdated").defaulted(),
        KN_PARADIGM_FIELD(margin_type, "marginType").defaulted(), KN_PARADIGM_ONE_WORD(legs));
};

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::Strategies> {
    using T = ri_vevizidav::paradigm::models::Strategies;
    static constexpr auto description =
        json::record<T>("Strategies", KN_PARADIGM_ONE_WORD(prev).defaulted(), KN_PARADIGM_ONE_WORD(next).defaulted(),
                        KN_PARADIGM_ONE_WORD(results));
};
