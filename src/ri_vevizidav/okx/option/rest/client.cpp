#include "ri_vevizidav/okx/option/rest/client.h"

#include "platform/log/log.h"
#include "platform/text/display.h"
#include "ri_vevizidav/okx/models/option_conversion.h"

namespace ri_vevizidav::okx::option::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

namespace {

constexpr MarketSetup market{api_type,  exchange_value, "OPTION", symbol_info_cache_suffix, instrument_families,
                             log_target};

}  // namespace

Task<Client> Client::create(zq_core::domain::SharedCache cache, std::string api_key, std::string api_secret,
                            std::string api_passphrase, std::optional<std::string> client_id, Environment environment,
                            ClientSettings settings) {
    AccountSetup account{std::move(api_key),   std::move(api_secret), std::move(api_passphrase),
                         std::move(client_id), environment,           std::move(settings)};
    auto opened = co_await open_market(market, std::move(cache), std::move(account));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    auto unified = models::to_unified_option_symbol_info(opened->instruments, exchange_value);
    if (!unified) co_return std::unexpected(std::move(unified.error()));
    Client client(std::move(*opened), environment, std::move(*unified));
    co_return std::move(client);
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>& extra_params) const {
    if (!symbol) return unified_symbol_info_;
    auto id = option_instrument_id(*symbol, extra_params);
    if (!id) return std::unexpected(std::move(id.error()));
    const auto found = unified_symbol_info_.find(*id);
    if (found == unified_symbol_info_.end()) {
        return std::unexpected(GeneralError("Unable to find symbol info for " + *id));
    }
    SymbolInfoMap one;
    one.emplace(found->first, found->second);
    return one;
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(
    std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams>) const {
    co_return co_await get_balances(route(), std::move(currencies), exchange_value);
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(std::optional<CurrencyPair>,
                                                                               std::optional<ExtraParams>) const {
    co_return std::unexpected(
        GeneralError(platform::text::display(exchange_value) + " API does not support get open positions yet!"));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    co_return std::unexpected(
        GeneralError(platform::text::debug(exchange_value) + " does not support get_order_book_snapshot"));
}

Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair) const {
    co_return std::unexpected(
        GeneralError(platform::text::debug(exchange_value) + " has yet to implement get_funding_rate"));
}

}  // namespace ri_vevizidav::okx::option::rest

void platform::text::Debug<ri_vevizidav::okx::option::rest::Client>::write(
    std::string& out, const ri_vevizidav::okx::option::rest::Client& c) {
    ri_vevizidav::okx::write_client_debug(out, c);
}
