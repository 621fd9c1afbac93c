#pragma once

// The step every Binance REST operation shares: one request on a client's REST connection, its raw answer logged
// under the market's target, and reading the answer into a record.

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/error.h"
#include "ri_vevizidav/binance/headers_builder.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::binance {

using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, HeadersBuilderBinance>;

enum class Method { Get, Post, Put, Delete };
enum class RawLog { Debug, Info };

// The answer, logged on `log_target` as "Raw response from [<name>]: ..." at `level`, or the REST layer's error,
// wrapped.
boost::asio::awaitable<std::expected<zq_core::client::rest::RestResponse, zq_core::domain::GeneralError>> send(
    const RestClient& rest, Method method, std::string url, std::string_view name, std::string description,
    std::string_view log_target, RawLog level = RawLog::Debug);

// A ParsingError "Unable to parse <what>: <reader's description>", wrapped.
zq_core::domain::GeneralError parse_failure(std::string_view what, const platform::json::Error& error);

template <class T>
std::expected<T, zq_core::domain::GeneralError> read_body(const zq_core::client::rest::RestResponse& response,
                                                          std::string_view what) {
    auto read = platform::json::from_str<T>(response.content);
    if (!read) return std::unexpected(parse_failure(what, read.error()));
    return std::move(*read);
}

}  // namespace ri_vevizidav::binance
