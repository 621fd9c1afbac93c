#pragma once

// What every OKX market client holds and offers the same way: the shared market-client base
// (zq_core/client/rest/market_client_base.h) over OKX's connection (REST client, host, environment) and the
// market's instrument records (OKX's records, of the market's own record type, and their unified form, both by
// instrument id), with the market's order policy, filled once when the client is built (instruments.h:
// open_market) and never changed; the lookups, the placing and cancelling of orders (single and in batches), the
// balance, and the operations OKX does not offer. Each market's client derives from it and adds or replaces what
// differs.
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself, or the wrapped
// ExchangeError of the REST layer, of OKX (also OKX's verdict on a single order), or of a reading step.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ri_vevizidav/okx/models/spot_instrument.h"
#include "ri_vevizidav/okx/rest/instruments.h"
#include "ri_vevizidav/okx/rest/operations.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::okx {

template <class Record>
class MarketClient : public zq_core::client::rest::MarketClientBase<Connection, Record> {
public:
    using ExtraParams = zq_core::domain::ExtraParams;

    zq_core::domain::Environment env() const { return this->connection_.environment(); }

    // The entry of the instrument the pair (and, where the market names instruments from them, the extra
    // parameters) names, alone; every entry without a pair. "Unable to find symbol info for <id>" when not loaded.
    Result<models::SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                                   const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    // By "ordId" or "clOrdId" with "instId"; "Currency pair is required" without a pair.
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // Not offered on OKX: logs a WARN and fails ("OKX has no [cancel_all_orders]"), sending nothing.
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;

    // One outcome per entry of the answer: the order, or the error OKX reported for that entry. Every entry is
    // checked before anything is sent.
    Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const;
    Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const;

    // One balance per currency; `currencies` sent as "ccy" (BTC,ETH). `extra_params` is not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams> extra_params) const;

    // The extras a placement sends and the field each goes to: its policy's (order_entry.h).
    ExtraKeys placement_extras() const { return policy_->extras; }

    // Not offered: always fails ("<Exchange> API does not support get open positions yet!"), sending nothing.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // Not offered: always fails ("<Exchange> does not support get_order_book_snapshot"), sending nothing.
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

protected:
    using Base = zq_core::client::rest::MarketClientBase<Connection, Record>;

    MarketClient(OpenedMarket<Record> opened, const OrderPolicy& policy);

    const OrderPolicy& policy() const { return *policy_; }
    // "<Exchange debug name><what>": the refusal of an operation the market does not offer.
    GeneralError not_offered(std::string_view what) const;

    using Base::connection_;
    using Base::symbol_info_;
    using Base::unified_symbol_info_;
    const OrderPolicy* policy_;
};

extern template class MarketClient<models::SymbolInfoResult>;
extern template class MarketClient<models::spot::SymbolInfoResult>;

// Client { rest_client: .., base_url: "..", client_id: "..", env: .., symbol_info: {..}, unified_symbol_info: {..} }
template <class Record>
void write_client_debug(std::string& out, const MarketClient<Record>& client) {
    zq_core::client::rest::write_market_client_debug(
        out, client, [&client](platform::text::DebugStruct& s) { s.field("env", client.env()); });
}

}  // namespace ri_vevizidav::okx
