// The options client's operations on orders, positions and the balance: each request checked and built before
// anything is sent, sent on the connection, its answer logged under the client's target and read.

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "ri_vevizidav/gateio/models/contract_conversion.h"
#include "ri_vevizidav/gateio/models/option_symbol.h"
#include "ri_vevizidav/gateio/option/rest/client.h"
#include "ri_vevizidav/gateio/rest/operations.h"
#include "ri_vevizidav/gateio/rest/order_body.h"
#include "zq_core/domain/option_name.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::gateio::option::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderSide;
using zq_core::domain::UnifiedOrder;

namespace {

// The signed contract count of a placement, checked against the contract (numbers shown in their short form).
Result<std::int64_t> checked_count(const models::SymbolInfoResult& contract, OrderSide side, double quantity) {
    using zq_core::domain::refused_before_sending;
    const auto shown = [](double value) { return platform::text::float_display(value); };
    if (!(quantity >= contract.multiplier)) {
        return std::unexpected(refused_before_sending("The quantity is invalid: " + shown(quantity) +
                                                      ", quantity must be greater: " + shown(contract.multiplier)));
    }
    auto count = gateio::models::contract_count(quantity, contract.multiplier, contract.name);
    if (!count) return std::unexpected(refused_before_sending(count.error()));
    const auto n = static_cast<std::uint64_t>(*count);
    if (n < contract.order_size_min || n > contract.order_size_max) {
        return std::unexpected(
            refused_before_sending("The quote amount is invalid: " + shown(static_cast<double>(*count)) +
                                   ", quote amount must be greater: " + std::to_string(contract.order_size_min)));
    }
    return side == OrderSide::Sell ? -*count : *count;
}

// The selection of an order list: the contract the pair and the extras name, or the pair's underlying when the
// extras name no part of a contract; extras that name a contract badly refuse the call.
Result<QueryParams> selection(const CurrencyPair& pair, const std::optional<ExtraParams>& extra_params) {
    auto selected = zq_core::domain::option_selection(pair, extra_params, market.exchange);
    if (!selected) return std::unexpected(std::move(selected.error()));
    QueryParams params;
    if (*selected == zq_core::domain::OptionSelection::Underlying) {
        params.emplace("underlying", pair.base + "_" + pair.quote);
        return params;
    }
    auto contract = models::option_contract_name(pair, extra_params);
    if (!contract) return std::unexpected(std::move(contract.error()));
    params.emplace("contract", std::move(*contract));
    return params;
}

void copy_extras(QueryParams& params, const std::optional<ExtraParams>& extra_params,
                 std::initializer_list<std::string_view> keys) {
    if (!extra_params) return;
    for (const std::string_view key : keys) {
        if (const auto found = extra_params->find(std::string(key)); found != extra_params->end()) {
            params.insert_or_assign(std::string(key), found->second);
        }
    }
}

}  // namespace

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(zq_core::domain::OrderRequest request) const {
    if (auto ok = refuse_unsent(exchange(), false, request); !ok) co_return std::unexpected(std::move(ok.error()));
    auto name = models::option_contract_name(request.currency_pair, request.extra_params);
    if (!name) co_return std::unexpected(std::move(name.error()));
    const auto found = symbol_info_.find(*name);
    if (found == symbol_info_.end()) {
        co_return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    }
    auto count = checked_count(found->second, request.side, request.quantity);
    if (!count) co_return std::unexpected(std::move(count.error()));
    std::string description = "Place order for " + platform::text::debug(request);
    auto reply = co_await connection_.post("/api/v4/options/orders", option_order_body(*name, *count, request),
                                           "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto record = read_answer<models::CreateOrderResult>(*reply);
    if (!record) co_return std::unexpected(std::move(record.error()));
    co_return answered_order(models::to_unified_order(*record, exchange(), unified_symbol_info_), "placed",
                             std::to_string(record->id));
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(zq_core::domain::CancelOrderRequest request) const {
    auto segment = order_id_segment(request.order_id.to_string());
    if (!segment) co_return std::unexpected(std::move(segment.error()));
    auto reply =
        co_await connection_.del("/api/v4/options/orders/" + *segment, nullptr, "cancel_order", "Cancel order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto record = read_answer<models::CancelOrderResult>(*reply);
    if (!record) co_return std::unexpected(std::move(record.error()));
    co_return answered_order(models::to_unified_order(*record, exchange(), unified_symbol_info_), "cancelled",
                             std::to_string(record->id));
}

Task<void> Client::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams> extra_params) const {
    auto params = selection(symbol, extra_params);
    if (!params) co_return std::unexpected(std::move(params.error()));
    copy_extras(*params, extra_params, {"side", "underlying"});
    auto reply = co_await connection_.del("/api/v4/options/orders", &*params, "cancel_all_orders", "Cancel all order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_cancelled_list(*reply, market_labels(exchange()));
}

Task<zq_core::domain::ListedOrders<models::GetOrderResult>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    if (!symbol) co_return std::unexpected(GeneralError("Symbol is required!"));
    auto params = selection(*symbol, extra_params);
    if (!params) co_return std::unexpected(std::move(params.error()));
    params->emplace("status", "open");
    copy_extras(*params, extra_params, {"limit", "from", "offset", "to", "underlying"});
    std::vector<UnifiedOrder<models::GetOrderResult>> orders;
    const auto take = [&](const models::GetOrderResult& record) -> Task<void> {
        // An option listed since the client was built asks the list again once.
        const auto listed = co_await instruments_listing(record.contract);
        auto order = models::to_unified_order(record, exchange(), listed.unified_symbol_info());
        if (!order) co_return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
        co_return Result<void>{};
    };
    // The caller's own "limit" or "offset" asks for that page alone.
    const auto asked = zq_core::client::rest::list_asked(*params, {"limit", "offset"});
    auto unread =
        co_await read_offset_pages<models::GetOrderResult>(connection_, "/api/v4/options/orders", *params, asked, take);
    if (!unread) co_return std::unexpected(std::move(unread.error()));
    co_return zq_core::domain::ListedOrders<models::GetOrderResult>(std::move(orders), std::move(*unread));
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(std::optional<CurrencyPair>,
                                                                               std::optional<ExtraParams>) const {
    auto reply =
        co_await connection_.get("/api/v4/options/positions", nullptr, "get_open_positions", "Get open positions");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto records = read_answer<models::PositionList>(*reply);
    if (!records) co_return std::unexpected(std::move(records.error()));
    // An option listed since the client was built asks the list again once.
    std::vector<std::string> held;
    for (const auto& record : *records) {
        if (record.size != 0) held.push_back(record.contract);
    }
    const auto listed = co_await instruments_listing(std::move(held));
    std::vector<zq_core::domain::UnifiedPosition> positions;
    for (const auto& record : *records) {
        auto position = models::to_unified_position(record, exchange(), listed.symbol_info());
        if (!position) co_return std::unexpected(std::move(position.error()));
        if (*position) positions.push_back(std::move(**position));
    }
    co_return positions;
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(std::optional<std::vector<std::string>>,
                                                                               std::optional<ExtraParams>) const {
    auto reply =
        co_await connection_.get("/api/v4/options/accounts", nullptr, "get_account_balance", "Get wallet balance");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto account = read_answer<models::Account>(*reply);
    if (!account) co_return std::unexpected(std::move(account.error()));
    co_return std::vector<zq_core::domain::UnifiedBalance>{models::to_unified_balance(*account)};
}

}  // namespace ri_vevizidav::gateio::option::rest
