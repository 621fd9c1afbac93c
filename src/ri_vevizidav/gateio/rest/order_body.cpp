/*
 * Turns placement and amendment requests into JSON bodies and refuses what cannot be sent. For a
 * placement, order_body runs refuse_unsent, then checked_contract_order, and only then picks the
 * plain or the trigger form. That order matters, because the count is worked out from a quantity
 * already known to be finite and above 0, and the trigger form relies on the market having been
 * checked for trigger orders. Amendments make their own number checks and share the contract
 * lookup. No state is kept between calls: the result depends on the market row, the contract table
 * and the request.
 */
#include "ri_vevizidav/gateio/rest/order_body.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "ri_vevizidav/gateio/models/contract_conversion.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio {

using platform::json::Value;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;

namespace {

using zq_core::domain::refused_before_sending;

// The text in `what` starts with its own space, since it is joined directly to the exchange's
// name.
GeneralError not_offered(zq_core::domain::Exchange exchange, std::string_view what) {
    return refused_before_sending(platform::text::debug(exchange) + std::string(what));
}

// Refuses NaN and the infinities only. Sign and zero are not looked at, so quantities go through
// check_quantity instead.
Result<void> check_finite(std::string_view what, double value) {
    if (std::isfinite(value)) return {};
    return std::unexpected(
        refused_before_sending("The " + std::string(what) + " is invalid: " + platform::text::debug(value)));
}

// A quantity to send: finite and above 0 (a negative one would go out at its magnitude on a market that counts
// contracts).
Result<void> check_quantity(double quantity) {
    // Both halves are needed: infinity is above 0, and a negative number is finite. NaN fails
    // either one.
    if (std::isfinite(quantity) && quantity > 0) return {};
    return std::unexpected(refused_before_sending("The quantity is invalid: " + platform::text::debug(quantity)));
}

// StopLimit also has a limit price but is left out here: trigger_order writes that price itself,
// and refuse_unsent names the type separately.
bool priced(OrderTypeKind kind) { return kind == OrderTypeKind::Limit || kind == OrderTypeKind::LimitMaker; }

// The price member of a plain order: the limit as plain decimal text, "0" for an order without one.
Value price_text(const OrderRequest& request) {
    // A price set on a Market order is dropped: Market with price 50000.5 goes out as "0".
    return Value(priced(request.order_type.kind) ? platform::text::float_display(request.price) : std::string("0"));
}

}  // namespace

// Each extra is written with insert_or_assign, so it replaces a member of the same name already in
// `body`. An extra that does not read ends in a refusal carrying its key and text.
Result<void> put_order_extras(Value::Object& body, const OrderRequest& request, OrderExtras table) {
    return zq_core::domain::put_extras(
        request, table, [&](const OrderExtra& row, const std::string& text) -> Result<void> {
            const std::string field(row.field);
            const auto unreadable = [&](const std::string& reason) {
                return std::unexpected(refused_before_sending("Unable to parse " + std::string(row.key) + " value: " +
                                                              platform::text::debug(text) + ", error: " + reason));
            };
            // Every form returns from its case except Text, which breaks out to the plain
            // assignment below the switch.
            switch (row.form) {
                case ExtraForm::Count: {
                    // The text "10" becomes the JSON integer 10, not the string "10".
                    auto count = zq_core::utils::parse_i64_text(text);
                    if (!count) return unreadable(count.error());
                    body.insert_or_assign(field, Value(*count));
                    return {};
                }
                case ExtraForm::Asked:
                    if (text != "true") {
                        return std::unexpected(refused_before_sending(
                            std::string(row.key) + " is asked with \"true\" only, not " + platform::text::debug(text)));
                    }
                    body.insert_or_assign(field, Value(true));
                    return {};
                case ExtraForm::OptionPart: return {};
                case ExtraForm::Text: break;
            }
            body.insert_or_assign(field, Value(text));
            return {};
        });
}

// The type is judged first, then the quantity, then the prices, so a block trade with a bad
// quantity is refused for its type. Nothing here needs the contract table.
Result<void> refuse_unsent(zq_core::domain::Exchange exchange, bool trigger_orders, const OrderRequest& request) {
    const auto kind = request.order_type.kind;
    if (kind == OrderTypeKind::BlockTrade || kind == OrderTypeKind::BlockTradeLimit ||
        (request.order_type.is_stop() && !trigger_orders)) {
        return std::unexpected(
            not_offered(exchange, " does not support order type " + std::string(zq_core::domain::name(kind))));
    }
    if (auto ok = check_quantity(request.quantity); !ok) return ok;
    // Only prices that will be sent are checked. Market and StopMarket orders go out with "0", so
    // even a NaN in their price field refuses nothing.
    if (priced(kind) || kind == OrderTypeKind::StopLimit) {
        if (auto ok = check_finite("price", request.price); !ok) return ok;
    }
    if (request.order_type.is_stop()) return check_finite("trigger price", request.order_type.trigger_price);
    return {};
}

namespace {

// Expects an order from checked_contract_order: the count already carries its sign and is written
// as it stands.
Result<Value> plain_order(const ContractOrder& order, const FuturesMarket& market, const OrderRequest& request) {
    Value::Object body{
        {"contract", Value(order.contract)},
        {"size", Value(order.count)},
        {"price", price_text(request)},
        {"settle", Value(std::string(market.settle))},
        {"tif", Value(order_time_in_force(request))},
        {"reduce_only", Value(request.reduce_only)},
    };
    if (request.reduce_only) body.emplace("close", Value(false));
    if (request.client_order_id) body.emplace("text", Value(request.client_order_id->to_string()));
    // The extras go in last, over a finished body, and one that fails discards the whole body.
    if (auto extras = put_order_extras(body, request, futures_order_extras); !extras) {
        return std::unexpected(std::move(extras.error()));
    }
    return Value(std::move(body));
}

// "initial" is the order to be placed and "trigger" the condition for placing it. Callers must
// have run refuse_unsent, since no price is checked here.
Value trigger_order(const ContractOrder& order, const OrderRequest& request) {
    const bool limit = request.order_type.kind == OrderTypeKind::StopLimit;
    Value::Object initial{
        {"contract", Value(order.contract)},
        {"price", Value(limit ? platform::text::float_display(request.price) : std::string("0"))},
        {"size", Value(order.count)},
        {"tif", Value("ioc")},
    };
    // Unlike in a plain order, the member is absent rather than false when the order is not
    // reduce-only.
    if (request.reduce_only) initial.emplace("reduce_only", Value(true));
    // Any direction other than Up is sent as rule 2.
    const bool up = request.order_type.trigger_direction == zq_core::domain::Direction::Up;
    Value::Object trigger{
        {"price", Value(platform::text::float_display(request.order_type.trigger_price))},
        {"price_type", Value(std::int64_t{2})},
        {"rule", Value(std::int64_t{up ? 1 : 2})},
        {"strategy_type", Value(std::int64_t{0})},
    };
    return Value(Value::Object{{"initial", Value(std::move(initial))}, {"trigger", Value(std::move(trigger))}});
}

}  // namespace

// Looks the pair up, turns the quantity into a count of contracts, holds it to the contract's
// limits and applies the side last. The quantity's sign is not checked here, so callers check it
// first.
Result<ContractOrder> checked_contract_order(const FuturesMarket& market, const models::ContractTable& contracts,
                                             const zq_core::domain::CurrencyPair& pair, OrderSide side,
                                             double quantity) {
    std::string contract = contract_name(pair);
    const auto found = contracts.find(contract);
    if (found == contracts.end()) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(pair));
    }
    const models::SymbolInfoResult& info = found->second;
    const double multiplier = models::quantity_multiplier(info, market.unit);
    // Written as a negated >= so that NaN is refused too. With a multiplier of 0.0001, a quantity
    // of 0.00005 stops here, while 0.0001 itself passes.
    if (market.unit == models::ContractUnit::Quanto && !(quantity >= multiplier)) {
        return std::unexpected(
            refused_before_sending("The quantity is invalid: " + platform::text::debug(quantity) +
                                   ", quantity must be greater: " + platform::text::debug(multiplier)));
    }
    auto count = models::contract_count(quantity, multiplier, contract);
    if (!count) return std::unexpected(refused_before_sending(count.error()));
    // The limits are compared with the unsigned magnitude, so this must come before a sell's count
    // is negated.
    const auto n = static_cast<std::uint64_t>(*count);
    if (n < info.order_size_min || n > info.order_size_max) {
        const std::string word(market.amount_word);
        return std::unexpected(refused_before_sending(
            "The " + word + " amount is invalid: " + platform::text::debug(static_cast<double>(*count)) + ", " + word +
            " amount must be greater: " + std::to_string(info.order_size_min)));
    }
    // A count of 25 leaves as 25 for a buy and -25 for a sell.
    return ContractOrder{std::move(contract), side == OrderSide::Sell ? -*count : *count};
}

Result<Value> order_body(const FuturesMarket& market, const models::ContractTable& contracts,
                         const OrderRequest& request) {
    if (auto ok = refuse_unsent(market.exchange, market.trigger_orders, request); !ok) {
        return std::unexpected(std::move(ok.error()));
    }
    auto order = checked_contract_order(market, contracts, request.currency_pair, request.side, request.quantity);
    if (!order) return std::unexpected(std::move(order.error()));
    // A stop type gets this far only on a market with trigger orders; refuse_unsent has turned it
    // away elsewhere.
    if (request.order_type.is_stop()) return trigger_order(*order, request);
    return plain_order(*order, market, request);
}

// The size is signed again from the request's side, so amending a sell to 25 contracts sends -25.
// The new quantity must meet the same contract limits as a placement.
Result<Value> amend_body(const FuturesMarket& market, const models::ContractTable& contracts,
                         const zq_core::domain::ReplaceOrderRequest& request) {
    if (auto ok = check_quantity(request.quantity); !ok) return std::unexpected(std::move(ok.error()));
    if (auto ok = check_finite("price", request.price); !ok) return std::unexpected(std::move(ok.error()));
    auto order = checked_contract_order(market, contracts, request.currency_pair, request.side, request.quantity);
    if (!order) return std::unexpected(std::move(order.error()));
    return Value(
        Value::Object{{"size", Value(order->count)}, {"price", Value(platform::text::float_display(request.price))}});
}

// The order of the tests decides: a Market order marked post-only is still "ioc", and post-only
// wins over the request's own time in force.
std::string order_time_in_force(const OrderRequest& request) {
    if (request.order_type.kind == OrderTypeKind::Market) return "ioc";
    if (request.post_only || request.order_type.kind == OrderTypeKind::LimitMaker) return "poc";
    std::string text = platform::text::debug(request.time_in_force);
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Runs no checks and cannot fail: contract, signed count and price are written as given, so the
// caller must have checked them. It adds no extras either.
Value option_order_body(const std::string& contract, std::int64_t count, const OrderRequest& request) {
    Value::Object body{
        {"contract", Value(contract)},
        {"size", Value(count)},
        {"price", price_text(request)},
        {"tif", Value(order_time_in_force(request))},
        {"reduce_only", Value(request.reduce_only)},
    };
    if (request.reduce_only) body.emplace("close", Value(false));
    if (request.client_order_id) body.emplace("text", Value(request.client_order_id->to_string()));
    return Value(std::move(body));
}

}  // namespace ri_vevizidav::gateio
