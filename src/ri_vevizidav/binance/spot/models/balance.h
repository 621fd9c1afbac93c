#pragma once

// The coins of the spot wallet ("/sapi/v1/capital/config/getall", a bare JSON array), which the spot and the margin
// client both read, and their unified balances. Read only. The amounts are decimal texts; a coin's deposit
// networks are read but not used, so a network entry that does not read is dropped with a debug line instead of
// failing every balance (its coin, free and locked stay strict).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::spot::models {

struct NetworkList {
    std::string address_regex;
    std::string coin;
    std::optional<std::string> deposit_desc;
    bool deposit_enable = false;
    bool is_default = false;
    std::string memo_regex;
    platform::json::u128 min_confirm = 0;
    std::string name;
    std::string network;
    bool reset_address_status = false;
    std::optional<std::string> special_tips;
    platform::json::u128 un_lock_confirm = 0;
    std::string withdraw_desc;
    bool withdraw_enable = false;
    std::string withdraw_fee;
    std::string withdraw_integer_multiple;
    std::string withdraw_max;
    std::string withdraw_min;
    bool same_address = false;
    platform::json::u128 estimated_arrival_time = 0;
    bool busy = false;
};

struct GetBalanceResult {
    std::string coin;
    bool deposit_all_enable = false;
    double free = 0.0;
    double freeze = 0.0;
    double ipoable = 0.0;
    double ipoing = 0.0;
    bool is_legal_money = false;
    double locked = 0.0;
    std::string name;
    std::vector<NetworkList> network_list;
};

using BalanceResultResponse = std::vector<GetBalanceResult>;

// Reads a coin's network list, keeping the entries that read (see above).
struct ReadableNetworks {
    static platform::json::Result read(platform::json::ValueRef value, std::vector<NetworkList>& out);
};

// One balance per coin, in order, tagged with `exchange`: wallet balance free + locked, available free, no margins.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balances(BalanceResultResponse coins,
                                                                 zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::binance::spot::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::NetworkList> {
    using T = ri_vevizidav::binance::spot::models::NetworkList;
    static constexpr auto description = json::record<T>(
        "NetworkList", json::field(&T::address_regex, "address_regex", "addressRegex"), json::field(&T::coin, "coin"),
        json::field(&T::deposit_desc, "deposit_desc", "depositDesc"),
        json::field(&T::deposit_enable, "deposit_enable", "depositEnable"),
        json::field(&T::is_default, "is_default", "isDefault"), json::field(&T::memo_regex, "memo_regex", "memoRegex"),
        json::field(&T::min_confirm, "min_confirm", "minConfirm"), json::field(&T::name, "name"),
        json::field(&T::network, "network"),
        json::field(&T::reset_address_status, "reset_address_status", "resetAddressStatus"),
        json::field(&T::special_tips, "special_tips", "specialTips"),
        json::field(&T::un_lock_confirm, "un_lock_confirm", "unLockConfirm"),
        json::field(&T::withdraw_desc, "withdraw_desc", "withdrawDesc"),
        json::field(&T::withdraw_enable, "withdraw_enable", "withdrawEnable"),
        json::field(&T::withdraw_fee, "withdraw_fee", "withdrawFee"),
        json::field(&T::withdraw_integer_multiple, "withdraw_integer_multiple", "withdrawIntegerMultiple"),
        json::field(&T::withdraw_max, "withdraw_max", "withdrawMax"),
        json::field(&T::withdraw_min, "withdraw_min", "withdrawMin"),
        json::field(&T::same_address, "same_address", "sameAddress"),
        json::field(&T::estimated_arrival_time, "estimated_arrival_time", "estimatedArrivalTime"),
        json::field(&T::busy, "busy"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::GetBalanceResult> {
    using T = ri_vevizidav::binance::spot::models::GetBalanceResult;
    using Amount = zq_core::utils::FromStr;
    static constexpr auto description = json::record<T>(
        "GetBalanceResult", json::field(&T::coin, "coin"),
        json::field(&T::deposit_all_enable, "deposit_all_enable").alias("depositAllEnable"),
        json::field(&T::free, "free").with<Amount>(), json::field(&T::freeze, "freeze").with<Amount>(),
        json::field(&T::ipoable, "ipoable").with<Amount>(), json::field(&T::ipoing, "ipoing").with<Amount>(),
        json::field(&T::is_legal_money, "is_legal_money").alias("isLegalMoney"),
        json::field(&T::locked, "locked").with<Amount>(), json::field(&T::name, "name"),
        json::field(&T::network_list, "network_list")
            .alias("networkList")
            .with<ri_vevizidav::binance::spot::models::ReadableNetworks>());
};
