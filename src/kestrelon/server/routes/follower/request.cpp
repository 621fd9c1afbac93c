/*
 * Turns the JSON body of a creation into typed values, field by field, and stops at the first
 * field that does not read. The request's reader hands the nested settings object to
 * `read_params`, so a failure inside it returns by the same path as one of its own fields.
 */
#include "kestrelon/server/routes/follower/request.h"

namespace kestrelon::server {

namespace {

// Passed along with the field names, so that a failure says which of the two objects it was found
// in.
constexpr std::string_view kParams = "Params";
constexpr std::string_view kRequest = "CreateFollowerRequest";

}  // namespace

lenient::Read<Params> read_params(platform::json::ValueRef value) {
    using namespace lenient;
    // Tested before a field is looked up: a missing value and one of another type both end here.
    if (!value || !value.is_object()) return std::unexpected(expected_type(kParams, value));
    Params params;
    // The order of the reads decides what the caller is told: with a bad `exchange` and a bad
    // `symbol`, the exchange alone is reported.
    auto exchange = read_field<Exchange>(value, "exchange", kParams, read_exchange);
    if (!exchange) return std::unexpected(std::move(exchange.error()));
    params.exchange = *exchange;
    auto symbol = read_field<CurrencyPair>(value, "symbol", kParams, read_currency_pair);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    params.symbol = std::move(*symbol);
    auto capital = read_field<double>(value, "initialCapital", kParams, read_double);
    if (!capital) return std::unexpected(std::move(capital.error()));
    params.initial_capital = *capital;
    auto stop_loss = read_field<double>(value, "copyStopLoss", kParams, read_double);
    if (!stop_loss) return std::unexpected(std::move(stop_loss.error()));
    params.copy_stop_loss = *stop_loss;
    auto inverse = read_field<bool>(value, "inverse", kParams, read_bool);
    if (!inverse) return std::unexpected(std::move(inverse.error()));
    params.inverse = *inverse;
    auto interval = read_field<std::uint64_t>(value, "activeOrderInterval", kParams, read_u64);
    if (!interval) return std::unexpected(std::move(interval.error()));
    params.active_order_interval = *interval;
    return params;
}

lenient::Read<CreateFollowerRequest> read_create_follower_request(platform::json::ValueRef value) {
    using namespace lenient;
    if (!value || !value.is_object()) return std::unexpected(expected_type(kRequest, value));
    CreateFollowerRequest request;
    auto secret = read_field<std::string>(value, "secretId", kRequest, read_text);
    if (!secret) return std::unexpected(std::move(secret.error()));
    request.secret_id = std::move(*secret);
    auto copy_trade = read_field<std::string>(value, "copyTradeId", kRequest, read_text);
    if (!copy_trade) return std::unexpected(std::move(copy_trade.error()));
    request.copy_trade_id = std::move(*copy_trade);
    auto params = read_field<Params>(value, "parameters", kRequest, read_params);
    if (!params) return std::unexpected(std::move(params.error()));
    request.parameters = std::move(*params);
    return request;
}

}  // namespace kestrelon::server
