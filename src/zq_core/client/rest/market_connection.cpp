#include "zq_core/client/rest/market_connection.h"

#include "platform/json/debug.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/excerpt.h"

namespace zq_core::client::rest {

domain::GeneralError request_failure(domain::ExchangeError error) { return domain::to_general_error(std::move(error)); }

domain::GeneralError parse_failure_text(std::string_view prefix, std::string_view reason, ReasonCut cut) {
    std::string message(prefix);
    if (cut == ReasonCut::Excerpt) {
        message.append(platform::text::excerpt(reason));
    } else {
        message.append(reason);
    }
    return request_failure(domain::ExchangeError::parsing_error(std::move(message)));
}

domain::GeneralError parse_failure(std::string_view what, const platform::json::Error& error, ReasonCut cut) {
    std::string prefix = "Unable to parse ";
    prefix.append(what);
    prefix.append(": ");
    const std::string reason =
        cut == ReasonCut::WholeDebug ? platform::text::debug(error) : platform::text::display(error);
    return parse_failure_text(prefix, reason, cut);
}

void log_raw_response(const RawResponseLog& log, std::string_view name, const RestResponse& response) {
    for (const std::string_view loud : log.at_info) {
        if (loud == name) {
            KN_LOG_INFO(log.target, "Raw response from [{}]: {}", name, platform::text::display(response));
            return;
        }
    }
    KN_LOG_DEBUG(log.target, "Raw response from [{}]: {}", name, platform::text::display(response));
}

MarketResult<RestResponse> answer_of(RestResult reply, const RawResponseLog& log, std::string_view name) {
    if (!reply) return std::unexpected(request_failure(std::move(reply.error())));
    log_raw_response(log, name, *reply);
    return std::move(*reply);
}

}  // namespace zq_core::client::rest
