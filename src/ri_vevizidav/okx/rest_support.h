#pragma once

// What every OKX REST operation does around its request, for every OKX market: the client type, reading an
// answer (a ParsingError with the operation's prefix when it does not read, or holds no item where one is
// taken), judging single orders by their own verdict, the "limit" parameter, the raw-response log line, and
// the instrument list shared through the cache.

#include <cstdint>
#include <expected>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "platform/json/json.h"
#include "ri_vevizidav/okx/endpoints.h"
#include "ri_vevizidav/okx/error_handler.h"
#include "ri_vevizidav/okx/headers_builder.h"
#include "ri_vevizidav/okx/models/conversion.h"
#include "ri_vevizidav/okx/models/response.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::okx {

using zq_core::domain::GeneralError;
template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, HeadersBuilderOkx>;

// The failure of a REST call, wrapped.
GeneralError request_failure(zq_core::domain::ExchangeError error);
// A ParsingError "<prefix><what went wrong>", wrapped.
GeneralError parse_failure(std::string_view prefix, std::string_view what);
// A ParsingError "<prefix>" + reader_error_text(error), wrapped.
GeneralError parse_failure(std::string_view prefix, const platform::json::Error& error);

// The DEBUG event "Raw response from [<name>]: <response>" under the market's target.
void log_raw_response(std::string_view target, std::string_view name,
                      const zq_core::client::rest::RestResponse& response);

// The answer read as the envelope of T. `per_entry`: the answer may carry a top-level code 1 or 2 (its entries
// carry their own verdicts); any other answer with a code that is not 0 fails with that code's error.
template <class T>
Result<models::Response<T>> read_answer(const zq_core::client::rest::RestResponse& response, std::string_view prefix,
                                        bool per_entry = false) {
    auto read = platform::json::from_str<models::Response<T>>(response.content);
    if (!read) return std::unexpected(parse_failure(prefix, read.error()));
    const bool passed = read->ret_code == 0 || (per_entry && (read->ret_code == 1 || read->ret_code == 2));
    if (!passed) {
        if (auto error = error_for_code(read->ret_code, read->ret_msg.value_or(std::string()))) {
            return std::unexpected(request_failure(std::move(*error)));
        }
    }
    return std::move(*read);
}

// The first item of an answer, which must have one.
template <class T>
Result<T> first_item(models::Response<T> answer, std::string_view prefix) {
    if (answer.result.empty()) return std::unexpected(parse_failure(prefix, "the answer holds no data"));
    return std::move(answer.result.front());
}

// A single order's acknowledgement, failed with OKX's verdict on it when that is not "0".
template <class Entry>
Result<Entry> accepted(Entry entry) {
    if (auto error = entry_error(models::entry_code(entry), models::entry_message(entry))) {
        return std::unexpected(request_failure(std::move(*error)));
    }
    return entry;
}

// Where one client's requests go: its REST connection, host, environment and log target.
struct Route {
    const RestClient& rest;
    std::string_view host;
    zq_core::domain::Environment environment;
    std::string_view target;
};

// A signed POST of `payload` (an order entry or a list of them) to `path`, answered by entries of Entry: OKX's
// verdicts on single orders are left in the entries (`accepted`, `models::to_batch_outcomes`).
template <class Entry, class Payload>
Task<models::Response<Entry>> post_orders(Route route, std::string_view path, Payload payload, std::string_view name,
                                          std::string description, std::string_view parse_prefix) {
    auto uri = build_url(route.host, path);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<platform::json::Value> body(platform::json::Value(std::move(payload)));
    std::optional<zq_core::client::rest::HeaderParams> extra(environment_params(route.environment));
    auto reply =
        co_await route.rest.post(std::move(address), std::move(body), std::move(extra), name, std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    log_raw_response(route.target, name, *reply);
    co_return read_answer<Entry>(*reply, parse_prefix, true);
}

// A signed GET of `path` with the query parameters, answered by records of T.
template <class T>
Task<models::Response<T>> get_records(Route route, std::string_view path, const QueryParams* params,
                                      const QueryLists* lists, std::string_view name, std::string description,
                                      std::string_view parse_prefix) {
    auto uri = build_url(route.host, path, params, lists);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<zq_core::client::rest::HeaderParams> extra(environment_params(route.environment));
    auto reply =
        co_await route.rest.get(std::move(address), std::nullopt, std::move(extra), name, std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    log_raw_response(route.target, name, *reply);
    co_return read_answer<T>(*reply, parse_prefix);
}

// The single acknowledgement of an order answer, failed with OKX's verdict on it.
template <class Entry>
Result<Entry> single_entry(Result<models::Response<Entry>> answer, std::string_view prefix) {
    if (!answer) return std::unexpected(std::move(answer.error()));
    auto first = first_item(std::move(*answer), prefix);
    if (!first) return std::unexpected(std::move(first.error()));
    return accepted(std::move(*first));
}

// "limit": 1 to 100 ("+" and leading zeros allowed, sent as written). "Unable to parse limit value: <quoted>,
// error: <reason>" for text that is not a number up to 255; outside the range `refusal`, or by default "Invalid
// limit request params input, must within 1 to <max>!".
Result<std::uint8_t> check_limit(std::string_view value, std::uint8_t max = 100, std::string_view refusal = {});

// The account's balances ("/api/v5/account/balance"), one per currency; `currencies` sent as "ccy" (BTC,ETH).
Task<std::vector<zq_core::domain::UnifiedBalance>> get_balances(Route route,
                                                                std::optional<std::vector<std::string>> currencies,
                                                                zq_core::domain::Exchange exchange);

// The pending-orders query ("/api/v5/trade/orders-pending"): "instId" when given, "instType", and the caller's
// "uly", "instFamily", "ordType", "state", "after", "before" and "limit" (check_limit, with `limit_refusal`) as
// written; no other key.
Result<QueryParams> open_order_query(std::optional<std::string> inst_id, std::string_view inst_type,
                                     const std::optional<zq_core::domain::ExtraParams>& extra_params,
                                     std::string_view limit_refusal = {});

// The answer of "/api/v5/public/instruments" for `inst_type` (of one instrument family, "instFamily", when one is
// given), logged under `target` and not yet read; with `log_address`, the INFO event "Base url: <address>" before
// the request.
boost::asio::awaitable<std::expected<zq_core::client::rest::RestResponse, GeneralError>> request_symbol_info(
    const RestClient& client, std::string_view host, zq_core::domain::Environment environment,
    std::string_view inst_type, std::string_view target, std::string_view inst_family = {}, bool log_address = false);

// The WARN event of a cached instrument list that does not read and is fetched again.
void log_unreadable_cache(std::string_view target, const std::string& key, const platform::json::Error& error);

// The instrument list of `inst_type`, read as records of `Record` (each market's instrument record).
template <class Record = models::SymbolInfoResult>
Task<models::Response<Record>> get_symbol_info(const RestClient& client, std::string_view host,
                                               zq_core::domain::Environment environment, std::string_view inst_type,
                                               std::string_view target, std::string_view inst_family = {},
                                               bool log_address = false) {
    auto reply = co_await request_symbol_info(client, host, environment, inst_type, target, inst_family, log_address);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_answer<Record>(*reply, "Unable to parse symbol info result: ");
}

// The instrument list kept in `cache` under `key`, or fetched with get_symbol_info and stored there. A cached text
// that does not read is logged at WARN, fetched again and replaced. With `families`, one request per family in
// the given order, one after the other; their lists are stored as one (the first answer's code and message) once
// every family has answered, so a failing family stores nothing. `log_address` as for request_symbol_info.
template <class Record = models::SymbolInfoResult>
Task<std::vector<Record>> load_instruments(const RestClient& client, std::string_view host,
                                           zq_core::domain::Environment environment, std::string_view inst_type,
                                           zq_core::domain::Cache& cache, const std::string& key,
                                           std::string_view target, std::span<const std::string_view> families = {},
                                           bool log_address = false) {
    auto cached = cache.get(key);
    if (!cached) co_return std::unexpected(std::move(cached.error()));
    if (*cached) {
        auto read = platform::json::from_str<models::Response<Record>>(**cached);
        if (read) co_return std::move(read->result);
        log_unreadable_cache(target, key, read.error());
    }
    std::string_view first_family;
    if (!families.empty()) first_family = families.front();
    auto fetched =
        co_await get_symbol_info<Record>(client, host, environment, inst_type, target, first_family, log_address);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    for (std::size_t i = 1; i < families.size(); ++i) {
        auto more =
            co_await get_symbol_info<Record>(client, host, environment, inst_type, target, families[i], log_address);
        if (!more) co_return std::unexpected(std::move(more.error()));
        fetched->result.insert(fetched->result.end(), std::make_move_iterator(more->result.begin()),
                               std::make_move_iterator(more->result.end()));
    }
    auto stored = cache.set(key, platform::json::to_string(*fetched));
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    co_return std::move(fetched->result);
}

}  // namespace ri_vevizidav::okx
