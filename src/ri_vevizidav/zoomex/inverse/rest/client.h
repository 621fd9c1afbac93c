#pragma once

// The REST client of Zoomex's inverse market (ZoomexInverse). It loads nothing when it is built and asks Zoomex for
// the symbol list on every lookup and every placement, which it checks and cuts against it (every parameter in the
// signed query); it cancels and lists orders and reads the wallet; what Zoomex's interface does not offer here
// fails at once.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/text/debug.h"
#include "ri_vevizidav/zoomex/models/inverse_order.h"
#include "ri_vevizidav/zoomex/models/inverse_symbol.h"
#include "ri_vevizidav/zoomex/rest/market_client.h"
#include "ri_vevizidav/zoomex/rest/order_body.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace ri_vevizidav::zoomex::inverse::rest {

using zoomex::rest::ClientSettings;
using zoomex::rest::ExtraParams;
using zoomex::rest::Result;
using zoomex::rest::Task;
using SymbolInfoMap = models::SymbolInfoMap;

// A credential the caller leaves empty is replaced by these texts (they are no credentials).
inline constexpr std::string_view missing_api_key = "MISSING API KEY";
inline constexpr std::string_view missing_api_secret = "MISSING API SECRET";

using zq_core::client::rest::Refused;

class Client
    : public zoomex::rest::MarketClient<models::inverse::SymbolInfoResult, models::inverse::GetOrderResult>,
      public zq_core::client::rest::Refuses<zq_core::domain::exchanges::ZoomexInverse, Refused::CancelAllOrders,
                                            Refused::GetFundingRate, Refused::PlaceBatchOrder,
                                            Refused::ReplaceBatchOrder, Refused::CancelBatchOrder> {
public:
    // Opens the connection without awaiting anything or sending anything. Client id: `client_id` or
    // "zoomex-inverse_contract"; receive window: `recv_window` or 1500 ms. Demo is refused. `cache` is not used.
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return zq_core::domain::exchanges::ZoomexInverse; }
    // The extras a placement sends and the field each goes to (rest/order_body.h).
    static constexpr zq_core::domain::PlacementExtras placement_extras() { return zoomex::rest::inverse_order_extras; }

    // Asked of Zoomex on every call: the symbol's entry alone ("BTCUSD"), or every entry without a symbol.
    Task<SymbolInfoMap> find_symbol_info(std::optional<zq_core::domain::CurrencyPair> symbol,
                                         std::optional<ExtraParams> extra_params = std::nullopt) const;

    // Checked and cut against the symbol list asked first (rest/order_body.h; a list that cannot be read refuses the
    // order before sending); every parameter in the signed query, no body.
    Task<zq_core::domain::UnifiedOrder<models::inverse::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;

private:
    using MarketClient::MarketClient;
};

}  // namespace ri_vevizidav::zoomex::inverse::rest

template <>
struct platform::text::Debug<ri_vevizidav::zoomex::inverse::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::zoomex::inverse::rest::Client& c) {
        ri_vevizidav::zoomex::rest::write_client_debug(out, c);
    }
};
