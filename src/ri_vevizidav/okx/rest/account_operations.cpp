// The open orders, balances and position mode every OKX market asks alike, with the checks of their parameters.

#include "ri_vevizidav/okx/rest/operations.h"

#include <algorithm>
#include <functional>

#include "platform/text/debug.h"
#include "ri_vevizidav/okx/rest/requests.h"
#include "zq_core/client/rest/list_pages.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx {

using zq_core::client::rest::PageRead;
using zq_core::domain::CurrencyPair;
using zq_core::domain::ListedOrders;
using zq_core::domain::UnifiedOrder;

namespace {

// How the open orders' list is read whole, its records named by their "ordId".
constexpr zq_core::client::rest::ListPaging open_order_paging{
    .what = "Open orders", .max_pages = max_open_order_pages, .record = "open order", .named_by = "ordId"};

// The "ordId" of every record of a page in its order, those that did not read among them ("" where such a record
// names none).
std::vector<std::string> page_order_ids(const platform::json::PartialList<models::GetOrderResult>& page) {
    std::vector<std::string> ids;
    ids.reserve(page.array_size());
    auto read = page.begin();
    for (const platform::json::UnreadElement& unread : page.unread) {
        while (ids.size() < unread.index && read != page.end()) ids.push_back((read++)->order_id);
        ids.push_back(unread.text_member(open_order_paging.named_by));
    }
    for (; read != page.end(); ++read) ids.push_back(read->order_id);
    return ids;
}

}  // namespace

Task<ListedOrders<models::GetOrderResult>> get_open_orders(const Connection& connection, const OrderPolicy& policy,
                                                           OpenOrderQuery query, std::optional<CurrencyPair> symbol,
                                                           std::optional<zq_core::domain::ExtraParams> extra_params) {
    std::optional<std::string> inst_id;
    if (symbol) {
        auto id = instrument_id(*symbol, extra_params, policy);
        if (!id) co_return std::unexpected(std::move(id.error()));
        inst_id = std::move(*id);
    }
    auto params = open_order_query(std::move(inst_id), query.inst_type, extra_params, query.limit_refusal);
    if (!params) co_return std::unexpected(std::move(params.error()));
    // OKX answers at most 100 orders a page, the newest first: a full page is followed by the orders older than its
    // last ("after" its "ordId"). A record that does not read is named in a WARN and left out, the page's others
    // kept; it still counts in the page, its mark and its last id.
    constexpr std::size_t page_size = 100;
    std::vector<models::GetOrderResult> orders;
    const auto read_page = [&](const std::optional<std::string>& after) -> Task<PageRead<std::string>> {
        if (after) (*params)["after"] = *after;
        auto answer = co_await get_records<models::GetOrderResult, models::PartialResponse<models::GetOrderResult>>(
            connection, "/api/v5/trade/orders-pending", &*params, nullptr, "get_open_orders", "Get all order",
            order_prefix);
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        auto& page = answer->result;
        const std::vector<std::string> ids = page_order_ids(page);
        PageRead<std::string> read;
        read.empty = ids.empty();
        read.mark = zq_core::client::rest::page_mark(ids, std::identity{});
        if (ids.size() >= page_size) {
            const auto last = std::find_if(ids.rbegin(), ids.rend(), [](const std::string& id) { return !id.empty(); });
            if (last != ids.rend()) read.next = *last;
        }
        for (auto& order : page) orders.push_back(std::move(order));
        read.unread = std::move(page.unread);
        co_return read;
    };
    // The caller's own paging ("after", "before", "limit") asks for that page alone.
    auto reading = zq_core::client::rest::read_list<std::string>(
        read_page, zq_core::client::rest::read_on(open_order_paging, connection),
        zq_core::client::rest::list_asked(*params, {"after", "before", "limit"}));
    auto read = co_await std::move(reading);
    if (!read) co_return std::unexpected(std::move(read.error()));
    std::vector<zq_core::domain::UnreadOrderRecord> unread =
        zq_core::domain::unread_orders(*read, open_order_paging.named_by);
    if (query.listings != nullptr && query.contract_sizes != nullptr) {
        // The other swap market's orders share the answer: left out by their names. An order of the market's own
        // whose instrument its list lacks asks the list again once, and fails naming it when it still lacks it.
        std::erase_if(orders, [&](const models::GetOrderResult& order) {
            return !models::names_own_swap(order.instrument_id, policy.exchange);
        });
        std::vector<std::string> instruments;
        for (const auto& order : orders) instruments.push_back(order.instrument_id);
        const auto listed = co_await query.listings->instruments_listing(std::move(instruments));
        for (const auto& order : orders) {
            if (listed.symbol_info().contains(order.instrument_id)) continue;
            co_return std::unexpected(GeneralError("Open order " + order.order_id + " is on " + order.instrument_id +
                                                   ", an instrument OKX's instrument list does not hold: its "
                                                   "quantity is unknown"));
        }
        co_return ListedOrders<models::GetOrderResult>(
            models::to_unified_orders(std::move(orders), policy.exchange, &listed.symbol_info(), policy.report),
            std::move(unread));
    }
    co_return ListedOrders<models::GetOrderResult>(
        models::to_unified_orders(std::move(orders), policy.exchange, query.contract_sizes, policy.report),
        std::move(unread));
}

Result<std::uint8_t> check_limit(std::string_view value, std::uint8_t max, std::string_view refusal) {
    auto number = zq_core::utils::parse_u64_text(value);
    std::string failure;
    if (!number) {
        failure = number.error();
    } else if (*number > 255) {
        failure = "number too large to fit in target type";
    } else if (*number < 1 || *number > max) {
        if (!refusal.empty()) return std::unexpected(GeneralError(std::string(refusal)));
        return std::unexpected(
            GeneralError("Invalid limit request params input, must within 1 to " + std::to_string(max) + "!"));
    } else {
        return static_cast<std::uint8_t>(*number);
    }
    std::string message = "Unable to parse limit value: ";
    platform::text::write_str_debug(message, value);
    message.append(", error: ");
    message.append(failure);
    return std::unexpected(GeneralError(std::move(message)));
}

Result<QueryParams> open_order_query(std::optional<std::string> inst_id, std::string_view inst_type,
                                     const std::optional<zq_core::domain::ExtraParams>& extra_params,
                                     std::string_view limit_refusal) {
    // The filters a caller may give, passed as written.
    static constexpr std::string_view filters[] = {"uly", "instFamily", "ordType", "state", "after", "before"};
    QueryParams params;
    if (inst_id) params["instId"] = std::move(*inst_id);
    params["instType"] = std::string(inst_type);
    if (!extra_params) return params;
    for (const std::string_view key : filters) {
        const auto found = extra_params->find(std::string(key));
        if (found != extra_params->end()) params[std::string(key)] = found->second;
    }
    const auto limit = extra_params->find("limit");
    if (limit != extra_params->end()) {
        auto checked = check_limit(limit->second, 100, limit_refusal);
        if (!checked) return std::unexpected(std::move(checked.error()));
        params["limit"] = limit->second;
    }
    return params;
}

Task<std::vector<zq_core::domain::UnifiedBalance>> get_balances(const Connection& connection,
                                                                std::optional<std::vector<std::string>> currencies,
                                                                zq_core::domain::Exchange exchange) {
    QueryLists lists;
    if (currencies) lists["ccy"] = std::move(*currencies);
    auto answer = co_await get_records<models::GetBalanceResult>(connection, "/api/v5/account/balance", nullptr, &lists,
                                                                 "get_account_balance", "Get Balance",
                                                                 "Unable to parse balance: ");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_balance(answer->result, exchange);
}

Task<bool> get_hedge_mode(const Connection& connection) {
    constexpr std::string_view prefix = "Unable to parse account config: ";
    auto answer = co_await get_records<models::AccountConfig>(connection, "/api/v5/account/config", nullptr, nullptr,
                                                              "get_hedge_mode", "Get account config", prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto config = first_item(std::move(*answer), prefix);
    if (!config) co_return std::unexpected(std::move(config.error()));
    if (config->position_mode == "long_short_mode") co_return true;
    if (config->position_mode == "net_mode") co_return false;
    co_return std::unexpected(GeneralError("Unknown position mode: " + config->position_mode));
}

}  // namespace ri_vevizidav::okx
