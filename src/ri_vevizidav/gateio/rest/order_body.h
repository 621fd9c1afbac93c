#pragma once

// The bodies of Gate.io futures orders, built and checked before anything is sent:
//
// - the pair must name a loaded contract ("BTC_USDT"; "This currency pair is invalid: <pair>"), the quantity must
//   reach one contract ("The quantity is invalid: <quantity>, quantity must be greater: <multiplier>"), and the
//   contract count (contract_count) must lie within the contract's size limits ("The quote amount is invalid:
//   <count>, quote amount must be greater: <minimum>", whichever limit was broken; "CONT" for the BTC-settled
//   market, whose quantities count contracts and skip the one-contract check); sells count negative;
// - quantities that are not above 0, prices and quantities that are not finite and the block-trade types
//   ("<Exchange> does not support order type <type>") are refused;
// - a plain order: contract, size (the signed contract count, a JSON integer), price (the request's for Limit and
//   LimitMaker as plain decimal text, never an exponent; "0" otherwise), "settle", "tif" ("ioc" for Market, "poc" for
//   LimitMaker or post-only, else the time in force's lower-case text), "reduce_only", "close" false when
//   reduce-only, "text" the client order id, as Gate.io's documented order body has them, and the extras of
//   futures_order_extras;
// - a trigger order (StopMarket, StopLimit): "initial" (contract, price "0" or the limit price, signed count, "ioc",
//   "reduce_only" when reduce-only) and "trigger" (trigger price, price_type 2, rule 1 up / 2 down,
//   strategy_type 0); its client order id is not sent (Gate.io's trigger text is no client id);
// - an amendment: size and price, in the same forms.
//
// Every refusal here is marked as made before sending (zq_core/domain/refused_before_sending.h).

#include <cstdint>
#include <string>

#include "platform/json/free_value.h"
#include "ri_vevizidav/gateio/models/account_conversion.h"
#include "ri_vevizidav/gateio/rest/market.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/placement_extras.h"
#include "zq_core/domain/sent_order_id.h"

namespace ri_vevizidav::gateio {

// How an extra goes out.
enum class ExtraForm : std::uint8_t {
    Text,        // the caller's text
    Count,       // a whole number, as a JSON integer
    Asked,       // "true" only, as true: an order without the extra goes without the member (false)
    OptionPart,  // a part of an option's name (zq_core/domain/option_name.h): it names the contract, no member
};

using OrderExtra = zq_core::domain::PlacementExtraOf<ExtraForm>;
using OrderExtras = zq_core::domain::PlacementExtrasOf<ExtraForm>;

// The extras a futures placement sends (zq_core/domain/placement_extras.h): an iceberg's visible size (in contracts)
// and the self-trade prevention's action, both of a plain order (a trigger order's "initial" has neither). Gate.io's
// futures orders have no take-profit or stop-loss field, and a stop is the order's own type (sent as a trigger
// order where the market has them): neither is an extra.
inline constexpr OrderExtra futures_order_extras[] = {
    {"iceberg", "iceberg", zq_core::domain::CarriedBy::Plain, ExtraForm::Count},
    {"stp_act", "stp_act", zq_core::domain::CarriedBy::Plain},
};

// The extras a spot placement sends: the iceberg's visible amount, the self-trade prevention's action and the
// borrowing and repayment of the cross-margin account, asked with "true" (another text is refused: "false" would go
// out as true, the member's only value here). No spot order takes a trigger, a take-profit or a stop-loss.
inline constexpr OrderExtra spot_order_extras[] = {
    {"iceberg", "iceberg"},
    {"stp_act", "stp_act"},
    {"auto_borrow", "auto_borrow", zq_core::domain::CarriedBy::Every, ExtraForm::Asked},
    {"auto_repay", "auto_repay", zq_core::domain::CarriedBy::Every, ExtraForm::Asked},
};

// The extras an option's placement takes: the parts of its name, which name its contract.
inline constexpr OrderExtra option_order_extras[] = {
    {"option_delivery_date", "contract", zq_core::domain::CarriedBy::Every, ExtraForm::OptionPart},
    {"option_price", "contract", zq_core::domain::CarriedBy::Every, ExtraForm::OptionPart},
    {"option_type", "contract", zq_core::domain::CarriedBy::Every, ExtraForm::OptionPart},
};

// The extras of `table` the request carries, into `body` in their forms: "Unable to parse <key> value: ..." for one
// that does not read, "<key> is asked with \"true\" only, not \"false\"" for an asked one of another text.
Result<void> put_order_extras(platform::json::Value::Object& body, const zq_core::domain::OrderRequest& request,
                              OrderExtras table);

// The contract a pair names: base, "_", quote, as given (BTC/USDT: BTC_USDT).
inline std::string contract_name(const zq_core::domain::CurrencyPair& pair) { return pair.base + "_" + pair.quote; }

// A checked order's contract and signed contract count.
struct ContractOrder {
    std::string contract;
    std::int64_t count = 0;
};

// The market's unit decides the multiplier and whether a quantity below one contract's is refused before counting;
// the size-limit refusal names the row's word.
Result<ContractOrder> checked_contract_order(const FuturesMarket& market, const models::ContractTable& contracts,
                                             const zq_core::domain::CurrencyPair& pair, zq_core::domain::OrderSide side,
                                             double quantity);

// What no Gate.io market sends: the block-trade types, the stop types where the market has no trigger orders
// ("<Exchange> does not support order type <type>"), a quantity that is not above 0 ("The quantity is invalid:
// -25.0"), and a quantity, price or trigger price that is not finite.
Result<void> refuse_unsent(zq_core::domain::Exchange exchange, bool trigger_orders,
                           const zq_core::domain::OrderRequest& request);

// The body of a placement: a plain order, or for a stop type a trigger order (the market's row allowing).
Result<platform::json::Value> order_body(const FuturesMarket& market, const models::ContractTable& contracts,
                                         const zq_core::domain::OrderRequest& request);

Result<platform::json::Value> amend_body(const FuturesMarket& market, const models::ContractTable& contracts,
                                         const zq_core::domain::ReplaceOrderRequest& request);

// Gate.io's time in force of an order, futures and spot alike: "ioc" for a market order, "poc" for a limit maker or
// a post-only order, else the time in force's lower-case text ("gtc", "fok", "postonly").
std::string order_time_in_force(const zq_core::domain::OrderRequest& request);

// The body of an option order: contract, size (the signed count), price (the request's for Limit and LimitMaker,
// "0" otherwise), in the forms of the futures body, "tif" as for futures, "reduce_only", "close" false when
// reduce-only, "text" the client order id.
platform::json::Value option_order_body(const std::string& contract, std::int64_t count,
                                        const zq_core::domain::OrderRequest& request);

// The path segment of an order id (zq_core/domain/sent_order_id.h).
using zq_core::domain::order_id_segment;

}  // namespace ri_vevizidav::gateio
