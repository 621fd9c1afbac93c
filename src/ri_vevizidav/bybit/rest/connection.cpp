#include "ri_vevizidav/bybit/rest/connection.h"

#include "platform/log/log.h"
#include "platform/net/http/endpoint_overrides.h"
#include "platform/text/display.h"
#include "platform/text/excerpt.h"
#include "platform/text/float.h"

namespace ri_vevizidav::bybit::rest {

Result<Connection> Connection::open(const Market& market, std::string api_key, std::string api_secret,
                                    zq_core::domain::Environment environment, const std::string& client_id,
                                    std::optional<std::uint64_t> recv_window, ClientSettings settings) {
    // A malformed override setting would send this client's requests to the real exchange.
    if (auto overrides = platform::net::http::check_endpoint_overrides(); !overrides) {
        return std::unexpected(GeneralError(std::move(overrides.error())));
    }
    std::string base_url;
    if (settings.rest_host) {
        base_url = std::move(*settings.rest_host);
    } else {
        auto host = get_url(market.api_type, environment, EndpointKind::Rest);
        if (!host) return std::unexpected(std::move(host.error()));
        base_url = std::string(*host);
    }
    ExchangeErrorHandler handler(false, client_id, market.exchange);
    HeadersBuilderBybit builder(market.api_type, std::move(api_key), std::move(api_secret),
                                recv_window.value_or(HeadersBuilderBybit::default_recv_window));
    RestClient rest_client(std::move(handler), std::move(builder), std::move(settings.rest));
    return Connection(market, std::move(rest_client), std::move(base_url));
}

Result<std::string> Connection::url(std::string_view path, const QueryParams* params) const {
    return build_url(base_url_, path, params);
}

Task<RestResponse> Connection::get(std::string_view path, const QueryParams* params, std::string_view name,
                                   std::string description) const {
    auto uri = url(path, params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<HeaderParams> no_headers;
    auto reply = co_await rest_client_.get(std::move(address), std::nullopt, std::move(no_headers), name,
                                           std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    log_raw_response(name, *reply);
    co_return std::move(*reply);
}

Task<RestResponse> Connection::post(std::string_view path, platform::json::Value body,
                                    std::optional<HeaderParams> headers, std::string_view name,
                                    std::string description) const {
    auto uri = url(path);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<platform::json::Value> payload(std::move(body));
    auto reply = co_await rest_client_.post(std::move(address), std::move(payload), std::move(headers), name,
                                            std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    log_raw_response(name, *reply);
    co_return std::move(*reply);
}

void Connection::log_raw_response(std::string_view name, const RestResponse& response) const {
    KN_LOG_DEBUG(market_->log_target, "Raw response from [{}]: {}", name, platform::text::display(response));
}

std::string float_text(double value) { return platform::text::float_display(value); }

GeneralError request_failure(zq_core::domain::ExchangeError error) {
    return zq_core::domain::to_general_error(std::move(error));
}

GeneralError parse_failure(std::string_view what, const platform::json::Error& error) {
    std::string message = "Unable to parse ";
    message.append(what);
    message.append(": ");
    message.append(platform::text::excerpt(platform::text::display(error)));  // a reader may quote a value
    return request_failure(zq_core::domain::ExchangeError::parsing_error(std::move(message)));
}

GeneralError not_supported(const Market& market, std::string_view operation) {
    return GeneralError(platform::text::debug(market.exchange) + " does not support " + std::string(operation));
}

GeneralError not_implemented(const Market& market, std::string_view operation) {
    return GeneralError(platform::text::debug(market.exchange) + " has yet to implement " + std::string(operation));
}

}  // namespace ri_vevizidav::bybit::rest
