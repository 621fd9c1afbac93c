/*
 * Holds one futures contract as KuCoin states it and, beside it, the description by which
 * platform::json maps its keys to members. The record does no conversion: sizes stay in lots, the
 * multiplier keeps its sign and currencies keep KuCoin's codes. futures_conversion.cpp later
 * derives the unified trading rules and the funding rate from it. Whether a field may be missing
 * is settled in the description, while the member's type settles how its absence looks: an
 * optional shows none, a plain number shows zero.
 */
#pragma once

// KuCoin's futures contract record (GET "/api/v1/contracts/active", "/api/v1/contracts/<symbol>"), one record for the
// USDT-, USDC- and coin-margined contracts of the futures host. Each field is read under KuCoin's camel-case key or
// its own name. What the markets act on is required: the symbol, its currencies (the settlement currency and
// "isInverse" tell the markets apart), the multiplier, the lot and price steps and the largest order; the other
// fields read as empty, zero or none when left out (the funding read requires its own, futures_conversion.h). The
// dates, the settlement fee, the funding rates, the funding countdown and the prices are number-or-text ("" and
// "UNKNOWN" none, "INF" the largest value).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/kucoin/models/response.h"
#include "ri_vevizidav/kucoin/models/scalar_text.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models::futures {

// Members fall into two groups. A plain number or text that is left out reads as zero or empty and
// cannot be told from one sent that way; an optional keeps the difference. Choose the optional
// form for a new field whose zero would be a meaningful value.
struct SymbolInfoResult {
    // Kept exactly as sent, because to_unified_symbol_info uses it as the map key. The key
    // therefore stays XBTUSDTM even though the unified pair names the base currency BTC.
    std::string symbol;  // XBTUSDTM
    std::string root_symbol;
    std::string contact_type;  // "FFWCSX" perpetual, "FFICSX" dated
    // Zero when left out, unlike the two dates below, which can say that there is none.
    std::uint64_t first_open_date = 0;
    std::optional<std::uint64_t> expire_date;  // none for a perpetual
    std::optional<std::uint64_t> settle_date;
    // KuCoin's own code; unified_currency turns XBT into BTC when the unified pair is built, so
    // compare it with unified coin names only after that step.
    std::string base_currency;  // XBT
    std::string quote_currency;
    std::string settle_currency;
    // Feeds two unified limits: unchanged it is the largest amount, and multiplied by the size of
    // a lot it is the largest quantity. With a multiplier of 0.001, 1000000 lots are 1000 coins.
    double max_order_qty = 0;  // lots
    double max_price = 0;
    // The smallest order, in lots. It becomes the least amount as it stands and the least quantity
    // after scaling: 1 lot at a multiplier of 0.001 is 0.001 coins.
    double lot_size = 0;  // lots
    // Gives both the unified tick size and, through its decimals, the price precision: 0.1 gives
    // 1. A value without a precision makes the conversion of the whole contract list fail, not
    // just of this contract.
    double tick_size = 0;
    double index_price_tick_size = 0;
    // Readers take its magnitude before scaling, since a negative factor would turn the largest
    // quantity into the lowest. Its decimals also become the quantity precision, so 0.001 gives 3;
    // as with the tick size, a value without a precision fails the whole list.
    double multiplier = 0;  // what one lot stands for (negative on coin-margined contracts)
    double initial_margin = 0;
    double maintain_margin = 0;
    double max_risk_limit = 0;
    double min_risk_limit = 0;
    double risk_step = 0;
    double maker_fee_rate = 0;
    double taker_fee_rate = 0;
    double taker_fix_fee = 0;
    double maker_fix_fee = 0;
    // Optional, so that a contract without the fee differs from one whose fee is zero.
    std::optional<double> settlement_fee;
    bool is_deleverage = false;
    bool is_quanto = false;
    // Has no default on reading: a missing flag taken as false would pass a coin-margined contract
    // off as a linear one.
    bool is_inverse = false;
    std::string mark_method;
    std::optional<std::string> fair_method;
    std::optional<std::string> funding_base_symbol;
    std::optional<std::string> funding_quote_symbol;
    std::optional<std::string> funding_rate_symbol;
    std::string index_symbol;
    std::optional<std::string> settlement_symbol;
    std::string status;
    // None and zero differ here: zero is a valid funding rate, while none makes
    // to_unified_funding_rate return an error that names the key.
    std::optional<double> funding_fee_rate;
    std::optional<double> predicted_funding_fee_rate;
    // Stays text, so a reader who needs the number has to parse it and deal with an empty value.
    std::string open_interest;
    double turnover_of24h = 0;
    double volume_of24h = 0;
    // The mark and index prices are both needed for a funding rate, and their absence must be
    // seen; a zero would pass for a price. The last trade price below has no such reader here and
    // falls back to zero.
    std::optional<double> mark_price;
    std::optional<double> index_price;
    double last_trade_price = 0;
    // A span, not a point in time. to_unified_funding_rate adds it to the current clock, so it
    // holds only for a freshly fetched record: with 3600000 left, a copy converted a minute late
    // gives a funding time a minute late.
    std::optional<std::uint64_t> next_funding_rate_time;  // milliseconds until the next funding
    // Read as a whole number, unlike the rates and margins around it, which are doubles.
    std::uint64_t max_leverage = 0;
    std::vector<std::string> source_exchanges;
    std::string premiums_symbol1m;
    std::string premiums_symbol8h;
    std::optional<std::string> funding_base_symbol1m;
    std::optional<std::string> funding_quote_symbol1m;
    // Zero in this and the three fields below can mean either a real zero or a key that was left
    // out.
    double low_price = 0;
    double high_price = 0;
    double price_chg_pct = 0;
    double price_chg = 0;

    // Compares every member, doubles exactly and without tolerance, so two answers for one
    // contract differ as soon as a price or the countdown has moved. A NaN in any member makes a
    // record unequal even to itself.
    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

// The active-contract answer, as it is also kept in the shared cache.
using SymbolInfoList = Response<std::vector<SymbolInfoResult>>;

}  // namespace ri_vevizidav::kucoin::models::futures

// A specialisation for this one type, which must be visible wherever the record is read. It stands
// outside the models namespace because the primary template belongs to platform::json.
template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::futures::SymbolInfoResult> {
    using T = ri_vevizidav::kucoin::models::futures::SymbolInfoResult;
    using Text = ri_vevizidav::kucoin::models::ScalarText;
    using Number = zq_core::utils::StringOrFloat;
    using Count = zq_core::utils::StringOrU64;
    using OptNumber = zq_core::utils::StringOrFloatOpt;
    // A field with two names gives the member's own name first and KuCoin's key second; the alias
    // lets the own name be read as well. One text, such as "symbol" or "multiplier", serves where
    // both agree. A new member needs an entry here or it keeps its initial value. Without
    // defaulted() a plain member is required, so adding or dropping that call changes which
    // answers are accepted. Note that "contact_type" is read from the key "type", and that the 1m
    // and 8h names end in a capital letter in KuCoin's spelling.
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", json::field(&T::symbol, "symbol").with<Text>(),
        json::field(&T::root_symbol, "root_symbol", "rootSymbol").alias("root_symbol").with<Text>().defaulted(),
        json::field(&T::contact_type, "contact_type", "type").alias("contact_type").with<Text>().defaulted(),
        json::field(&T::first_open_date, "first_open_date", "firstOpenDate")
            .alias("first_open_date")
            .with<Count>()
            .defaulted(),
        json::field(&T::expire_date, "expire_date", "expireDate")
            .alias("expire_date")
            .with<zq_core::utils::StringOrU64Opt>()
            .defaulted(),
        json::field(&T::settle_date, "settle_date", "settleDate")
            .alias("settle_date")
            .with<zq_core::utils::StringOrU64Opt>()
            .defaulted(),
        json::field(&T::base_currency, "base_currency", "baseCurrency").alias("base_currency").with<Text>(),
        json::field(&T::quote_currency, "quote_currency", "quoteCurrency").alias("quote_currency").with<Text>(),
        json::field(&T::settle_currency, "settle_currency", "settleCurrency").alias("settle_currency").with<Text>(),
        json::field(&T::max_order_qty, "max_order_qty", "maxOrderQty").alias("max_order_qty").with<Number>(),
        json::field(&T::max_price, "max_price", "maxPrice").alias("max_price").with<Number>().defaulted(),
        json::field(&T::lot_size, "lot_size", "lotSize").alias("lot_size").with<Number>(),
        json::field(&T::tick_size, "tick_size", "tickSize").alias("tick_size").with<Number>(),
        json::field(&T::index_price_tick_size, "index_price_tick_size", "indexPriceTickSize")
            .alias("index_price_tick_size")
            .with<Number>()
            .defaulted(),
        json::field(&T::multiplier, "multiplier").with<Number>(),
        json::field(&T::initial_margin, "initial_margin", "initialMargin")
            .alias("initial_margin")
            .with<Number>()
            .defaulted(),
        json::field(&T::maintain_margin, "maintain_margin", "maintainMargin")
            .alias("maintain_margin")
            .with<Number>()
            .defaulted(),
        json::field(&T::max_risk_limit, "max_risk_limit", "maxRiskLimit")
            .alias("max_risk_limit")
            .with<Number>()
            .defaulted(),
        json::field(&T::min_risk_limit, "min_risk_limit", "minRiskLimit")
            .alias("min_risk_limit")
            .with<Number>()
            .defaulted(),
        json::field(&T::risk_step, "risk_step", "riskStep").alias("risk_step").with<Number>().defaulted(),
        json::field(&T::maker_fee_rate, "maker_fee_rate", "makerFeeRate")
            .alias("maker_fee_rate")
            .with<Number>()
            .defaulted(),
        json::field(&T::taker_fee_rate, "taker_fee_rate", "takerFeeRate")
            .alias("taker_fee_rate")
            .with<Number>()
            .defaulted(),
        json::field(&T::taker_fix_fee, "taker_fix_fee", "takerFixFee")
            .alias("taker_fix_fee")
            .with<Number>()
            .defaulted(),
        json::field(&T::maker_fix_fee, "maker_fix_fee", "makerFixFee")
            .alias("maker_fix_fee")
            .with<Number>()
            .defaulted(),
        json::field(&T::settlement_fee, "settlement_fee", "settlementFee")
            .alias("settlement_fee")
            .with<OptNumber>()
            .defaulted(),
        json::field(&T::is_deleverage, "is_deleverage", "isDeleverage").alias("is_deleverage").defaulted(),
        json::field(&T::is_quanto, "is_quanto", "isQuanto").alias("is_quanto").defaulted(),
        json::field(&T::is_inverse, "is_inverse", "isInverse").alias("is_inverse"),
        json::field(&T::mark_method, "mark_method", "markMethod").alias("mark_method").with<Text>().defaulted(),
        json::field(&T::fair_method, "fair_method", "fairMethod").alias("fair_method"),
        json::field(&T::funding_base_symbol, "funding_base_symbol", "fundingBaseSymbol").alias("funding_base_symbol"),
        json::field(&T::funding_quote_symbol, "funding_quote_symbol", "fundingQuoteSymbol")
            .alias("funding_quote_symbol"),
        json::field(&T::funding_rate_symbol, "funding_rate_symbol", "fundingRateSymbol").alias("funding_rate_symbol"),
        json::field(&T::index_symbol, "index_symbol", "indexSymbol").alias("index_symbol").with<Text>().defaulted(),
        json::field(&T::settlement_symbol, "settlement_symbol", "settlementSymbol").alias("settlement_symbol"),
        json::field(&T::status, "status").with<Text>().defaulted(),
        json::field(&T::funding_fee_rate, "funding_fee_rate", "fundingFeeRate")
            .alias("funding_fee_rate")
            .with<OptNumber>()
            .defaulted(),
        json::field(&T::predicted_funding_fee_rate, "predicted_funding_fee_rate", "predictedFundingFeeRate")
            .alias("predicted_funding_fee_rate")
            .with<OptNumber>()
            .defaulted(),
        json::field(&T::open_interest, "open_interest", "openInterest").alias("open_interest").with<Text>().defaulted(),
        json::field(&T::turnover_of24h, "turnover_of24h", "turnoverOf24h")
            .alias("turnover_of24h")
            .with<Number>()
            .defaulted(),
        json::field(&T::volume_of24h, "volume_of24h", "volumeOf24h").alias("volume_of24h").with<Number>().defaulted(),
        json::field(&T::mark_price, "mark_price", "markPrice").alias("mark_price").with<OptNumber>().defaulted(),
        json::field(&T::index_price, "index_price", "indexPrice").alias("index_price").with<OptNumber>().defaulted(),
        json::field(&T::last_trade_price, "last_trade_price", "lastTradePrice")
            .alias("last_trade_price")
            .with<Number>()
            .defaulted(),
        json::field(&T::next_funding_rate_time, "next_funding_rate_time", "nextFundingRateTime")
            .alias("next_funding_rate_time")
            .with<zq_core::utils::StringOrU64Opt>()
            .defaulted(),
        json::field(&T::max_leverage, "max_leverage", "maxLeverage").alias("max_leverage").with<Count>().defaulted(),
        json::field(&T::source_exchanges, "source_exchanges", "sourceExchanges").alias("source_exchanges").defaulted(),
        json::field(&T::premiums_symbol1m, "premiums_symbol1m", "premiumsSymbol1M")
            .alias("premiums_symbol1m")
            .with<Text>()
            .defaulted(),
        json::field(&T::premiums_symbol8h, "premiums_symbol8h", "premiumsSymbol8H")
            .alias("premiums_symbol8h")
            .with<Text>()
            .defaulted(),
        json::field(&T::funding_base_symbol1m, "funding_base_symbol1m", "fundingBaseSymbol1M")
            .alias("funding_base_symbol1m"),
        json::field(&T::funding_quote_symbol1m, "funding_quote_symbol1m", "fundingQuoteSymbol1M")
            .alias("funding_quote_symbol1m"),
        json::field(&T::low_price, "low_price", "lowPrice").alias("low_price").with<Number>().defaulted(),
        json::field(&T::high_price, "high_price", "highPrice").alias("high_price").with<Number>().defaulted(),
        json::field(&T::price_chg_pct, "price_chg_pct", "priceChgPct")
            .alias("price_chg_pct")
            .with<Number>()
            .defaulted(),
        json::field(&T::price_chg, "price_chg", "priceChg").alias("price_chg").with<Number>().defaulted());
};
