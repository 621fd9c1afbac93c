#pragma once

// The REST client of OKX's options. It loads the option instruments of the BTC-USD and ETH-USD families once, when
// it is built (through the shared cache), checks orders against them, and offers placing, amending and cancelling
// orders (single and in batches), open orders and the account balance. Cancelling all orders, positions, the order
// book and funding rates are not offered: they fail at once, sending nothing. Testnet is refused when the client is
// built; Demo trades on OKX's simulated market.
//
// An order names its option by its pair and the extra parameters "option_delivery_date", "option_price" and
// "option_type" (instrument_name.h): BTC-USD-240628-60000-C. Its quantity is counted in contracts as OKX's
// instrument gives them: quantity ÷ contract value, truncated, then ÷ the multiplier unless the contract value is
// 1; placing and amending count alike. "tdMode" is "cross" unless the extra "tradeMode" names another.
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
#include "ri_vevizidav/okx/option/rest/instrument_name.h"
#include "ri_vevizidav/okx/market_client.h"
#include "ri_vevizidav/okx/order_entry.h"
#include "ri_vevizidav/okx/order_operations.h"
#include "ri_vevizidav/okx/rest_support.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx::option::rest {

using okx::Result;
using okx::Task;
using ExtraParams = zq_core::domain::ExtraParams;
using models::SymbolInfoMap;

inline constexpr ApiType api_type = ApiType::Option;
inline constexpr zq_core::domain::Exchange exchange_value = zq_core::domain::Exchange::OkxOption;
inline constexpr std::string_view log_target = "ri_vevizidav::okx::option::rest::client";
// Suffix of the cache key under which the option instrument list is kept: it names the market, so a swap or spot
// list in a shared cache is never read as options.
inline constexpr std::string_view symbol_info_cache_suffix = "option_symbol_info";
// The instrument families loaded, in this order.
inline constexpr std::string_view instrument_families[] = {"BTC-USD", "ETH-USD"};

inline constexpr OrderPolicy option_policy{.exchange = exchange_value,
                                           .trade_mode = "cross",
                                           .size_rule = SizeRule::OptionContracts,
                                           .reduce_only = ReduceOnlyForm::Flag,
                                           .client_order_id = ClientOrderIdRule::Unchecked,
                                           .extras = option_order_extras,
                                           .instrument_namer = &option_instrument_id,
                                           .market_buy_amount = true,
                                           .position_side = false};

using okx::ClientSettings;

using okx::BatchOutcomes;

class Client : public MarketClient {
public:
    // Builds the signer and the REST connection, then loads the option instruments from `cache` (or from OKX, one
    // family after the other, storing the merged list in `cache` once both have answered). Client id: `client_id`
    // or "okx-option".
    static Task<Client> create(zq_core::domain::SharedCache cache, std::string api_key, std::string api_secret,
                               std::string api_passphrase, std::optional<std::string> client_id,
                               zq_core::domain::Environment environment, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return exchange_value; }

    // The option named by the pair and `extra_params` alone ("Unable to find symbol info for <id>" when not
    // loaded), or every option without a pair.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // The unified order names the option's instrument id.
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    // Sent for any option the pair and extra parameters name, listed or not.
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // Not offered on OKX: always fails ("OKX has no [cancel_all_orders]"), sending nothing.
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;

    // One page of pending option orders (of the option the pair and extra parameters name, when a pair is given);
    // paging ("after", "before", "limit" 1 to 100) stays with the caller. Extra parameters read: "uly",
    // "instFamily", "ordType", "state", "after", "before", "limit". Quantities in contracts, as OKX gives them.
    Task<std::vector<zq_core::domain::UnifiedOrder<models::GetOrderResult>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // One balance per currency; `currencies` sent as "ccy" (BTC,ETH). `extra_params` is not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams> extra_params) const;

    // Not offered by this client: always fail, sending nothing.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(zq_core::domain::CurrencyPair symbol) const;

    // One outcome per entry of the answer: the order, or the error OKX reported for that entry.
    Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const;
    Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const;
    Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const;

private:
    Client(OpenedMarket opened, zq_core::domain::Environment env, SymbolInfoMap unified)
        : MarketClient(std::move(opened), env, std::move(unified)) {}

    Route route() const { return MarketClient::route(log_target); }
};

}  // namespace ri_vevizidav::okx::option::rest

// Client { rest_client: .., base_url: "..", client_id: "..", env: .., symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::okx::option::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::okx::option::rest::Client& c);
};
