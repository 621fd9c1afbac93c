#pragma once

// The REST client of OKX's options. It loads the option instruments of the BTC-USD and ETH-USD families once, when
// it is built (through the shared cache), checks orders against them, and offers placing, amending and cancelling
// orders (single and in batches), open orders and the account balance. Cancelling all orders, positions, the order
// book and funding rates are not offered: they fail at once, sending nothing. Testnet is refused when the client is
// built; Demo trades on OKX's simulated market.
//
// An order names its option by its pair and the extra parameters "option_delivery_date", "option_price" and
// "option_type" (okx/models/option_symbol.h): BTC-USD-240628-60000-C. Its quantity is counted in contracts as OKX's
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
#include "ri_vevizidav/okx/rest/market_client.h"
#include "ri_vevizidav/okx/rest/order_entry.h"
#include "ri_vevizidav/okx/rest/operations.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::okx::option::rest {

using okx::Result;
using okx::Task;
using ExtraParams = zq_core::domain::ExtraParams;
using models::SymbolInfoMap;

inline constexpr const MarketSetup& market = option_market;
inline constexpr zq_core::domain::Exchange exchange_value = market.exchange;
inline constexpr std::string_view log_target = market.log_target;

using okx::ClientSettings;

using okx::BatchOutcomes;

using zq_core::client::rest::Refused;

// The market client (okx/rest/market_client.h) over the option list: finding symbol info (the option the pair and the
// extra parameters name), cancelling (sent for any option they name, listed or not), placing batches, the balance
// and the refused positions and order book are its own.
class Client : public MarketClient<models::SymbolInfoResult>,
               public zq_core::client::rest::Refuses<exchange_value, Refused::GetFundingRate> {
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

    // The unified order names the option's instrument id.
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;

    // The pending option orders: of the option the pair and extra parameters name, of the pair's family ("instFamily"
    // BTC-USD) when they name none (extras that name one badly refuse the call, sending nothing:
    // zq_core/domain/option_name.h), or of every option without a pair. Extra parameters read: "uly", "instFamily",
    // "ordType", "state", "after", "before", "limit". Quantities in the underlying, as orders are placed.
    Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // One outcome per entry of the answer: the order, or the error OKX reported for that entry.
    Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const;

private:
    explicit Client(OpenedMarket<models::SymbolInfoResult> opened) : MarketClient(std::move(opened), option_policy) {}
};

}  // namespace ri_vevizidav::okx::option::rest

// Client { rest_client: .., base_url: "..", client_id: "..", env: .., symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::okx::option::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::okx::option::rest::Client& c) {
        ri_vevizidav::okx::write_client_debug(out, c);
    }
};
