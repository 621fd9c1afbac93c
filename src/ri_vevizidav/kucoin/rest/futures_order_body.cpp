/*
 * Turns one unified order request into the members of a KuCoin futures order body, or into an
 * error, without doing any I/O. The entry function checks the order's terms first, finds the
 * contract, converts the quantity to whole lots and then fills one JSON object member by member.
 * The extras come last, through a callback that checks each value by its form and stores it in the
 * JSON type that form needs. Helpers report failure through their return values, so a failure at
 * any step discards the partly filled object.
 */
#include "ri_vevizidav/kucoin/rest/futures_order_body.h"

#include <cmath>
#include <cstdint>

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "ri_vevizidav/kucoin/rest/connection.h"
#include "ri_vevizidav/kucoin/rest/order_body.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin {

namespace json = platform::json;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::refused_before_sending;
using zq_core::domain::TimeInForce;
using zq_core::utils::Decimal;

namespace {

using Members = json::Value::Object;

// A key put twice keeps the later value, so the order of the calls decides which one is sent.
void put_futures(Members& members, std::string_view key, json::Value value) {
    members.insert_or_assign(std::string(key), std::move(value));
}

// quantity / per_lot cut toward zero, worked out in decimal from the shortest texts (0.3 / 0.1 is 3); none for a
// quantity or step that is not a finite number or a zero step.
std::optional<double> whole_lots(double quantity, double per_lot) {
    // Going through decimal matters because of the cut: in binary, 0.3 / 0.1 is
    // 2.9999999999999996, which would be cut to 2 lots instead of 3. A zero step is caught before
    // the division.
    const auto amount = Decimal::from_f64(quantity);
    const auto step = Decimal::from_f64(per_lot);
    if (!amount || !step || step->is_zero()) return std::nullopt;
    const auto lots = amount->checked_div(*step);
    if (!lots) return std::nullopt;
    return lots->trunc().to_f64();
}

// Below 2^63: a whole number the JSON integer a count or the leverage is sent as holds.
constexpr double sendable = 9.2e18;

// The leverage extra as the JSON integer KuCoin documents ("3" is 3, as is "3.0"); a text that is no whole number
// above 0 is refused.
Result<json::Value> leverage_member(const std::string& text) {
    // The range is tested before the cast, since casting a double that an int64 cannot hold is
    // undefined behaviour. NaN fails the first comparison. For example "3.5" passes the range but
    // differs from its truncation, so it is refused.
    auto number = zq_core::utils::parse_float_text(text);
    if (number && *number >= 1 && *number < sendable && *number == std::trunc(*number)) {
        return json::Value(static_cast<std::int64_t>(*number));
    }
    std::string message = "Unable to parse leverage value: ";
    platform::text::write_str_debug(message, text);
    // A text that parsed but broke the rule gets the fixed reason; one that did not parse gets the
    // parser's own error.
    message.append(", error: ").append(number ? "not a whole number above 0" : number.error());
    return std::unexpected(GeneralError(std::move(message)));
}

// The extras of the futures table (order_extras.h), each checked by its form.
Result<void> add_futures_extras(Members& members, const OrderRequest& request) {
    // The callback runs for an extra together with its text and may return an error, which becomes
    // the result here. Boolean and leverage forms store their own JSON type and return early; the
    // checked texts break out of the switch to the common line below it.
    return zq_core::domain::put_extras(
        request, OrderExtras(futures_order_extras),
        [&](const OrderExtra& extra, const std::string& value) -> Result<void> {
            switch (extra.form) {
                case ExtraForm::StopDirection:
                    if (value != "down" && value != "up") {
                        return std::unexpected(
                            GeneralError("Either down or up. Requires stopPrice and stopPriceType to be defined "));
                    }
                    break;
                case ExtraForm::StopPriceType:
                    if (value != "TP" && value != "IP" && value != "MP") {
                        return std::unexpected(
                            GeneralError("Either TP, IP or MP, Need to be defined if stop is specified."));
                    }
                    break;
                case ExtraForm::Boolean:
                    // Only these two exact spellings are accepted, so "True" or "1" is an error
                    // and not silently read as false.
                    if (value != "true" && value != "false") return std::unexpected(unreadable_flag(extra.key, value));
                    put_futures(members, extra.field, json::Value(value == "true"));
                    return {};
                case ExtraForm::Leverage: {
                    auto leverage = leverage_member(value);
                    if (!leverage) return std::unexpected(std::move(leverage.error()));
                    put_futures(members, extra.field, std::move(*leverage));
                    return {};
                }
                default: break;
            }
            // Reached by both stop forms after their checks and by forms without a check of their
            // own; the value goes out as the caller's text, unchanged.
            put_futures(members, extra.field, json::Value(value));
            return {};
        });
}

}  // namespace

// The order's terms are all checked before the first member is put, and the extras only
// afterwards, so a request with both a bad quantity and a bad extra reports the quantity.
Result<FuturesOrderEntry> futures_order_entry(const ContractTable& contracts, const OrderRequest& request,
                                              const FuturesMarket& market) {
    const OrderTypeKind kind = request.order_type.kind;
    if (kind == OrderTypeKind::BlockTrade || kind == OrderTypeKind::BlockTradeLimit) {
        return std::unexpected(unsupported_order_type(market.exchange, kind));
    }
    if (request.time_in_force == TimeInForce::FOK) {
        return std::unexpected(
            refused_before_sending(platform::text::debug(market.exchange) + " does not support time in force FOK"));
    }
    // KuCoin's futures orders go out without a position side: one-way, the one mode these markets are traded in.
    if (request.hedge_mode) {
        return std::unexpected(refused_before_sending(platform::text::debug(market.exchange) +
                                                      " has no hedge mode: its orders carry no position side, so "
                                                      "an order with hedge_mode=True would open no leg of its own"));
    }
    const models::futures::SymbolInfoResult* contract = contract_of(contracts, request.currency_pair);
    if (contract == nullptr) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    }
    const double quantity = request.quantity;
    // The sign is dropped so that the multiplier can serve as a positive minimum and divisor.
    const double multiplier = std::fabs(contract->multiplier);
    // Written as a negated >= so that a NaN quantity is refused too. With a multiplier of 0.001,
    // 0.0005 coins stop here.
    if (market.coin_quantity && !(quantity >= multiplier)) {
        return std::unexpected(
            refused_before_sending("The quantity is invalid: " + platform::text::float_debug(quantity) +
                                   ", quantity must be greater: " + platform::text::float_debug(multiplier)));
    }
    // On a coin market with multiplier 0.001, 0.0057 coins are 5.7 lots, cut to 5. Where the
    // quantity already counts lots the step is 1, so only a fraction is cut off: 5.7 becomes 5.
    const std::optional<double> lots = whole_lots(quantity, market.coin_quantity ? multiplier : 1.0);
    // Beyond 2^63 lots no count could be sent (nor would KuCoin list such a bound).
    if (!lots || !(*lots >= contract->lot_size && *lots <= contract->max_order_qty && *lots < sendable)) {
        const std::string name(market.amount_name);
        // On a coin market the message shows the converted lots, falling back to the quantity when
        // no count could be worked out.
        const double shown = market.coin_quantity ? lots.value_or(quantity) : quantity;
        return std::unexpected(refused_before_sending(
            "The " + name + " amount is invalid: " + platform::text::float_debug(shown) + ", " + name +
            " amount must be greater: " + platform::text::float_debug(contract->lot_size)));
    }
    // Only presence is tested here; the text itself is read when the extras are added.
    if (!request.extra_params || !request.extra_params->contains("leverage")) {
        return std::unexpected(refused_before_sending("Leverage must be specified "));
    }

    FuturesOrderEntry entry;
    // Kept in the entry as well as in the body, so the caller can learn an id that was made up
    // here.
    entry.client_oid =
        zq_core::domain::client_order_id_or_made_up(request.client_order_id, client_order_ids, market.exchange).value;
    Members& members = entry.members;
    put_futures(members, "symbol", json::Value(contract->symbol));
    put_futures(members, "clientOid", json::Value(entry.client_oid));
    // The cast loses nothing: the count was truncated and is below the limit tested above.
    put_futures(members, "size", json::Value(static_cast<std::int64_t>(*lots)));
    // Market and stop-market orders carry no price, whatever the request holds.
    if (kind == OrderTypeKind::Limit || kind == OrderTypeKind::StopLimit || kind == OrderTypeKind::LimitMaker) {
        put_futures(members, "price", json::Value(float_text(request.price)));
    }
    if (kind == OrderTypeKind::StopMarket || kind == OrderTypeKind::StopLimit) {
        put_futures(members, "stop", json::Value(zq_core::domain::to_string(request.order_type.trigger_direction)));
        put_futures(members, "stopPrice", json::Value(float_text(request.order_type.trigger_price)));
        put_futures(members, "stopPriceType", json::Value(kind == OrderTypeKind::StopMarket ? "MP" : "IP"));
    }
    put_futures(members, "side", json::Value(zq_core::domain::to_exchange_string(request.side, market.exchange)));
    // A limit maker has no type of its own in the body: it goes out as a limit order, and the
    // postOnly member set below keeps it a maker.
    const zq_core::domain::OrderType sent_type =
        kind == OrderTypeKind::LimitMaker ? zq_core::domain::OrderType::limit() : request.order_type;
    put_futures(members, "type", json::Value(zq_core::domain::to_exchange_string(sent_type, market.exchange)));
    if (request.reduce_only) put_futures(members, "reduceOnly", json::Value(true));
    // Post-only can be asked for in three ways, all leading to the same member, and it replaces
    // timeInForce. Otherwise anything but IOC goes out as GTC, which is why FOK has to be refused
    // earlier.
    if (request.post_only || kind == OrderTypeKind::LimitMaker || request.time_in_force == TimeInForce::PostOnly) {
        put_futures(members, "postOnly", json::Value(true));
    } else {
        put_futures(members, "timeInForce", json::Value(request.time_in_force == TimeInForce::IOC ? "IOC" : "GTC"));
    }
    // Must stay last: an extra whose field is already set replaces the value derived from the
    // order's terms.
    if (auto extras = add_futures_extras(members, request); !extras) return std::unexpected(extras.error());
    return entry;
}

}  // namespace ri_vevizidav::kucoin
