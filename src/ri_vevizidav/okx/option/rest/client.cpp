/*
 * Builds the option client in one asynchronous step: credentials and settings are bundled, the
 * market is opened with the option instrument reader, and the opened market is moved into the
 * client.
 */
#include "ri_vevizidav/okx/option/rest/client.h"

#include "ri_vevizidav/okx/models/option_conversion.h"

namespace ri_vevizidav::okx::option::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

Task<Client> Client::create(zq_core::domain::SharedCache cache, std::string api_key, std::string api_secret,
                            std::string api_passphrase, std::optional<std::string> client_id, Environment environment,
                            ClientSettings settings) {
    AccountSetup account{std::move(api_key),   std::move(api_secret), std::move(api_passphrase),
                         std::move(client_id), environment,           std::move(settings)};
    auto opened = co_await open_market<models::SymbolInfoResult>(market, &models::to_unified_option_symbol_info,
                                                                 std::move(cache), std::move(account));
    // A failed opening ends here, so a Client exists only around an opened market.
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    Client client(std::move(*opened));
    // Declaring its moves leaves Client without copies, so it has to be moved into the result.
    co_return std::move(client);
}

}  // namespace ri_vevizidav::okx::option::rest
