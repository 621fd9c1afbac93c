/*
 * Judges the 2xx replies to a cancel-all request, through two checks that market rows point to.
 * One reads an object and weighs its code against the return codes; the other only asks that the
 * body be a JSON list. Both give back an empty success or the error that fails the call.
 */
#include "ri_vevizidav/binance/rest/market.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/error_handler.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance {
namespace {

// Binance's acknowledgement of a cancel-all, its code a number or text ({"code":"0","msg":"success"} on options).
struct Acknowledgement {
    std::int64_t code = 0;
    std::string msg;
};

}  // namespace
}  // namespace ri_vevizidav::binance

template <>
struct platform::json::Describe<ri_vevizidav::binance::Acknowledgement> {
    using T = ri_vevizidav::binance::Acknowledgement;
    // A code sent as "0" or as 0 ends up as the same integer, so the check compares numbers only.
    static constexpr auto description =
        json::record<T>("Acknowledgement", json::field(&T::code, "code").with<zq_core::utils::StringOrI64>(),
                        json::field(&T::msg, "msg"));
};

namespace ri_vevizidav::binance {

using zq_core::client::rest::ReasonCut;
using zq_core::client::rest::RestResponse;
using zq_core::domain::GeneralError;

std::expected<void, GeneralError> cancel_all_acknowledged(const RestResponse& reply, ReasonCut cut) {
    auto acknowledged = zq_core::client::rest::read_body<Acknowledgement>(reply, "cancel all order", cut);
    if (!acknowledged) return std::unexpected(std::move(acknowledged.error()));
    // A readable body can still be a refusal. The message is moved out here, so acknowledged->msg
    // must not be read afterwards.
    if (auto refused =
            zq_core::client::rest::answer_refusal(return_codes, acknowledged->code, std::move(acknowledged->msg))) {
        return std::unexpected(zq_core::client::rest::request_failure(std::move(*refused)));
    }
    return {};
}

std::expected<void, GeneralError> cancel_all_listed(const RestResponse& reply, ReasonCut cut) {
    // The elements stay generic JSON values, so an empty list passes and no order's fields are
    // looked at.
    auto listed = zq_core::client::rest::read_body<std::vector<platform::json::Value>>(reply, "cancel all order", cut);
    if (!listed) return std::unexpected(std::move(listed.error()));
    return {};
}

}  // namespace ri_vevizidav::binance
