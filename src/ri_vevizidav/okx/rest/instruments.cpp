#include "ri_vevizidav/okx/rest/instruments.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "ri_vevizidav/okx/rest/requests.h"

namespace ri_vevizidav::okx {

namespace {

// The family of an instrument of a market listed by family: its underlying's pair, the name's first two parts
// ("BTC-USD" of "BTC-USD-240628-60000-C"); none for a name of another form.
std::string family_of(std::string_view name) {
    const auto first = name.find('-');
    if (first == std::string_view::npos) return {};
    const auto second = name.find('-', first + 1);
    if (second == std::string_view::npos) return {};
    return std::string(name.substr(0, second));
}

// Every family's list, one request after the other, as one envelope: the market's families, and for a list asked
// again for an instrument listed since (`name`), its family too where the market's are not it (an option of another
// underlying).
template <class Record>
Task<models::Response<Record>> fetch_list(const Connection& connection, const MarketSetup& market,
                                          const std::string& name) {
    std::vector<std::string> families(market.families.begin(), market.families.end());
    if (!families.empty()) {
        auto named = family_of(name);
        if (!named.empty() && std::ranges::find(families, named) == families.end())
            families.push_back(std::move(named));
    }
    std::string_view first_family;
    if (!families.empty()) first_family = families.front();
    auto fetched = co_await get_symbol_info<Record>(connection, market, first_family);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    for (std::size_t i = 1; i < families.size(); ++i) {
        auto more = co_await get_symbol_info<Record>(connection, market, families[i]);
        if (!more) co_return std::unexpected(std::move(more.error()));
        fetched->result.insert(fetched->result.end(), std::make_move_iterator(more->result.begin()),
                               std::make_move_iterator(more->result.end()));
    }
    co_return std::move(*fetched);
}

}  // namespace

template <class Record>
Task<models::Response<Record>> get_symbol_info(const Connection& connection, const MarketSetup& market,
                                               std::string_view inst_family) {
    QueryParams params{{"instType", std::string(market.inst_type)}};
    if (!inst_family.empty()) params.emplace("instFamily", std::string(inst_family));
    auto uri = connection.url("/api/v5/public/instruments", &params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    if (market.logs_instrument_address) {
        KN_LOG_INFO(market.log_target, "Base url: {}", address);
    }
    std::string description = "Get Symbol Info";
    auto reply = co_await connection.get(std::move(address), "get_symbol_info", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_answer<Record>(*reply, "Unable to parse symbol info result: ");
}

template <class Record>
Task<OpenedMarket<Record>> open_market(const MarketSetup& market, UnifiedConversion<Record> convert,
                                       zq_core::domain::SharedCache cache, AccountSetup account) {
    auto opened = open_connection(market, cache, std::move(account));
    const auto to_unified = [convert, exchange = market.exchange](const models::Response<Record>& list) {
        return convert(list.result, exchange);
    };
    // Kept to ask the list again: the market's setup by value; the name the list is asked again for, which it lives
    // as long as the fetch.
    const auto fetch = [market](const Connection& connection, const std::string& name) {
        return fetch_list<Record>(connection, market, name);
    };
    co_return co_await zq_core::client::rest::load_cached_market<models::Response<Record>>(
        std::move(opened), std::move(cache), to_unified, fetch, market.log_target,
        zq_core::client::rest::UnconvertibleCache::Fails);
}

#define KN_OKX_INSTRUMENT_LIST(Record)                                                                     \
    template Task<models::Response<Record>> get_symbol_info<Record>(const Connection&, const MarketSetup&, \
                                                                    std::string_view);                     \
    template Task<OpenedMarket<Record>> open_market<Record>(const MarketSetup&, UnifiedConversion<Record>, \
                                                            zq_core::domain::SharedCache, AccountSetup);

KN_OKX_INSTRUMENT_LIST(models::SymbolInfoResult)
KN_OKX_INSTRUMENT_LIST(models::spot::SymbolInfoResult)

#undef KN_OKX_INSTRUMENT_LIST

}  // namespace ri_vevizidav::okx
