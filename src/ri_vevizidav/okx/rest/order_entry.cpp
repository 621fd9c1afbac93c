/*
 * Turns order requests into the JSON members OKX expects, refusing what breaks the instrument's
 * limits or the market's policy before anything is sent. A placement runs through entry_on: the
 * pair is named, its instrument looked up, the quantity turned into a size text, and finish_entry
 * adds the remaining members. Contract markets size through placement_size, spot markets through
 * spot_order_size, and amendments through order_size. Sizes are computed in decimal and cut or
 * checked against the instrument's lot, so binary rounding does not shift a count. The functions
 * keep no state; the tables and the policy are read only.
 */
#include "ri_vevizidav/okx/rest/order_entry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "ri_vevizidav/okx/endpoints.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::okx {

namespace json = platform::json;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;
using zq_core::utils::Decimal;

std::string instrument_id(const zq_core::domain::CurrencyPair& pair, const OrderPolicy& policy) {
    return pair.to_exchange_symbol(policy.exchange);
}

// A policy with a namer, such as the option policy, builds the id from the pair and the extra
// parameters and may fail. Without one the extra parameters are ignored and the pair alone
// decides.
Result<std::string> instrument_id(const zq_core::domain::CurrencyPair& pair,
                                  const std::optional<zq_core::domain::ExtraParams>& extra_params,
                                  const OrderPolicy& policy) {
    if (policy.instrument_namer != nullptr) return policy.instrument_namer(pair, extra_params);
    return instrument_id(pair, policy);
}

namespace {

// For a step in the instrument's own record that cannot be used. It is a plain GeneralError,
// whereas quantity refusals are marked through refused_before_sending.
std::unexpected<GeneralError> invalid_step(std::string_view what, double value) {
    std::string message = "The ";
    message.append(what);
    message.append(" is invalid: ");
    platform::text::write_float_debug(message, value);
    return std::unexpected(GeneralError(std::move(message)));
}

std::unexpected<GeneralError> invalid_quantity(double quantity, double contract_value) {
    std::string message = "The quantity is invalid: ";
    platform::text::write_float_debug(message, quantity);
    message.append(", one contract value is: ");
    platform::text::write_float_debug(message, contract_value);
    message.append(", so quantity must be greater than: ");
    platform::text::write_float_debug(message, contract_value);
    return std::unexpected(zq_core::domain::refused_before_sending(std::move(message)));
}

// The step as the decimal of its shortest text; a zero or non-finite step is refused.
std::expected<Decimal, bool> step_of(double step) {
    // The bool in the error is a bare marker, for callers word their own message. Zero is tested
    // again after the conversion, because a step too small for the decimal would otherwise become
    // a zero divisor.
    if (!std::isfinite(step) || step == 0.0) return std::unexpected(false);
    auto decimal = Decimal::from_f64(step);
    if (!decimal || decimal->is_zero()) return std::unexpected(false);
    return *decimal;
}

// A count of contracts cut down to a whole multiple of the instrument's lot ("lotSz": 0.01 of a BTC-USDT-SWAP
// contract, 1 of most); whole contracts where the instrument names no lot.
Decimal on_lot(const Decimal& count, double lot_size) {
    // With a lot of 0.01, a count of 1.237 is 123.7 lots, cut to 123 and multiplied back to 1.23.
    // If the lot is unusable or the arithmetic overflows, the count falls back to whole contracts,
    // here 1.
    auto lot = step_of(lot_size);
    if (!lot) return count.trunc();
    auto lots = count.checked_div(*lot);
    if (!lots) return count.trunc();
    auto cut = lots->trunc().checked_mul(*lot);
    return cut ? *cut : count.trunc();
}

// Hands back a pointer into the table, not a copy, so it holds only while the table lives and
// keeps the entry. The refusal names the caller's pair rather than the id.
template <class Table>
Result<const typename Table::mapped_type*> instrument_of(const Table& instruments,
                                                         const zq_core::domain::CurrencyPair& pair,
                                                         const std::string& id) {
    const auto found = instruments.find(id);
    if (found == instruments.end()) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(pair));
    }
    return &found->second;
}

// The take-profit or stop-loss text, checked against the order's price.
Result<void> check_trigger(const ExtraKey& extra, std::string_view text, const zq_core::domain::OrderRequest& request) {
    const bool take_profit = extra.form == ExtraForm::TakeProfit;
    const auto refusal = [&] {
        return std::unexpected(GeneralError(
            std::string(take_profit ? "The tp price is invalid: " : "The sl price is invalid: ") + std::string(text)));
    };
    // Parsed ahead of the exemptions below, so text that is not a number is refused even on an
    // order without a reference price.
    auto trigger = zq_core::utils::parse_float_text(text);
    if (!trigger) return refusal();
    // 1.0 and -1.0 stand for "no reference price", as 0 does on a market order (a live market order carries no
    // price): the trigger is sent as given.
    const bool unpriced_market = request.price == 0.0 && request.order_type.kind == OrderTypeKind::Market;
    if (request.price == 1.0 || request.price == -1.0 || unpriced_market) return {};
    const double v = *trigger;
    const double price = request.price;
    const bool sell = request.side == OrderSide::Sell;
    // A take-profit may equal the price, a stop-loss may not. For a sell at 100, a take-profit of
    // 100 passes and 101 is refused, while a stop-loss of 101 passes and 100 is refused. A buy
    // mirrors this: take-profit from 100 up, stop-loss below 100. A NaN compares false and is
    // refused.
    const bool ok = take_profit ? (sell ? v <= price : v >= price) : (sell ? v > price : v < price);
    if (!ok) return refusal();
    return {};
}

// A "tpslMode" the order's take-profit and stop-loss are: "partial", whatever its case.
Result<void> partial_mode(std::string_view text, const OrderPolicy& policy) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes beyond ASCII.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "partial") return {};
    return std::unexpected(zq_core::domain::refused_before_sending(
        platform::text::debug(policy.exchange) +
        " takes tpslMode partial only: its take-profit and stop-loss act on what the order fills; got " +
        std::string(text)));
}

// Shared by amendments and cancels: the kind of id decides the key, so an entry carries one of the
// two and never both.
void put_order_id(json::Value::Object& entry, const zq_core::domain::OrderId& id) {
    entry[id.is_exchange() ? "ordId" : "clOrdId"] = json::Value(id.to_string());
}

std::string number_text(double value) { return platform::text::float_display(value); }

// What one contract of an option is in its underlying: contract value × multiplier (1 × 0.01 BTC).
std::expected<Decimal, bool> option_unit(const models::SymbolInfoResult& instrument) {
    auto value = step_of(instrument.contract_value);
    auto multiplier = step_of(instrument.contract_multiplier);
    if (!value || !multiplier) return std::unexpected(false);
    auto unit = value->checked_mul(*multiplier);
    // Both factors may be fine and their product still vanish in decimal. It is refused here
    // because option_size divides by this unit.
    if (!unit || unit->is_zero()) return std::unexpected(false);
    return *unit;
}

// An option's "sz": the quantity (in the underlying) as a whole number of lots of contracts, from the minimum size to
// `max_size` (the maximum limit or market size, in contracts).
Result<std::string> option_size(double quantity, const models::SymbolInfoResult& instrument, double max_size) {
    // With a unit of 0.01 and a lot of 1, a quantity of 0.05 gives 5 contracts and the text "5". A
    // quantity of 0.055 gives 5.5 and is refused: unlike on_lot, nothing is cut down silently.
    auto unit = option_unit(instrument);
    if (!unit) return invalid_step("contract multiplier", instrument.contract_multiplier);
    // A lot of zero or less counts as not given, and whole contracts are required.
    auto lot = step_of(instrument.lot_size > 0.0 ? instrument.lot_size : 1.0);
    if (!lot) return invalid_step("lot size", instrument.lot_size);
    // The limits are kept in contracts but the caller's quantity is in the underlying, so the
    // message converts them: a minimum of 1 contract at a unit of 0.01 is shown as 0.01.
    const auto shown_in_underlying = [&](double contracts) {
        return zq_core::utils::decimal_product(contracts, unit->to_f64());
    };
    const auto out_of_bounds = [&] {
        std::string message = "The quantity is invalid: ";
        platform::text::write_float_display(message, quantity);
        message.append(", quantity must be within: ");
        platform::text::write_float_display(message, shown_in_underlying(instrument.min_size));
        message.append(", and: ");
        platform::text::write_float_display(message, shown_in_underlying(max_size));
        return std::unexpected(zq_core::domain::refused_before_sending(std::move(message)));
    };
    // A quantity decimal cannot hold, or whose division overflows, is reported as out of bounds,
    // since there is no count to show.
    auto base = Decimal::from_f64(quantity);
    if (!base) return out_of_bounds();
    auto count = base->checked_div(*unit);
    if (!count) return out_of_bounds();
    auto lots = count->checked_div(*lot);
    // Compares the number of lots with its own whole part. Zero and negative multiples pass this
    // test and are left to the minimum size below.
    if (!lots || lots->trunc() != *lots) {
        std::string message = "The quantity is invalid: ";
        platform::text::write_float_display(message, quantity);
        message.append(", it must be a whole multiple of the option's lot, ");
        auto lot_in_underlying = lot->checked_mul(*unit);
        platform::text::write_float_display(message, lot_in_underlying ? lot_in_underlying->to_f64() : 0.0);
        return std::unexpected(zq_core::domain::refused_before_sending(std::move(message)));
    }
    const Decimal contracts = count->normalize();
    const double n = contracts.to_f64();
    // Written as a negated "inside the range", so a NaN limit refuses the order instead of letting
    // it through.
    if (!(n >= instrument.min_size && n <= max_size)) return out_of_bounds();
    return contracts.to_string();
}

}  // namespace

// Sizes an amendment, and also a placement whose policy says AsAmendment. Base-quantity markets
// send the number unchanged, contract markets a count of contracts, and options go to option_size.
// The range is checked on the number that is sent, not on the quantity that came in.
Result<std::string> order_size(double quantity, const models::SymbolInfoResult& instrument, const OrderPolicy& policy) {
    // An amended option order is a limit order.
    if (policy.size_rule == SizeRule::OptionContracts)
        return option_size(quantity, instrument, instrument.max_limit_size);
    double count_value = quantity;
    std::string count_text;
    if (policy.size_rule == SizeRule::BaseQuantity) {
        // Infinity and NaN are stopped before they become text; the contract branch does the same
        // through the decimal conversion.
        if (!std::isfinite(quantity)) return invalid_quantity(quantity, instrument.contract_value);
        count_text = number_text(quantity);
    } else {
        // Example for a contract value of 0.01 and a lot of 0.01: a quantity of 0.01237 is 1.237
        // contracts, cut to 1.23, and "1.23" is sent.
        auto value = step_of(instrument.contract_value);
        if (!value) return invalid_step("contract value", instrument.contract_value);
        auto base = Decimal::from_f64(quantity);
        if (!base) return invalid_quantity(quantity, instrument.contract_value);
        auto count = base->checked_div(*value);
        if (!count) return invalid_quantity(quantity, instrument.contract_value);
        Decimal contracts = on_lot(*count, instrument.lot_size);
        // A multiplier of 1 would change nothing and is skipped. With a multiplier of 10, a count
        // of 20 becomes 2. A zero or non-finite multiplier is refused before the division.
        if (instrument.contract_multiplier != 1.0) {
            auto multiplier = step_of(instrument.contract_multiplier);
            if (!multiplier) return invalid_step("contract multiplier", instrument.contract_multiplier);
            auto divided = contracts.checked_div(*multiplier);
            if (!divided) return invalid_quantity(quantity, instrument.contract_value);
            contracts = *divided;
        }
        contracts = contracts.normalize();
        count_value = contracts.to_f64();
        // Zero gets a fixed text. It passes the check below only where the instrument's minimum is
        // itself zero or less.
        count_text = contracts.is_zero() ? std::string("0") : contracts.to_string();
    }
    // The order type is not known here, so both maxima apply and the smaller one decides: with
    // limits of 1000 and 500, a count of 600 is refused.
    const bool valid = count_value >= instrument.min_size && count_value <= instrument.max_limit_size &&
                       count_value <= instrument.max_market_size;
    if (!valid) return invalid_quantity(quantity, instrument.contract_value);
    return count_text;
}

// Chooses the sizing by policy: options by their own rule, AsAmendment exactly as an amendment
// would be sized, and otherwise the path below, which separates the limit maximum from the market
// maximum.
Result<std::string> placement_size(const zq_core::domain::OrderRequest& request,
                                   const models::SymbolInfoResult& instrument, const OrderPolicy& policy) {
    if (policy.size_rule == SizeRule::OptionContracts) {
        // The order type is known on a placement, so an option is held to the maximum of its own
        // type.
        const bool market = request.order_type.kind == OrderTypeKind::Market;
        return option_size(request.quantity, instrument,
                           market ? instrument.max_market_size : instrument.max_limit_size);
    }
    if (policy.placement == PlacementRule::AsAmendment) return order_size(request.quantity, instrument, policy);
    auto value = step_of(instrument.contract_value);
    if (!value) return invalid_step("contract value", instrument.contract_value);
    // Stays empty when decimal cannot hold the quantity or the quotient. With a contract value of
    // 100 and a lot of 1, a quantity of 250 is 2.5 contracts, cut to 2.
    std::optional<Decimal> contracts;
    if (auto base = Decimal::from_f64(request.quantity)) {
        if (auto count = base->checked_div(*value)) contracts = on_lot(*count, instrument.lot_size).normalize();
    }
    // The count as shown: the decimal one, or the float quotient for a quantity decimal cannot hold (NaN, inf).
    const double count = contracts ? contracts->to_f64() : std::trunc(request.quantity / instrument.contract_value);
    // An empty count is refused here whatever the float quotient says; that quotient serves the
    // message alone. The return at the end relies on this when it dereferences contracts.
    if (!contracts || !(count >= instrument.min_size && count <= instrument.max_limit_size)) {
        std::string message = "The quantity is invalid: ";
        platform::text::write_float_debug(message, count);
        message.append(", so quantity must be greater than: ");
        platform::text::write_float_debug(message, instrument.min_size);
        return std::unexpected(zq_core::domain::refused_before_sending(std::move(message)));
    }
    const OrderTypeKind kind = request.order_type.kind;
    // A limit order has passed its range already. A market order must also fit the market maximum:
    // with 1000 and 500, a count of 600 goes through as limit but not as market. Other kinds,
    // LimitMaker included, are refused whatever their count.
    if (kind != OrderTypeKind::Limit && !(kind == OrderTypeKind::Market && count <= instrument.max_market_size)) {
        std::string message = "The market order quantity(Cont) is invalid: ";
        platform::text::write_float_debug(message, count);
        message.append(", market order quantity must smaller than ");
        platform::text::write_float_debug(message, instrument.max_market_size);
        return std::unexpected(zq_core::domain::refused_before_sending(std::move(message)));
    }
    return contracts->is_zero() ? std::string("0") : contracts->to_string();
}

namespace {

// OKX names a limit order's time in force by its order type: "post_only", "ioc" and "fok" are limit orders that
// rest only as makers, or end at once for what does not fill (wholly, for "fok"); "limit" rests until cancelled.
std::string order_type_text(const zq_core::domain::OrderRequest& request, const OrderPolicy& policy) {
    using zq_core::domain::TimeInForce;
    // Maker-only is tested first and wins: a limit order with post_only set and a time in force of
    // IOC is sent as "post_only". The time in force is read for limit orders alone, so on a market
    // order it has no effect.
    const OrderTypeKind kind = request.order_type.kind;
    const bool limit = kind == OrderTypeKind::Limit;
    if (request.post_only || kind == OrderTypeKind::LimitMaker ||
        (limit && request.time_in_force == TimeInForce::PostOnly)) {
        return "post_only";
    }
    if (limit && request.time_in_force == TimeInForce::IOC) return "ioc";
    if (limit && request.time_in_force == TimeInForce::FOK) return "fok";
    return zq_core::domain::to_exchange_string(request.order_type, policy.exchange);
}

// Used for the "tgtCcy" member and for the spot size. The two must agree on what a market buy is,
// since one states the currency the other counts in.
bool is_market_buy(const zq_core::domain::OrderRequest& request) {
    return request.order_type.kind == OrderTypeKind::Market && request.side == OrderSide::Buy;
}

// Every member after the instrument and the size, the policy's fixed members and the extra parameters last.
Result<json::Value::Object> finish_entry(std::string id, std::string size, const zq_core::domain::OrderRequest& request,
                                         const OrderPolicy& policy) {
    json::Value::Object entry;
    entry["instId"] = json::Value(std::move(id));
    entry["sz"] = json::Value(std::move(size));
    entry["tdMode"] = json::Value(std::string(policy.trade_mode));
    // An id is sent only if the caller gave one. Under Validated a malformed one ends the order
    // here; under Unchecked it goes out as written.
    if (request.client_order_id) {
        if (policy.client_order_id == ClientOrderIdRule::Validated) {
            auto valid = validate_client_order_id(request.client_order_id->value);
            if (!valid) return std::unexpected(std::move(valid.error()));
        }
        entry["clOrdId"] = json::Value(request.client_order_id->value);
    }
    const OrderTypeKind kind = request.order_type.kind;
    // Other kinds carry no "px". Their request price is still read elsewhere: by check_trigger as
    // the reference and by spot_order_size for the notional.
    if (kind == OrderTypeKind::Limit || kind == OrderTypeKind::LimitMaker) {
        entry["px"] = json::Value(number_text(request.price));
    }
    entry["side"] = json::Value(zq_core::domain::to_exchange_string(request.side, policy.exchange));
    if (request.hedge_mode && policy.position_side) {
        // In hedge mode the side says buy or sell and this says which position is meant. An
        // opening buy is long and an opening sell short; with reduce_only it flips, so a sell that
        // closes is "long" and a buy that closes is "short".
        const bool long_side = (request.side == OrderSide::Buy) != request.reduce_only;
        entry["posSide"] = json::Value(long_side ? "long" : "short");
    }
    entry["ordType"] = json::Value(order_type_text(request, policy));
    // In hedge mode "posSide" with the side already expresses a reduction, so the flag is left
    // out. The two forms differ in JSON type, boolean true against the string "true"; Omitted
    // matches neither and writes nothing.
    if (request.reduce_only && !request.hedge_mode) {
        if (policy.reduce_only == ReduceOnlyForm::Flag) entry["reduceOnly"] = json::Value(true);
        if (policy.reduce_only == ReduceOnlyForm::Text) entry["reduceOnly"] = json::Value("true");
    }
    if (policy.currency_from_side) {
        const auto& pair = request.currency_pair;
        // For BTC/USDT a buy names USDT and a sell names BTC, the currency being spent.
        entry["ccy"] = json::Value(request.side == OrderSide::Buy ? pair.quote : pair.base);
    }
    // Must be written before the extras, which assign by key: an extra aimed at the same field
    // then replaces this default.
    if (!policy.quick_margin_type.empty()) entry["quickMgnType"] = json::Value(std::string(policy.quick_margin_type));
    // Without this member OKX reads the size of a spot market buy as an amount of the quote
    // currency, while this policy sends a base quantity.
    if (policy.market_buy == MarketBuySize::BaseCurrency && is_market_buy(request)) {
        entry["tgtCcy"] = json::Value("base_ccy");
    }
    // The callback checks an extra by its form and then writes it to its field, or returns early
    // when the form writes something else or nothing. An error from it ends the whole entry.
    auto extras = zq_core::domain::put_extras(request, policy.extras,
                                              [&](const ExtraKey& extra, const std::string& value) -> Result<void> {
                                                  switch (extra.form) {
                                                      case ExtraForm::TakeProfit:
                                                      case ExtraForm::StopLoss: {
                                                          auto checked = check_trigger(extra, value, request);
                                                          if (!checked) return checked;
                                                          break;
                                                      }
                                                      // The caller's value is not read: its presence is
                                                      // enough to put "-1" in the field.
                                                      case ExtraForm::MarketOrderPrice:
                                                          entry[std::string(extra.field)] = json::Value("-1");
                                                          return {};
                                                      // Checked but not sent: "partial" is accepted and
                                                      // leaves no member in the entry.
                                                      case ExtraForm::PartialMode: return partial_mode(value, policy);
                                                      // Adds no member, since the policy's namer has
                                                      // already been given the same extra parameters for
                                                      // "instId".
                                                      case ExtraForm::OptionPart: return {};
                                                      case ExtraForm::Text: break;
                                                  }
                                                  entry[std::string(extra.field)] = json::Value(value);
                                                  return {};
                                              });
    if (!extras) return std::unexpected(std::move(extras.error()));
    return entry;
}

// Shows the uncut quantity the caller gave, in base currency, next to the minimum and the
// limit-order maximum.
std::unexpected<GeneralError> spot_range_refusal(double quantity, const models::spot::SymbolInfoResult& instrument) {
    std::string message = "The quantity is invalid: ";
    platform::text::write_float_display(message, quantity);
    message.append(", quantity must be within: ");
    platform::text::write_float_display(message, instrument.min_size);
    message.append(", and: ");
    platform::text::write_float_display(message, instrument.max_limit_size);
    return std::unexpected(zq_core::domain::refused_before_sending(std::move(message)));
}

std::unexpected<GeneralError> notional_refusal(double quantity) {
    std::string message = "The quantity is invalid: ";
    platform::text::write_float_display(message, quantity);
    message.append(", in market order the quantity multiply market price must be more than 1.0");
    return std::unexpected(zq_core::domain::refused_before_sending(std::move(message)));
}

// The entry of `request` on its instrument in `instruments`, sized by `size_of(instrument)`.
template <class Table, class SizeOf>
Result<json::Value::Object> entry_on(const Table& instruments, const zq_core::domain::OrderRequest& request,
                                     const OrderPolicy& policy, SizeOf size_of) {
    // The order of steps matters: the id is needed for the lookup, the instrument for the size,
    // and the id is moved away only in the last call.
    auto id = instrument_id(request.currency_pair, request.extra_params, policy);
    if (!id) return std::unexpected(std::move(id.error()));
    auto instrument = instrument_of(instruments, request.currency_pair, *id);
    if (!instrument) return std::unexpected(std::move(instrument.error()));
    // The first dereference opens the Result, the second follows the pointer into the table.
    Result<std::string> size = size_of(**instrument);
    if (!size) return std::unexpected(std::move(size.error()));
    return finish_entry(std::move(*id), std::move(*size), request, policy);
}

}  // namespace

// The table's type picks the overload, so the same call in place_order serves contract and spot
// markets.
Result<json::Value::Object> order_entry(const models::InstrumentTable& instruments,
                                        const zq_core::domain::OrderRequest& request, const OrderPolicy& policy) {
    return entry_on(instruments, request, policy, [&](const models::SymbolInfoResult& instrument) {
        return placement_size(request, instrument, policy);
    });
}

Result<std::string> spot_order_size(const zq_core::domain::OrderRequest& request,
                                    const models::spot::SymbolInfoResult& instrument, const OrderPolicy& policy) {
    const double quantity = request.quantity;
    // The range is tested on the quantity as given, before any cut. NaN fails both comparisons and
    // is refused.
    if (!(quantity >= instrument.min_size && quantity <= instrument.max_limit_size)) {
        return spot_range_refusal(quantity, instrument);
    }
    // The size on the instrument's lot (its minimum where it names none); a market buy's amount to the minimum's
    // decimals.
    auto cut = zq_core::utils::truncate_to_step(quantity,
                                                instrument.lot_size > 0.0 ? instrument.lot_size : instrument.min_size);
    if (!cut) return spot_range_refusal(quantity, instrument);
    // The minimum size sets how many decimals a quote amount keeps: 0.001 gives 3.
    auto decimals = zq_core::utils::get_precision(instrument.min_size);
    if (!decimals) return std::unexpected(std::move(decimals.error()));
    // Limit orders and market sells end here with the cut quantity: 0.12345 on a lot of 0.001 is
    // sent as 0.123. What follows concerns market buys.
    if (!is_market_buy(request)) return number_text(*cut);
    // The notional in decimal from the numbers' shortest texts, so 0.1 × 10 is exactly 1.
    auto base = Decimal::from_f64(*cut);
    // A market buy needs a price in the request although none is sent, because the notional is
    // estimated from it. A price of 0 gives a notional of 0 and is refused below.
    auto price = Decimal::from_f64(request.price);
    if (!base || !price) return notional_refusal(quantity);
    auto notional = base->checked_mul(*price);
    if (!notional || *notional < Decimal::from_i64(1)) return notional_refusal(quantity);
    // Both kinds of market buy must reach a notional of 1, but only QuoteAmount sends it. For
    // 0.123 at 2000.5 the notional is 246.0615, sent as 246.061 with 3 decimals; otherwise "0.123"
    // is sent.
    if (policy.market_buy != MarketBuySize::QuoteAmount) return number_text(*cut);
    auto amount = zq_core::utils::truncate_to_precision(notional->to_f64(), *decimals);
    if (!amount) return notional_refusal(quantity);
    return number_text(*amount);
}

Result<json::Value::Object> order_entry(const models::spot::InstrumentTable& instruments,
                                        const zq_core::domain::OrderRequest& request, const OrderPolicy& policy) {
    return entry_on(instruments, request, policy, [&](const models::spot::SymbolInfoResult& instrument) {
        return spot_order_size(request, instrument, policy);
    });
}

// An amendment sends both the new size and the new price, whichever of them changed, so the
// request must carry the full terms. The size passes the same limits as order_size sets for a
// placement.
Result<json::Value::Object> amend_entry(const models::InstrumentTable& instruments,
                                        const zq_core::domain::ReplaceOrderRequest& request,
                                        const OrderPolicy& policy) {
    json::Value::Object entry;
    auto id = instrument_id(request.currency_pair, request.extra_params, policy);
    if (!id) return std::unexpected(std::move(id.error()));
    auto instrument = instrument_of(instruments, request.currency_pair, *id);
    if (!instrument) return std::unexpected(std::move(instrument.error()));
    auto size = order_size(request.quantity, **instrument, policy);
    if (!size) return std::unexpected(std::move(size.error()));
    entry["instId"] = json::Value(std::move(*id));
    entry["newSz"] = json::Value(std::move(*size));
    put_order_id(entry, request.order_id);
    entry["newPx"] = json::Value(number_text(request.price));
    return entry;
}

// The pair is optional in the request type but needed here, as "instId" is derived from it. The
// instrument is named without being looked up, so no table is involved.
Result<json::Value::Object> cancel_entry(const zq_core::domain::CancelOrderRequest& request,
                                         const OrderPolicy& policy) {
    if (!request.currency_pair) return std::unexpected(GeneralError("Currency pair is required"));
    auto id = instrument_id(*request.currency_pair, request.extra_params, policy);
    if (!id) return std::unexpected(std::move(id.error()));
    json::Value::Object entry;
    put_order_id(entry, request.order_id);
    entry["instId"] = json::Value(std::move(*id));
    return entry;
}

}  // namespace ri_vevizidav::okx
