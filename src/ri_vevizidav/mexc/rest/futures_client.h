#pragma once

// The REST client of MEXC's perpetual futures, USDT-margined (`MexcLinear`) and coin-margined (`MexcInverse`): one
// client over a market row (rest/market.h), each market's client.h naming its row. MEXC serves its futures with
// Binance's USD-M requests and records ("/fapi/", binance/rest/futures_operations.h), so the client is Binance's
// futures operations bound to MEXC's row: it loads MEXC's own contract list once, when it is built (through the
// shared cache, one entry for both markets), checks orders against it, and offers placing and cancelling orders,
// cancelling all of a symbol, open orders, positions, the wallet balance and the order book. Amendments, funding
// rates and batches are not offered: they fail at once with their texts, sending nothing.
//
//     auto client = co_await linear::rest::Client::create(key, secret, Environment::Mainnet, std::nullopt,
//                                                          std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));
//
// The client meets a contract under two spellings: the contract list's symbol ("BTC_USDT", which
// `find_symbol_info` and the depth request use) and base followed by quote ("BTCUSDT", which placement, open
// orders and positions send and their answers carry); `find_contract` takes either. A placement checks and rounds
// with the contract's unified rules: the quantity at least `min_qty` (linear: the contract size; inverse: `min_vol`)
// and truncated to `quantity_precision`, quantity × price at least `min_amount` (`min_vol`), for every order type:
// "The quantity is invalid: <quantity>, quantity must be within: <min_qty>", "The order value is invalid: <price ×
// quantity>, order value must be greater than: <min_amount>" (the row's number form), "This currency pair is
// invalid: CurrencyPair { base: "BTC", quote: "USDT" }" for an unlisted pair. Its texts are the core's ("Buy",
// "Limit", "StopMarket", "PostOnly"); `LimitMaker` goes out as a post-only limit order; block trades, take-profit
// and stop-loss are refused.
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself, or the wrapped
// ExchangeError of the REST layer, the exchange or a reading step.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ri_vevizidav/binance/models/position_risk.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "ri_vevizidav/mexc/models/contract.h"
#include "ri_vevizidav/mexc/models/futures_order.h"
#include "ri_vevizidav/mexc/rest/market.h"
#include "ri_vevizidav/mexc/rest/market_client.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::mexc::futures {

using ExtraParams = zq_core::domain::ExtraParams;
using models::futures::SymbolInfoMap;

template <const FuturesMarket& Market>
class Client : public MarketClient<models::futures::SymbolInfoResult>,
               public zq_core::client::rest::NoBatchesNorFundingRate<Market.row.exchange> {
public:
    using SymbolInfoResult = models::futures::SymbolInfoResult;
    using CreateOrderResult = models::futures::CreateOrderResult;
    using CancelOrderResult = models::futures::CancelOrderResult;
    using GetOrderResult = models::futures::GetOrderResult;

    // Client id: `client_id` or "mexc-linear_contract" / "mexc-inverse_contract"; receive window: `recv_window` or
    // 5000 ms (kept, never sent). Testnet and Demo are refused before anything is sent.
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    // connection, base_url, client_id, rest_client, symbol_info, unified_symbol_info and url: rest/market_client.h.
    static constexpr zq_core::domain::Exchange exchange() { return Market.row.exchange; }

    // The contract of `symbol` in either spelling ("BTC_USDT" or "BTCUSDT"), or none.
    const SymbolInfoResult* find_contract(std::string_view symbol) const;

    // The pair's entry alone, under the contract's symbol ("BTC_USDT"), or every entry without a pair: "Unable to
    // find symbol info for BTC_USDT". `extra_params` is not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    Task<zq_core::domain::UnifiedOrder<CreateOrderResult>> place_order(zq_core::domain::OrderRequest request) const;
    // The pair is required ("Symbol is required!"); `extra_params` are not read.
    Task<zq_core::domain::UnifiedOrder<CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    Task<std::vector<zq_core::domain::UnifiedOrder<GetOrderResult>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // The exchange's own position records ("/fapi/v2/positionRisk"), every one of the answer.
    Task<std::vector<binance::models::PositionRisk>> position_information(std::optional<std::string> symbol) const;
    // The unified positions, each against its contract in either spelling. A zero-amount record of a symbol the
    // client does not know is left out; any other record that does not convert fails the call with its text.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // One balance per asset of the account ("/fapi/v2/account"); `coins` and `extra_params` are not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const;
    // Depth "limit": the extra "limit", sent unchecked, or 20; "symbol" in the contract's spelling.
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // Not offered: "MexcLinear does not support replace_order"; funding rates and batches: "MexcLinear has yet to
    // implement <operation>".
    Task<zq_core::domain::UnifiedOrder<CreateOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;

    // This market in the operations of Binance's futures request form (binance/rest/futures_operations.h).
    struct Operations {
        using Client = futures::Client<Market>;
        static constexpr std::string_view api = "/fapi";
        // Placement, open orders and cancellations name a contract base followed by quote (BTCUSDT).
        static constexpr zq_core::domain::Exchange symbol_exchange = zq_core::domain::Exchange::BinanceLinear;
        static constexpr std::string_view log_target = Market.row.log_target;
        static constexpr zq_core::client::rest::ReasonCut reason_cut = Market.reason_cut;
        static Result<QueryParams> order_params(const Client& client, const zq_core::domain::OrderRequest& request) {
            return client.order_params(request);
        }
        // The open orders take no filter: the caller's extras leave the query unchanged.
        static constexpr std::span<const std::string_view> open_order_filters = {};
        template <class Record>
        static Result<zq_core::domain::UnifiedOrder<Record>> unified(const Client&, Record record) {
            return models::futures::to_unified_order(std::move(record), exchange());
        }
    };

private:
    using Base = MarketClient<models::futures::SymbolInfoResult>;
    friend Base;

    explicit Client(OpenedMarket<models::futures::Response> opened);

    // The parameters of one placement after the checks against the contract's rules (nothing is sent when one
    // fails); a take-profit or stop-loss among the extras and a block trade are refused first.
    Result<QueryParams> order_params(const zq_core::domain::OrderRequest& request) const;

    // Base followed by quote ("BTCUSDT") to the contract's symbol ("BTC_USDT").
    std::unordered_map<std::string, std::string> joined_symbols_;
};

}  // namespace ri_vevizidav::mexc::futures

// Client { rest_client: .., base_url: "..", client_id: "..", rkey: HMAC_SHA256, symbol_info: {..},
// unified_symbol_info: {..} }
template <const ri_vevizidav::mexc::FuturesMarket& Market>
struct platform::text::Debug<ri_vevizidav::mexc::futures::Client<Market>> {
    static void write(std::string& out, const ri_vevizidav::mexc::futures::Client<Market>& c) {
        ri_vevizidav::mexc::write_client_debug(out, c);
    }
};
