#pragma once

// The request steps of every OKX REST operation, on the market's connection (connection.h): reading an answer as
// OKX's envelope (a ParsingError with the operation's prefix when it does not read, or holds no item where one is
// taken), judging single orders by their own verdict, and the two request forms the operations use (a GET of
// records, a POST of order entries).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/json.h"
#include "ri_vevizidav/okx/error_handler.h"
#include "ri_vevizidav/okx/models/conversion.h"
#include "ri_vevizidav/okx/models/response.h"
#include "ri_vevizidav/okx/rest/connection.h"

namespace ri_vevizidav::okx {

// The prefixes of the parse failures of order answers and of cancellation answers.
inline constexpr std::string_view order_prefix = "Unable to parse order: ";
inline constexpr std::string_view cancel_prefix = "Unable to parse cancel order: ";

// A ParsingError "<prefix><what went wrong>", wrapped.
GeneralError parse_failure(std::string_view prefix, std::string_view what);
// A ParsingError "<prefix>" + reader_error_text(error), wrapped.
GeneralError parse_failure(std::string_view prefix, const platform::json::Error& error);

// The answer read as the envelope of T (`Answer`: the envelope of a list read record by record). `per_entry`: the
// answer may carry a top-level code 1 or 2 (its entries carry their own verdicts); any other answer with a code that
// is not 0 fails with that code's error.
template <class T, class Answer = models::Response<T>>
Result<Answer> read_answer(const RestResponse& response, std::string_view prefix, bool per_entry = false) {
    auto read = platform::json::from_str<Answer>(response.content);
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

// The single acknowledgement of an order answer, failed with OKX's verdict on it.
template <class Entry>
Result<Entry> single_entry(Result<models::Response<Entry>> answer, std::string_view prefix) {
    if (!answer) return std::unexpected(std::move(answer.error()));
    auto first = first_item(std::move(*answer), prefix);
    if (!first) return std::unexpected(std::move(first.error()));
    return accepted(std::move(*first));
}

// A signed POST of `payload` (an order entry or a list of them) to `path`, answered by entries of Entry: OKX's
// verdicts on single orders are left in the entries (`accepted`, `models::to_batch_outcomes`).
template <class Entry, class Payload>
Task<models::Response<Entry>> post_orders(const Connection& connection, std::string_view path, Payload payload,
                                          std::string_view name, std::string description,
                                          std::string_view parse_prefix) {
    auto uri = connection.url(path);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    platform::json::Value body(std::move(payload));
    auto reply = co_await connection.post(std::move(address), std::move(body), name, std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_answer<Entry>(*reply, parse_prefix, true);
}

// A signed GET of `path` with the query parameters, answered by records of T (in `Answer`, read_answer's).
template <class T, class Answer = models::Response<T>>
Task<Answer> get_records(const Connection& connection, std::string_view path, const QueryParams* params,
                         const QueryLists* lists, std::string_view name, std::string description,
                         std::string_view parse_prefix) {
    auto uri = connection.url(path, params, lists);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    auto reply = co_await connection.get(std::move(address), name, std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_answer<T, Answer>(*reply, parse_prefix);
}

}  // namespace ri_vevizidav::okx
