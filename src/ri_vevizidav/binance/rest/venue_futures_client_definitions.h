#pragma once

// The operations of the venue futures client template (venue_futures_client.h), for the unit of each market that
// instantiates it (`template class VenueFuturesClient<mexc::FuturesVenue, mexc::linear_market>;`).

#include <algorithm>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/models/usdm_account.h"
#include "ri_vevizidav/binance/rest/futures_operations.h"
#include "ri_vevizidav/binance/rest/venue_futures_client.h"

namespace ri_vevizidav::binance::futures {

namespace detail {

// A placed stop's trigger direction as asked, where the market's texts for the kind do not tell it (the core's
// "StopMarket" whichever way the stop triggers): the answer echoing that text reads as a stop, a guess from the
// side that a take-profit (a buy triggered downward, a sell upward) contradicts.
inline void keep_asked_direction(zq_core::domain::OrderType& placed, const zq_core::domain::OrderType& asked,
                                 const StopTypeTexts& texts) {
    if (!asked.is_stop() || placed.kind != asked.kind) return;
    const bool told = asked.kind == zq_core::domain::OrderTypeKind::StopMarket
                          ? texts.stop_market != texts.take_profit_market
                          : texts.stop_limit != texts.take_profit_limit;
    if (!told) placed.trigger_direction = asked.trigger_direction;
}

}  // namespace detail

template <class Venue, const typename Venue::Market& Market>
Task<VenueFuturesClient<Venue, Market>> VenueFuturesClient<Venue, Market>::create(
    std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
    std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
    ClientSettings settings) {
    const auto convert = [](const typename Venue::Contracts& list) {
        return Venue::to_unified_symbol_info(list, Market);
    };
    return Base::template open_client<VenueFuturesClient, typename Venue::Contracts>(
        Market.row, std::move(api_key), std::move(api_secret), environment, std::move(client_id), recv_window,
        std::move(cache), std::move(settings), convert);
}

template <class Venue, const typename Venue::Market& Market>
VenueFuturesClient<Venue, Market>::VenueFuturesClient(OpenedMarket<typename Venue::Contracts> opened)
    : Base(std::move(opened), [](typename Venue::Contracts& list) -> std::vector<typename Venue::Contract>& {
          return Venue::contracts(list);
      }) {
    for (const auto& [symbol, contract] : this->symbol_info_) {
        joined_symbols_.insert_or_assign(contract.base_asset + contract.quote_asset, symbol);
    }
}

template <class Venue, const typename Venue::Market& Market>
const typename Venue::Contract* VenueFuturesClient<Venue, Market>::find_contract(std::string_view symbol) const {
    const std::string key(symbol);
    if (const auto found = this->symbol_info_.find(key); found != this->symbol_info_.end()) return &found->second;
    const auto joined = joined_symbols_.find(key);
    if (joined == joined_symbols_.end()) return nullptr;
    const auto found = this->symbol_info_.find(joined->second);
    return found == this->symbol_info_.end() ? nullptr : &found->second;
}

template <class Venue, const typename Venue::Market& Market>
Result<models::SymbolInfoMap> VenueFuturesClient<Venue, Market>::find_symbol_info(
    const std::optional<zq_core::domain::CurrencyPair>& symbol, const std::optional<ExtraParams>&) const {
    return zq_core::client::rest::listed_symbol(this->unified_symbol_info_, symbol, exchange());
}

template <class Venue, const typename Venue::Market& Market>
Result<QueryParams> VenueFuturesClient<Venue, Market>::order_params(
    const zq_core::domain::OrderRequest& request) const {
    if (auto refused = refuse_block_trade(request.order_type.kind); !refused) {
        return std::unexpected(std::move(refused.error()));
    }
    const SymbolInfoResult* contract = find_contract(request.currency_pair.to_symbol());
    const auto rules = contract ? this->unified_symbol_info_.find(contract->symbol) : this->unified_symbol_info_.end();
    const zq_core::domain::UnifiedSymbolInfo* info =
        rules == this->unified_symbol_info_.end() ? nullptr : &rules->second;
    auto quantity = Venue::placed_quantity(request, info, Market);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    return usdm_order_params(request, request.currency_pair.to_symbol(), *quantity, Market.order_policy);
}

template <class Venue, const typename Venue::Market& Market>
Task<zq_core::domain::UnifiedOrder<linear::models::CreateOrderResult>> VenueFuturesClient<Venue, Market>::place_order(
    zq_core::domain::OrderRequest request) const {
    const zq_core::domain::OrderType asked = request.order_type;
    auto placed = co_await futures::place_order<Operations, CreateOrderResult>(*this, std::move(request));
    if (placed && placed->order_type) {
        detail::keep_asked_direction(*placed->order_type, asked, Market.order_policy.stop_types);
    }
    co_return placed;
}

template <class Venue, const typename Venue::Market& Market>
Task<zq_core::domain::UnifiedOrder<linear::models::CancelOrderResult>> VenueFuturesClient<Venue, Market>::cancel_order(
    zq_core::domain::CancelOrderRequest request) const {
    return futures::cancel_order<Operations, CancelOrderResult>(*this, std::move(request));
}

template <class Venue, const typename Venue::Market& Market>
Task<void> VenueFuturesClient<Venue, Market>::cancel_all_orders(zq_core::domain::CurrencyPair symbol,
                                                                std::optional<ExtraParams>) const {
    return futures::cancel_all_orders<Operations>(*this, std::move(symbol), Market.row.cancel_all_check);
}

template <class Venue, const typename Venue::Market& Market>
Task<std::vector<zq_core::domain::UnifiedOrder<linear::models::GetOrderResult>>>
VenueFuturesClient<Venue, Market>::get_open_orders(std::optional<zq_core::domain::CurrencyPair> symbol,
                                                   std::optional<ExtraParams> extra_params) const {
    return futures::get_open_orders<Operations, GetOrderResult>(*this, std::move(symbol), std::move(extra_params));
}

template <class Venue, const typename Venue::Market& Market>
Task<std::vector<models::PositionRisk>> VenueFuturesClient<Venue, Market>::position_information(
    std::optional<std::string> symbol) const {
    return futures::position_information<Operations>(*this, std::move(symbol));
}

template <class Venue, const typename Venue::Market& Market>
Task<std::vector<zq_core::domain::UnifiedPosition>> VenueFuturesClient<Venue, Market>::get_open_positions(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams>) const {
    std::optional<std::string> text;
    if (symbol) text = symbol->to_symbol();
    auto records = co_await position_information(std::move(text));
    if (!records) co_return std::unexpected(std::move(records.error()));
    // The positions name their contract base followed by quote (BTCUSDT), which a contract listed since the client
    // was built asks the list again for, once; the table answers under that spelling too.
    const auto lists = [](const auto&, const SymbolInfoMap& unified, const std::string& joined) {
        return std::ranges::any_of(unified, [&](const auto& entry) {
            return entry.first == joined || entry.second.symbol.base + entry.second.symbol.quote == joined;
        });
    };
    const auto listed = co_await this->instruments_listing(models::held_symbols(*records), lists);
    SymbolInfoMap table = listed.unified_symbol_info();
    for (const auto& [symbol_text, info] : listed.unified_symbol_info()) {
        table.try_emplace(info.symbol.base + info.symbol.quote, info);
    }
    co_return models::open_positions(*records, exchange(), table);
}

template <class Venue, const typename Venue::Market& Market>
Task<std::vector<zq_core::domain::UnifiedBalance>> VenueFuturesClient<Venue, Market>::get_account_balance(
    std::optional<std::vector<std::string>>, std::optional<ExtraParams>) const {
    return futures::get_account_balance<Operations, models::UsdmAccount>(*this, "/v2/account");
}

template <class Venue, const typename Venue::Market& Market>
Task<zq_core::domain::UnifiedOrderBookSnapshot> VenueFuturesClient<Venue, Market>::get_order_book_snapshot(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    return Venue::order_book(this->connection_, Market, std::move(symbol), std::move(extra_params));
}

template <class Venue, const typename Venue::Market& Market>
Task<zq_core::domain::UnifiedOrder<linear::models::CreateOrderResult>> VenueFuturesClient<Venue, Market>::replace_order(
    zq_core::domain::ReplaceOrderRequest) const {
    co_return std::unexpected(not_offered(exchange(), " does not support replace_order"));
}

}  // namespace ri_vevizidav::binance::futures
