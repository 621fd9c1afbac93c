#include "ri_vevizidav/binance/rest_call.h"

#include "platform/log/log.h"
#include "platform/text/display.h"

namespace ri_vevizidav::binance {

boost::asio::awaitable<std::expected<zq_core::client::rest::RestResponse, zq_core::domain::GeneralError>> send(
    const RestClient& rest, Method method, std::string url, std::string_view name, std::string description,
    std::string_view log_target, RawLog level) {
    std::optional<zq_core::client::rest::HeaderParams> no_extra;
    zq_core::client::rest::RestResult reply;
    switch (method) {
        case Method::Get:
            reply = co_await rest.get(std::move(url), std::nullopt, std::move(no_extra), name, std::move(description));
            break;
        case Method::Post:
            reply = co_await rest.post(std::move(url), std::nullopt, std::move(no_extra), name, std::move(description));
            break;
        case Method::Put:
            reply = co_await rest.put(std::move(url), std::nullopt, std::move(no_extra), name, std::move(description));
            break;
        case Method::Delete:
            reply =
                co_await rest.delete_(std::move(url), std::nullopt, std::move(no_extra), name, std::move(description));
            break;
    }
    if (!reply) co_return std::unexpected(zq_core::domain::to_general_error(std::move(reply.error())));
    if (level == RawLog::Info) {
        KN_LOG_INFO(log_target, "Raw response from [{}]: {}", name, platform::text::display(*reply));
    } else {
        KN_LOG_DEBUG(log_target, "Raw response from [{}]: {}", name, platform::text::display(*reply));
    }
    co_return std::move(*reply);
}

zq_core::domain::GeneralError parse_failure(std::string_view what, const platform::json::Error& error) {
    std::string message = "Unable to parse ";
    message.append(what);
    message.append(": ");
    message.append(platform::text::display(error));
    return zq_core::domain::to_general_error(zq_core::domain::ExchangeError::parsing_error(std::move(message)));
}

}  // namespace ri_vevizidav::binance
