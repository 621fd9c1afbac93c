/*
 * Builds the JSON members of one order from a request, the pair's trading rules and the market
 * row, or returns the first reason to refuse it. order_entry runs the checks in a fixed order:
 * order type, listed pair, quantity bounds, size step, and last the extras, which add_extras
 * filters by the route. It sends nothing and changes none of its inputs, so place_order can use it
 * for one order and place_batch_order once for each order of a list.
 */
#include "ri_vevizidav/kucoin/rest/order_body.h"

#include <cmath>

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "ri_vevizidav/kucoin/rest/connection.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::kucoin {

namespace json = platform::json;
using zq_core::domain::Exchange;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderTypeKind;

// For the key "iceberg" and the value yes the text reads: Unable to parse iceberg value: "yes",
// error: ParseBoolError.
GeneralError unreadable_flag(std::string_view key, std::string_view value) {
    std::string message = "Unable to parse ";
    message.append(key).append(" value: ");
    platform::text::write_str_debug(message, value);
    message.append(", error: ParseBoolError");
    return GeneralError(std::move(message));
}

GeneralError unsupported_order_type(Exchange exchange, OrderTypeKind kind) {
    return zq_core::domain::refused_before_sending(platform::text::debug(exchange) + " does not support order type " +
                                                   std::string(zq_core::domain::name(kind)));
}

namespace {

using Members = json::Value::Object;

// Overwrites a member that is already there, so when two steps write the same key the later one
// wins.
void put(Members& members, std::string_view key, std::string value) {
    members.insert_or_assign(std::string(key), json::Value(std::move(value)));
}

// The extras of the market's table, checked by their form; the route decides on "tradeType" and the borrowing flags.
Result<void> add_extras(Members& members, const OrderRequest& request, OrderExtras table, const OrderRoute& route) {
    return zq_core::domain::put_extras(
        request, table, [&](const OrderExtra& extra, const std::string& value) -> Result<void> {
            // Leaving the switch by break sends the extra; returning an empty result drops it
            // silently and goes on; returning an error refuses the order.
            switch (extra.form) {
                case ExtraForm::SelfTradePrevention:
                    if (value != "CN" && value != "CO" && value != "CB" && value != "DC") {
                        return std::unexpected(GeneralError("Invalid stp value: " + platform::text::debug(value) +
                                                            ", expected one of CN, CO, CB, DC"));
                    }
                    break;
                case ExtraForm::TradeType:
                    // Tested before the value, so on a route without a trade type even an unknown
                    // value is dropped rather than refused.
                    if (!route.trade_type) return {};
                    if (value != "TRADE" && value != "MARGIN_TRADE") {
                        return std::unexpected(GeneralError("Either TRADE OR MARGIN_TRADE, Default is TRADE."));
                    }
                    break;
                case ExtraForm::Flag:
                    // The match is exact: "True" or "1" is refused.
                    if (value != "true" && value != "false") return std::unexpected(unreadable_flag(extra.key, value));
                    break;
                case ExtraForm::Borrowing:
                    if (!route.borrow_extras) return {};
                    break;
                default: break;
            }
            // The caller's key and the member sent can differ: "auto_borrow" goes out as
            // "autoBorrow".
            put(members, extra.field, value);
            return {};
        });
}

// Lists what is accepted rather than what is refused, so a kind added to the enum later is refused
// until it is named here.
bool sent_without_trigger(OrderTypeKind kind) {
    return kind == OrderTypeKind::Market || kind == OrderTypeKind::Limit || kind == OrderTypeKind::LimitMaker;
}

}  // namespace

Result<OrderEntry> order_entry(const SymbolTable& symbols, const OrderRequest& request, const Market& market,
                               const OrderRoute& route) {
    const Exchange exchange = market.exchange;
    const OrderTypeKind kind = request.order_type.kind;
    if (!sent_without_trigger(kind)) return std::unexpected(unsupported_order_type(exchange, kind));
    // Must be spelled exactly like the table's keys, base and quote joined by a hyphen; the lookup
    // is case-sensitive.
    const std::string key = request.currency_pair.base + "-" + request.currency_pair.quote;
    const auto symbol = symbols.find(key);
    if (symbol == symbols.end()) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    }
    const models::SymbolInfoResult& rules = symbol->second;
    const double quantity = request.quantity;
    // Both bounds are inclusive. The test is written as a negated "in range" because comparisons
    // with NaN are false: a NaN quantity is refused here, whereas "below minimum or above maximum"
    // would let it through.
    if (!(quantity >= rules.base_min_size && quantity <= rules.base_max_size)) {
        return std::unexpected(zq_core::domain::refused_before_sending(
            "The quantity is invalid: " + platform::text::float_debug(quantity) +
            ", quantity must be greater: " + platform::text::float_debug(rules.base_min_size)));
    }
    // Cuts rather than rounds, so the size never exceeds what was asked: with an increment of
    // 0.01, a quantity of 1.239 becomes 1.23.
    auto size = zq_core::utils::truncate_to_step(quantity, rules.base_increment);
    if (!size) return std::unexpected(std::move(size.error()));

    OrderEntry entry;
    entry.client_oid =
        zq_core::domain::client_order_id_or_made_up(request.client_order_id, client_order_ids, exchange).value;
    Members& members = entry.members;
    put(members, "clientOid", entry.client_oid);
    put(members, "size", float_text(*size));
    if (kind != OrderTypeKind::Market) put(members, "price", float_text(request.price));
    // Exactly one of "postOnly" and "timeInForce" is sent. A limit-maker order takes the first
    // even when the request's own post_only is false.
    if (request.post_only || kind == OrderTypeKind::LimitMaker) {
        put(members, "postOnly", "true");
    } else {
        put(members, "timeInForce", zq_core::domain::to_string(request.time_in_force));
    }
    put(members, "side", zq_core::domain::to_exchange_string(request.side, exchange));
    // The limit-maker kind is replaced by a plain limit type; the "postOnly" set above is what
    // keeps its meaning.
    const zq_core::domain::OrderType sent_type =
        kind == OrderTypeKind::LimitMaker ? zq_core::domain::OrderType::limit() : request.order_type;
    put(members, "type", zq_core::domain::to_exchange_string(sent_type, exchange));
    if (route.always_borrow) put(members, "autoBorrow", zq_core::domain::auto_borrow_repay_param(false, exchange));
    // Comes last, so an extra that writes a member already set replaces it.
    auto extras = add_extras(members, request, market.order_extras, route);
    if (!extras) return std::unexpected(std::move(extras.error()));
    return entry;
}

}  // namespace ri_vevizidav::kucoin
