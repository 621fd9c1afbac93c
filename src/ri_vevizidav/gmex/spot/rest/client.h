#pragma once

// The REST client of Gmex's spot market. It loads Gmex's market list once, when it is built (through the shared
// cache), checks orders against it, and offers placing and cancelling orders, one page of open orders and the
// symbol information. Amendments, cancelling all orders, positions, balances, the order book, funding rates and
// batches are not offered: they fail at once with "GmexSpot has yet to implement <operation>", sending nothing.
// Gmex signs nothing: the API key, the account's only credential, goes in the "api-key" header. Demo is refused.
//
//     auto client = co_await spot::rest::Client::create(key, "", Environment::Mainnet, std::nullopt, std::nullopt,
//                                                       cache);
//     auto order = co_await client->place_order(std::move(request));
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/free_value.h"
#include "ri_vevizidav/gmex/models/market_list.h"
#include "ri_vevizidav/gmex/models/order.h"
#include "ri_vevizidav/gmex/rest/instruments.h"
#include "ri_vevizidav/gmex/rest/operations.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::gmex::spot::rest {

inline constexpr const Market& market = spot_market;

using ExtraParams = zq_core::domain::ExtraParams;
using SymbolInfoMap = zq_core::client::rest::UnifiedSymbolTable;

// What Gmex does not offer.
using Refused = zq_core::client::rest::Refused;
using NotOffered =
    zq_core::client::rest::Refuses<market.exchange, Refused::ReplaceOrder, Refused::CancelAllOrders,
                                   Refused::GetOpenPositions, Refused::GetAccountBalance, Refused::GetOrderBookSnapshot,
                                   Refused::GetFundingRate, Refused::PlaceBatchOrder, Refused::ReplaceBatchOrder,
                                   Refused::CancelBatchOrder>;

class Client : public zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult>, public NotOffered {
public:
    // Loads the market list from `cache` (or from Gmex, storing it in `cache`). Client id: `client_id` or
    // "gmex-spot". `api_secret` and `recv_window` are not used.
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return market.exchange; }
    // The extras a placement sends: none (rest/operations.h).
    static constexpr zq_core::domain::PlacementExtras placement_extras() { return order_extras; }
    // The client order id an order without one is sent with (made up by the unified client before sending).
    static constexpr auto made_up_client_order_id = client_order_ids;

    // The whole table without a pair; with one, its entry under "BASE/QUOTE" ("Unable to find symbol info for
    // <BASE/QUOTE>" when not loaded). `extra_params` is not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // "/api/open/exchange/storeEntrust" (rest/operations.h). The answer's "code" is not judged; the order carries
    // the client order id sent and Gmex's id, "data" as a non-empty text or an integer: any other "data" is a
    // ParsingError "Unable to parse order: no order id in field `data`" (the order may have been placed).
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    // "/api/open/exchange/cancelEntrust" by either id (rest/operations.h); the order carries the id's text. Only
    // "code" 0 says it was done: any other code is Gmex's refusal, `Unknown` with its "message" and code.
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // The one page Gmex answers; with a pair, "symbol" = BASE/QUOTE. An order that does not convert fails the call.
    Task<std::vector<zq_core::domain::UnifiedOrder<models::OpenOrderDataResult>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

private:
    // The market list keyed by "pair_name" (BTC/USDT).
    explicit Client(OpenedMarket opened) : MarketClientBase(std::move(opened), &models::SymbolInfoResult::pair_name) {}
};

}  // namespace ri_vevizidav::gmex::spot::rest

// Client { rest_client: .., base_url: "..", client_id: "..", symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::gmex::spot::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::gmex::spot::rest::Client& c) {
        zq_core::client::rest::write_market_client_debug(out, c);
    }
};
