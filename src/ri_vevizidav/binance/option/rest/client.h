#pragma once

// The REST client of Binance's options market ("/eapi/"). It loads every option's trading rules once, when it is
// built (through the shared cache, so the market is fetched once), checks orders against them, and offers placing
// and cancelling orders, cancelling all orders of an option, open orders, positions and the account balance.
// Amendments, the order book, funding rates and batches are not offered: they fail at once with their texts.
//
// An option is named by the pair's base and three extra parameters: "option_delivery_date" (Unix milliseconds of
// the expiry), "option_price" (the strike as Binance writes it) and "option_type" (c, call, p or put in any letter
// case), giving BTC-240329-70000-C. The pair's quote takes no part. A missing parameter leaves its part empty
// (the option table then holds no such option); a type, date or strike that is given but cannot be one is refused
// before anything is sent, naming the value. Requests that take an option or a whole underlying send no name of
// empty parts (zq_core/domain/option_name.h).
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     request.extra_params = ExtraParams{{"option_delivery_date", "1711699200000"}, {"option_price", "70000"},
//                                        {"option_type", "call"}};
//     auto order = co_await client->place_order(std::move(request));
//
// Binance runs no options test network: Testnet (and Demo) are refused when the client is built, before any
// request, so test credentials never reach the live venue. The secret is turned into one prepared HMAC key when
// the client is built and is not kept. A built client never changes: any number of operations may run on it at
// once. It must outlive its calls. Every operation fails with a GeneralError: a message alone for what the client
// refuses itself, or the wrapped ExchangeError of the REST layer, the exchange or a reading step.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/endpoints.h"
#include "ri_vevizidav/binance/option/models/exchange_info.h"
#include "ri_vevizidav/binance/option/models/order.h"
#include "ri_vevizidav/binance/option/models/position.h"
#include "ri_vevizidav/binance/rest/market.h"
#include "ri_vevizidav/binance/rest/market_client.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::binance::option::rest {

using zq_core::domain::GeneralError;
template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using binance::BatchOutcomes;
using ExtraParams = zq_core::domain::ExtraParams;
using SymbolInfoMap = binance::models::SymbolInfoMap;
using SymbolTable = std::unordered_map<std::string, models::SymbolData>;

inline constexpr const MarketRow& market = binance::option_market;
inline constexpr zq_core::domain::Exchange exchange_value = market.exchange;
inline constexpr std::string_view log_target = market.log_target;

using binance::ClientSettings;

// The option named by the pair's base and the extra parameters (see above): base-yymmdd-strike-C/P; without any of
// the three, by a pair whose quote holds the rest of the symbol, as an option's position carries it
// (BTC/240329-70000-C: zq_core/domain/option_name.h). A pair that names no option, alone or with a part missing, is
// refused before sending (zq_core::domain::check_one_option).
Result<std::string> option_symbol(const zq_core::domain::CurrencyPair& pair,
                                  const std::optional<ExtraParams>& extra_params);

// The option the pair names, for a request Binance takes by option or for every option, never by underlying (`what`:
// "open orders", "positions"): a pair that names none is refused before sending, and extras that name one badly too
// (zq_core/domain/option_name.h).
Result<std::string> named_option(const zq_core::domain::CurrencyPair& pair,
                                 const std::optional<ExtraParams>& extra_params, std::string_view what);

// The extras an option's placement takes: the parts of the option's name (zq_core/domain/option_name.h), which name
// its symbol, the market maker protection and the answer form. No option order takes a take-profit or stop-loss.
inline constexpr zq_core::domain::PlacementExtra order_extras[] = {
    {"option_delivery_date", "symbol"},       {"option_price", "symbol"}, {"option_type", "symbol"}, {"isMmp", "isMmp"},
    {"newOrderRespType", "newOrderRespType"},
};
// The members among them, which a placement copies into its query.
inline constexpr zq_core::domain::PlacementExtras order_members =
    zq_core::domain::PlacementExtras(order_extras).subspan<3>();

class Client : public binance::MarketClient<models::SymbolData>,
               public zq_core::client::rest::NoBatchesNorFundingRate<exchange_value> {
public:
    // Client id: `client_id` or "binance-option"; receive window: `recv_window` or 5000 ms (kept, never sent).
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    // connection, base_url, client_id, rest_client, symbol_info, unified_symbol_info and url: rest/market_client.h.
    static constexpr zq_core::domain::Exchange exchange() { return exchange_value; }
    // The extras a placement sends and the field each goes to (zq_core/domain/placement_extras.h).
    static constexpr zq_core::domain::PlacementExtras placement_extras() { return order_extras; }

    // With a pair: the entry of the option it names with the extra parameters, keyed by its symbol, or "Unable to
    // find symbol info for <symbol>"; without: every entry.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // Checked against the option's LOT_SIZE bounds, the quantity truncated to its step. A post-only order (or
    // LimitMaker) goes out as "LIMIT" with "postOnly" "true"; "reduceOnly" only outside hedge mode; the extras
    // "isMmp" and "newOrderRespType" are passed on (order_extras).
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // Of the option the pair names ("/eapi/v1/allOpenOrders"), or of every option of the pair's underlying where it
    // names none ("/eapi/v1/allOpenOrdersByUnderlying", "underlying" as the listed options of the base name it:
    // BTCUSDT); extras that name an option badly refuse the call, sending nothing. Binance's {"code":0,"msg":"success"}
    // answer is success.
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    // Of the option the pair names (`named_option`), or of every option without a pair. The extras "orderId",
    // "startTime", "endTime" and a checked "limit" (1 to 1000) are passed on.
    Task<std::vector<zq_core::domain::UnifiedOrder<models::GetOrderResult>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // The exchange's own position records ("/eapi/v1/position"), of one option symbol or of all; the unified ones of
    // the option the pair names (`named_option`), or of every option without a pair.
    Task<std::vector<models::PositionRisk>> position_information(std::optional<std::string> symbol) const;
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // Every asset of the options margin account ("/eapi/v1/marginAccount"); `coins` and `extra_params` are not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const;

    // Not offered: "BinanceOption does not support replace_order" / "... get_order_book_snapshot" (the funding rate
    // and batches: the refusals of zq_core/client/rest/unsupported_operation.h).
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

private:
    friend MarketClient;
    explicit Client(OpenedMarket<models::SymbolInfoResult> opened)
        : MarketClient(std::move(opened), &models::SymbolInfoResult::option_symbols) {}
};

}  // namespace ri_vevizidav::binance::option::rest

// Client { rest_client: .., base_url: "..", client_id: "..", rkey: HMAC_SHA256, symbol_info: {..},
// unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::binance::option::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::binance::option::rest::Client& c);
};
