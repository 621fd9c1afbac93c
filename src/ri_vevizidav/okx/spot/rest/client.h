#pragma once

// The REST client of OKX's spot market and, as its second instance, of the spot-margin market (okx/rest/market.h
// says what differs). It loads the SPOT instrument list once, when it is built (through the shared cache, one entry
// for both markets, so a spot and a spot-margin client of one host send one request between them), checks orders
// against it, and offers placing and cancelling orders (single and in batches), open orders and the account balance.
// Amendments, positions, the order book and funding rates are not offered: they fail at once with their texts,
// sending nothing. Testnet is refused when the client is built; Demo trades on OKX's simulated market.
//
//     auto client = co_await spot::rest::Client::create(cache, key, secret, passphrase, std::nullopt,
//                                                       Environment::Mainnet);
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
#include "ri_vevizidav/okx/models/spot_instrument.h"
#include "ri_vevizidav/okx/rest/market_client.h"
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

namespace ri_vevizidav::okx::spot::rest {

using models::spot::SymbolInfoMap;
using okx::Result;
using okx::Task;

inline constexpr ApiType api_type = ApiType::Spot;

using okx::BatchOutcomes;
using okx::ClientSettings;
using ExtraParams = zq_core::domain::ExtraParams;

using zq_core::client::rest::Refused;

// The market client (okx/rest/market_client.h) over the SPOT list: finding symbol info (keyed "BTC-USDT";
// `extra_params` is not read), placing (checked by the market's policy, order_entry.h) and cancelling orders (by
// "ordId" or "clOrdId" with "instId", in the body only), batches of both, the balance and the refused order book are
// its own.
template <const SpotMarket& M>
class SpotMarketClient
    : public MarketClient<models::spot::SymbolInfoResult>,
      public zq_core::client::rest::Refuses<M.policy.exchange, Refused::GetFundingRate, Refused::ReplaceBatchOrder> {
public:
    // Builds the signer and the REST connection, then loads the SPOT instruments from `cache` (or from OKX,
    // storing them in `cache`). Client id: `client_id` or "okx-spot".
    static Task<SpotMarketClient> create(zq_core::domain::SharedCache cache, std::string api_key,
                                         std::string api_secret, std::string api_passphrase,
                                         std::optional<std::string> client_id, zq_core::domain::Environment environment,
                                         ClientSettings settings = {});

    SpotMarketClient(SpotMarketClient&&) noexcept = default;
    SpotMarketClient& operator=(SpotMarketClient&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return M.policy.exchange; }

    // The pending orders of the market's type ("SPOT"; "MARGIN", spot margin's), every page, as okx::get_open_orders
    // reads them. Extra parameters read: "uly", "instFamily", "ordType", "state", "after", "before", "limit" (1 to
    // 100).
    Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // Not offered by this client: each fails at once with its text, sending nothing.
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

private:
    explicit SpotMarketClient(OpenedMarket<models::spot::SymbolInfoResult> opened)
        : MarketClient(std::move(opened), M.policy) {}
};

extern template class SpotMarketClient<spot_market>;
extern template class SpotMarketClient<spot_margin_market>;

using Client = SpotMarketClient<spot_market>;

}  // namespace ri_vevizidav::okx::spot::rest

// Client { rest_client: .., base_url: "..", client_id: "..", env: .., symbol_info: {..}, unified_symbol_info: {..} }
template <const ri_vevizidav::okx::SpotMarket& M>
struct platform::text::Debug<ri_vevizidav::okx::spot::rest::SpotMarketClient<M>> {
    static void write(std::string& out, const ri_vevizidav::okx::spot::rest::SpotMarketClient<M>& c) {
        ri_vevizidav::okx::write_client_debug(out, c);
    }
};
