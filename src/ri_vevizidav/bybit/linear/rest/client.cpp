/*
 * Builds the linear market's client and answers symbol lookups from the instrument list it loaded.
 * create gets that list through the shared open_market and builds the Client only when this
 * succeeds; find_symbol_info then reads it without any request. The free get_symbol_info works on
 * a bare connection instead and asks the exchange.
 */
#include "ri_vevizidav/bybit/linear/rest/client.h"

#include "ri_vevizidav/bybit/rest/instruments.h"

namespace ri_vevizidav::bybit::linear::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;
using InstrumentList = models::GetFuturesSymbolResult;

Task<Client> Client::create(std::string api_key, std::string api_secret, Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    auto opened = co_await bybit::rest::open_market<InstrumentList>(market, std::move(api_key), std::move(api_secret),
                                                                    environment, std::move(client_id), recv_window,
                                                                    std::move(cache), std::move(settings));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    Client client(std::move(*opened));
    // Client declares its move operations and so has no copies; the local has to be moved into the
    // returned result.
    co_return std::move(client);
}

Task<InstrumentList> get_symbol_info(const bybit::rest::Connection& connection, std::optional<CurrencyPair> symbol,
                                     std::optional<ExtraParams> extra_params) {
    std::optional<std::string> text;
    // Left empty without a pair, which passes "no symbol named" on to the shared request.
    if (symbol) text = symbol->to_symbol();
    co_return co_await bybit::rest::get_symbol_info<InstrumentList>(connection, std::move(text),
                                                                    std::move(extra_params));
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    if (!symbol) return unified_symbol_info_;
    // The list isn't refreshed after creation, so an instrument Bybit adds later is not found
    // until a new client loads a newer list.
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, symbol->to_symbol());
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    // Neither argument is read; the error names the market and the operation.
    co_return std::unexpected(bybit::rest::not_supported(market, "get_order_book_snapshot"));
}

}  // namespace ri_vevizidav::bybit::linear::rest

void platform::text::Debug<ri_vevizidav::bybit::linear::rest::Client>::write(
    std::string& out, const ri_vevizidav::bybit::linear::rest::Client& c) {
    zq_core::client::rest::write_market_client_debug(out, c);
}
