/*
 * Opens the options client and translates between unified pairs and the exchange's option names. A
 * name is either already present in the pair's quote or assembled from the extra parameters;
 * queries that need a single option go through a stricter form that turns away a bare underlying.
 * The names then serve as keys into the symbol table that the client holds. Operations this market
 * does not offer answer with an error and send nothing.
 */
#include "ri_vevizidav/binance/option/rest/client.h"

#include <cmath>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/option/models/symbol_rules.h"
#include "zq_core/domain/delivery_date.h"
#include "zq_core/domain/option_name.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::option::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

// Forms the exchange's name of one option. Parameters are examined in the order date, price, type,
// and the first bad one decides the error.
Result<std::string> option_symbol(const CurrencyPair& pair, const std::optional<ExtraParams>& extra_params) {
    // A name carried in the quote wins and the three parameters are not read for the name: BTC
    // with the rest 240329-70000-C gives BTC-240329-70000-C.
    if (const auto rest = zq_core::domain::option_name_in_quote(pair, extra_params)) {
        return pair.base + "-" + std::string(*rest);
    }
    std::string date;
    std::string strike;
    std::string type;
    if (extra_params) {
        if (const auto it = extra_params->find("option_delivery_date"); it != extra_params->end()) {
            auto day = zq_core::domain::get_delivery_date(it->second, exchange_value);
            if (!day) return std::unexpected(GeneralError("option_delivery_date: " + day.error().message()));
            date = std::move(*day);
        }
        if (const auto it = extra_params->find("option_price"); it != extra_params->end()) {
            const auto price = zq_core::utils::parse_float_text(it->second);
            // The finite test is separate because text such as "inf" or "nan" can parse as a
            // floating-point number yet cannot be a strike.
            if (!price || !std::isfinite(*price)) {
                return std::unexpected(
                    GeneralError("option_price must be a decimal number, not " + platform::text::debug(it->second)));
            }
            // The caller's text is kept, not the parsed number, so the strike enters the name
            // exactly as written and no formatting of a double can alter it.
            strike = it->second;
        }
        if (const auto it = extra_params->find("option_type"); it != extra_params->end()) {
            const auto kind = zq_core::domain::option_type_from_param(it->second);
            if (!kind) {
                return std::unexpected(
                    GeneralError("option_type must be c, call, p or put, not " + platform::text::debug(it->second)));
            }
            type.push_back(zq_core::domain::option_letter(*kind));
        }
    }
    // Runs after the loops over the parameters' values, so a malformed value is reported ahead of
    // this check, and before the join, which puts in whatever pieces it has, even empty ones.
    if (auto named = zq_core::domain::check_one_option(pair, extra_params, exchange_value); !named) {
        return std::unexpected(std::move(named.error()));
    }
    // Date 240329, strike 70000 and letter C form the quote 240329-70000-C, which the pair then
    // spells in the exchange's way.
    return CurrencyPair(pair.base, date + "-" + strike + "-" + type).to_exchange_symbol(exchange_value);
}

// For calls that take one option or none. The selection is judged first, so a pair that stands for
// a whole underlying gets a refusal explaining the choices instead of a complaint about missing
// parts; `what` is the plural noun put into that text.
Result<std::string> named_option(const CurrencyPair& pair, const std::optional<ExtraParams>& extra_params,
                                 std::string_view what) {
    auto selected = zq_core::domain::option_selection(pair, extra_params, exchange_value);
    if (!selected) return std::unexpected(std::move(selected.error()));
    if (*selected == zq_core::domain::OptionSelection::Underlying) {
        return std::unexpected(zq_core::domain::refused_before_sending(
            platform::text::debug(exchange_value) + " lists " + std::string(what) +
            " by option or all at once, not by underlying: name the option (option_delivery_date, option_price, "
            "option_type) or ask without a pair"));
    }
    return option_symbol(pair, extra_params);
}

Task<Client> Client::create(std::string api_key, std::string api_secret, Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    // Tells the shared opening routine how this market's exchange information becomes the symbol
    // table; it captures nothing, so it can outlive this call.
    const auto convert = [](const models::SymbolInfoResult& info) { return models::to_unified_symbol_info(info); };
    return open_client<Client, models::SymbolInfoResult>(market, std::move(api_key), std::move(api_secret), environment,
                                                         std::move(client_id), recv_window, std::move(cache),
                                                         std::move(settings), convert);
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>& extra_params) const {
    // Without a pair the caller receives its own copy of the whole table. With one, the name is
    // formed first, so a bad parameter is reported before the lookup.
    if (!symbol) return unified_symbol_info_;
    auto name = option_symbol(*symbol, extra_params);
    if (!name) return std::unexpected(std::move(name.error()));
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, *name);
}

// The request is ignored and the refusal comes back as an error value through the task, so callers
// handle it like other failures.
Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> Client::replace_order(
    zq_core::domain::ReplaceOrderRequest) const {
    co_return std::unexpected(not_offered(exchange_value, " does not support replace_order"));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    co_return std::unexpected(not_offered(exchange_value, " does not support get_order_book_snapshot"));
}

}  // namespace ri_vevizidav::binance::option::rest

// Defined without "template <>" because it is a member of an explicit specialization. It leaves
// the text to the writer shared by the Binance clients.
void platform::text::Debug<ri_vevizidav::binance::option::rest::Client>::write(
    std::string& out, const ri_vevizidav::binance::option::rest::Client& c) {
    ri_vevizidav::binance::write_client_debug(out, c);
}
