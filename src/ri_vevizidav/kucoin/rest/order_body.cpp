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

Result<void> refuse_protection(const OrderRequest& request, Exchange exchange) {
    if (!request.extra_params) return {};
    for (const std::string_view key : {"takeProfit", "stopLoss"}) {
        if (request.extra_params->contains(std::string(key))) {
            return std::unexpected(zq_core::domain::refused_before_sending(platform::text::debug(exchange) +
                                                                           " does not support " + std::string(key) +
                                                                           ": the order is not placed without it"));
        }
    }
    return {};
}

namespace {

using Members = json::Value::Object;

void put(Members& members, std::string_view key, std::string value) {
    members.insert_or_assign(std::string(key), json::Value(std::move(value)));
}

// The extras one order may carry, in the order they are read; the route decides on "tradeType" and the borrowing
// flags.
enum class ExtraRule : std::uint8_t { Copied, SelfTradePrevention, TradeType, Flag, Borrowing };

struct ExtraKey {
    std::string_view key;
    std::string_view member;
    ExtraRule rule;
};

constexpr ExtraKey extra_keys[] = {
    {"remark", "remark", ExtraRule::Copied},
    {"stp", "stp", ExtraRule::SelfTradePrevention},
    {"tradeType", "tradeType", ExtraRule::TradeType},
    {"cancelAfter", "cancelAfter", ExtraRule::Copied},
    {"visibleSize", "visibleSize", ExtraRule::Copied},
    {"iceberg", "iceberg", ExtraRule::Flag},
    {"hidden", "hidden", ExtraRule::Flag},
    {"auto_borrow", "autoBorrow", ExtraRule::Borrowing},
    {"auto_repay", "autoRepay", ExtraRule::Borrowing},
};

Result<void> add_extras(Members& members, const OrderRequest& request, const OrderRoute& route) {
    if (!request.extra_params) return {};
    for (const ExtraKey& extra : extra_keys) {
        const auto found = request.extra_params->find(std::string(extra.key));
        if (found == request.extra_params->end()) continue;
        const std::string& value = found->second;
        switch (extra.rule) {
            case ExtraRule::Copied: break;
            case ExtraRule::SelfTradePrevention:
                if (value != "CN" && value != "CO" && value != "CB" && value != "DC") {
                    return std::unexpected(GeneralError("Invalid stp value: " + platform::text::debug(value) +
                                                        ", expected one of CN, CO, CB, DC"));
                }
                break;
            case ExtraRule::TradeType:
                if (!route.trade_type) continue;
                if (value != "TRADE" && value != "MARGIN_TRADE") {
                    return std::unexpected(GeneralError("Either TRADE OR MARGIN_TRADE, Default is TRADE."));
                }
                break;
            case ExtraRule::Flag:
                if (value != "true" && value != "false") return std::unexpected(unreadable_flag(extra.key, value));
                break;
            case ExtraRule::Borrowing:
                if (!route.borrow_extras) continue;
                break;
        }
        put(members, extra.member, value);
    }
    return {};
}

bool sent_without_trigger(OrderTypeKind kind) {
    return kind == OrderTypeKind::Market || kind == OrderTypeKind::Limit || kind == OrderTypeKind::LimitMaker;
}

}  // namespace

Result<OrderEntry> order_entry(const SymbolTable& symbols, const OrderRequest& request, Exchange exchange,
                               const OrderRoute& route) {
    const OrderTypeKind kind = request.order_type.kind;
    if (!sent_without_trigger(kind)) return std::unexpected(unsupported_order_type(exchange, kind));
    if (auto refused = refuse_protection(request, exchange); !refused) return std::unexpected(refused.error());
    const std::string key = request.currency_pair.base + "-" + request.currency_pair.quote;
    const auto symbol = symbols.find(key);
    if (symbol == symbols.end()) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    }
    const models::SymbolInfoResult& rules = symbol->second;
    const double quantity = request.quantity;
    if (!(quantity >= rules.base_min_size && quantity <= rules.base_max_size)) {
        return std::unexpected(zq_core::domain::refused_before_sending(
            "The quantity is invalid: " + platform::text::float_debug(quantity) +
            ", quantity must be greater: " + platform::text::float_debug(rules.base_min_size)));
    }
    auto size = zq_core::utils::truncate_to_step(quantity, rules.base_increment);
    if (!size) return std::unexpected(std::move(size.error()));

    OrderEntry entry;
    entry.client_oid =
        zq_core::domain::client_order_id_or_made_up(request.client_order_id, client_order_ids, exchange).value;
    Members& members = entry.members;
    put(members, "clientOid", entry.client_oid);
    put(members, "size", float_text(*size));
    if (kind != OrderTypeKind::Market) put(members, "price", float_text(request.price));
    if (request.post_only || kind == OrderTypeKind::LimitMaker) {
        put(members, "postOnly", "true");
    } else {
        put(members, "timeInForce", zq_core::domain::to_string(request.time_in_force));
    }
    put(members, "side", zq_core::domain::to_exchange_string(request.side, exchange));
    const zq_core::domain::OrderType sent_type =
        kind == OrderTypeKind::LimitMaker ? zq_core::domain::OrderType::limit() : request.order_type;
    put(members, "type", zq_core::domain::to_exchange_string(sent_type, exchange));
    if (route.always_borrow) put(members, "autoBorrow", zq_core::domain::auto_borrow_repay_param(false, exchange));
    auto extras = add_extras(members, request, route);
    if (!extras) return std::unexpected(std::move(extras.error()));
    return entry;
}

}  // namespace ri_vevizidav::kucoin
