// The positions, wallet balances and funding rate every Bybit v5 market asks alike.

#include "platform/text/display.h"
#include "ri_vevizidav/bybit/models/account_conversion.h"
#include "ri_vevizidav/bybit/models/funding_rate.h"
#include "ri_vevizidav/bybit/models/position_conversion.h"
#include "ri_vevizidav/bybit/models/wallet.h"
#include "ri_vevizidav/bybit/rest/operations.h"

namespace ri_vevizidav::bybit::rest {

using zq_core::domain::CurrencyPair;

// Reads the position list page by page into one vector. `params` and `positions` live in this
// frame and are shared by reference with the page reader, so both must outlive the whole reading.
Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(const Connection& connection,
                                                                       std::optional<std::string> symbol,
                                                                       const std::optional<ExtraParams>& extra_params,
                                                                       zq_core::client::rest::SymbolsListing symbols) {
    QueryParams params = category_query(connection);
    if (symbol) params["symbol"] = std::move(*symbol);
    if (extra_params) {
        // Just these keys are forwarded; others, such as those naming an option, are dropped. An
        // extra "symbol" is not among them, so the argument alone decides the symbol.
        for (const char* key : {"baseCoin", "settleCoin", "limit", "cursor"}) {
            const auto found = extra_params->find(key);
            if (found != extra_params->end()) params[key] = found->second;
        }
    }
    std::vector<zq_core::domain::UnifiedPosition> positions;
    // One page of the list, its positions converted and added.
    const auto read_page = [&](const std::optional<std::string>& cursor) -> Task<ListPage> {
        // Writes into the shared query, so the filters stay the same from page to page while the
        // cursor moves on. Without a cursor the query is left as it is, including one the caller
        // supplied.
        if (cursor) params["cursor"] = *cursor;
        auto reply = co_await connection.get("/v5/position/list", &params, "get_open_positions", "Get open positions");
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto answer = read_body<models::Response<models::GetPositionResult>>(*reply, "positions");
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        for (const auto& record : answer->result.list) {
            // The listing is asked for per record, by the record's own symbol, and is held in a
            // local so that it lasts through the conversion below.
            const auto listed = co_await symbols(record.symbol);
            auto position =
                models::to_unified_position(record, connection.market().exchange, listed.unified_symbol_info());
            // One record that cannot be converted fails the whole call, and positions gathered so
            // far are not returned.
            if (!position) co_return std::unexpected(std::move(position.error()));
            positions.push_back(std::move(*position));
        }
        // A position is its symbol and its side of the account (one-way 0, hedge 1 and 2).
        std::string mark = zq_core::client::rest::page_mark(answer->result.list, [](const auto& record) {
            // For BTCUSDT on hedge side 2 this gives "BTCUSDT/2". Both hedge sides share a symbol,
            // so without the index they would look like the same entry.
            return record.symbol + "/" + std::to_string(record.position_index);
        });
        // The records already sit in `positions`, so the page reports just what paging needs: the
        // next cursor, the mark of its contents and whether it was empty.
        co_return ListPage{std::move(answer->result.next_page_cursor), std::move(mark), answer->result.list.empty()};
    };
    // A caller's cursor asks for that page alone.
    auto reading = zq_core::client::rest::read_list<std::string>(read_page, position_paging,
                                                                 zq_core::client::rest::list_asked(params, {"cursor"}));
    // The vector is complete once this await succeeds; a failed page returns the error rather than
    // a partial list.
    if (auto read = co_await std::move(reading); !read) co_return std::unexpected(std::move(read.error()));
    co_return positions;
}

Task<void> ask_time(const Connection& connection) {
    // The body of the reply is not read: the call succeeds as soon as the request does, and no
    // time is returned.
    auto reply = co_await connection.get("/v5/market/time", nullptr, "get_exchange_time", "Get the exchange's time");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return Result<void>{};
}

Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
    const Connection& connection, const std::optional<std::vector<std::string>>& coins,
    const std::optional<ExtraParams>& extra_params) {
    QueryParams params;
    // A missing and an empty coin list are treated alike: no "coin" parameter is sent. Otherwise
    // BTC and ETH become "BTC,ETH".
    if (coins && !coins->empty()) {
        std::string joined;
        for (const auto& coin : *coins) {
            if (!joined.empty()) joined.push_back(',');
            joined.append(coin);
        }
        params["coin"] = std::move(joined);
    }
    const auto account_type = extra_params ? extra_params->find("account_type") : ExtraParams::const_iterator{};
    // The order of the test matters. Without extras the iterator is a default one that belongs to
    // no map, so `extra_params` must be checked before the comparison.
    if (!extra_params || account_type == extra_params->end()) {
        co_return std::unexpected(GeneralError("Account type is required!"));
    }
    const std::string& type = account_type->second;
    // "SPOT" is accepted just for markets flagged with `spot_account`; elsewhere it is refused
    // below like any unknown type. The comparison is case-sensitive, so "unified" is refused too.
    const bool classic_spot = type == "SPOT" && connection.market().spot_account;
    if (type != "UNIFIED" && type != "CONTRACT" && !classic_spot) {
        co_return std::unexpected(GeneralError("Invalid account type, only UNIFIED or CONTRACT are valid!"));
    }
    params["accountType"] = account_type->second;
    auto reply =
        co_await connection.get("/v5/account/wallet-balance", &params, "get_account_balance", "Get wallet balance");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<models::GetBalanceResult>>(*reply, "balance");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The answer is the account's whole: a coin that does not read fails it, as any record of it does.
    for (const models::GetBalanceFullData& account : answer->result.list) {
        // Coins that did not read are kept in `unread`. The first one found ends the call before
        // conversion, so a balance is not returned with a coin silently left out. The message
        // names it, for example "coin BTC: " followed by the reason.
        if (account.coin.unread.empty()) continue;
        const auto& unread = account.coin.unread.front();
        co_return std::unexpected(zq_core::client::rest::parse_failure_text(
            "Unable to parse balance: ", "coin " + unread.text_member("coin") + ": " + unread.reason(),
            zq_core::client::rest::ReasonCut::Excerpt));
    }
    co_return models::to_unified_balance(answer->result, connection.market().exchange);
}

Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(const Connection& connection, const CurrencyPair& symbol,
                                                           const models::SymbolInfoMap& symbols) {
    const auto exchange = connection.market().exchange;
    std::string description = "Recent Funding rate for '" + platform::text::display(symbol) + "'";
    QueryParams params = category_query(connection);
    // The symbol is derived from the pair for this market's exchange, without checking it against
    // `symbols`, which serves the conversion at the end.
    params["symbol"] = symbol.to_exchange_symbol(exchange);
    auto reply = co_await connection.get("/v5/market/tickers", &params, "get_funding_rate", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<models::GetFundingRateResult>>(*reply, "funding rate");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // An empty list must be caught here, because `front()` below is undefined on an empty vector.
    // When there are several entries, the first is used.
    if (answer->result.list.empty()) {
        co_return std::unexpected(GeneralError("No funding rate returned for " + symbol.to_symbol()));
    }
    co_return models::to_unified_funding_rate(answer->result.list.front(), exchange, symbols);
}

}  // namespace ri_vevizidav::bybit::rest
