#pragma once

// The REST client of Zoomex's linear market (USDT contracts, ZoomexLinear). It loads the market's symbol list once,
// when it is built (through the shared cache, so one environment fetches it once), checks orders against it, and
// places, cancels and lists orders and reads the wallet; what Zoomex's interface does not offer here fails at once.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/text/debug.h"
#include "ri_vevizidav/zoomex/models/linear_order.h"
#include "ri_vevizidav/zoomex/models/linear_symbol.h"
#include "ri_vevizidav/zoomex/rest/instruments.h"
#include "ri_vevizidav/zoomex/rest/market_client.h"
#include "ri_vevizidav/zoomex/rest/order_body.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace ri_vevizidav::zoomex::linear::rest {

using zoomex::rest::ClientSettings;
using zoomex::rest::ExtraParams;
using zoomex::rest::Result;
using zoomex::rest::Task;
using SymbolInfoMap = models::SymbolInfoMap;

using zq_core::client::rest::Refused;

class Client : public zoomex::rest::MarketClient<models::linear::SymbolInfoResult, models::linear::GetOrderResult>,
               public zq_core::client::rest::Refuses<zq_core::domain::exchanges::ZoomexLinear, Refused::CancelAllOrders,
                                                     Refused::GetFundingRate, Refused::PlaceBatchOrder,
                                                     Refused::ReplaceBatchOrder, Refused::CancelBatchOrder> {
public:
    // Opens the connection, then loads the symbol list from `cache` (or from Zoomex, storing it in `cache`). Client
    // id: `client_id` or "zoomex-linear_contract"; receive window: `recv_window` or 1500 ms. Demo is refused.
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return zq_core::domain::exchanges::ZoomexLinear; }
    // The extras a placement sends and the field each goes to (rest/order_body.h).
    static constexpr zq_core::domain::PlacementExtras placement_extras() { return zoomex::rest::linear_order_extras; }

    // From the list loaded at construction: the symbol's entry alone ("BTCUSDT"), or every entry without a symbol.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // Checked and cut against the symbol's lot size (rest/order_body.h), sent as a JSON body.
    Task<zq_core::domain::UnifiedOrder<models::linear::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;

private:
    using MarketClient::MarketClient;
};

}  // namespace ri_vevizidav::zoomex::linear::rest

template <>
struct platform::text::Debug<ri_vevizidav::zoomex::linear::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::zoomex::linear::rest::Client& c) {
        ri_vevizidav::zoomex::rest::write_client_debug(out, c);
    }
};
