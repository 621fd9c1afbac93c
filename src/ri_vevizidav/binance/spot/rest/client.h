#pragma once

// The REST client of Binance's spot market and, as its second instance, of the margin market (market.h says what
// differs); MEXC's spot market, which takes the same requests, is a third (the member definitions are in
// client_definitions.h for the venue's own unit to instantiate). It loads every symbol's trading rules once, when it is
// built (through the shared cache, one entry for both markets), checks orders against them, and offers placing and
// cancelling orders, cancelling all of a symbol, open orders, the wallet balance and the order book. Positions,
// amendments, funding rates and batches are not offered: they fail at once with their texts.
//
//     auto client = co_await SpotClient::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     if (!client) ...;                        // GeneralError
//     auto order = co_await client->place_order(std::move(request));
//
// The secret is turned into one prepared HMAC key when the client is built and is not kept. Every private
// request is signed once per operation. A built client never changes: any number of operations may run on it at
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
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/binance/rest/market_client.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "ri_vevizidav/binance/spot/rest/market.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::binance::spot::rest {

using zq_core::domain::GeneralError;
template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using ExtraParams = zq_core::domain::ExtraParams;
using SymbolInfoMap = binance::models::SymbolInfoMap;

using binance::ClientSettings;

// One entry of a batch answer (batches are not offered on these markets).
using binance::BatchOutcomes;

template <class Market>
class Client : public binance::MarketClient<typename Market::SymbolData>,
               public zq_core::client::rest::NoBatchesNorFundingRate<Market::table.row.exchange> {
public:
    using CreateOrderResult = typename Market::CreateOrderResult;
    using CancelOrderResult = typename Market::CancelOrderResult;
    using GetOrderResult = typename Market::GetOrderResult;

    // Client id: `client_id` or the venue's ("binance-spot" for both Binance markets); receive window:
    // `recv_window` or 5000 ms (kept, never sent).
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    // connection, base_url, client_id, rest_client, symbol_info, unified_symbol_info and url: rest/market_client.h.
    static constexpr zq_core::domain::Exchange exchange() { return Market::table.row.exchange; }
    // The extras a placement sends and the field each goes to (market.h, zq_core/domain/placement_extras.h).
    static constexpr zq_core::domain::PlacementExtras placement_extras() { return Market::table.order_extras; }

    // The pair's entry alone (keyed in the market's form: "BTCUSDT", "BTC_USDT"), or every entry without a pair.
    // `extra_params` is not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    Task<zq_core::domain::UnifiedOrder<CreateOrderResult>> place_order(zq_core::domain::OrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // Binance's "Unknown order sent." (-2011) answer when nothing is open counts as success; any other answer is
    // judged by the market row's `cancel_all_check` (rest/market.h).
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    Task<std::vector<zq_core::domain::UnifiedOrder<GetOrderResult>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // The market's own account's assets (market.h: the spot wallet, or the cross-margin account); `coins` and
    // `extra_params` are not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const;
    // Depth "limit": the extra "limit" or the market's deepest level (20).
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // Not offered: "Rest API does not support get open positions!", "<Exchange> does not support replace_order"
    // (the funding rate and batches: the refusals of zq_core/client/rest/unsupported_operation.h).
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    Task<zq_core::domain::UnifiedOrder<CreateOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;

private:
    using Base = binance::MarketClient<typename Market::SymbolData>;
    using SymbolInfoResult = typename Market::SymbolInfoResult;
    using Base::connection_;
    using Base::symbol_info_;
    using Base::unified_symbol_info_;

    friend Base;
    explicit Client(OpenedMarket<SymbolInfoResult> opened) : Base(std::move(opened), symbol_records()) {}

    // Where the exchange information lists the symbols: the market's `symbol_records(info)` (a list inside an
    // envelope), else its `symbols`.
    static constexpr auto symbol_records() {
        if constexpr (requires { &Market::symbol_records; }) {
            return &Market::symbol_records;
        } else {
            return &SymbolInfoResult::symbols;
        }
    }
};

using SpotClient = Client<SpotMarket>;
using MarginClient = Client<MarginMarket>;

extern template class Client<SpotMarket>;
extern template class Client<MarginMarket>;

}  // namespace ri_vevizidav::binance::spot::rest

// Client { rest_client: .., base_url: "..", client_id: "..", rkey: HMAC_SHA256, symbol_info: {..},
// unified_symbol_info: {..} }
template <class Market>
struct platform::text::Debug<ri_vevizidav::binance::spot::rest::Client<Market>> {
    static void write(std::string& out, const ri_vevizidav::binance::spot::rest::Client<Market>& c) {
        ri_vevizidav::binance::write_client_debug(out, c);
    }
};
