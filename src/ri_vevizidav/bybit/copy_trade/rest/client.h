#pragma once

// The REST client of a Bybit copy-trading leader account, on the contract v3 copy-trading endpoints. On this
// market a position is held as opening orders: a filled opening order ("OpenOrderFilled") is closed by naming it
// as the parent of a close request. Placing an order therefore first closes what it reduces (the filled opening
// orders of its symbol on the other side, oldest first as the order list gives them) and opens an order only for
// the quantity left; every check (hedge mode, pair, quantity limits, order type, "takeProfit"/"stopLoss", a close
// larger than the order) runs before the first close. Quantities are compared after truncation to the
// symbol's quantity precision.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));
//
// Replacing, cancelling all, the order book, funding rates and batches are not offered: they fail at once,
// sending nothing. A built client never changes: any number of operations may run on it at once (concurrent
// placements are not coordinated). It must outlive its calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/models/copy_trade.h"
#include "ri_vevizidav/bybit/models/order.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "ri_vevizidav/bybit/rest/market_client.h"
#include "ri_vevizidav/bybit/rest/operations.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::bybit::copy_trade::rest {

using bybit::rest::ClientSettings;
using bybit::rest::ExtraParams;
using bybit::rest::Result;
using bybit::rest::Task;
using zq_core::domain::GeneralError;
using SymbolInfoMap = models::SymbolInfoMap;
template <class Entry>
using BatchOutcomes = bybit::rest::BatchOutcomes<Entry>;

inline constexpr const bybit::rest::Market& market = bybit::rest::copy_trade_market;

using zq_core::client::rest::Refused;

class Client : public bybit::rest::MarketClient<models::CopyTradeSymbolList>,
               public zq_core::client::rest::Refuses<market.exchange, Refused::CancelAllOrders, Refused::GetFundingRate,
                                                     Refused::PlaceBatchOrder, Refused::ReplaceBatchOrder,
                                                     Refused::CancelBatchOrder> {
public:
    // Builds the signer and the REST connection, then loads the symbol list from `cache` (or from the exchange,
    // storing it in `cache`). Client id: `client_id` or "bybit-v3"; receive window: `recv_window` or 15000 ms.
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return zq_core::domain::exchanges::BybitCopyTrade; }

    // The symbol's entry alone (keyed "BTCUSDT"), or every entry without a symbol; entries name BybitLinear.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // Closes the filled opening orders the order reduces, then opens the rest: "symbol", "side", "orderType"
    // ("Market"/"Limit"; others are refused), "qty" (left after the closes), "price" (limit orders),
    // "orderLinkId"; the extras of its table (bybit/rest/order_extras.h: the take-profit and stop-loss, finite
    // numbers sent as number texts, their triggers, "qty"), "Referer" as a header. An order the closes use up
    // entirely answers with the ids "ClosePosition".
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    // Closes one filled opening order ("parentOrderId" / "parentOrderLinkId"); `extra_params` is not read.
    Task<zq_core::domain::UnifiedOrder<models::CloseOrderResult>> close_order(
        zq_core::domain::CurrencyPair symbol, zq_core::domain::OrderId order_id,
        std::optional<ExtraParams> extra_params = std::nullopt) const;
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // Every order of the account (any symbol; the arguments are not read), naming BybitLinear.
    Task<std::vector<zq_core::domain::UnifiedOrder<models::CopyTradeOrderList>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // One balance; the arguments are not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const;

    // Not offered by this market: each fails at once, sending nothing.
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

private:
    using MarketClient::MarketClient;

    Task<models::CopyTradeOrderList> order_list() const;
};

}  // namespace ri_vevizidav::bybit::copy_trade::rest

// Client { rest_client: .., base_url: "..", client_id: "..", symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::bybit::copy_trade::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::bybit::copy_trade::rest::Client& c) {
        zq_core::client::rest::write_market_client_debug(out, c);
    }
};
