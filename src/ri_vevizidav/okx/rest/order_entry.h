#pragma once

// The one builder of OKX order entries, for every OKX market: a placement, an amendment or a cancellation entry,
// checked against the market's instrument table before anything is sent (a pair the table has no instrument of is
// refused before sending, zq_core/domain/refused_before_sending.h: "This currency pair is invalid: ..."). What
// differs between the markets is a setting of `OrderPolicy` (how the instrument is named, how the size is counted,
// the trade mode, the reduce-only form, the extra parameters taken, the client-order-id rule), never a copy of the
// builder.

#include <cstdint>
#include <expected>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/free_value.h"
#include "ri_vevizidav/okx/models/conversion.h"
#include "ri_vevizidav/okx/models/spot_instrument.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/placement_extras.h"

namespace ri_vevizidav::okx {

using zq_core::domain::GeneralError;
template <class T>
using Result = std::expected<T, GeneralError>;

// How an order's base quantity becomes OKX's "sz".
enum class SizeRule : std::uint8_t {
    // quantity ÷ contract value, truncated toward zero, then ÷ the contract multiplier when it is not 1; in
    // decimal arithmetic from the numbers' shortest texts (0.3 ÷ 0.1 is 3 contracts).
    Contracts,
    // The quantity itself.
    BaseQuantity,
    // Options: the quantity is in the underlying (BTC), as the option's trading rules are; it goes out as contracts of
    // contract value × multiplier each (0.01 BTC), and must be a whole multiple of the lot size's contracts: any
    // other quantity is refused, never cut to another figure. A market order is bounded by the maximum market size,
    // every other order (an amendment among them) by the maximum limit size.
    OptionContracts,
};

// How a reduce-only order says so (outside hedge mode, where the position side does).
enum class ReduceOnlyForm : std::uint8_t {
    Flag,     // "reduceOnly": true
    Text,     // "reduceOnly": "true"
    Omitted,  // not sent
};

enum class ClientOrderIdRule : std::uint8_t {
    Unchecked,  // sent as given; OKX judges it
    Validated,  // 1 to 32 ASCII letters and digits, refused before sending otherwise
};

// How a placement's size and order type are checked (an amendment is always checked by order_size).
enum class PlacementRule : std::uint8_t {
    // As an amendment, whatever the order type.
    AsAmendment,
    // Whole contracts (quantity ÷ contract value, truncated toward zero; no multiplier) from the minimum size to the
    // maximum limit size; a market order also up to the maximum market size; any other order type is refused.
    LimitOrMarket,
};

// How an extra goes out.
enum class ExtraForm : std::uint8_t {
    Text,              // the caller's text
    TakeProfit,        // a take-profit price, checked against the order's price
    StopLoss,          // a stop-loss price, checked against the order's price
    MarketOrderPrice,  // the order price of a triggered exit: "-1", OKX's market order (the trigger's own price aside)
    PartialMode,       // "tpslMode": "partial" (whatever its case) only, which OKX's attached take-profit and
                       // stop-loss are (they act on what the order fills); nothing is sent
    OptionPart,        // a part of an option's name (zq_core/domain/option_name.h): it names "instId", no member
};

// How a spot market buy is sized (spot sizes are the quantity cut to the decimals of the minimum size).
enum class MarketBuySize : std::uint8_t {
    AsOrdered,     // by the size rule, as any other order (the swaps)
    BaseCurrency,  // spot: the base quantity, with "tgtCcy" "base_ccy"
    QuoteAmount,   // spot: the quote amount: quantity × price, cut the same way
};

// One field of a placement an extra fills (zq_core/domain/placement_extras.h).
using ExtraKey = zq_core::domain::PlacementExtraOf<ExtraForm>;
using ExtraKeys = zq_core::domain::PlacementExtrasOf<ExtraForm>;

// The instrument id of an order on markets whose ids are not the pair's exchange symbol (options, named from the
// pair and the order's extra parameters); fails for parameters that do not form one.
using InstrumentNamer = Result<std::string> (*)(const zq_core::domain::CurrencyPair& pair,
                                                const std::optional<zq_core::domain::ExtraParams>& extra_params);

struct OrderPolicy {
    zq_core::domain::Exchange exchange;
    std::string_view trade_mode;  // "tdMode"
    SizeRule size_rule;           // the swap entries'; a spot entry is sized by spot_order_size and `market_buy`
    ReduceOnlyForm reduce_only;
    ClientOrderIdRule client_order_id;
    ExtraKeys extras;  // the only extra parameters taken; the unified client refuses any other before sending
    PlacementRule placement = PlacementRule::AsAmendment;
    InstrumentNamer instrument_namer = nullptr;           // none: the pair's exchange symbol
    MarketBuySize market_buy = MarketBuySize::AsOrdered;  // how a market buy's "sz" is counted
    bool position_side = true;                            // "posSide" in hedge mode
    bool currency_from_side = false;                      // "ccy": the quote currency for a buy, the base for a sell
    std::string_view quick_margin_type = {};              // "quickMgnType" of every order, when set
    models::ReportRules report = {};                      // how placed and open orders are reported
};

// The extra parameters of every market's placements, one table whose stretches the markets take: the options the
// parts of an option's name; every market the
// trade mode ("tdMode", or the project's "tradeMode"), the order's tag, the self-trade prevention, the take-profit and
// stop-loss with their trigger types, "tgtCcy" and "banAmend"; the swaps and options also "quickMgnType"; the inverse
// swaps and the spot markets the margin currency ("ccy"); spot margin also its borrowing ("auto_borrow",
// "auto_repay", both into "quickMgnType"). A take-profit goes out as OKX's trigger price and a limit order at it
// ("tpTriggerPx", "tpOrdPx"), a stop-loss as its trigger price and a market order ("slTriggerPx", "slOrdPx" "-1"):
// a stop through a gap still closes. The strategies' names ("takeProfit", "stopLoss") and the README's
// ("takeProfitPrice", "stopLossPrice") alike, so that no order is placed without them.
inline constexpr ExtraKey order_extras[] = {
    {"option_delivery_date", "instId", zq_core::domain::CarriedBy::Every, ExtraForm::OptionPart},
    {"option_price", "instId", zq_core::domain::CarriedBy::Every, ExtraForm::OptionPart},
    {"option_type", "instId", zq_core::domain::CarriedBy::Every, ExtraForm::OptionPart},
    {"quickMgnType", "quickMgnType"},
    {"tdMode", "tdMode"},  // replaces the policy's trade mode
    {"tradeMode", "tdMode"},
    {"tag", "tag"},
    {"stpMode", "stpMode"},
    {"takeProfitPrice", "tpTriggerPx", zq_core::domain::CarriedBy::Every, ExtraForm::TakeProfit},
    {"takeProfitPrice", "tpOrdPx", zq_core::domain::CarriedBy::Every, ExtraForm::TakeProfit},
    {"stopLossPrice", "slTriggerPx", zq_core::domain::CarriedBy::Every, ExtraForm::StopLoss},
    {"stopLossPrice", "slOrdPx", zq_core::domain::CarriedBy::Every, ExtraForm::MarketOrderPrice},
    {"takeProfit", "tpTriggerPx", zq_core::domain::CarriedBy::Every, ExtraForm::TakeProfit},
    {"takeProfit", "tpOrdPx", zq_core::domain::CarriedBy::Every, ExtraForm::TakeProfit},
    {"stopLoss", "slTriggerPx", zq_core::domain::CarriedBy::Every, ExtraForm::StopLoss},
    {"stopLoss", "slOrdPx", zq_core::domain::CarriedBy::Every, ExtraForm::MarketOrderPrice},
    {"takeProfitTriggerType", "tpTriggerPxType"},
    {"stopLossTriggerType", "slTriggerPxType"},
    {"tpslMode", "", zq_core::domain::CarriedBy::Every, ExtraForm::PartialMode},
    {"tgtCcy", "tgtCcy"},
    {"banAmend", "banAmend"},
    {"ccy", "ccy"},
    {"auto_borrow", "quickMgnType"},
    {"auto_repay", "quickMgnType"},
};
inline constexpr ExtraKeys option_order_extras = ExtraKeys(order_extras).first<21>();
inline constexpr ExtraKeys swap_order_extras = ExtraKeys(order_extras).subspan<3, 18>();
inline constexpr ExtraKeys swap_order_extras_with_ccy = ExtraKeys(order_extras).subspan<3, 19>();
inline constexpr ExtraKeys spot_order_extras = ExtraKeys(order_extras).subspan<4, 18>();
inline constexpr ExtraKeys spot_margin_order_extras = ExtraKeys(order_extras).subspan<4>();

// The instrument id of a pair on the policy's market (BTC-USDT-SWAP for the swaps).
std::string instrument_id(const zq_core::domain::CurrencyPair& pair, const OrderPolicy& policy);
// The instrument id of an order: the policy's namer with the order's extra parameters, else the pair's.
Result<std::string> instrument_id(const zq_core::domain::CurrencyPair& pair,
                                  const std::optional<zq_core::domain::ExtraParams>& extra_params,
                                  const OrderPolicy& policy);

// "sz" of `quantity` on `instrument` by the policy's size rule (contracts cut down to the instrument's "lotSz"),
// checked against the instrument's minimum size,
// maximum limit size and maximum market size: "The quantity is invalid: <quantity>, one contract value is: <ctVal>,
// so quantity must be greater than: <ctVal>" when outside; "The contract value is invalid: <ctVal>" (or the
// multiplier) for a zero or non-finite step. An option's quantity outside its bounds is refused in its own unit
// ("The quantity is invalid: 0.005, quantity must be within: 0.01, and: 50"), one that is no whole number of lots
// with "The quantity is invalid: 0.057, it must be a whole multiple of the option's lot, 0.01"; its upper bound is the
// maximum limit size (an amended order is a limit order).
Result<std::string> order_size(double quantity, const models::SymbolInfoResult& instrument, const OrderPolicy& policy);

// The placement's "sz". An option's: as order_size, bounded by the maximum market size for a market order and by the
// maximum limit size for any other. Another market's: by the policy's placement rule, in contracts cut down to the
// instrument's "lotSz" (5.37 contracts of 0.01 BTC for 0.0537 BTC on BTC-USDT-SWAP, whose lot is 0.01). LimitOrMarket
// refuses with "The quantity is invalid: <count>, so quantity must be greater than: <min size>" outside the size
// limits and "The market order quantity(Cont) is invalid: <count>, market order quantity must smaller than <max
// market size>" for a market order above its limit or an order type other than limit and market.
Result<std::string> placement_size(const zq_core::domain::OrderRequest& request,
                                   const models::SymbolInfoResult& instrument, const OrderPolicy& policy);

// The placement entry: "instId", "sz", "tdMode", "clOrdId" (when given), "px" (limit orders), "side", "posSide"
// (hedge mode, when the policy sends it: long for an opening buy or a reducing sell, short otherwise), "ordType"
// ("post_only" when post-only, a limit-maker order among them; a limit order "ioc" or "fok" for those times in
// force; "market", "limit", "conditional" for the stop types), the reduce-only form (outside hedge mode), then the
// policy's extra parameters in the table's order. Take-profit and stop-loss prices must be numbers ("The tp price
// is invalid: <text>", "The sl price is invalid: <text>") on the right side of the order's price (a take-profit may
// equal it, a stop-loss may not), unchecked at a price of 1.0 or -1.0 and on a market order priced 0 (a live market
// order carries no price); a "tpslMode" other than "partial" is refused ("OkxLinear takes tpslMode partial only:
// its take-profit and stop-loss act on what the order fills; got Full").
Result<platform::json::Value::Object> order_entry(const models::InstrumentTable& instruments,
                                                  const zq_core::domain::OrderRequest& request,
                                                  const OrderPolicy& policy);

// "sz" of a spot order: the quantity must lie within the minimum size and the maximum limit size ("The quantity
// is invalid: <quantity>, quantity must be within: <minSz>, and: <maxLmtSz>") and is cut toward zero to the
// decimals of the minimum size; a market buy must be worth at least 1 in the quote currency ("The quantity is
// invalid: <quantity>, in market order the quantity multiply market price must be more than 1.0") and is sized by
// the policy's market-buy rule. Numbers are written in their shortest form (1, 0.0001).
Result<std::string> spot_order_size(const zq_core::domain::OrderRequest& request,
                                    const models::spot::SymbolInfoResult& instrument, const OrderPolicy& policy);

// The spot placement entry: as the swap one with the size of spot_order_size, then the policy's fixed members
// ("ccy" from the side, "quickMgnType", "tgtCcy" "base_ccy" of a market buy sized in base currency), which the
// extra parameters may replace.
Result<platform::json::Value::Object> order_entry(const models::spot::InstrumentTable& instruments,
                                                  const zq_core::domain::OrderRequest& request,
                                                  const OrderPolicy& policy);

// The amendment entry: "instId", "newSz", "clOrdId" or "ordId", "newPx".
Result<platform::json::Value::Object> amend_entry(const models::InstrumentTable& instruments,
                                                  const zq_core::domain::ReplaceOrderRequest& request,
                                                  const OrderPolicy& policy);

// The cancellation entry: "clOrdId" or "ordId", and "instId"; "Currency pair is required" without a pair.
Result<platform::json::Value::Object> cancel_entry(const zq_core::domain::CancelOrderRequest& request,
                                                   const OrderPolicy& policy);

// The entries of a batch, each built by `build` (order_entry, amend_entry or cancel_entry); the first request that
// fails ends the batch with its error.
template <class Request, class Build>
Result<platform::json::Value::Array> batch_entries(const std::vector<Request>& requests, Build build) {
    platform::json::Value::Array entries;
    entries.reserve(requests.size());
    for (const auto& request : requests) {
        auto entry = build(request);
        if (!entry) return std::unexpected(std::move(entry.error()));
        entries.emplace_back(std::move(*entry));
    }
    return entries;
}

}  // namespace ri_vevizidav::okx
