#pragma once

// What the OKX perpetual-swap clients share, whichever margin they are in: the client record (connection, id,
// environment, the instrument list loaded once when the client is built, through the cache the swap clients of one
// host share) and every operation, in the words of one market's settings (`SwapMarket`). Each market's client
// (linear::rest::Client, inverse::rest::Client) is a MarketClient of its own settings.
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself, or the wrapped
// ExchangeError of the REST layer, of OKX (also OKX's verdict on a single order), or of a reading step.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/okx/order_entry.h"
#include "ri_vevizidav/okx/rest_support.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx::swap {

using okx::Result;
using okx::Task;
using ExtraParams = zq_core::domain::ExtraParams;
using models::SymbolInfoMap;

// Suffix of the cache key under which the swap instrument list is kept (one list for every swap market of a host).
inline constexpr std::string_view symbol_info_cache_suffix = "symbol_info";

// Where one swap market's client differs from another's.
struct SwapMarket {
    ApiType api_type;
    zq_core::domain::Exchange exchange;
    std::string_view log_target;
    const OrderPolicy* policy;
    models::ReportRules report;
    // A single order can be amended ("/api/v5/trade/amend-order"); false: replace_order is refused at once.
    bool single_amendment;
};

// Settings beside the account: transport limits, and a host that replaces the environment's (for mirrors and
// tests; normally absent, with redirection done by KESTRELON_ENDPOINT_OVERRIDES).
struct ClientSettings {
    zq_core::client::rest::ExchangeClientSettings rest;
    std::optional<std::string> rest_host;
};

template <class Entry>
using BatchOutcomes = std::vector<models::BatchOrderOutcome<Entry>>;

class SwapClient {
public:
    SwapClient(SwapClient&&) noexcept = default;
    SwapClient& operator=(SwapClient&&) noexcept = default;

    const std::string& base_url() const { return base_url_; }
    const std::string& client_id() const { return client_id_; }
    zq_core::domain::Environment env() const { return env_; }
    const SwapMarket& market() const { return *market_; }
    const RestClient& rest_client() const { return rest_client_; }
    const models::InstrumentTable& symbol_info() const { return symbol_info_; }
    const SymbolInfoMap& unified_symbol_info() const { return unified_symbol_info_; }

    // "https://" + base_url + path, then the parameters in ascending name order (percent-encoded), with the
    // process's endpoint overrides applied.
    Result<std::string> url(std::string_view path, const QueryParams* params = nullptr,
                            const QueryLists* lists = nullptr) const;

    // The pair's entry alone (keyed "BTC-USDT-SWAP"), or every entry without a pair. `extra_params` is not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    // Markets without single amendments: "<Exchange> does not support replace_order", sending nothing.
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // Not offered on OKX: always fails ("OKX has no [cancel_all_orders]"), sending nothing.
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;

    // One page of pending swap orders; paging ("after", "before", "limit" 1 to 100) stays with the caller. Extra
    // parameters read: "uly", "instFamily", "ordType", "state", "after", "before", "limit". Quantities in the
    // unit orders are placed in.
    Task<std::vector<zq_core::domain::UnifiedOrder<models::GetOrderResult>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // Not offered by these clients: always fails, sending nothing.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // One balance per currency; `currencies` sent as "ccy" (BTC,ETH). `extra_params` is not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams> extra_params) const;

    Task<models::MarkPriceData> get_markprice(zq_core::domain::CurrencyPair symbol) const;
    // The funding answer, then the mark price, joined with the instrument's pair.
    Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(zq_core::domain::CurrencyPair symbol) const;

    // Not offered by these clients: always fails, sending nothing.
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // One outcome per entry of the answer: the order, or the error OKX reported for that entry.
    Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const;
    Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const;
    Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const;

protected:
    // Builds the signer and the REST connection, then loads the swap instruments from `cache` (or from OKX,
    // storing them in `cache`). Client id: `client_id` or the market's default. Testnet is refused.
    static Task<SwapClient> open(const SwapMarket& market, zq_core::domain::SharedCache cache, std::string api_key,
                                 std::string api_secret, std::string api_passphrase,
                                 std::optional<std::string> client_id, zq_core::domain::Environment environment,
                                 ClientSettings settings);

private:
    SwapClient(const SwapMarket& market, RestClient rest_client, std::string base_url, std::string client_id,
               zq_core::domain::Environment env, models::InstrumentTable symbol_info, SymbolInfoMap unified)
        : market_(&market),
          rest_client_(std::move(rest_client)),
          base_url_(std::move(base_url)),
          client_id_(std::move(client_id)),
          env_(env),
          symbol_info_(std::move(symbol_info)),
          unified_symbol_info_(std::move(unified)) {}

    // A POST of `payload` to `path` with the client's environment, answered by entries of Entry.
    template <class Entry, class Payload>
    Task<models::Response<Entry>> post_orders(std::string_view path, Payload payload, std::string_view name,
                                              std::string description, std::string_view parse_prefix) const;

    const SwapMarket* market_;
    RestClient rest_client_;
    std::string base_url_;
    std::string client_id_;
    zq_core::domain::Environment env_;
    models::InstrumentTable symbol_info_;
    SymbolInfoMap unified_symbol_info_;
};

// One swap market's client: the swap client built with that market's settings.
template <const SwapMarket& Market>
class MarketClient : public SwapClient {
public:
    // Builds the signer and the REST connection, then loads the swap instruments from `cache` (or from OKX,
    // storing them in `cache`). Client id: `client_id` or "okx-" + the market's text. Testnet is refused.
    static Task<MarketClient> create(zq_core::domain::SharedCache cache, std::string api_key, std::string api_secret,
                                     std::string api_passphrase, std::optional<std::string> client_id,
                                     zq_core::domain::Environment environment, ClientSettings settings = {}) {
        auto opened = co_await open(Market, std::move(cache), std::move(api_key), std::move(api_secret),
                                    std::move(api_passphrase), std::move(client_id), environment, std::move(settings));
        if (!opened) co_return std::unexpected(std::move(opened.error()));
        co_return MarketClient(std::move(*opened));
    }

    static constexpr zq_core::domain::Exchange exchange() { return Market.exchange; }

private:
    explicit MarketClient(SwapClient opened) : SwapClient(std::move(opened)) {}
};

}  // namespace ri_vevizidav::okx::swap

// Client { rest_client: .., base_url: "..", client_id: "..", env: .., symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::okx::swap::SwapClient> {
    static void write(std::string& out, const ri_vevizidav::okx::swap::SwapClient& c);
};

template <const ri_vevizidav::okx::swap::SwapMarket& Market>
struct platform::text::Debug<ri_vevizidav::okx::swap::MarketClient<Market>>
    : platform::text::Debug<ri_vevizidav::okx::swap::SwapClient> {};
