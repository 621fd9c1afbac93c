// The account and market queries of the futures clients (futures_operations.h), in a unit of their own to keep
// each unit's build short.

#include "platform/text/debug.h"
#include "ri_vevizidav/kucoin/rest/futures_operations.h"

namespace ri_vevizidav::kucoin {

namespace futures = models::futures;
using zq_core::domain::CurrencyPair;

// Requests run one after another, and the first failure ends the call with its error, dropping
// balances already read.
Task<std::vector<zq_core::domain::UnifiedBalance>> get_futures_account_balance(
    const FuturesConnection& connection, std::optional<std::vector<std::string>> currencies) {
    const FuturesMarket& market = connection.market();
    std::vector<std::optional<std::string>> asked;
    // No list at all becomes one empty entry, which sends a single request without a currency. An
    // empty list is different: nothing is asked and the result is an empty vector. A list of two
    // currencies gives two requests and two balances in that order.
    if (!currencies) asked.emplace_back();
    if (currencies) asked.assign(currencies->begin(), currencies->end());
    std::vector<zq_core::domain::UnifiedBalance> balances;
    for (const auto& currency : asked) {
        // Built afresh for each entry, so no currency carries over; it stays in the coroutine's
        // frame while the request holding its address is awaited.
        QueryParams params{{"type", "trade"}};
        if (currency) params["currency"] = *currency;
        std::string description = "Get Balance";
        auto reply =
            co_await connection.get("/api/v1/account-overview", &params, "get_account_balance", std::move(description));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto answer = read_body<models::Response<futures::GetBalanceResult>>(*reply, "balance");
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        balances.push_back(futures::to_unified_balance(answer->result, market.exchange));
    }
    co_return balances;
}

// Both reference parameters are used as the coroutine runs, so the connection and the contract
// table must outlive the awaited task; the pair is taken by value and lives in the frame.
Task<zq_core::domain::UnifiedOrderBookSnapshot> get_futures_order_book(const FuturesConnection& connection,
                                                                       const ContractTable& contracts,
                                                                       CurrencyPair symbol) {
    const FuturesMarket& market = connection.market();
    // Resolved first, so an unlisted pair ends here with no request made.
    auto contract = contract_symbol(contracts, symbol, market.exchange);
    if (!contract) co_return std::unexpected(std::move(contract.error()));
    const QueryParams params{{"symbol", std::move(*contract)}};
    std::string description = "Order book for '" + platform::text::display(symbol) + "'";
    auto reply =
        co_await connection.get("/api/v1/level2/snapshot", &params, "get_order_book_snapshot", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<futures::OrderBookSnapshot>>(*reply, "order book");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The pair is moved only now, after the description has been written from it. The snapshot
    // thus carries the caller's pair and not KuCoin's contract symbol.
    co_return futures::to_unified_order_book(answer->result, std::move(symbol), market.exchange);
}

// The rate is read from the contract's own record, the same type the contract list uses. It can
// fail at two points after the reply arrives: when the body does not read, and when the record
// does not convert to a rate.
Task<zq_core::domain::UnifiedFundingRate> get_futures_funding_rate(const FuturesConnection& connection,
                                                                   const ContractTable& contracts,
                                                                   CurrencyPair symbol) {
    const FuturesMarket& market = connection.market();
    auto contract = contract_symbol(contracts, symbol, market.exchange);
    if (!contract) co_return std::unexpected(std::move(contract.error()));
    // The contract is part of the path here, not a query parameter, so it goes through the path
    // builder, which can itself refuse it.
    auto path = order_path("/api/v1/contracts/", *contract);
    if (!path) co_return std::unexpected(std::move(path.error()));
    std::string description = "Funding rate for '" + platform::text::debug(symbol) + "'";
    auto reply = co_await connection.get(*path, nullptr, "get_funding_rate", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<futures::SymbolInfoResult>>(*reply, market.funding_answer);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto rate = futures::to_unified_funding_rate(answer->result, std::move(symbol), market.exchange);
    // A failed conversion is worded like an unreadable body, with the market's own name for the
    // answer: on the linear market it begins "Unable to parse positions: ".
    if (!rate) {
        co_return std::unexpected(zq_core::client::rest::parse_failure_text(
            "Unable to parse " + std::string(market.funding_answer) + ": ", rate.error()));
    }
    co_return std::move(*rate);
}

}  // namespace ri_vevizidav::kucoin
