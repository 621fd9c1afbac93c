/*
 * Builds the JSON bodies that place and replace a Paradigm order, and decides which order ids may
 * go into a request path. A placement first needs a strategy id: a name comes from the order's
 * extras or from the symbol table by pair, and is then looked up in the venue's strategy list. A
 * replacement needs no strategy. Failures are returned in the Result instead of a body, and
 * nothing here sends a request or keeps state between calls.
 */
#include "ri_vevizidav/paradigm/rest/operations.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::paradigm {

namespace json = platform::json;

namespace {

// Shared by both bodies. Without the extra the key is left out altogether, not sent as null; a
// name that is present is copied as it stands, even when empty.
void put_account_name(json::Value::Object& body, const std::optional<zq_core::domain::ExtraParams>& extra) {
    if (!extra) return;
    const auto account = extra->find("account_name");
    if (account != extra->end()) body["account_name"] = json::Value(account->second);
}

// Prices and amounts travel as JSON strings, not JSON numbers: 0.5 goes out as "0.5" in quotes.
json::Value number_text(double value) { return json::Value(platform::text::float_display(value)); }

// The id of the strategy an order trades: the first of the name its extra "strategy_name" gives, or else that of the
// one strategy the symbol table lists under the order's pair. Refused before sending when the name is unknown, or
// the pair is that of no strategy or of several.
Result<std::string> strategy_id(const zq_core::domain::OrderRequest& request, const models::Strategies& strategies,
                                const zq_core::client::rest::UnifiedSymbolTable& symbols,
                                zq_core::domain::Exchange exchange) {
    // Both ways of choosing a strategy end in this lookup, so a name taken from the symbol table
    // but absent from the venue's list is refused just like an unknown name in the extras. The
    // scan runs from the front, which decides between strategies that share a name.
    const auto id_named = [&strategies](const std::string& name) -> Result<std::string> {
        const auto& results = strategies.results;
        const auto found = std::find_if(results.begin(), results.end(),
                                        [&](const models::StrategiesResult& s) { return s.name == name; });
        if (found == results.end()) {
            return std::unexpected(
                zq_core::domain::refused_before_sending("Unable to find strategy_id for strategy_name: " + name));
        }
        return found->id;
    };
    // A name given in the extras settles the choice: the order's pair is not consulted, and an
    // unknown name is refused without falling back to the pair.
    if (const std::string* name = zq_core::domain::extra_param(request.extra_params, "strategy_name")) {
        return id_named(*name);
    }
    std::vector<std::string> names;
    for (const auto& [name, info] : symbols) {
        if (info.symbol == request.currency_pair) names.push_back(name);
    }
    // Only a single match identifies a strategy. With A and B both listed under BTC/USD, names
    // holds two entries and the order is refused below instead of one being picked.
    if (names.size() == 1) return id_named(names.front());
    // Sorted so that the refusal lists the names in the same order whatever order the symbol table
    // yields them in.
    std::sort(names.begin(), names.end());
    std::string refusal = platform::text::debug(exchange) +
                          " orders name their strategy in the extra strategy_name, or by the pair of the one strategy "
                          "that trades it: ";
    const std::string pair = platform::text::display(request.currency_pair);
    if (names.empty()) {
        refusal += "no strategy trades " + pair;
    } else {
        refusal += pair + " is traded by ";
        for (std::size_t i = 0; i < names.size(); ++i) refusal += (i == 0 ? "" : ", ") + names[i];
    }
    return std::unexpected(zq_core::domain::refused_before_sending(std::move(refusal)));
}

}  // namespace

// The strategy is resolved before any field is written, so a refused order returns its error
// without a partly filled body.
Result<json::Value> placement_body(const zq_core::domain::OrderRequest& request, const models::Strategies& strategies,
                                   const zq_core::client::rest::UnifiedSymbolTable& symbols,
                                   zq_core::domain::Exchange exchange) {
    auto strategy = strategy_id(request, strategies, symbols, exchange);
    if (!strategy) return std::unexpected(std::move(strategy.error()));
    json::Value::Object body;
    std::string side = zq_core::domain::to_string(request.side);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : side) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    body["side"] = json::Value(std::move(side));
    body["price"] = number_text(request.price);
    body["amount_decimal"] = number_text(request.quantity);
    body["type"] = json::Value(zq_core::domain::to_exchange_string(request.order_type, exchange));
    body["post_only"] = json::Value(request.post_only);
    body["time_in_force"] = json::Value(zq_core::domain::to_exchange_string(request.time_in_force, exchange));
    body["strategy_id"] = json::Value(std::move(*strategy));
    // The client order id goes out as the order's label, which Paradigm's order records read back.
    if (request.client_order_id && !request.client_order_id->value.empty()) {
        // An empty client order id counts as none, so the label key is then missing rather than
        // empty.
        body["label"] = json::Value(request.client_order_id->value);
    }
    put_account_name(body, request.extra_params);
    return json::Value(std::move(body));
}

Result<json::Value> replacement_body(const zq_core::domain::ReplaceOrderRequest& request,
                                     zq_core::domain::Exchange exchange) {
    json::Value::Object body;
    body["price"] = number_text(request.price);
    body["amount_decimal"] = number_text(request.quantity);
    // The order type is optional in the request but required here; without it the body begun above
    // is dropped and the error returned.
    if (!request.order_type) return std::unexpected(GeneralError("Order type is required!"));
    body["type"] = json::Value(zq_core::domain::to_exchange_string(*request.order_type, exchange));
    put_account_name(body, request.extra_params);
    return json::Value(std::move(body));
}

// Accepts only ids that are not client order ids. The refusal quotes the client id, so the caller
// can see which one was passed.
Result<std::string> exchange_order_id(const zq_core::domain::OrderId& id) {
    if (const auto* client_id = id.client_id()) {
        return std::unexpected(GeneralError("Client order id is not allowed! " + client_id->value));
    }
    return id.to_string();
}

}  // namespace ri_vevizidav::paradigm
