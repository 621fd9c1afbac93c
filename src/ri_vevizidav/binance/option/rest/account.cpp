// Positions and the account balance.

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/option/models/account.h"
#include "ri_vevizidav/binance/option/rest/client.h"

namespace ri_vevizidav::binance::option::rest {

using zq_core::domain::CurrencyPair;

// Asks for the raw position records, of one option when a symbol in the exchange's spelling is
// given, otherwise of all. The symbol is taken by value so that it lives in the coroutine across
// the wait for the reply.
Task<std::vector<models::PositionRisk>> Client::position_information(std::optional<std::string> symbol) const {
    // Built from the symbol whether or not one is given, to describe the request.
    std::string description = "Position information for '" + platform::text::debug(symbol) + "'";
    QueryParams params;
    if (symbol) params["symbol"] = *symbol;
    auto reply = co_await connection_.request(HttpMethod::Get, "/eapi/v1/position", std::move(params), Signing::Signed,
                                              "position_information", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_body<std::vector<models::PositionRisk>>(*reply, "positions", reason_cut);
}

// Resolves the optional pair to an exchange name, fetches the raw records, makes sure of the
// symbol table, then converts record by record.
Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    std::optional<std::string> name;
    if (symbol) {
        // A pair that names only an underlying is refused here, before any position request goes
        // out. Without a pair the name stays empty and all positions are asked for.
        auto formed = named_option(*symbol, extra_params, "positions");
        if (!formed) co_return std::unexpected(std::move(formed.error()));
        name = std::move(*formed);
    }
    auto records = co_await position_information(std::move(name));
    if (!records) co_return std::unexpected(std::move(records.error()));
    // An option listed since the client was built asks the list again once.
    std::vector<std::string> symbols;
    for (const auto& record : *records) symbols.push_back(record.symbol);
    // Comes after the fetch because the symbols to look for are those of the returned records. The
    // result is held in a local, as the loop below reads its table for each record.
    const auto listed = co_await instruments_listing(std::move(symbols));
    std::vector<zq_core::domain::UnifiedPosition> out;
    out.reserve(records->size());
    for (const auto& record : *records) {
        // One record that cannot be converted, for instance because its symbol is still not
        // listed, fails the whole call; no partial list is returned.
        auto position = models::into_unified(record, exchange_value, listed.unified_symbol_info());
        if (!position) co_return std::unexpected(std::move(position.error()));
        out.push_back(std::move(*position));
    }
    co_return out;
}

// Both arguments are unnamed and ignored: the request carries no filter, so a caller passing a
// list of coins still gets the whole account's balances.
Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(std::optional<std::vector<std::string>>,
                                                                               std::optional<ExtraParams>) const {
    QueryParams params;
    std::string description = "Get wallet balance";
    auto reply = co_await connection_.request(HttpMethod::Get, "/eapi/v1/marginAccount", std::move(params),
                                              Signing::Signed, "get_account_balance", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // The reply is first read as the market's own record, and its failure is passed on before the
    // conversion to unified balances takes over the record.
    auto account = read_body<models::GetBalanceResult>(*reply, "balance", reason_cut);
    if (!account) co_return std::unexpected(std::move(account.error()));
    co_return models::to_unified_balance(std::move(*account));
}

}  // namespace ri_vevizidav::binance::option::rest
