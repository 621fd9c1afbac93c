#include "ri_vevizidav/okx/linear/rest/client.h"

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace ri_vevizidav::okx::linear::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

namespace {

constexpr MarketSetup market{api_type, exchange_value, "SWAP", symbol_info_cache_suffix, {}, log_target};

}  // namespace

Task<Client> Client::create(zq_core::domain::SharedCache cache, std::string api_key, std::string api_secret,
                            std::string api_passphrase, std::optional<std::string> client_id, Environment environment,
                            ClientSettings settings) {
    AccountSetup account{std::move(api_key),   std::move(api_secret), std::move(api_passphrase),
                         std::move(client_id), environment,           std::move(settings)};
    auto opened = co_await open_market(market, std::move(cache), std::move(account));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    auto unified = models::to_unified_symbol_info(opened->instruments, exchange_value);
    if (!unified) co_return std::unexpected(std::move(unified.error()));
    Client client(std::move(*opened), environment, std::move(*unified));
    co_return std::move(client);
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    if (!symbol) return unified_symbol_info_;
    std::string key = symbol->to_exchange_symbol(exchange_value);
    const auto found = unified_symbol_info_.find(key);
    if (found == unified_symbol_info_.end()) {
        return std::unexpected(GeneralError("Unable to find symbol info for " + key));
    }
    SymbolInfoMap one;
    one.emplace(found->first, found->second);
    return one;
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

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(
    std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams>) const {
    co_return co_await get_balances(route(), std::move(currencies), exchange_value);
}

Task<models::MarkPriceData> Client::get_markprice(CurrencyPair symbol) const {
    std::string description = "Mark price for '" + platform::text::debug(symbol) + "'";
    QueryParams params{{"instId", symbol.to_exchange_symbol(exchange_value)}, {"instType", "SWAP"}};
    constexpr std::string_view prefix = "Unable to parse mark price data: ";
    auto answer = co_await get_records<models::MarkPriceData>(route(), "/api/v5/public/mark-price", &params, nullptr,
                                                              "get_markprice", std::move(description), prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return first_item(std::move(*answer), prefix);
}

Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair symbol) const {
    std::string description = "funding rate for '" + platform::text::debug(symbol) + "'";
    QueryParams params{{"instId", symbol.to_exchange_symbol(exchange_value)}};
    constexpr std::string_view prefix = "Unable to parse mark price data: ";
    auto answer = co_await get_records<models::FundingRateData>(
        route(), "/api/v5/public/funding-rate", &params, nullptr, "get_funding_rate", std::move(description), prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto funding = first_item(std::move(*answer), prefix);
    if (!funding) co_return std::unexpected(std::move(funding.error()));
    auto mark = co_await get_markprice(std::move(symbol));
    if (!mark) co_return std::unexpected(std::move(mark.error()));
    co_return models::to_unified_funding_rate(*funding, mark->mark_price, unified_symbol_info_, exchange_value);
}

}  // namespace ri_vevizidav::okx::linear::rest

void platform::text::Debug<ri_vevizidav::okx::linear::rest::Client>::write(
    std::string& out, const ri_vevizidav::okx::linear::rest::Client& c) {
    ri_vevizidav::okx::write_client_debug(out, c);
}
