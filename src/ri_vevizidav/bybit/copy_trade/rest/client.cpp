#include "ri_vevizidav/bybit/copy_trade/rest/client.h"

#include <cctype>
#include <cmath>

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "ri_vevizidav/bybit/models/copy_trade_conversion.h"
#include "ri_vevizidav/bybit/models/order_conversion.h"
#include "ri_vevizidav/bybit/rest/instruments.h"
#include "ri_vevizidav/bybit/rest/order_body.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::bybit::copy_trade::rest {

namespace json = platform::json;
namespace kit = bybit::rest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::UnifiedOrder;
using InstrumentList = models::CopyTradeSymbolList;

namespace {

bool is_filled_opening(const models::CopyTradeOrderData& entry) {
    constexpr std::string_view filled = "openorderfilled";
    const std::string& status = entry.copy_trade_order_status;
    if (status.size() != filled.size()) return false;
    for (std::size_t i = 0; i < filled.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(status[i])) != filled[i]) return false;
    }
    return true;
}

// The side an opening order of `entry` holds, none for a side of no meaning.
std::optional<zq_core::domain::OrderSide> side_of(const models::CopyTradeOrderData& entry) {
    if (entry.side == "Buy") return zq_core::domain::OrderSide::Buy;
    if (entry.side == "Sell") return zq_core::domain::OrderSide::Sell;
    return std::nullopt;
}

// A placement checked and built up to its quantity: the members, the caller's "Referer", whether the caller set
// "qty" itself, and the quantity arithmetic in whole steps of the symbol's quantity precision.
struct Placement {
    json::Value::Object body;
    std::optional<std::string> referer;
    bool caller_qty = false;
    double step_scale = 1.0;  // 10^precision
    double requested_steps = 0.0;
    std::uint32_t precision = 0;
};

Result<Placement> checked_placement(const Client& client, const OrderRequest& request) {
    if (request.hedge_mode) return std::unexpected(GeneralError("Currently copy trade not support hedge mode"));
    const OrderTypeKind kind = request.order_type.kind;
    if (kind != OrderTypeKind::Market && kind != OrderTypeKind::Limit) {
        return std::unexpected(GeneralError("Invalid order type: " + std::string(zq_core::domain::name(kind))));
    }
    std::string symbol = request.currency_pair.to_symbol();
    const auto lot = kit::lot_of(client.symbol_info(), symbol);
    auto checked = kit::checked_quantity(market, lot, request.currency_pair, request.quantity);
    if (!checked) return std::unexpected(std::move(checked.error()));
    Placement placement;
    // Counted in units of the step's last decimal, the step the quantity was cut to (checked_quantity).
    auto precision = zq_core::utils::get_precision(lot->step());
    if (!precision) return std::unexpected(precision.error());
    placement.precision = *precision;
    placement.step_scale = std::pow(10.0, *precision);
    placement.requested_steps = std::round(*zq_core::utils::parse_float_text(*checked) * placement.step_scale);
    json::Value::Object& body = placement.body;
    body["symbol"] = json::Value(std::move(symbol));
    if (kind == OrderTypeKind::Limit) body["price"] = json::Value(kit::float_text(request.price));
    body["side"] = json::Value(zq_core::domain::to_exchange_string(request.side, market.exchange));
    body["orderType"] = json::Value(zq_core::domain::to_exchange_string(request.order_type, market.exchange));
    if (request.client_order_id) body["orderLinkId"] = json::Value(request.client_order_id->value);
    auto extras = kit::put_order_extras(market, request, body, &placement.referer);
    if (!extras) return std::unexpected(std::move(extras.error()));
    placement.caller_qty = body.contains("qty");
    return placement;
}

void write_steps(std::string& out, double steps, double scale) {
    platform::text::write_float_debug(out, steps / scale);
}

}  // namespace

Task<Client> Client::create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    auto opened = co_await kit::open_market<InstrumentList>(market, std::move(api_key), std::move(api_secret),
                                                            environment, std::move(client_id), recv_window,
                                                            std::move(cache), std::move(settings));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    Client client(std::move(*opened));
    co_return std::move(client);
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    if (!symbol) return unified_symbol_info_;
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, symbol->to_symbol());
}

Task<models::CopyTradeOrderList> Client::order_list() const {
    auto reply = co_await connection_.get("/contract/v3/private/copytrading/order/list", nullptr, "get_open_orders",
                                          "Get All order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = kit::read_body<models::CopyTradeResponse<models::CopyTradeOrderList>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->result);
}

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    std::string description = "Place order for " + platform::text::debug(request);
    auto placement = checked_placement(*this, request);
    if (!placement) co_return std::unexpected(std::move(placement.error()));
    auto list = co_await order_list();
    if (!list) co_return std::unexpected(std::move(list.error()));

    // What the order reduces: the filled opening orders of its symbol on the other side.
    const std::string symbol = request.currency_pair.to_symbol();
    std::vector<const models::CopyTradeOrderData*> reduced;
    double closed_steps = 0.0;
    for (const auto& entry : list->list) {
        const auto side = side_of(entry);
        if (!is_filled_opening(entry) || entry.symbol != symbol || !side || *side == request.side) continue;
        auto cut = zq_core::utils::truncate_to_precision(entry.qty, placement->precision);
        if (!cut) co_return std::unexpected(cut.error());
        closed_steps += std::round(*cut * placement->step_scale);
        reduced.push_back(&entry);
    }
    const double left_steps = placement->requested_steps - closed_steps;
    if (left_steps < 0) {
        std::string message = "Closed position qty is larger than input quantity so invalid qty, input_qty: ";
        write_steps(message, placement->requested_steps, placement->step_scale);
        message.append(", closed_position_qty:");
        write_steps(message, closed_steps, placement->step_scale);
        co_return std::unexpected(GeneralError(std::move(message)));
    }
    if (left_steps > 0 && !reduced.empty() && !placement->caller_qty) {
        // The rest must be an order the exchange takes, or the closes would be made for nothing.
        const auto lot = kit::lot_of(symbol_info_, symbol);
        auto rest = kit::checked_quantity(market, lot, request.currency_pair, left_steps / placement->step_scale);
        if (!rest) co_return std::unexpected(std::move(rest.error()));
    }

    for (const auto* entry : reduced) {
        zq_core::domain::OrderId parent = zq_core::domain::ExchangeOrderId(entry->order_id);
        auto closed = co_await close_order(request.currency_pair, std::move(parent));
        if (!closed) co_return std::unexpected(std::move(closed.error()));
        KN_LOG_INFO(market.log_target, "Closed order: {}", platform::text::debug(*closed));
    }
    if (left_steps == 0) {
        UnifiedOrder<models::CreateOrderResult> closed_out;
        closed_out.exchange_order_id = zq_core::domain::ExchangeOrderId("ClosePosition");
        closed_out.client_order_id = zq_core::domain::ClientOrderId("ClosePosition");
        closed_out.exchange = market.exchange;
        co_return closed_out;
    }
    if (!placement->caller_qty) {
        placement->body["qty"] = json::Value(kit::float_text(left_steps / placement->step_scale));
    }
    std::optional<kit::HeaderParams> headers;
    if (placement->referer) headers = kit::referer_header(placement->referer);
    auto reply = co_await connection_.post("/contract/v3/private/copytrading/order/create",
                                           json::Value(std::move(placement->body)), "place_order",
                                           std::move(description), std::move(headers));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = kit::read_body<models::CopyTradeResponse<models::CreateOrderResult>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(answer->result, request, market.exchange);
}

Task<UnifiedOrder<models::CloseOrderResult>> Client::close_order(CurrencyPair symbol, zq_core::domain::OrderId order_id,
                                                                 std::optional<ExtraParams>) const {
    std::string description = "Close order for '" + platform::text::debug(order_id) + "'";
    json::Value::Object body;
    body["symbol"] = json::Value(symbol.to_symbol());
    body[order_id.is_exchange() ? "parentOrderId" : "parentOrderLinkId"] = json::Value(order_id.to_string());
    auto reply = co_await connection_.post("/contract/v3/private/copytrading/order/close", json::Value(std::move(body)),
                                           "close_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = kit::read_body<models::CopyTradeResponse<models::CloseOrderResult>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(answer->result, symbol, market.exchange);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(zq_core::domain::CancelOrderRequest request) const {
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    json::Value::Object body;
    body["symbol"] = json::Value(request.currency_pair->to_symbol());
    kit::put_order_id(body, request.order_id);
    auto reply = co_await connection_.post("/contract/v3/private/copytrading/order/cancel",
                                           json::Value(std::move(body)), "cancel_order", "Cancel order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = kit::read_body<models::CopyTradeResponse<models::CancelOrderResult>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(answer->result, market.exchange);
}

Task<std::vector<UnifiedOrder<models::CopyTradeOrderList>>> Client::get_open_orders(std::optional<CurrencyPair>,
                                                                                    std::optional<ExtraParams>) const {
    auto list = co_await order_list();
    if (!list) co_return std::unexpected(std::move(list.error()));
    co_return models::to_unified_orders(*list);
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(std::optional<CurrencyPair> symbol,
                                                                               std::optional<ExtraParams>) const {
    QueryParams params;
    if (symbol) params["symbol"] = symbol->to_symbol();
    auto reply = co_await connection_.get("/contract/v3/private/copytrading/position/list", &params,
                                          "get_open_positions", "Get open positions");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = kit::read_body<models::CopyTradeResponse<models::CopyTradePositionList>>(*reply, "positions");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    std::vector<zq_core::domain::UnifiedPosition> positions;
    positions.reserve(answer->result.list.size());
    for (const auto& entry : answer->result.list) {
        // A symbol listed since the client was built asks the list again once.
        const auto listed = co_await instruments_listing(entry.symbol);
        auto position = models::to_unified_position(entry, market.exchange, listed.unified_symbol_info());
        if (!position) co_return std::unexpected(std::move(position.error()));
        positions.push_back(std::move(*position));
    }
    co_return positions;
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(std::optional<std::vector<std::string>>,
                                                                               std::optional<ExtraParams>) const {
    auto reply = co_await connection_.get("/contract/v3/private/copytrading/wallet/balance", nullptr,
                                          "get_account_balance", "Get wallet balance");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = kit::read_body<models::CopyTradeResponse<models::CopyTradeBalance>>(*reply, "balance");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return std::vector<zq_core::domain::UnifiedBalance>{models::to_unified_balance(answer->result)};
}

Task<UnifiedOrder<models::CreateOrderResult>> Client::replace_order(zq_core::domain::ReplaceOrderRequest) const {
    co_return std::unexpected(kit::not_supported(market, "replace_order"));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    co_return std::unexpected(kit::not_supported(market, "get_order_book_snapshot"));
}

}  // namespace ri_vevizidav::bybit::copy_trade::rest
