#pragma once

// The REST client of KuCoin's spot market and, as its second instance, of the spot-margin market (kucoin/rest/market.h
// says what differs). It loads KuCoin's symbol list once, when it is built (through the shared cache, under the
// market's own key), checks orders against it, and offers placing orders (singly, and in batches on spot),
// cancelling them, the open orders, the balances and the order book (operations.h). Amendments, positions and
// funding rates are not offered: they fail at once with their texts, sending nothing. Demo trades on KuCoin's
// sandbox, as Testnet does.
//
//     auto client = co_await spot::rest::Client::create(cache, key, secret, passphrase, std::nullopt,
//                                                       Environment::Mainnet);
//     auto order = co_await client->place_order(std::move(request));

#include <optional>
#include <string>

#include "platform/text/debug.h"
#include "ri_vevizidav/kucoin/rest/market_client.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::kucoin::spot::rest {

using kucoin::ClientSettings;
using kucoin::Result;
using kucoin::Task;

using zq_core::client::rest::Refused;

template <const Market& M>
class SpotMarketClient : public MarketClient,
                         public zq_core::client::rest::Refuses<M.exchange, Refused::GetFundingRate,
                                                               Refused::ReplaceBatchOrder, Refused::CancelBatchOrder> {
public:
    // Builds the signer and the REST connection, then loads the symbols from `cache` (or from KuCoin, storing them
    // in `cache`). Client id: `client_id` or "kucoin-spot".
    static Task<SpotMarketClient> create(zq_core::domain::SharedCache cache, std::string api_key,
                                         std::string api_secret, std::string api_passphrase,
                                         std::optional<std::string> client_id, zq_core::domain::Environment environment,
                                         ClientSettings settings = {}) {
        const std::size_t max_pages = settings.max_open_order_pages;
        AccountSetup account{std::move(api_key),   std::move(api_secret), std::move(api_passphrase),
                             std::move(client_id), environment,           std::move(settings)};
        auto opened = co_await open_market(M, std::move(cache), std::move(account));
        if (!opened) co_return std::unexpected(std::move(opened.error()));
        SpotMarketClient client(std::move(*opened), max_pages);
        co_return std::move(client);
    }

    SpotMarketClient(SpotMarketClient&&) noexcept = default;
    SpotMarketClient& operator=(SpotMarketClient&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return M.exchange; }
    // The client order id an order without one is sent with (made up by the unified client before sending).
    static constexpr auto made_up_client_order_id = client_order_ids;

private:
    SpotMarketClient(OpenedMarket opened, std::size_t max_pages) : MarketClient(std::move(opened), max_pages) {}
};

using Client = SpotMarketClient<spot_market>;

}  // namespace ri_vevizidav::kucoin::spot::rest

// Client { rest_client: .., base_url: "..", client_id: "..", symbol_info: {..}, unified_symbol_info: {..} }
template <const ri_vevizidav::kucoin::Market& M>
struct platform::text::Debug<ri_vevizidav::kucoin::spot::rest::SpotMarketClient<M>> {
    static void write(std::string& out, const ri_vevizidav::kucoin::spot::rest::SpotMarketClient<M>& c) {
        zq_core::client::rest::write_market_client_debug(out, c);
    }
};
