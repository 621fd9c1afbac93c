#pragma once

// Bybit's wallet balance ("/v5/account/wallet-balance", and the private stream's wallet messages): accounts
// with their account-wide margins and totals, and the coins of each account. An account needs its coin list and a
// coin its name; every amount may be none (left out, an empty text, "UNKNOWN", null, or a value that does not read),
// read from a number or its text alike, and the account type reads as empty when left out or unreadable. A coin that
// does not read (its name missing, an amount a balance is built from that does not read) is set aside in its list's
// `unread`, the account's other coins read: its reader says what that costs (the stream: that coin; REST: the answer).

#include <optional>
#include <string>
#include <vector>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "platform/json/partial_list.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

struct GetBalanceData {
    std::string coin;
    std::optional<double> equity;
    std::optional<double> usd_value;
    std::optional<double> wallet_balance;
    std::optional<double> borrow_amount;
    std::optional<double> available_to_borrow;
    std::optional<double> available_to_withdraw;
    std::optional<double> accrued_interest;
    std::optional<double> total_order_im;
    std::optional<double> total_position_im;
    std::optional<double> total_position_mm;
    std::optional<double> unrealised_pnl;
    std::optional<double> cum_realised_pnl;
    std::optional<std::string> bonus;

    friend bool operator==(const GetBalanceData&, const GetBalanceData&) = default;
};

struct GetBalanceFullData {
    std::string account_type;
    std::optional<double> account_imrate;
    std::optional<double> account_mmrate;
    std::optional<double> total_equity;
    std::optional<double> total_wallet_balance;
    std::optional<double> total_margin_balance;
    std::optional<double> total_available_balance;
    std::optional<double> total_perpupl;
    std::optional<double> total_initial_margin;
    std::optional<double> total_maintenance_margin;
    platform::json::PartialList<GetBalanceData> coin;

    friend bool operator==(const GetBalanceFullData&, const GetBalanceFullData&) = default;
};

struct GetBalanceResult {
    std::vector<GetBalanceFullData> list;

    friend bool operator==(const GetBalanceResult&, const GetBalanceResult&) = default;
};

}  // namespace ri_vevizidav::bybit::models

// An amount may be left out. One that does not read reads as absent too, except the ones a balance is built from
// (KN_BYBIT_BALANCE_AMOUNT): a balance of 0 in place of a figure that did not read would be a wrong balance.
#define KN_BYBIT_AMOUNT(member, name, key) \
    json::field(&T::member, name, key).with<zq_core::utils::StringOrFloatOpt>().tolerant()
#define KN_BYBIT_BALANCE_AMOUNT(member, name, key) \
    json::field(&T::member, name, key).with<zq_core::utils::StringOrFloatOpt>().defaulted()

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetBalanceData> {
    using T = ri_vevizidav::bybit::models::GetBalanceData;
    static constexpr auto description = json::record<T>(
        "GetBalanceData", json::field(&T::coin, "coin"), KN_BYBIT_BALANCE_AMOUNT(equity, "equity", "equity"),
        KN_BYBIT_AMOUNT(usd_value, "usd_value", "usdValue"),
        KN_BYBIT_BALANCE_AMOUNT(wallet_balance, "wallet_balance", "walletBalance"),
        KN_BYBIT_AMOUNT(borrow_amount, "borrow_amount", "borrowAmount"),
        KN_BYBIT_AMOUNT(available_to_borrow, "available_to_borrow", "availableToBorrow"),
        KN_BYBIT_BALANCE_AMOUNT(available_to_withdraw, "available_to_withdraw", "availableToWithdraw"),
        KN_BYBIT_AMOUNT(accrued_interest, "accrued_interest", "accruedInterest"),
        KN_BYBIT_BALANCE_AMOUNT(total_order_im, "total_order_im", "totalOrderIM"),
        KN_BYBIT_BALANCE_AMOUNT(total_position_im, "total_position_im", "totalPositionIM"),
        KN_BYBIT_BALANCE_AMOUNT(total_position_mm, "total_position_mm", "totalPositionMM"),
        KN_BYBIT_AMOUNT(unrealised_pnl, "unrealised_pnl", "unrealisedPnl"),
        KN_BYBIT_AMOUNT(cum_realised_pnl, "cum_realised_pnl", "cumRealisedPnl"),
        json::field(&T::bonus, "bonus").tolerant());
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetBalanceFullData> {
    using T = ri_vevizidav::bybit::models::GetBalanceFullData;
    static constexpr auto description =
        json::record<T>("GetBalanceFullData", json::field(&T::account_type, "account_type", "accountType").tolerant(),
                        KN_BYBIT_AMOUNT(account_imrate, "account_imrate", "accountIMRate"),
                        KN_BYBIT_AMOUNT(account_mmrate, "account_mmrate", "accountMMRate"),
                        KN_BYBIT_AMOUNT(total_equity, "total_equity", "totalEquity"),
                        KN_BYBIT_AMOUNT(total_wallet_balance, "total_wallet_balance", "totalWalletBalance"),
                        KN_BYBIT_AMOUNT(total_margin_balance, "total_margin_balance", "totalMarginBalance"),
                        KN_BYBIT_AMOUNT(total_available_balance, "total_available_balance", "totalAvailableBalance"),
                        KN_BYBIT_AMOUNT(total_perpupl, "total_perpupl", "totalPerpUPL"),
                        KN_BYBIT_AMOUNT(total_initial_margin, "total_initial_margin", "totalInitialMargin"),
                        KN_BYBIT_AMOUNT(total_maintenance_margin, "total_maintenance_margin", "totalMaintenanceMargin"),
                        json::field(&T::coin, "coin"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetBalanceResult> {
    using T = ri_vevizidav::bybit::models::GetBalanceResult;
    static constexpr auto description = json::record<T>("GetBalanceResult", json::field(&T::list, "list"));
};

#undef KN_BYBIT_AMOUNT
#undef KN_BYBIT_BALANCE_AMOUNT

// The readers of these records and of their answers' envelopes, compiled once in readers.cpp
// (platform/json/extern_reader.h).
#define KN_BYBIT_WALLET_READERS(declare)                      \
    declare(ri_vevizidav::bybit::models::GetBalanceData);     \
    declare(ri_vevizidav::bybit::models::GetBalanceFullData); \
    declare(ri_vevizidav::bybit::models::GetBalanceResult);   \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::GetBalanceResult>)
KN_BYBIT_WALLET_READERS(KN_JSON_EXTERN_READER);
