#pragma once

// OKX answers as unified records, for every OKX market (the market is an argument), each order keeping OKX's own
// record in `orig`.

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ri_vevizidav/okx/error_handler.h"
#include "ri_vevizidav/okx/models/account.h"
#include "ri_vevizidav/okx/models/funding_rate.h"
#include "ri_vevizidav/okx/models/instrument.h"
#include "ri_vevizidav/okx/models/order.h"
#include "ri_vevizidav/okx/models/order_result.h"
#include "ri_vevizidav/okx/models/readers.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::okx::models {

// Instrument id -> OKX's record, and -> its unified form.
using InstrumentTable = std::unordered_map<std::string, SymbolInfoResult>;
using SymbolInfoMap = std::unordered_map<std::string, zq_core::domain::UnifiedSymbolInfo>;

// Every record under its instrument id (a later record replaces an earlier one).
InstrumentTable instrument_table(const std::vector<SymbolInfoResult>& list);

// The "ctType" of a swap market's own instruments ("linear" for OkxLinear, "inverse" for OkxInverse); empty for the
// other markets, whose lists hold their own instruments alone.
std::string_view swap_contract_type(zq_core::domain::Exchange exchange);

// Whether the swap `inst_id` is one of `exchange`'s market by its name, listed or not: OKX names a coin-margined
// swap after USD ("BTC-USD-SWAP", OkxInverse's) and a USDT- or USDC-margined one after its settle currency
// ("BTC-USDT-SWAP", OkxLinear's), and answers both swap markets' records together. Every record of another market is
// its own.
bool names_own_swap(std::string_view inst_id, zq_core::domain::Exchange exchange);

// The unified trading rules of every instrument of the market (a swap market's own, by swap_contract_type). The
// pair is (base, quote) for OkxSpot, (contract value currency, settle currency) for OkxLinear, (settle currency,
// contract value currency) for OkxInverse; the
// quantities are the contract counts times the contract value, the unit orders are placed in. Any other market
// fails with "Unsupported exchange: <Exchange debug name>" at its first record.
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const std::vector<SymbolInfoResult>& list, zq_core::domain::Exchange exchange);

// An acknowledged order with its ids, the market and the acknowledgement alone.
template <class Entry>
zq_core::domain::UnifiedOrder<Entry> acknowledged_order(Entry entry, zq_core::domain::Exchange exchange) {
    zq_core::domain::UnifiedOrder<Entry> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(entry.order_id);
    order.client_order_id = zq_core::domain::ClientOrderId(entry.order_link_id);
    order.exchange = exchange;
    order.orig = std::move(entry);
    return order;
}

// Where the markets' order reports differ.
struct ReportRules {
    // Placed and open orders carry a reduce-only flag (from the request, or OKX's "reduceOnly"); false: none.
    bool reduce_only = true;
    // An open order's "ordType" is compared in lower case ("IOC" as "ioc"); false: as OKX writes it.
    bool lower_case_order_type = false;
};

// A placed order: the ids from the acknowledgement; the pair with "/", time in force, side, type, price, base
// quantity and reduce-only flag from the request.
zq_core::domain::UnifiedOrder<CreateOrderResult> to_unified_order(CreateOrderResult entry,
                                                                  const zq_core::domain::OrderRequest& request,
                                                                  zq_core::domain::Exchange exchange,
                                                                  const ReportRules& rules = {});
// An amended order: as a placed one, without time in force and order type.
zq_core::domain::UnifiedOrder<ReplaceOrderResult> to_unified_order(ReplaceOrderResult entry,
                                                                   const zq_core::domain::ReplaceOrderRequest& request,
                                                                   zq_core::domain::Exchange exchange);

// One entry of a batch answer: the order, or the error OKX reported for that entry.
template <class Entry>
using BatchOrderOutcome = std::expected<zq_core::domain::UnifiedOrder<Entry>, zq_core::domain::ExchangeError>;

// One outcome per acknowledgement, in the answer's order: an entry whose verdict is not "0" is its error.
template <class Entry>
std::vector<BatchOrderOutcome<Entry>> to_batch_outcomes(std::vector<Entry> entries,
                                                        zq_core::domain::Exchange exchange) {
    std::vector<BatchOrderOutcome<Entry>> outcomes;
    outcomes.reserve(entries.size());
    for (Entry& entry : entries) {
        if (auto error = entry_error(entry_code(entry), entry_message(entry))) {
            outcomes.emplace_back(std::unexpected(std::move(*error)));
        } else {
            outcomes.emplace_back(acknowledged_order(std::move(entry), exchange));
        }
    }
    return outcomes;
}

// Open orders in the answer's order: OKX's instrument id as symbol, time in force and type from "ordType"
// (post_only: Limit with PostOnly; fok/ioc: Limit with FOK/IOC; market: Market; anything else: Limit, GTC),
// no price when OKX gives none. With `contract_sizes` (a market that counts contracts: the swaps, whose list OKX
// answers for both of them), only the orders of the instruments it holds, the market's own, each in the unit
// orders are placed in: OKX's contract count times the instrument's contract value and multiplier. Without it
// (markets that count in base units) every order, as OKX gives it.
std::vector<zq_core::domain::UnifiedOrder<GetOrderResult>> to_unified_orders(std::vector<GetOrderResult> orders,
                                                                             zq_core::domain::Exchange exchange,
                                                                             const InstrumentTable* contract_sizes,
                                                                             const ReportRules& rules = {});

// One balance per currency of each account, in order: the currency, its cash and available balance.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(const std::vector<GetBalanceResult>& accounts,
                                                                zq_core::domain::Exchange exchange);

// The rate of the record's instrument with the given mark price; fails with "cannot find symbol info for
// symbol: <inst_id>" for an instrument not in `symbols`, or when the time is out of range.
std::expected<zq_core::domain::UnifiedFundingRate, zq_core::domain::GeneralError> to_unified_funding_rate(
    const FundingRateData& data, double mark_price, const SymbolInfoMap& symbols, zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::okx::models
