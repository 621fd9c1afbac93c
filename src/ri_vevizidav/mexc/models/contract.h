/*
 * Maps the futures contract list between JSON and plain structs. Response holds the envelope and
 * the contracts; the two Describe specializations further down tell the JSON library which key
 * fills which member. The structs hold no logic, so the envelope's code and success are stored
 * without being judged, and that is left to whoever reads the answer. A new member needs both a
 * struct field and an entry in the matching description.
 */
#pragma once

// The contract list of MEXC's futures host ("/api/v1/contract/detail"), which the linear and the inverse market
// load alike: the answer envelope {code, success, data} and the details of each contract. Read from MEXC's
// camel-case keys and from the records' own names, under which the records are written to the shared cache (one
// entry for both futures markets); every number is a JSON number, except "threshold", which reads from a number
// or a text and is written as text.
//
// MEXC's documented contract leaves out "baseCoinName", "quoteCoinName", "futureType", "depthStepList",
// "limitMaxVol" and "baseCoinIconUrl": those read as absent (empty text, zero, an empty list), so that such an
// answer still reads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::mexc::models::futures {

// The initializers agree with what an absent defaulted key reads as: empty text, zero, an empty
// list. For keys without a default they matter only to a record built in code.
struct SymbolInfoResult {
    std::string symbol;  // BTC_USDT
    std::string display_name;
    std::string display_name_en;
    std::uint8_t position_open_type = 0;
    // Filled from "baseCoin", not from "baseCoinName", which goes to base_coin_name; the quote
    // side works the same way. These two are required by the description while the coin names may
    // be empty, so take the asset from here.
    std::string base_asset;
    std::string quote_asset;
    std::string base_coin_name;
    std::string quote_coin_name;
    // Zero when the key is absent as well as when zero was sent; the two cases cannot be told
    // apart.
    std::uint64_t future_type = 0;
    std::string settle_coin;
    // A decimal such as 0.0001 is held as the nearest double, so sums and products of these values
    // can carry a rounding error.
    double contract_size = 0.0;
    std::uint16_t min_leverage = 0;
    std::uint16_t max_leverage = 0;
    std::uint16_t price_scale = 0;
    std::uint16_t vol_scale = 0;
    std::uint16_t amount_scale = 0;
    double price_unit = 0.0;
    // An integer from 0 to 65535, unlike price_unit and min_vol, which can hold fractions.
    std::uint16_t vol_unit = 0;
    double min_vol = 0.0;
    double max_vol = 0.0;
    double bidlimit_price_rate = 0.0;
    double asklimit_price_rate = 0.0;
    double taker_fee_rate = 0.0;
    double maker_fee_rate = 0.0;
    double maintenance_margin_rate = 0.0;
    double initial_margin_rate = 0.0;
    // From here several names run their words together, riskbasevol for "riskBaseVol". They are
    // cache keys too, so tidying the text in the description changes the stored format.
    double riskbasevol = 0.0;
    double riskincrvol = 0.0;
    double riskincrmmr = 0.0;
    double riskincrimr = 0.0;
    double risklevellimit = 0.0;
    double pricecoefficientvariation = 0.0;
    std::vector<std::string> index_origin;
    std::uint8_t state = 0;
    bool isnew = false;
    bool ishot = false;
    bool ishidden = false;
    std::vector<std::string> conceptplate;
    std::string risklimittype;
    // A list that may be empty, so check its size before taking an element.
    std::vector<double> maxnumorders;
    double marketordermaxlevel = 0.0;
    double marketorderpricelimitrate1 = 0.0;
    double marketorderpricelimitrate2 = 0.0;
    double triggerprotect = 0.0;
    double appraisal = 0.0;
    double showappraisalcountdown = 0.0;
    bool api_allowed = false;
    double automatic_delivery = 0.0;
    std::vector<std::string> depth_step_list;
    // Zero may mean that no value was sent, so it cannot be read as a limit of zero without
    // further knowledge.
    double limit_max_vol = 0.0;
    // Optional, so an absent threshold stays distinct from a threshold of 0, which limit_max_vol
    // cannot express.
    std::optional<double> threshold;
    std::string base_coin_icon_url;

    // Compares every member, doubles exactly: two records differ if a single rate differs in its
    // last bit, and a NaN makes a record unequal even to itself.
    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

// A successful read only means the JSON had this shape; `data` may still be empty or `success`
// false.
struct Response {
    std::int32_t code = 0;
    bool success = false;
    std::vector<SymbolInfoResult> data;

    friend bool operator==(const Response&, const Response&) = default;
};

}  // namespace ri_vevizidav::mexc::models::futures

// Stands ahead of Response's description because reading `data` needs the element's description,
// and a specialization must be declared before its first use.
template <>
struct platform::json::Describe<ri_vevizidav::mexc::models::futures::SymbolInfoResult> {
    using T = ri_vevizidav::mexc::models::futures::SymbolInfoResult;
    using Threshold = zq_core::utils::OptionalNumberText;
    // The first text of each entry is the name written to the cache, and the alias is a second
    // name accepted on reading: "maxVol" from MEXC and "max_vol" from the cache both fill max_vol.
    // Where both spellings coincide, as for "state", no alias is given. Changing a first name, or
    // adding an entry without `defaulted()`, leaves records already cached without a key the
    // reader requires.
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", json::field(&T::symbol, "symbol"),
        json::field(&T::display_name, "display_name").alias("displayName"),
        json::field(&T::display_name_en, "display_name_en").alias("displayNameEn"),
        json::field(&T::position_open_type, "position_open_type").alias("positionOpenType"),
        json::field(&T::base_asset, "base_asset").alias("baseCoin"),
        json::field(&T::quote_asset, "quote_asset").alias("quoteCoin"),
        json::field(&T::base_coin_name, "base_coin_name").alias("baseCoinName").defaulted(),
        json::field(&T::quote_coin_name, "quote_coin_name").alias("quoteCoinName").defaulted(),
        json::field(&T::future_type, "future_type").alias("futureType").defaulted(),
        json::field(&T::settle_coin, "settle_coin").alias("settleCoin"),
        json::field(&T::contract_size, "contract_size").alias("contractSize"),
        json::field(&T::min_leverage, "min_leverage").alias("minLeverage"),
        json::field(&T::max_leverage, "max_leverage").alias("maxLeverage"),
        json::field(&T::price_scale, "price_scale").alias("priceScale"),
        json::field(&T::vol_scale, "vol_scale").alias("volScale"),
        json::field(&T::amount_scale, "amount_scale").alias("amountScale"),
        json::field(&T::price_unit, "price_unit").alias("priceUnit"),
        json::field(&T::vol_unit, "vol_unit").alias("volUnit"), json::field(&T::min_vol, "min_vol").alias("minVol"),
        json::field(&T::max_vol, "max_vol").alias("maxVol"),
        json::field(&T::bidlimit_price_rate, "bidlimit_price_rate").alias("bidLimitPriceRate"),
        json::field(&T::asklimit_price_rate, "asklimit_price_rate").alias("askLimitPriceRate"),
        json::field(&T::taker_fee_rate, "taker_fee_rate").alias("takerFeeRate"),
        json::field(&T::maker_fee_rate, "maker_fee_rate").alias("makerFeeRate"),
        json::field(&T::maintenance_margin_rate, "maintenance_margin_rate").alias("maintenanceMarginRate"),
        json::field(&T::initial_margin_rate, "initial_margin_rate").alias("initialMarginRate"),
        json::field(&T::riskbasevol, "riskbasevol").alias("riskBaseVol"),
        json::field(&T::riskincrvol, "riskincrvol").alias("riskIncrVol"),
        json::field(&T::riskincrmmr, "riskincrmmr").alias("riskIncrMmr"),
        json::field(&T::riskincrimr, "riskincrimr").alias("riskIncrImr"),
        json::field(&T::risklevellimit, "risklevellimit").alias("riskLevelLimit"),
        json::field(&T::pricecoefficientvariation, "pricecoefficientvariation").alias("priceCoefficientVariation"),
        json::field(&T::index_origin, "index_origin").alias("indexOrigin"), json::field(&T::state, "state"),
        json::field(&T::isnew, "isnew").alias("isNew"), json::field(&T::ishot, "ishot").alias("isHot"),
        json::field(&T::ishidden, "ishidden").alias("isHidden"),
        json::field(&T::conceptplate, "conceptplate").alias("conceptPlate"),
        json::field(&T::risklimittype, "risklimittype").alias("riskLimitType"),
        json::field(&T::maxnumorders, "maxnumorders").alias("maxNumOrders"),
        json::field(&T::marketordermaxlevel, "marketordermaxlevel").alias("marketOrderMaxLevel"),
        json::field(&T::marketorderpricelimitrate1, "marketorderpricelimitrate1").alias("marketOrderPriceLimitRate1"),
        json::field(&T::marketorderpricelimitrate2, "marketorderpricelimitrate2").alias("marketOrderPriceLimitRate2"),
        json::field(&T::triggerprotect, "triggerprotect").alias("triggerProtect"),
        json::field(&T::appraisal, "appraisal"),
        json::field(&T::showappraisalcountdown, "showappraisalcountdown").alias("showAppraisalCountdown"),
        json::field(&T::api_allowed, "api_allowed").alias("apiAllowed"),
        json::field(&T::automatic_delivery, "automatic_delivery").alias("automaticDelivery"),
        json::field(&T::depth_step_list, "depth_step_list").alias("depthStepList").defaulted(),
        json::field(&T::limit_max_vol, "limit_max_vol").alias("limitMaxVol").defaulted(),
        json::field(&T::threshold, "threshold").with<Threshold>().defaulted(),
        json::field(&T::base_coin_icon_url, "base_coin_icon_url").alias("baseCoinIconUrl").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::mexc::models::futures::Response> {
    using T = ri_vevizidav::mexc::models::futures::Response;
    // None of the three keys is defaulted, so an answer without "data" does not read, even when it
    // carries a code.
    static constexpr auto description = json::record<T>(
        "Response", json::field(&T::code, "code"), json::field(&T::success, "success"), json::field(&T::data, "data"));
};
