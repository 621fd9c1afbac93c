#pragma once

// The REST client of the perpetual futures of a venue that takes Binance's USD-M request form ("/fapi/",
// futures_operations.h) but lists its contracts in a form of its own: MEXC (`MexcLinear`, `MexcInverse`) and Bitmart
// (`BitmartLinear`, `BitmartInverse`). One client over a venue and a market row: each market's client.h names both
// (mexc/rest/futures_client.h, bitmart/rest/futures_client.h). It loads the venue's contract list once, when it is
// built (through the shared cache), and offers placing and cancelling orders, cancelling all of a symbol, open
// orders, positions, the wallet balance and the order book. Amendments, funding rates and batches are not offered:
// they fail at once with their texts, sending nothing.
//
//     auto client = co_await mexc::linear::rest::Client::create(key, secret, Environment::Mainnet, std::nullopt,
//                                                                std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));
//
// What the venue gives (`Venue`):
//
//     Venue::Market                          the type of its market rows: `row` (binance/rest/market.h) and
//                                            `order_policy` (request_steps.h) among its fields
//     Venue::Contracts, Venue::Contract      the loaded contract list (what is cached) and one contract of it
//                                            (`symbol`, `base_asset`, `quote_asset`)
//     Venue::contracts(list)                 the contracts of the list
//     Venue::to_unified_symbol_info(list, market)
//                                            the market's unified rules of the list, keyed by contract symbol
//     Venue::placed_quantity(request, rules, market)
//                                            the quantity a placement sends once the venue's checks passed; `rules`
//                                            are the contract's unified rules, or none for an unlisted pair
//     Venue::reason_cut(market)              how an answer that does not read shows the reader's failure
//     Venue::order_book(connection, market, pair, extras)
//                                            the depth snapshot ("/fapi/v1/depth")
//
// The client meets a contract under two spellings: the contract list's symbol (MEXC's "BTC_USDT", Bitmart's
// "BTCUSDT"; `find_symbol_info` and the venue's depth request use it) and base followed by quote ("BTCUSDT", which
// placement, open orders and positions send and their answers carry); `find_contract` takes either. Its order texts
// are the market's policy (the core's "Buy", "Limit", "StopMarket", "PostOnly" on both venues); `LimitMaker` goes out
// as a post-only limit order; block trades, take-profit and stop-loss are refused.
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

#include "ri_vevizidav/binance/linear/models/order.h"
#include "ri_vevizidav/binance/models/position_risk.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/binance/models/unified_order.h"
#include "ri_vevizidav/binance/rest/market_client.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::binance::futures {

template <class Venue, const typename Venue::Market& Market>
class VenueFuturesClient : public MarketClient<typename Venue::Contract>,
                           public zq_core::client::rest::NoBatchesNorFundingRate<Market.row.exchange> {
public:
    using ExtraParams = zq_core::domain::ExtraParams;
    using SymbolInfoMap = models::SymbolInfoMap;
    using SymbolInfoResult = typename Venue::Contract;
    using CreateOrderResult = linear::models::CreateOrderResult;
    using CancelOrderResult = linear::models::CancelOrderResult;
    using GetOrderResult = linear::models::GetOrderResult;

    // Client id: `client_id` or the venue's "<venue>-linear_contract" / "<venue>-inverse_contract"; receive window:
    // `recv_window` or 5000 ms (kept, never sent). Testnet and Demo are refused before anything is sent.
    static Task<VenueFuturesClient> create(std::string api_key, std::string api_secret,
                                           zq_core::domain::Environment environment,
                                           std::optional<std::string> client_id,
                                           std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
                                           ClientSettings settings = {});

    VenueFuturesClient(VenueFuturesClient&&) noexcept = default;
    VenueFuturesClient& operator=(VenueFuturesClient&&) noexcept = default;

    // connection, base_url, client_id, rest_client, symbol_info, unified_symbol_info and url: rest/market_client.h.
    static constexpr zq_core::domain::Exchange exchange() { return Market.row.exchange; }
    // The extras a placement sends and the field each goes to (zq_core/domain/placement_extras.h).
    static constexpr zq_core::domain::PlacementExtras placement_extras() { return futures_placement_extras; }

    // The contract of `symbol` in either spelling ("BTC_USDT" or "BTCUSDT"), or none.
    const SymbolInfoResult* find_contract(std::string_view symbol) const;

    // The pair's entry alone, under the contract's symbol (the pair in the market's exchange form), or every entry
    // without a pair: "Unable to find symbol info for <symbol>". `extra_params` is not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // A placed stop carries the trigger direction asked where the market's stop texts do not tell it.
    Task<zq_core::domain::UnifiedOrder<CreateOrderResult>> place_order(zq_core::domain::OrderRequest request) const;
    // The pair is required ("Symbol is required!"); `extra_params` are not read.
    Task<zq_core::domain::UnifiedOrder<CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // The answer is judged by the market row's `cancel_all_check` (rest/market.h); `extra_params` are not read.
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    Task<std::vector<zq_core::domain::UnifiedOrder<GetOrderResult>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // The exchange's own position records ("/fapi/v2/positionRisk"), every one of the answer.
    Task<std::vector<models::PositionRisk>> position_information(std::optional<std::string> symbol) const;
    // The unified positions, each against its contract in either spelling. A zero-amount record of a symbol the
    // client does not know is left out; any other record that does not convert fails the call with its text.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // One balance per asset of the account ("/fapi/v2/account"); `coins` and `extra_params` are not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const;
    // The venue's depth snapshot of the pair (Venue::order_book).
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // Not offered: "<Exchange> does not support replace_order"; funding rates and batches: "<Exchange> has yet to
    // implement <operation>".
    Task<zq_core::domain::UnifiedOrder<CreateOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;

    // This market in the operations of Binance's futures request form (futures_operations.h).
    struct Operations {
        using Client = VenueFuturesClient;
        static constexpr std::string_view api = "/fapi";
        // Placement, open orders and cancellations name a contract base followed by quote (BTCUSDT).
        static constexpr zq_core::domain::Exchange symbol_exchange = zq_core::domain::exchanges::BinanceLinear;
        static constexpr std::string_view log_target = Market.row.log_target;
        static constexpr ReasonCut reason_cut = Venue::reason_cut(Market);
        static Result<QueryParams> order_params(const Client& client, const zq_core::domain::OrderRequest& request) {
            return client.order_params(request);
        }
        // The open orders take no filter: the caller's extras leave the query unchanged.
        static constexpr std::span<const std::string_view> open_order_filters = {};
        template <class Record>
        static Result<zq_core::domain::UnifiedOrder<Record>> unified(const Client&, Record record) {
            return models::to_unified_order(std::move(record), exchange());
        }
    };

private:
    using Base = MarketClient<typename Venue::Contract>;
    friend Base;

    explicit VenueFuturesClient(OpenedMarket<typename Venue::Contracts> opened);

    // The parameters of one placement once the venue's checks passed (nothing is sent when one fails); a
    // take-profit or stop-loss among the extras and a block trade are refused first.
    Result<QueryParams> order_params(const zq_core::domain::OrderRequest& request) const;

    // Base followed by quote ("BTCUSDT") to the contract's symbol ("BTC_USDT").
    std::unordered_map<std::string, std::string> joined_symbols_;
};

}  // namespace ri_vevizidav::binance::futures

// Client { rest_client: .., base_url: "..", client_id: "..", rkey: HMAC_SHA256, symbol_info: {..},
// unified_symbol_info: {..} }
template <class Venue, const typename Venue::Market& Market>
struct platform::text::Debug<ri_vevizidav::binance::futures::VenueFuturesClient<Venue, Market>> {
    static void write(std::string& out, const ri_vevizidav::binance::futures::VenueFuturesClient<Venue, Market>& c) {
        ri_vevizidav::binance::write_client_debug(out, c);
    }
};
