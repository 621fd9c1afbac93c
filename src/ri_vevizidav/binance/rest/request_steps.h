#pragma once

// The request steps every Binance client shares beside its connection (connection.h): number texts, batch
// parameters, naming an order to amend, the stop types of a placement, the USD-M order entry with a venue's order
// texts as data (`FuturesOrderPolicy`: Binance's, MEXC's, Bitmart's), the checks of a cancel batch and the per-entry
// reading of a batch answer.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/error_handler.h"
#include "ri_vevizidav/binance/models/order_text.h"
#include "ri_vevizidav/binance/models/unified_order.h"
#include "ri_vevizidav/binance/rest/connection.h"
#include "ri_vevizidav/binance/signing.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/placement_extras.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::binance {

// One entry of a batch answer: the order, or the error Binance reported for that entry.
template <class Entry>
using BatchOutcomes = std::vector<std::expected<zq_core::domain::UnifiedOrder<Entry>, zq_core::domain::ExchangeError>>;

// A number sent as text: the shortest decimal that reads back to the value, never in exponent form.
std::string float_text(double value);

// A batch parameter: the parameter maps as a JSON array of objects of text values.
std::string batch_text(const std::vector<QueryParams>& items);

// Names the order to amend: "origClientOrderId" when `client_order_id` is present or `order_id` is a client id,
// else "orderId".
void name_amended_order(QueryParams& params, const zq_core::domain::ReplaceOrderRequest& request);

// A market's texts of the four stop orders: a buy triggered up or a sell triggered down is a stop, the other two
// are take-profits; the market texts for StopMarket, the limit ones for StopLimit.
struct StopTypeTexts {
    std::string_view stop_market;
    std::string_view take_profit_market;
    std::string_view stop_limit;
    std::string_view take_profit_limit;
};
inline constexpr StopTypeTexts futures_stop_types{"STOP_MARKET", "TAKE_PROFIT_MARKET", "STOP", "TAKE_PROFIT"};
inline constexpr StopTypeTexts spot_stop_types{"STOP_LOSS", "TAKE_PROFIT", "STOP_LOSS_LIMIT", "TAKE_PROFIT_LIMIT"};
// The core's names of the kinds ("StopMarket" whichever way a stop triggers): the venues that take the core's texts
// (MEXC's and Bitmart's futures).
inline constexpr StopTypeTexts core_stop_types{"StopMarket", "StopMarket", "StopLimit", "StopLimit"};

// The text of a StopMarket or StopLimit order among `texts`.
std::string_view stop_type(const zq_core::domain::OrderType& type, zq_core::domain::OrderSide side,
                           const StopTypeTexts& texts);

// How a venue of Binance's futures request form writes an order: the texts of its side, time in force and market
// and limit types are those the order vocabulary gives `exchange` (zq_core/domain/order_vocabulary.h: "SELL",
// "MARKET", "GTX" on Binance; "Sell", "Market", "PostOnly" on MEXC and Bitmart), its stop types are `stop_types`.
struct FuturesOrderPolicy {
    zq_core::domain::Exchange exchange;
    StopTypeTexts stop_types;
    // Whether a stop-limit order names its time in force as a limit order does (false: it names none).
    bool stop_limit_time_in_force;
};

// The order-type parameters of a futures placement: "type" (market, limit or the policy's stop type), with
// "price" for the limit kinds, "timeInForce" for a limit order (post-only when the request is, else the request's)
// and a limit-maker one (post-only), and "stopPrice" for the stops. Other kinds add nothing.
void add_order_type_params(QueryParams& params, const zq_core::domain::OrderRequest& request,
                           const FuturesOrderPolicy& policy);

// Refuses the kinds no futures placement of Binance's request form takes: "Invalid order type: BlockTrade".
std::expected<void, zq_core::domain::GeneralError> refuse_block_trade(zq_core::domain::OrderTypeKind kind);

// The parameters of a USD-M-form placement once the venue's checks settled the symbol sent and the quantity:
// "newClientOrderId" when given, "symbol", "side", "positionSide" ("BOTH" with "reduceOnly" when reduce-only, or
// in hedge mode "LONG"/"SHORT" for the position the order acts on), "quantity", the order-type parameters and the
// caller's placement extras (add_placement_extras).
std::expected<QueryParams, zq_core::domain::GeneralError> usdm_order_params(
    const zq_core::domain::OrderRequest& request, std::string symbol, double quantity,
    const FuturesOrderPolicy& policy);

// How the checks' messages write their numbers: in their debug form (1.0, 1e-5) or their display form (1, 0.00001).
enum class NumberForm : std::uint8_t { Debug, Display };

// head + a + middle + b (+ tail + c), the numbers in their debug form (1.0, 1e-5): the checks' messages.
zq_core::domain::GeneralError message_with_numbers(std::string_view head, double a, std::string_view middle, double b,
                                                   std::string_view tail = {}, std::optional<double> c = std::nullopt);
// The same with the numbers in `form`.
zq_core::domain::GeneralError message_with_numbers(NumberForm form, std::string_view head, double a,
                                                   std::string_view middle, double b, std::string_view tail = {},
                                                   std::optional<double> c = std::nullopt);

// Market and stop-market orders: the kinds MARKET_LOT_SIZE bounds.
bool is_market(zq_core::domain::OrderTypeKind kind);

// A market (or stop-market) order whose value the client checks against the symbol's minimum order value needs its
// price, the estimate the check uses: one that is not a finite number above zero is refused before sending ("A
// market order's value (quantity x price) is checked against the minimum order value of BTCUSDT: its price must
// be a finite number above zero, got 0.0").
std::expected<void, zq_core::domain::GeneralError> refuse_unpriced_market(const zq_core::domain::OrderRequest& request,
                                                                          std::string_view symbol);

// The quantity truncated to a whole multiple of the step ("Invalid stepSize of <symbol>: ..." when the step has no
// decimal count).
std::expected<double, zq_core::domain::GeneralError> truncated_quantity(double quantity, double step_size,
                                                                        std::string_view symbol);

// What a market client answers for an operation its market does not offer: the exchange's debug name and
// `ending` ("BinanceOption does not support replace_order").
zq_core::domain::GeneralError not_offered(zq_core::domain::Exchange exchange, std::string_view ending);

// The open-orders filters a caller may give on the markets that take them.
inline constexpr std::string_view open_order_filter_keys[] = {"orderId", "startTime", "endTime", "orderLinkId",
                                                              "limit"};

// Copies the open-orders filters among `keys` from the caller's extras; "limit", when it is one of them, must be
// a whole number from 1 to 1000 ("Unable to parse limit value: \"<text>\", error: <reason>", "Invalid limit
// request params input, only 1 to 1000 are valid!") and is sent as written.
std::expected<void, zq_core::domain::GeneralError> copy_open_order_filters(
    QueryParams& params, const zq_core::domain::ExtraParams& extra_params, std::span<const std::string_view> keys);

// The extras a futures placement of Binance's request form sends, each under its own name: the answer form, and a
// stop's settings (its trigger over the order type's, its close-all, the price its trigger watches, its price
// protection), which a plain order has no use for: a market order with a "stopPrice" would fill at once. No order
// endpoint of Binance's takes a take-profit or stop-loss with an order, and the client sends no order kind of the
// extras' ("type": a stop is the order's own type; a trailing stop's "activationPrice" and "callbackRate"): each is
// refused before sending.
inline constexpr zq_core::domain::PlacementExtra futures_placement_extras[] = {
    {"newOrderRespType", "newOrderRespType"},
    {"stopPrice", "stopPrice", zq_core::domain::CarriedBy::Stop},
    {"closePosition", "closePosition", zq_core::domain::CarriedBy::Stop},
    {"workingType", "workingType", zq_core::domain::CarriedBy::Stop},
    {"priceProtect", "priceProtect", zq_core::domain::CarriedBy::Stop},
};

// Copies the extras of `table` the order carries into `params`, each under its field as given (put_extras), over what
// the order set.
void copy_placement_extras(QueryParams& params, const zq_core::domain::OrderRequest& request,
                           zq_core::domain::PlacementExtras table);

// Copies the extras of futures_placement_extras the order carries, over what the order set. A stop that closes the
// whole position ("closePosition" "true") names no quantity; one that would also go out reduce-only is refused
// ("closePosition \"true\" closes the whole position and cannot be combined with reduce_only").
std::expected<void, zq_core::domain::GeneralError> add_placement_extras(QueryParams& params,
                                                                        const zq_core::domain::OrderRequest& request);

// The parameters of a cancel batch: "symbol" and "orderIdList" or "origClientOrderIdList". Every entry must name
// the same pair and its order by the same kind of id, else the entry is named in the refusal. `requests` is not
// empty.
std::expected<QueryParams, zq_core::domain::GeneralError> cancel_batch_params(
    const std::vector<zq_core::domain::CancelOrderRequest>& requests, zq_core::domain::Exchange exchange,
    std::string_view log_target);

// One outcome per element of a batch answer: a {"code","msg"} entry is that entry's error; any other element must
// read as a Record (else the whole answer fails "Unable to parse order: ..."), whose stop trigger is filled and
// which `convert` turns into the unified order or that entry's error.
template <class Record, class Convert>
std::expected<BatchOutcomes<Record>, zq_core::domain::GeneralError> read_batch_outcomes(
    const zq_core::client::rest::RestResponse& reply, Convert convert) {
    namespace json = platform::json;
    auto document = json::parse(reply.content);
    if (!document) return std::unexpected(parse_failure("order", document.error(), reason_cut));
    const json::ValueRef root = document->root();
    if (!root.is_array()) {
        auto not_list = json::from_str<std::vector<Record>>(reply.content);
        return std::unexpected(parse_failure("order", not_list.error(), reason_cut));
    }
    BatchOutcomes<Record> out;
    out.reserve(root.size());
    for (json::ValueRef element : root) {
        if (element.is_object() && element.size() == 2) {
            if (auto refused = json::from_value<Error>(element)) {
                out.emplace_back(std::unexpected(error_from_code(refused->code, std::move(refused->msg))));
                continue;
            }
        }
        auto record = json::from_value<Record>(element);
        if (!record) return std::unexpected(parse_failure("order", record.error(), reason_cut));
        models::complete_order_type(*record);
        out.emplace_back(convert(std::move(*record)));
    }
    return out;
}

}  // namespace ri_vevizidav::binance
