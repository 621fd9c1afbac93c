#include "ri_vevizidav/paradigm/rest/operations.h"

#include <cctype>

#include "platform/text/float.h"

namespace ri_vevizidav::paradigm {

namespace json = platform::json;

namespace {

void put_account_name(json::Value::Object& body, const std::optional<zq_core::domain::ExtraParams>& extra) {
    if (!extra) return;
    const auto account = extra->find("account_name");
    if (account != extra->end()) body["account_name"] = json::Value(account->second);
}

json::Value number_text(double value) { return json::Value(platform::text::float_display(value)); }

}  // namespace

Result<json::Value> placement_body(const zq_core::domain::OrderRequest& request, const models::Strategies& strategies,
                                   zq_core::domain::Exchange exchange) {
    json::Value::Object body;
    std::string side = zq_core::domain::to_string(request.side);
    for (char& c : side) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    body["side"] = json::Value(std::move(side));
    body["price"] = number_text(request.price);
    body["amount_decimal"] = number_text(request.quantity);
    body["type"] = json::Value(zq_core::domain::to_exchange_string(request.order_type, exchange));
    body["post_only"] = json::Value(request.post_only);
    body["time_in_force"] = json::Value(zq_core::domain::to_exchange_string(request.time_in_force, exchange));
    put_account_name(body, request.extra_params);
    if (request.extra_params) {
        const auto name = request.extra_params->find("strategy_name");
        if (name != request.extra_params->end()) {
            const auto& results = strategies.results;
            const auto found = std::find_if(results.begin(), results.end(),
                                            [&](const models::StrategiesResult& s) { return s.name == name->second; });
            if (found == results.end()) {
                return std::unexpected(GeneralError("Unable to find strategy_id for strategy_name: " + name->second));
            }
            body["strategy_id"] = json::Value(found->id);
        }
    }
    return json::Value(std::move(body));
}

Result<json::Value> replacement_body(const zq_core::domain::ReplaceOrderRequest& request,
                                     zq_core::domain::Exchange exchange) {
    json::Value::Object body;
    body["price"] = number_text(request.price);
    body["amount_decimal"] = number_text(request.quantity);
    if (!request.order_type) return std::unexpected(GeneralError("Order type is required!"));
    body["type"] = json::Value(zq_core::domain::to_exchange_string(*request.order_type, exchange));
    put_account_name(body, request.extra_params);
    return json::Value(std::move(body));
}

Result<std::string> exchange_order_id(const zq_core::domain::OrderId& id) {
    if (const auto* client_id = id.client_id()) {
        return std::unexpected(GeneralError("Client order id is not allowed! " + client_id->value));
    }
    return id.to_string();
}

}  // namespace ri_vevizidav::paradigm
