#pragma once

// The REST client of OKX's linear perpetual swaps (USDT-margined). It loads the swap instrument list once, when
// it is built (through the shared cache, which the inverse-swap client of the same host shares), checks orders
// against it, and offers placing, amending and cancelling orders (single and in batches), open orders, account
// balance and funding rates. Testnet is refused when the client is built; Demo trades on OKX's simulated market.
//
//     auto client = co_await Client::create(cache, key, secret, passphrase, std::nullopt, Environment::Mainnet);
//     auto order = co_await client->place_order(std::move(request));
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself, or the wrapped
// ExchangeError of the REST layer, of OKX (also OKX's verdict on a single order), or of a reading step.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/okx/order_entry.h"
#include "ri_vevizidav/okx/rest_operations.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx::linear::rest {

using models::SymbolInfoMap;
using okx::Result;
using okx::Task;

inline constexpr ApiType api_type = ApiType::LinearContract;
inline constexpr zq_core::domain::Exchange exchange_value = zq_core::domain::Exchange::OkxLinear;
inline constexpr std::string_view log_target = "ri_vevizidav::okx::linear::rest::client";
// Suffix of the cache key under which the swap instrument list is kept.
inline constexpr std::string_view symbol_info_cache_suffix = "symbol_info";

using okx::ClientSettings;

class Client {
public:
    // Builds the signer and the REST connection, then loads the swap instruments from `cache` (or from OKX,
    // storing them in `cache`). Client id: `client_id` or "okx-linear_contract".
    static Task<Client> create(zq_core::domain::SharedCache cache, std::string api_key, std::string api_secret,
                               std::string api_passphrase, std::optional<std::string> client_id,
                               zq_core::domain::Environment environment, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    const std::string& base_url() const { return base_url_; }
    const std::string& client_id() const { return client_id_; }
    zq_core::domain::Environment env() const { return env_; }
    static constexpr zq_core::domain::Exchange exchange() { return exchange_value; }
    const RestClient& rest_client() const { return rest_client_; }
    const models::InstrumentTable& symbol_info() const { return symbol_info_; }
    const SymbolInfoMap& unified_symbol_info() const { return unified_symbol_info_; }

    // "https://" + base_url + path, then the parameters in ascending name order (percent-encoded), with the
    // process's endpoint overrides applied.
    Result<std::string> url(std::string_view path, const QueryParams* params = nullptr,
                            const QueryLists* lists = nullptr) const;

    // The pair's entry alone (keyed "BTC-USDT-SWAP"), or every entry without a pair. `extra_params` is not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // Not offered on OKX: always fails ("OKX has no [cancel_all_orders]"), sending nothing.
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;

    // One page of pending swap orders; paging ("after", "before", "limit" 1 to 100) stays with the caller. Extra
    // parameters read: "uly", "instFamily", "ordType", "state", "after", "before", "limit". Quantities in base
    // units, as orders are placed.
    Task<std::vector<zq_core::domain::UnifiedOrder<models::GetOrderResult>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // Not offered by this client: always fails, sending nothing.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // One balance per currency; `currencies` sent as "ccy" (BTC,ETH). `extra_params` is not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams> extra_params) const;

    Task<models::MarkPriceData> get_markprice(zq_core::domain::CurrencyPair symbol) const;
    // The funding answer, then the mark price, joined with the instrument's pair.
    Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(zq_core::domain::CurrencyPair symbol) const;

    // Not offered by this client: always fails, sending nothing.
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // One outcome per entry of the answer: the order, or the error OKX reported for that entry.
    Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const;
    Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const;
    Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const;

private:
    Client(RestClient rest_client, std::string base_url, std::string client_id, zq_core::domain::Environment env,
           models::InstrumentTable symbol_info, SymbolInfoMap unified)
        : rest_client_(std::move(rest_client)),
          base_url_(std::move(base_url)),
          client_id_(std::move(client_id)),
          env_(env),
          symbol_info_(std::move(symbol_info)),
          unified_symbol_info_(std::move(unified)) {}

    Caller caller() const { return {&rest_client_, base_url_, env_, log_target}; }

    RestClient rest_client_;
    std::string base_url_;
    std::string client_id_;
    zq_core::domain::Environment env_;
    models::InstrumentTable symbol_info_;
    SymbolInfoMap unified_symbol_info_;
};

}  // namespace ri_vevizidav::okx::linear::rest

// Client { rest_client: .., base_url: "..", client_id: "..", env: .., symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::okx::linear::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::okx::linear::rest::Client& c);
};
