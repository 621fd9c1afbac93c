#pragma once

// The REST client of Gate.io's options. It loads the option contracts of the BTC_USDT and then the ETH_USDT
// underlying every time it is built (their unified form converted from them and stored in the cache), checks orders
// against them, and offers placing, cancelling one order or those of a contract (or of an underlying), open orders,
// positions and the options account's balance. Amending, the order book, funding rates and batches are
// refused at once, sending nothing. Demo is refused when the client is built.
//
// An order names its contract by its pair (the underlying) and the extra parameters "option_delivery_date",
// "option_price" and "option_type" (gateio/models/option_symbol.h): BTC_USDT-20240329-70000-C. Its quantity is in
// the underlying: contracts = quantity ÷ the contract's multiplier, truncated, within the contract's size limits.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself (nothing is sent),
// or the wrapped ExchangeError of the REST layer, of Gate.io, or of a reading step.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "ri_vevizidav/gateio/rest/order_body.h"
#include "ri_vevizidav/gateio/models/option_conversion.h"
#include "ri_vevizidav/gateio/rest/connection.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::gateio::option::rest {

using gateio::Result;
using gateio::Task;
using ExtraParams = zq_core::domain::ExtraParams;
using SymbolInfoMap = zq_core::client::rest::UnifiedSymbolTable;
namespace models = gateio::models::option;

inline constexpr const OptionMarket& market = option_market;
inline constexpr std::string_view log_target = market.log_target;

// The contracts of one underlying ("underlying=BTC_USDT"; without one, the request Gate.io refuses: it lists
// option contracts by underlying only); "Unable to parse order: <reader's error in its debug form>" for an answer
// that is not a contract list.
Task<models::SymbolInfoList> get_symbol_info(const Connection& connection,
                                             std::optional<zq_core::domain::CurrencyPair> underlying);

class Client : public zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult>,
               public zq_core::client::rest::NoBatchesNorFundingRate<zq_core::domain::exchanges::GateIoOption> {
public:
    // Builds the signer and the REST connection, fetches the contracts of both underlyings and converts them to their
    // unified form, storing it in `cache`. Client id: `client_id` or "gateio-option";
    // receive window: `recv_window` or 5000; `user_id` is kept and read by nothing (0 without one).
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {},
                               std::optional<std::uint64_t> user_id = std::nullopt);

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return market.exchange; }
    // The extras a placement takes: the parts of the option's name (rest/order_body.h).
    static constexpr OrderExtras placement_extras() { return option_order_extras; }
    std::uint64_t user_id() const { return user_id_; }

    // The contracts of one underlying, or without one of every underlying the client loads (BTC_USDT, then
    // ETH_USDT: one request each), fetched again.
    Task<models::SymbolInfoList> fetch_symbol_info(std::optional<zq_core::domain::CurrencyPair> underlying = {},
                                                   std::optional<ExtraParams> extra_params = {}) const;

    // Every contract's entry without a pair; with one, the entry of the contract the pair and the extras name
    // ("Unable to find symbol info for <name>").
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    // DELETE "/api/v4/options/orders/<id>", without query or body.
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // DELETE "/api/v4/options/orders" with, in the signed query, the contract the pair and the extras name (or
    // "underlying" = the pair when none of the three contract extras is given; any given one that does not read or
    // lacks its partners refuses the call, sending nothing: zq_core/domain/option_name.h) and the extras "side" and
    // "underlying"; the answer must be the list of the orders cancelled.
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    // GET "/api/v4/options/orders?status=open" of the contract (or the underlying, as for cancel_all_orders), with
    // the extras "limit", "from", "offset", "to" and "underlying": every page, each full one (100 orders) followed by
    // the next "offset"; with the caller's "limit" or "offset", that page alone. "Symbol is required!" without a pair.
    Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // Every position of the account; the arguments are not read.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(std::optional<zq_core::domain::CurrencyPair>,
                                                                           std::optional<ExtraParams>) const;
    // GET "/api/v4/options/accounts": the options account's one balance, in its currency (models/option_conversion.h);
    // the arguments are not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(std::optional<std::vector<std::string>>,
                                                                           std::optional<ExtraParams>) const;

    // Not offered: "GateIoOption does not support replace_order" / "get_order_book_snapshot", at once.
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

private:
    using Base = zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult>;
    using OpenedMarket = zq_core::client::rest::OpenedMarket<Connection, models::SymbolInfoList>;

    Client(OpenedMarket opened, std::uint64_t user_id);

    std::uint64_t user_id_;
};

}  // namespace ri_vevizidav::gateio::option::rest

// Client { rest_client: .., base_url: "..", get_cross_margin_base_url: "..", client_id: "..", symbol_info: {..},
// unified_symbol_info: {..}, user_id: 0 }
template <>
struct platform::text::Debug<ri_vevizidav::gateio::option::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::gateio::option::rest::Client& c) {
        platform::text::DebugStruct s(out, "Client");
        s.field("rest_client", c.rest_client())
            .field("base_url", c.base_url())
            .field("get_cross_margin_base_url", c.connection().cross_margin_host())
            .field("client_id", c.client_id())
            .field("symbol_info", c.symbol_info())
            .field("unified_symbol_info", c.unified_symbol_info())
            .field("user_id", c.user_id());
        s.finish();
    }
};
