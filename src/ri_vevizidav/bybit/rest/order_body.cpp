/*
 * Builds the JSON members of Bybit order placements and amendments and checks caller-supplied
 * texts before they go into a request. For a placement, checked_quantity turns the amount into
 * text, then order_item writes the fixed members, the client order id and last the extras into one
 * object. The functions keep no state between calls: what differs between markets is read from the
 * Market passed in, and results go into the body or referer the caller hands over. Failures come
 * back as error results, so a body counts only when its call succeeded.
 */
#include "ri_vevizidav/bybit/rest/order_body.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "ri_vevizidav/bybit/rest/connection.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::bybit::rest {

namespace json = platform::json;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;

// Only the value follows the market's text form; key and reason are appended as they come, so a
// caller that wants the reason in debug form must convert it first.
GeneralError unreadable_param(const Market& market, std::string_view key, std::string_view value,
                              std::string_view reason) {
    std::string message = "Unable to parse ";
    message.append(key);
    message.append(" value: ");
    if (market.params_in_errors == TextForm::Debug) {
        platform::text::write_str_debug(message, value);
    } else {
        message.append(value);
    }
    message.append(", error: ");
    message.append(reason);
    return GeneralError(std::move(message));
}

Result<std::uint8_t> read_u8_param(const Market& market, std::string_view key, std::string_view value) {
    auto number = zq_core::utils::parse_u64_text(value);
    if (!number) return std::unexpected(unreadable_param(market, key, value, number.error()));
    // The check has to precede the cast, which would wrap 256 to 0 and let it pass as a valid
    // openOnly. 255 is still accepted.
    if (*number > 255) {
        return std::unexpected(unreadable_param(market, key, value, "number too large to fit in target type"));
    }
    return static_cast<std::uint8_t>(*number);
}

Result<std::uint8_t> check_limit(const Market& market, std::string_view value) {
    auto limit = read_u8_param(market, "limit", value);
    if (!limit) return limit;
    // Texts above 255 never get here: "300" fails in read_u8_param with the parse message, while
    // "0" and "51" get this one.
    if (*limit < 1 || *limit > 50) {
        return std::unexpected(GeneralError("Invalid limit request params input, must within 1 to 50!"));
    }
    return limit;
}

Result<std::uint8_t> check_open_only(const Market& market, std::string_view value) {
    auto open_only = read_u8_param(market, "openOnly", value);
    if (!open_only) return open_only;
    // The number is unsigned, so the upper bound is the only one to check.
    if (*open_only > 2) {
        return std::unexpected(GeneralError("Invalid openOnly request params input, only 0,1,2 are valid!"));
    }
    return open_only;
}

namespace {

// Used for error texts only; numbers that are sent go through float_text whatever the market's
// form.
void write_number(std::string& out, const Market& market, double value) {
    if (market.numbers_in_errors == TextForm::Debug) {
        platform::text::write_float_debug(out, value);
    } else {
        out.append(float_text(value));
    }
}

// "Market" or "Limit"; the stop kinds where the market takes triggers; "Invalid order type: <name>" otherwise.
Result<std::string> order_type_text(const Market& market, const zq_core::domain::OrderType& type) {
    // A stop kind is sent under its plain name because order_item expresses the trigger in
    // separate members. Each break leads to the error below the switch, so a StopMarket on a
    // market without trigger orders is refused rather than sent as an immediate market order.
    switch (type.kind) {
        case OrderTypeKind::Market: return std::string("Market");
        case OrderTypeKind::Limit: return std::string("Limit");
        case OrderTypeKind::StopMarket:
            if (market.trigger_orders) return std::string("Market");
            break;
        case OrderTypeKind::StopLimit:
            if (market.trigger_orders) return std::string("Limit");
            break;
        default: break;
    }
    return std::unexpected(GeneralError("Invalid order type: " + std::string(zq_core::domain::name(type.kind))));
}

// 0 one-way; hedge mode: 1 for an opening buy or a reducing sell, 2 otherwise.
std::uint64_t position_idx(const Market& market, const OrderRequest& request) {
    if (!market.hedge_position_index || !request.hedge_mode) return 0;
    // The comparison works as an exclusive or that finds the side of the position, not of the
    // order. An opening buy gives true != false, so 1; a reducing buy gives true != true, so 2,
    // because it closes a short.
    const bool long_side = (request.side == OrderSide::Buy) != request.reduce_only;
    return long_side ? 1 : 2;
}

std::string time_in_force(const Market& market, const OrderRequest& request) {
    const OrderTypeKind kind = request.order_type.kind;
    // Under PostOnlyFirst the post-only flag wins for every order kind, and a market order without
    // it keeps the request's own time in force. Under the other rule the flag counts for Limit
    // alone and a Market order is IOC even with the flag set. The stop kinds match neither of
    // those branches and take the request's value.
    if (market.time_in_force == TimeInForceRule::PostOnlyFirst) {
        if (request.post_only) return "PostOnly";
    } else if (request.post_only && kind == OrderTypeKind::Limit) {
        return "PostOnly";
    } else if (kind == OrderTypeKind::Market) {
        return "IOC";
    }
    return zq_core::domain::to_exchange_string(request.time_in_force, market.exchange);
}

// Bybit's spelling of a take-profit and stop-loss mode, "Full" or "Partial", whatever the case it is given in (the
// strategies write "partial"); another text as it is, for Bybit to judge.
std::string tpsl_mode_text(const std::string& value) {
    auto lower = value;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes. Only the copy is lowered, so an unknown mode is
    // returned exactly as given.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "full") return "Full";
    if (lower == "partial") return "Partial";
    return value;
}

// One extra of a placement into `body`, as put_order_extras says, the broker code as a member.
Result<void> put_order_extra(const Market& market, json::Value::Object& body, const OrderExtra& row,
                             const std::string& value) {
    using zq_core::utils::parse_bool_text;
    using zq_core::utils::parse_float_text;
    const std::string key(row.key);
    const std::string member(row.field);
    auto failure = [&](const std::string& error) {
        return std::unexpected(unreadable_param(market, key, value, error));
    };
    switch (row.form) {
        case ExtraForm::OptionPart: return {};
        case ExtraForm::SmallNumber: {
            // The values each takes.
            struct Choice {
                std::string_view key;
                std::uint8_t low;
                std::uint8_t high;
                std::string_view reason;
            };
            // A small-number extra without a row here has no narrower range and is accepted from 0
            // to 255.
            static constexpr Choice choices[] = {
                {"triggerDirection", 1, 2, "value must be 1 or 2"},
                {"isLeverage", 0, 1, "value must be 0 or 1"},
                {"positionIdx", 0, 2, "value must be 0, 1 or 2"},
            };
            const auto choice = std::ranges::find(choices, row.key, &Choice::key);
            // Text that is no number fails here with the reader's reason; the range check follows.
            // A triggerDirection of "3" parses, then exceeds the high of 2 and gives "Unable to
            // parse triggerDirection value: 3", with the row's reason after it.
            auto number = read_u8_param(market, key, value);
            if (!number) return std::unexpected(std::move(number.error()));
            if (choice != std::end(choices) && (*number < choice->low || *number > choice->high)) {
                std::string reason(choice->reason);
                // This message is put together without unreadable_param, so the reason is brought
                // into the market's form here.
                if (market.params_in_errors == TextForm::Debug) reason = platform::text::debug(reason);
                return std::unexpected(GeneralError("Unable to parse " + key + " value: " + std::to_string(*number) +
                                                    ", error: " + reason));
            }
            body[member] = json::Value(static_cast<std::uint64_t>(*number));
            return {};
        }
        case ExtraForm::Price: {
            auto number = parse_float_text(value);
            if (!number) return failure(number.error());
            // Infinity and NaN are refused separately, since a successful parse alone does not
            // rule them out.
            if (!std::isfinite(*number)) return failure("value must be a finite number");
            // The price is written anew from the parsed number, as a JSON string, so the caller's
            // own spelling is not what is sent.
            body[member] = json::Value(float_text(*number));
            return {};
        }
        case ExtraForm::Flag: {
            auto flag = parse_bool_text(value);
            if (!flag) return failure(flag.error());
            body[member] = json::Value(*flag);
            return {};
        }
        case ExtraForm::TpslMode: body[member] = json::Value(tpsl_mode_text(value)); return {};
        case ExtraForm::Borrowing: {
            auto flag = parse_bool_text(value);
            // The error names the member written, not the caller's key, which is why the failure
            // helper is not used here.
            if (!flag) return std::unexpected(unreadable_param(market, member, value, flag.error()));
            // Sent as the number 1 or 0, not as a JSON boolean, unlike the Flag form.
            body[member] = json::Value(std::uint64_t{*flag ? 1U : 0U});
            return {};
        }
        // Reached for the broker code only when the caller passed no referer; it is then written
        // as plain text like any other extra.
        case ExtraForm::Header:  // a member where no header takes it out
        case ExtraForm::Text: break;
    }
    body[member] = json::Value(value);
    return {};
}

}  // namespace

Result<void> put_order_extras(const Market& market, const OrderRequest& request, json::Value::Object& body,
                              std::optional<std::string>* referer) {
    return zq_core::domain::put_extras(request, market.order_extras,
                                       [&](const OrderExtra& row, const std::string& value) -> Result<void> {
                                           // Testing referer for null here also guards the
                                           // assignment below; every other form goes into the body
                                           // whether or not a referer is wanted.
                                           if (row.form != ExtraForm::Header || referer == nullptr) {
                                               return put_order_extra(market, body, row, value);
                                           }
                                           *referer = value;
                                           return {};
                                       });
}

Result<std::string> checked_quantity(const Market& market, const std::optional<LotBounds>& lot,
                                     const zq_core::domain::CurrencyPair& pair, double quantity) {
    if (!lot) {
        std::string message = "This currency pair is invalid: ";
        message.append(market.pair_in_errors == TextForm::Debug ? platform::text::debug(pair)
                                                                : platform::text::display(pair));
        return std::unexpected(zq_core::domain::refused_before_sending(std::move(message)));
    }
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused too. Both bounds themselves are allowed.
    if (!(quantity >= lot->min_order_qty && quantity <= lot->max_order_qty)) {
        std::string message = "The quantity is invalid: ";
        write_number(message, market, quantity);
        message.append(", quantity must be within: ");
        write_number(message, market, lot->min_order_qty);
        message.append(", and: ");
        write_number(message, market, lot->max_order_qty);
        return std::unexpected(zq_core::domain::refused_before_sending(std::move(message)));
    }
    if (!market.truncate_quantity) return float_text(quantity);
    // The cut comes after the bounds check, which therefore sees the quantity as requested. With a
    // minimum of 0.01 and an unknown step, step() gives 0.01 and 0.057 is cut to 0.05.
    auto truncated = zq_core::utils::truncate_to_step(quantity, lot->step());
    if (!truncated) return std::unexpected(truncated.error());
    return float_text(*truncated);
}

Result<json::Value::Object> order_item(const Market& market, const OrderRequest& request, std::string symbol,
                                       std::string qty, std::optional<std::string>* referer) {
    // Resolved first, so an order kind the market does not take fails before any member is built.
    auto type = order_type_text(market, request.order_type);
    if (!type) return std::unexpected(std::move(type.error()));
    json::Value::Object item;
    item["symbol"] = json::Value(std::move(symbol));
    item["reduceOnly"] = json::Value(request.reduce_only);
    item["side"] = json::Value(zq_core::domain::to_exchange_string(request.side, market.exchange));
    item["orderType"] = json::Value(std::move(*type));
    item["qty"] = json::Value(std::move(qty));
    item["positionIdx"] = json::Value(position_idx(market, request));
    item["timeInForce"] = json::Value(time_in_force(market, request));
    const OrderTypeKind kind = request.order_type.kind;
    // A market kind gets no price member, even if the request carries a price.
    if (kind == OrderTypeKind::Limit || kind == OrderTypeKind::StopLimit) {
        item["price"] = json::Value(float_text(request.price));
    }
    // A StopLimit order thus has both members: triggerPrice starts it and price limits it.
    if (request.order_type.is_stop()) {
        item["triggerPrice"] = json::Value(float_text(request.order_type.trigger_price));
        const std::uint64_t direction = request.order_type.trigger_direction == zq_core::domain::Direction::Up ? 1 : 2;
        item["triggerDirection"] = json::Value(direction);
    }
    auto id = put_client_order_id(item, request);
    if (!id) return std::unexpected(std::move(id.error()));
    // The extras go in last, so one that shares a member name with a line above replaces the
    // computed value. If a later extra fails, referer may already be filled; use it only after
    // success.
    auto extras = put_order_extras(market, request, item, referer);
    if (!extras) return std::unexpected(std::move(extras.error()));
    return item;
}

Result<void> put_client_order_id(json::Value::Object& body, const OrderRequest& request) {
    // A request without an id succeeds and leaves the body without orderLinkId.
    if (!request.client_order_id) return {};
    const std::string& id = request.client_order_id->value;
    // An id of exactly 36 passes and 37 is refused; it is never shortened, as the order would then
    // carry a different id from the one the caller knows.
    if (id.size() > max_client_order_id_length) {
        return std::unexpected(zq_core::domain::refused_before_sending(
            "The client order id is invalid: " + id + " has " + std::to_string(id.size()) +
            " characters, Bybit takes at most " + std::to_string(max_client_order_id_length)));
    }
    body["orderLinkId"] = json::Value(id);
    return {};
}

// Nothing is checked here and the call cannot fail, so qty must arrive as finished text.
json::Value::Object amend_item(const zq_core::domain::ReplaceOrderRequest& request, std::string symbol,
                               std::string qty) {
    json::Value::Object item;
    item["symbol"] = json::Value(std::move(symbol));
    item["qty"] = json::Value(std::move(qty));
    put_order_id(item, request.order_id);
    // No price is no change of it: a market order (an exit the exchange made) has none to amend.
    if (request.price != 0.0) item["price"] = json::Value(float_text(request.price));
    return item;
}

void put_order_id(json::Value::Object& body, const zq_core::domain::OrderId& id) {
    // One of the two keys is written, never both.
    body[id.is_exchange() ? "orderId" : "orderLinkId"] = json::Value(id.to_string());
}

// Values are copied unchecked and stay strings even when they look like numbers. A listed key the
// caller did not give is skipped, and one already in the body is overwritten.
void copy_params(json::Value::Object& body, const std::optional<ExtraParams>& extra_params,
                 std::initializer_list<const char*> keys) {
    if (!extra_params) return;
    for (const char* key : keys) {
        const auto found = extra_params->find(key);
        if (found != extra_params->end()) body[key] = json::Value(found->second);
    }
}

HeaderParams referer_header(const std::optional<std::string>& referer) {
    HeaderParams headers;
    // Without a referer the header list stays empty; a referer that is present but empty still
    // produces the header.
    if (referer) headers["Referer"] = json::Value(*referer);
    return headers;
}

HeaderParams referer_header(const std::optional<ExtraParams>& extra_params) {
    std::optional<std::string> referer;
    if (extra_params) {
        const auto found = extra_params->find("Referer");
        if (found != extra_params->end()) referer = found->second;
    }
    // The argument is an optional string, which selects the other overload, so this is no
    // recursion.
    return referer_header(referer);
}

}  // namespace ri_vevizidav::bybit::rest
