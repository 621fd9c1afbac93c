/*
 * Turns order sides, types, statuses and times in force into text and back, and reads and writes
 * OrderType as JSON. Canonical names come from arrays indexed by enumerator value, and the
 * per-exchange spellings start from those names and change case or substitute a venue word.
 * Parsing goes the other way through the Describe tables in the header, which merge the spellings
 * of all exchanges. The text functions and the JSON reader share those tables, so a spelling added
 * there reaches both.
 */
#include "zq_core/domain/order_vocabulary.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace zq_core::domain {
namespace {

// Looks the text up in the Describe table of E and copies out the matching enumerator. Matching is
// by listed form, not by ignoring case: "SELL" and "sell" both give OrderSide::Sell, while "sELL"
// gives nullopt.
template <class E>
std::optional<E> find_described(std::string_view text) {
    if (const auto* v = platform::json::Describe<E>::description.find_text(text)) return v->value;
    return std::nullopt;
}

// An index past the end yields the first name instead of reading outside the array, so an
// OrderSide holding 5 would print as "Buy".
template <std::size_t N>
std::string_view name_at(const std::array<std::string_view, N>& names, std::size_t index) {
    return index < N ? names[index] : names[0];
}

// The lambda takes unsigned char because std::toupper is undefined for negative values other than
// EOF, which a plain char above 127 can become.
std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A market missing from this list counts as not Binance and gets the spelling of the later
// branches, so a new Binance market has to be added here.
bool is_binance(Exchange e) {
    switch (e) {
        case exchanges::BinanceSpot:
        case exchanges::BinanceLinear:
        case exchanges::BinanceInverse:
        case exchanges::BinanceOption:
        case exchanges::BinanceSpotMargin: return true;
        default: return false;
    }
}

bool is_okx(Exchange e) {
    switch (e) {
        case exchanges::OkxSpot:
        case exchanges::OkxLinear:
        case exchanges::OkxInverse:
        case exchanges::OkxOption:
        case exchanges::OkxSpotMargin: return true;
        default: return false;
    }
}

// Has no option market, unlike the Binance and OKX lists.
bool is_kucoin(Exchange e) {
    switch (e) {
        case exchanges::KucoinSpot:
        case exchanges::KucoinLinear:
        case exchanges::KucoinInverse:
        case exchanges::KucoinSpotMargin: return true;
        default: return false;
    }
}

constexpr std::array<std::string_view, 2> kSideNames{"Buy", "Sell"};

constexpr std::array<std::string_view, 2> kDirectionNames{"Up", "Down"};

constexpr std::array<std::string_view, 7> kOrderTypeNames{"Market",     "Limit",      "StopMarket",     "StopLimit",
                                                          "LimitMaker", "BlockTrade", "BlockTradeLimit"};

// Order must follow the enumerators of OrderStatus, because name() uses the numeric value as the
// index: Cancelled is 4 and picks the fifth entry. Inserting a status in the enum without
// inserting its name at the same place shifts every later name.
constexpr std::array<std::string_view, 14> kStatusNames{
    "Created",         "PartiallyFilled", "PartiallyFilledCancelled",
    "Filled",          "Cancelled",       "Untriggered",
    "Triggered",       "Deactivated",     "Active",
    "Rejected",        "Updated",         "CancelRejected",
    "ReplaceRejected", "UselessStatus",
};

constexpr std::array<std::string_view, 5> kTifNames{"GTC", "IOC", "FOK", "PostOnly", "UNKNOWN"};

constexpr std::array<std::string_view, 4> kTriggerNames{"MarkPrice", "IndexPrice", "LastPrice", "UNKNOWN"};

}  // namespace

// ---- OrderSide ----

std::string_view name(OrderSide side) { return name_at(kSideNames, static_cast<std::size_t>(side)); }

// Whole exchange families are settled first, then single markets, and the rest take the canonical
// form. Sell becomes "SELL" on BinanceLinear, "sell" on OkxSpot and "Sell" on a market named in no
// branch.
std::string to_exchange_string(OrderSide side, Exchange exchange) {
    const std::string_view canonical = name(side);
    if (is_binance(exchange) || exchange == exchanges::MexcSpot) return upper(canonical);
    if (is_okx(exchange) || is_kucoin(exchange)) return lower(canonical);
    switch (exchange) {
        case exchanges::GateIoSpot:
        case exchanges::GateIoSpotMargin:
        case exchanges::BitmartSpot:
        case exchanges::BitmartSpotMargin: return lower(canonical);
        default: return std::string(canonical);
    }
}

std::optional<OrderSide> order_side_from_text(std::string_view text) { return find_described<OrderSide>(text); }

// ---- Direction ----

std::string_view name(Direction direction) { return name_at(kDirectionNames, static_cast<std::size_t>(direction)); }

std::optional<Direction> direction_from_text(std::string_view text) { return find_described<Direction>(text); }

// ---- OrderType ----

std::string_view name(OrderTypeKind kind) { return name_at(kOrderTypeNames, static_cast<std::size_t>(kind)); }

// Only the kind is turned into text; the trigger direction and price are never read here, so a
// caller placing a stop order has to send them separately. The result is not always readable by
// order_type_kind_from_text: "STOP" and "conditional" are not among its accepted forms.
std::string to_exchange_string(const OrderType& type, Exchange exchange) {
    const std::string_view canonical = name(type.kind);
    const bool stop_market = type.kind == OrderTypeKind::StopMarket;
    const bool stop_limit = type.kind == OrderTypeKind::StopLimit;
    if (is_binance(exchange)) {
        if (stop_market) return "STOP_MARKET";
        if (stop_limit) return "STOP";
        return upper(canonical);
    }
    if (exchange == exchanges::ZoomexLinear || exchange == exchanges::ZoomexInverse) {
        // The text of a stop order equals that of the plain order it becomes, so nothing in this
        // string tells the two apart.
        if (stop_market) return "Market";
        if (stop_limit) return "Limit";
        return std::string(canonical);
    }
    if (is_okx(exchange)) {
        // Both stop kinds collapse into one word here, which leaves the choice between market and
        // limit execution out of the string.
        if (stop_market || stop_limit) return "conditional";
        return lower(canonical);
    }
    if (is_kucoin(exchange)) {
        if (stop_market) return "market";
        if (stop_limit) return "limit";
        return lower(canonical);
    }
    if (exchange == exchanges::GateIoSpot || exchange == exchanges::GateIoSpotMargin) return lower(canonical);
    if (exchange == exchanges::ParadigmFutureSpreadDashboard || exchange == exchanges::MexcSpot) {
        return upper(canonical);
    }
    return std::string(canonical);
}

std::optional<OrderTypeKind> order_type_kind_from_text(std::string_view text) {
    return find_described<OrderTypeKind>(text);
}

// ---- OrderStatus ----

std::string_view name(OrderStatus status) { return name_at(kStatusNames, static_cast<std::size_t>(status)); }

std::optional<OrderStatus> order_status_from_text(std::string_view text) { return find_described<OrderStatus>(text); }

// CancelRejected and ReplaceRejected count as unfinished, as does any status added later until it
// is listed here.
bool is_finished(OrderStatus status) {
    switch (status) {
        case OrderStatus::Filled:
        case OrderStatus::Cancelled:
        case OrderStatus::PartiallyFilledCancelled:
        case OrderStatus::Rejected:
        case OrderStatus::Deactivated: return true;
        default: return false;
    }
}

// ---- TimeInForce ----

std::string_view name(TimeInForce tif) { return name_at(kTifNames, static_cast<std::size_t>(tif)); }

std::string to_exchange_string(TimeInForce tif, Exchange exchange) {
    // Tested before the general case, since name() would give "PostOnly".
    if (tif == TimeInForce::PostOnly && (exchange == exchanges::BinanceSpot || exchange == exchanges::BinanceLinear ||
                                         exchange == exchanges::BinanceInverse)) {
        return "GTX";
    }
    if (exchange == exchanges::ParadigmFutureSpreadDashboard) {
        // GTC and PostOnly share one word, so reading it back gives GTC and the post-only wish is
        // lost from this text. FOK matches neither test and leaves as "FOK".
        if (tif == TimeInForce::GTC || tif == TimeInForce::PostOnly) return "GOOD_TILL_CANCELED";
        if (tif == TimeInForce::IOC) return "IMMEDIATE_OR_CANCEL";
    }
    return std::string(name(tif));
}

std::optional<TimeInForce> time_in_force_from_text(std::string_view text) { return find_described<TimeInForce>(text); }

// ---- TriggerByType ----

std::string_view name(TriggerByType trigger) { return name_at(kTriggerNames, static_cast<std::size_t>(trigger)); }

std::optional<TriggerByType> trigger_by_type_from_text(std::string_view text) {
    return find_described<TriggerByType>(text);
}

// ---- Automatic borrowing ----

std::string auto_borrow_repay_text(bool repay) { return repay ? "auto_repay" : "auto_borrow"; }

// Three of the markets get "true" whether borrowing or repaying, so the value does not carry the
// direction there. For repay set, BinanceSpotMargin gets "AUTO_REPAY" and markets without a case
// get "auto_repay".
std::string auto_borrow_repay_param(bool repay, Exchange exchange) {
    switch (exchange) {
        case exchanges::BinanceSpotMargin: return upper(auto_borrow_repay_text(repay));
        case exchanges::BybitSpotMargin:
        case exchanges::GateIoSpotMargin:
        case exchanges::KucoinSpotMargin: return "true";
        default: return auto_borrow_repay_text(repay);
    }
}

}  // namespace zq_core::domain

namespace platform::json {

namespace {
using zq_core::domain::OrderType;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::detail::StopTrigger;

constexpr const auto& kOrderTypes = Describe<OrderTypeKind>::description;

// Works on a bare kind, which the reader must classify before it has an OrderType to ask.
bool is_stop(OrderTypeKind kind) { return kind == OrderTypeKind::StopMarket || kind == OrderTypeKind::StopLimit; }

Error unknown_order_type(std::string_view text) {
    // Static storage keeps the list of forms alive after the call returns, and constexpr builds it
    // at compile time.
    static constexpr auto names = kOrderTypes.written_forms();
    return Error::unknown_variant(text, names);
}
}  // namespace

// Accepts a string for unit kinds or an object whose first member's key names the kind. An empty
// object fails the size test, which also guards the dereference of begin(), and ends in the same
// kind error as a number or an array.
Result Reader<OrderType>::read(ValueRef value, OrderType& out) {
    if (value.is_string()) {
        const auto* found = kOrderTypes.find_text(value.as_string());
        if (found == nullptr) {
            return std::unexpected(
                unknown_order_type(value.as_string()).anchor(Error::Anchor::at, value, Error::Point::end));
        }
        // A bare name has no trigger, and accepting it would produce a stop order with the default
        // direction Up and price 0.0.
        if (is_stop(found->value)) {
            return std::unexpected(Error::invalid_type(Unexpected::unit_variant(), "struct variant")
                                       .anchor(Error::Anchor::at, value, Error::Point::end));
        }
        out = OrderType(found->value);
        return {};
    }
    if (value.is_object() && value.size() >= 1) {
        ValueRef member = *value.begin();
        const auto* found = kOrderTypes.find_text(member.key());
        if (found == nullptr) {
            return std::unexpected(
                unknown_order_type(member.key()).anchor(Error::Anchor::at, member, Error::Point::key_end));
        }
        if (is_stop(found->value)) {
            // Filled as a local so that a payload that fails to read leaves out untouched.
            StopTrigger trigger;
            const std::string expecting = "struct variant OrderType::" + std::string(found->name);
            if (auto r = read_record(member, trigger, expecting); !r) return r;
            out = OrderType(found->value, trigger.trigger_direction, trigger.trigger_price);
        } else {
            // Null is the only value a unit kind may have: {"Limit": null} is read, {"Limit": 1}
            // is a type error.
            if (!member.is_null()) return std::unexpected(detail::type_error(member, "unit"));
            out = OrderType(found->value);
        }
        // Checked last, so a bad key or payload in the first member is reported ahead of a surplus
        // member. By this point out has already been assigned, even though the call returns an
        // error.
        if (value.size() > 1) return std::unexpected(detail::enum_extra_member_error(member));
        return {};
    }
    return std::unexpected(detail::enum_kind_error(value));
}

// Uses canonical names, which are among the forms the reader accepts, so a written kind reads back
// as itself. The stop payload goes through the StopTrigger description that the reader also uses,
// which keeps the member names the same both ways.
void Writer<OrderType>::write(Output& out, const OrderType& value) {
    const std::string_view name = zq_core::domain::name(value.kind);
    if (!value.is_stop()) {
        out.string(name);
        return;
    }
    out.begin_object();
    out.key(name);
    write_value(out, StopTrigger{value.trigger_direction, value.trigger_price});
    out.end_object();
}

}  // namespace platform::json
