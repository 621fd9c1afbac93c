#pragma once

// What the OKX perpetual-swap clients share, whichever margin they are in: the OKX market client (market_client.h)
// over the swap instrument list (loaded once when the client is built, through the cache the swap clients of one
// host share), with amendments, open orders, mark prices and funding rates, in the words of one market's settings
// (`SwapMarket`, rest/market.h). Each market's client (linear::rest::Client, inverse::rest::Client) is a
// SwapMarketClient of its own settings.
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself, or the wrapped
// ExchangeError of the REST layer, of OKX (also OKX's verdict on a single order), or of a reading step.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/okx/rest/market_client.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::okx::swap {

using okx::BatchOutcomes;
using okx::ClientSettings;
using okx::Result;
using okx::Task;
using ExtraParams = zq_core::domain::ExtraParams;
using models::SymbolInfoMap;

class SwapClient : public MarketClient<models::SymbolInfoResult> {
public:
    SwapClient(SwapClient&&) noexcept = default;
    SwapClient& operator=(SwapClient&&) noexcept = default;

    const SwapMarket& market() const { return *market_; }

    // Markets without single amendments: "<Exchange> does not support replace_order", sending nothing.
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;

    // One page of pending swap orders; paging ("after", "before", "limit" 1 to 100) stays with the caller. Extra
    // parameters read: "uly", "instFamily", "ordType", "state", "after", "before", "limit". The market's own
    // instruments' orders alone (OKX answers both swap markets' to "instType" "SWAP"), their quantities in the unit
    // orders are placed in.
    Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // Whether the account trades its swaps in hedge mode (operations.h: get_hedge_mode).
    Task<bool> get_hedge_mode() const { return okx::get_hedge_mode(connection_); }

    Task<models::MarkPriceData> get_markprice(zq_core::domain::CurrencyPair symbol) const;
    // The funding answer, then the mark price, joined with the instrument's pair.
    Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(zq_core::domain::CurrencyPair symbol) const;

    Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const;

protected:
    // The one OKX construction with the market's setup, the swap instruments read as SWAP records. Client id:
    // `client_id` or the market's default. Testnet is refused.
    static Task<SwapClient> open(const SwapMarket& market, zq_core::domain::SharedCache cache, AccountSetup account);

private:
    // The swap list OKX answers names both swap markets' instruments: the client keeps its own market's alone (those
    // its unified table holds), so that it places, sizes and lists nothing of the other's.
    SwapClient(const SwapMarket& market, OpenedMarket<models::SymbolInfoResult> opened)
        : MarketClient(std::move(opened), *market.policy), market_(&market) {
        std::erase_if(symbol_info_, [this](const auto& entry) { return !unified_symbol_info_.contains(entry.first); });
    }

    const SwapMarket* market_;
};

// One swap market's client: the swap client built with that market's settings.
template <const SwapMarket& Market>
class SwapMarketClient : public SwapClient {
public:
    // Builds the signer and the REST connection, then loads the swap instruments from `cache` (or from OKX,
    // storing them in `cache`). Client id: `client_id` or "okx-" + the market's text. Testnet is refused.
    static Task<SwapMarketClient> create(zq_core::domain::SharedCache cache, std::string api_key,
                                         std::string api_secret, std::string api_passphrase,
                                         std::optional<std::string> client_id, zq_core::domain::Environment environment,
                                         ClientSettings settings = {}) {
        AccountSetup account{std::move(api_key),   std::move(api_secret), std::move(api_passphrase),
                             std::move(client_id), environment,           std::move(settings)};
        auto opened = co_await open(Market, std::move(cache), std::move(account));
        if (!opened) co_return std::unexpected(std::move(opened.error()));
        co_return SwapMarketClient(std::move(*opened));
    }

    static constexpr zq_core::domain::Exchange exchange() { return Market.setup.exchange; }

private:
    explicit SwapMarketClient(SwapClient opened) : SwapClient(std::move(opened)) {}
};

}  // namespace ri_vevizidav::okx::swap

// Client { rest_client: .., base_url: "..", client_id: "..", env: .., symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::okx::swap::SwapClient> {
    static void write(std::string& out, const ri_vevizidav::okx::swap::SwapClient& c) {
        ri_vevizidav::okx::write_client_debug(out, c);
    }
};

template <const ri_vevizidav::okx::SwapMarket& Market>
struct platform::text::Debug<ri_vevizidav::okx::swap::SwapMarketClient<Market>>
    : platform::text::Debug<ri_vevizidav::okx::swap::SwapClient> {};
