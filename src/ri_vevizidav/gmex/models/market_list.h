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
#include "zq_core/utils/number_text_field.h"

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
        "SymbolInfoResult", KN_NUMBER_TEXT_FIELD(open, "open").defaulted(),
        KN_NUMBER_TEXT_FIELD(high, "high").defaulted(), KN_NUMBER_TEXT_FIELD(low, "low").defaulted(),
        KN_NUMBER_TEXT_FIELD(close, "close").defaulted(), KN_RECORD_FIELD(amount, "amount").defaulted(),
        KN_RECORD_FIELD(vol, "vol").defaulted(), KN_RECORD_FIELD(bid, "bid").defaulted(),
        KN_RECORD_FIELD(bid_size, "bidSize").defaulted(), KN_RECORD_FIELD(ask, "ask").defaulted(),
        KN_RECORD_FIELD(ask_size, "askSize").defaulted(), KN_NUMBER_TEXT_FIELD(last_price, "lastPrice"),
        KN_NUMBER_TEXT_FIELD(last_size, "lastSize").defaulted(), KN_RECORD_FIELD(increase, "increase").defaulted(),
        KN_RECORD_FIELD(increase_str, "increaseStr").defaulted(), KN_RECORD_FIELD(prices, "prices").defaulted(),
        KN_NUMBER_TEXT_FIELD(price, "price").defaulted(), KN_RECORD_FIELD(qty_decimals, "qty_decimals"),
        KN_RECORD_FIELD(price_decimals, "price_decimals"), KN_NUMBER_TEXT_FIELD(min_qty, "min_qty"),
        KN_NUMBER_TEXT_FIELD(min_total, "min_total").defaulted(), KN_RECORD_FIELD(coin_name, "coin_name").defaulted(),
        KN_RECORD_FIELD(coin_icon, "coin_icon").defaulted(), KN_UNSIGNED_TEXT_FIELD(pair_id, "pair_id").defaulted(),
        KN_RECORD_FIELD(pair_name, "pair_name"), KN_RECORD_FIELD(symbol, "symbol").defaulted(),
        KN_UNSIGNED_TEXT_FIELD(base_vol, "base_vol").defaulted(), KN_NUMBER_TEXT_FIELD(tick_size, "tickSize"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::SymbolInfoData> {
    using T = ri_vevizidav::gmex::models::SymbolInfoData;
    static constexpr auto description = json::record<T>(
        "SymbolInfoData", KN_RECORD_FIELD(coin_name, "coin_name").defaulted(),
        KN_RECORD_FIELD(full_name, "full_name").defaulted(), KN_RECORD_FIELD(coin_icon, "coin_icon").defaulted(),
        KN_RECORD_FIELD(coin_content, "coin_content").defaulted(), KN_RECORD_FIELD(market_info_list, "marketInfoList"),
        KN_RECORD_FIELD(qty_decimals, "qty_decimals").defaulted(),
        KN_RECORD_FIELD(price_decimals, "price_decimals").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::models::SymbolInfoResponse> {
    using T = ri_vevizidav::gmex::models::SymbolInfoResponse;
    static constexpr auto description =
        json::record<T>("SymbolInfoResponse", KN_RECORD_FIELD(code, "code").defaulted(),
                        KN_RECORD_FIELD(message, "message").defaulted(), KN_RECORD_FIELD(data, "data"));
};
