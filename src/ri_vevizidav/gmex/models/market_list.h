#pragma once

// Gmex's market list ("/api/open/exchange/getMarketList"): the answer envelope, one entry per coin, and one entry
// per market of that coin. A market entry is also written: the client keeps its markets in the shared cache as the
// JSON array of the written entries, which read back under the same keys. Numbers sent as a number or as text
// (thousands separators and "INF" allowed) are written as text. Required: "data", each coin entry's
// "marketInfoList", and what a market gives the symbol information and the placement checks (pair name, decimals,
// minimum quantity, tick size, last price); any other field left out reads as absent (empty text, zero, no value).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/gmex/models/fields.h"

namespace ri_vevizidav::gmex::models {

struct SymbolInfoResult {
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    std::string amount;
    std::string vol;
    std::optional<std::string> bid;
    std::optional<std::string> bid_size;
    std::optional<std::string> ask;
    std::optional<std::string> ask_size;
    double last_price = 0.0;
    double last_size = 0.0;
    double increase = 0.0;
    std::string increase_str;
    std::vector<std::string> prices;
    double price = 0.0;
    std::uint8_t qty_decimals = 0;
    std::uint8_t price_decimals = 0;
    double min_qty = 0.0;
    double min_total = 0.0;
    std::string coin_name;
    std::string coin_icon;
    std::uint64_t pair_id = 0;
    std::string pair_name;  // "BTC/USDT": the market's key
    std::string symbol;
    std::uint64_t base_vol = 0;
    double tick_size = 0.0;

    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

struct SymbolInfoData {
    std::string coin_name;
    std::string full_name;
    std::optional<std::string> coin_icon;
    std::optional<std::string> coin_content;
    std::vector<SymbolInfoResult> market_info_list;
    std::uint8_t qty_decimals = 0;
    std::uint8_t price_decimals = 0;

    friend bool operator==(const SymbolInfoData&, const SymbolInfoData&) = default;
};

struct SymbolInfoResponse {
    std::uint64_t code = 0;
    std::string message;
    std::vector<SymbolInfoData> data;

    friend bool operator==(const SymbolInfoResponse&, const SymbolInfoResponse&) = default;
};

// What the cache holds: the markets of the first coin entry.
using MarketList = std::vector<SymbolInfoResult>;

}  // namespace ri_vevizidav::gmex::models

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::SymbolInfoResult> {
    using T = ri_vevizidav::gmex::models::SymbolInfoResult;
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", KN_GMEX_NUMBER_TEXT(open, "open").defaulted(),
        KN_GMEX_NUMBER_TEXT(high, "high").defaulted(), KN_GMEX_NUMBER_TEXT(low, "low").defaulted(),
        KN_GMEX_NUMBER_TEXT(close, "close").defaulted(), KN_GMEX_FIELD(amount, "amount").defaulted(),
        KN_GMEX_FIELD(vol, "vol").defaulted(), KN_GMEX_FIELD(bid, "bid").defaulted(),
        KN_GMEX_FIELD(bid_size, "bidSize").defaulted(), KN_GMEX_FIELD(ask, "ask").defaulted(),
        KN_GMEX_FIELD(ask_size, "askSize").defaulted(), KN_GMEX_NUMBER_TEXT(last_price, "lastPrice"),
        KN_GMEX_NUMBER_TEXT(last_size, "lastSize").defaulted(), KN_GMEX_FIELD(increase, "increase").defaulted(),
        KN_GMEX_FIELD(increase_str, "increaseStr").defaulted(), KN_GMEX_FIELD(prices, "prices").defaulted(),
        KN_GMEX_NUMBER_TEXT(price, "price").defaulted(), KN_GMEX_FIELD(qty_decimals, "qty_decimals"),
        KN_GMEX_FIELD(price_decimals, "price_decimals"), KN_GMEX_NUMBER_TEXT(min_qty, "min_qty"),
        KN_GMEX_NUMBER_TEXT(min_total, "min_total").defaulted(), KN_GMEX_FIELD(coin_name, "coin_name").defaulted(),
        KN_GMEX_FIELD(coin_icon, "coin_icon").defaulted(), KN_GMEX_UNSIGNED_TEXT(pair_id, "pair_id").defaulted(),
        KN_GMEX_FIELD(pair_name, "pair_name"), KN_GMEX_FIELD(symbol, "symbol").defaulted(),
        KN_GMEX_UNSIGNED_TEXT(base_vol, "base_vol").defaulted(), KN_GMEX_NUMBER_TEXT(tick_size, "tickSize"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::SymbolInfoData> {
    using T = ri_vevizidav::gmex::models::SymbolInfoData;
    static constexpr auto description = json::record<T>(
        "SymbolInfoData", KN_GMEX_FIELD(coin_name, "coin_name").defaulted(),
        KN_GMEX_FIELD(full_name, "full_name").defaulted(), KN_GMEX_FIELD(coin_icon, "coin_icon").defaulted(),
        KN_GMEX_FIELD(coin_content, "coin_content").defaulted(), KN_GMEX_FIELD(market_info_list, "marketInfoList"),
        KN_GMEX_FIELD(qty_decimals, "qty_decimals").defaulted(),
        KN_GMEX_FIELD(price_decimals, "price_decimals").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::SymbolInfoResponse> {
    using T = ri_vevizidav::gmex::models::SymbolInfoResponse;
    static constexpr auto description =
        json::record<T>("SymbolInfoResponse", KN_GMEX_FIELD(code, "code").defaulted(),
                        KN_GMEX_FIELD(message, "message").defaulted(), KN_GMEX_FIELD(data, "data"));
};
