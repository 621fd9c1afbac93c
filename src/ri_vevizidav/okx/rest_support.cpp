/*
 * Supplies the shared steps of the OKX REST operations: turning failures into GeneralError,
 * building the pending-orders query, and fetching balances and instrument lists. An ExchangeError
 * is wrapped by request_failure, and reading errors get there through parse_failure, while
 * check_limit refuses with a bare message. A request builds its address, awaits the GET, logs the
 * raw reply and only then has it read; a failure at one step ends it there. No state is kept
 * between calls, so whatever a coroutine takes by reference or view must stay alive until its
 * await completes.
 */
#include "ri_vevizidav/okx/rest_support.h"

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx {

namespace json = platform::json;

GeneralError request_failure(zq_core::domain::ExchangeError error) {
    return zq_core::domain::to_general_error(std::move(error));
}

GeneralError parse_failure(std::string_view prefix, std::string_view what) {
    std::string message(prefix);
    message.append(what);
    return request_failure(zq_core::domain::ExchangeError::parsing_error(std::move(message)));
}

GeneralError parse_failure(std::string_view prefix, const json::Error& error) {
    return parse_failure(prefix, reader_error_text(error));
}

void log_raw_response(std::string_view target, std::string_view name,
                      const zq_core::client::rest::RestResponse& response) {
    KN_LOG_DEBUG(target, "Raw response from [{}]: {}", name, platform::text::display(response));
}

// Unreadable text and values above 255 share the message built at the end, while values that fit a
// byte but miss 1 to max return the range refusal. With max 100, "300" gives the parse message,
// "150" and "0" the refusal, and "+20" gives 20.
Result<std::uint8_t> check_limit(std::string_view value, std::uint8_t max, std::string_view refusal) {
    auto number = zq_core::utils::parse_u64_text(value);
    std::string failure;
    // The 255 test has to come before the range test; otherwise "300" would be answered with the
    // range refusal.
    if (!number) {
        failure = number.error();
    } else if (*number > 255) {
        failure = "number too large to fit in target type";
    } else if (*number < 1 || *number > max) {
        if (!refusal.empty()) return std::unexpected(GeneralError(std::string(refusal)));
        return std::unexpected(
            GeneralError("Invalid limit request params input, must within 1 to " + std::to_string(max) + "!"));
    } else {
        // The cast loses nothing, as the number is at most max, itself a byte.
        return static_cast<std::uint8_t>(*number);
    }
    std::string message = "Unable to parse limit value: ";
    platform::text::write_str_debug(message, value);
    message.append(", error: ");
    message.append(failure);
    return std::unexpected(GeneralError(std::move(message)));
}

Task<std::vector<zq_core::domain::UnifiedBalance>> get_balances(Route route,
                                                                std::optional<std::vector<std::string>> currencies,
                                                                zq_core::domain::Exchange exchange) {
    // get_records receives only a pointer to this map, so it lives in the coroutine frame until
    // the await ends.
    QueryLists lists;
    // A given but empty vector still creates the "ccy" key, with an empty list.
    if (currencies) lists["ccy"] = std::move(*currencies);
    auto answer = co_await get_records<models::GetBalanceResult>(route, "/api/v5/account/balance", nullptr, &lists,
                                                                 "get_account_balance", "Get Balance",
                                                                 "Unable to parse balance: ");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_balance(answer->result, exchange);
}

// The two instrument keys come from the arguments alone. Since neither is among the filters, an
// extra named "instType" is ignored, just like an unknown key.
Result<QueryParams> open_order_query(std::optional<std::string> inst_id, std::string_view inst_type,
                                     const std::optional<zq_core::domain::ExtraParams>& extra_params,
                                     std::string_view limit_refusal) {
    // The filters a caller may give, passed as written.
    static constexpr std::string_view filters[] = {"uly", "instFamily", "ordType", "state", "after", "before"};
    QueryParams params;
    if (inst_id) params["instId"] = std::move(*inst_id);
    params["instType"] = std::string(inst_type);
    if (!extra_params) return params;
    for (const std::string_view key : filters) {
        const auto found = extra_params->find(std::string(key));
        if (found != extra_params->end()) params[std::string(key)] = found->second;
    }
    const auto limit = extra_params->find("limit");
    if (limit != extra_params->end()) {
        // Only the verdict of the check is used: a bad limit fails the whole query, and a good one
        // is sent as the caller's own text, so "+20" is not rewritten to "20".
        auto checked = check_limit(limit->second, 100, limit_refusal);
        if (!checked) return std::unexpected(std::move(checked.error()));
        params["limit"] = limit->second;
    }
    return params;
}

boost::asio::awaitable<std::expected<zq_core::client::rest::RestResponse, GeneralError>> request_symbol_info(
    const RestClient& client, std::string_view host, zq_core::domain::Environment environment,
    std::string_view inst_type, std::string_view target, std::string_view inst_family, bool log_address) {
    QueryParams params{{"instType", std::string(inst_type)}};
    // An empty family means no family filter, so the key is left out rather than sent empty.
    if (!inst_family.empty()) params.emplace("instFamily", std::string(inst_family));
    auto uri = build_url(host, "/api/v5/public/instruments", &params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    if (log_address) KN_LOG_INFO(target, "Base url: {}", address);
    std::optional<zq_core::client::rest::HeaderParams> extra(environment_params(environment));
    std::string description = "Get Symbol Info";
    auto reply = co_await client.get(std::move(address), std::nullopt, std::move(extra), "get_symbol_info",
                                     std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    // Logged before anyone parses it, so an answer that later fails to read is still in the log.
    log_raw_response(target, "get_symbol_info", *reply);
    co_return std::move(*reply);
}

// Only logs: load_instruments carries on to the fetch afterwards, so a bad cache entry does not
// fail the caller.
void log_unreadable_cache(std::string_view target, const std::string& key, const json::Error& error) {
    KN_LOG_WARN(target, "Cached symbol info under {} does not read ({}); fetching it again", key,
                platform::text::display(error));
}

}  // namespace ri_vevizidav::okx
