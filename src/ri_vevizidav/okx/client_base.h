#pragma once

// What every OKX market client holds and offers the same way: its REST connection, host, id, environment, order
// policy and instrument list (OKX's records, of the market's own record type, and their unified form, both by
// instrument id), filled once by the one construction path (client_setup.h) and never changed; the lookups, the
// placing and cancelling of orders (single and in batches), the balance, and the operations OKX does not offer.
// Each market's client derives from it and adds or replaces what differs.
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself, or the wrapped
// ExchangeError of the REST layer, of OKX (also OKX's verdict on a single order), or of a reading step.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/debug_containers.h"
#include "ri_vevizidav/okx/client_setup.h"
#include "ri_vevizidav/okx/models/spot_instrument.h"
#include "ri_vevizidav/okx/order_operations.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::okx {

template <class Record>
class ClientBase {
public:
    using InstrumentTable = std::unordered_map<std::string, Record>;
    using ExtraParams = zq_core::domain::ExtraParams;

    ClientBase(ClientBase&&) noexcept = default;
    ClientBase& operator=(ClientBase&&) noexcept = default;

    const std::string& base_url() const { return base_url_; }
    const std::string& client_id() const { return client_id_; }
    zq_core::domain::Environment env() const { return env_; }
    const RestClient& rest_client() const { return rest_client_; }
    const InstrumentTable& symbol_info() const { return symbol_info_; }
    const models::SymbolInfoMap& unified_symbol_info() const { return unified_symbol_info_; }

    // "https://" + base_url + path, then the parameters in ascending name order (percent-encoded), with the
    // process's endpoint overrides applied.
    Result<std::string> url(std::string_view path, const QueryParams* params = nullptr,
                            const QueryLists* lists = nullptr) const {
        return build_url(base_url_, path, params, lists);
    }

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

    // Not offered: always fails ("<Exchange> API does not support get open positions yet!"), sending nothing.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // Not offered: always fails ("<Exchange> does not support get_order_book_snapshot"), sending nothing.
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

protected:
    ClientBase(OpenedMarket<Record> opened, zq_core::domain::Environment env, models::SymbolInfoMap unified,
               const OrderPolicy& policy, std::string_view target);

    Route route() const { return Route{rest_client_, base_url_, env_, target_}; }
    const OrderPolicy& policy() const { return *policy_; }
    // "<Exchange debug name><what>": the refusal of an operation the market does not offer.
    GeneralError not_offered(std::string_view what) const;

    RestClient rest_client_;
    std::string base_url_;
    std::string client_id_;
    zq_core::domain::Environment env_;
    InstrumentTable symbol_info_;
    models::SymbolInfoMap unified_symbol_info_;
    const OrderPolicy* policy_;
    std::string_view target_;
};

extern template class ClientBase<models::SymbolInfoResult>;
extern template class ClientBase<models::spot::SymbolInfoResult>;

// Client { rest_client: .., base_url: "..", client_id: "..", env: .., symbol_info: {..}, unified_symbol_info: {..} }
template <class Record>
void write_client_debug(std::string& out, const ClientBase<Record>& client) {
    platform::text::DebugStruct(out, "Client")
        .field("rest_client", client.rest_client())
        .field("base_url", client.base_url())
        .field("client_id", client.client_id())
        .field("env", client.env())
        .field("symbol_info", client.symbol_info())
        .field("unified_symbol_info", client.unified_symbol_info())
        .finish();
}

}  // namespace ri_vevizidav::okx
