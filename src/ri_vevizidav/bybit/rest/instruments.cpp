#include "ri_vevizidav/bybit/rest/instruments.h"

#include <type_traits>

#include "platform/log/log.h"
#include "platform/text/display.h"
#include "ri_vevizidav/bybit/models/page_cursor.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/rest/order_body.h"

namespace ri_vevizidav::bybit::rest {

namespace json = platform::json;

namespace {

inline constexpr std::string_view symbol_info_cache_suffix = "symbol_info";

// The cached list, when the cache holds one that reads. A text that does not read is logged and counts as
// absent, so the list is fetched again and the entry replaced instead of failing every construction.
template <class List>
Result<std::optional<List>> cached_instruments(const Market& market, zq_core::domain::Cache& cache,
                                               const std::string& key) {
    auto text = cache.get(key);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return std::optional<List>();
    auto read = json::from_str<List>(**text);
    if (!read) {
        KN_LOG_WARN(market.log_target, "Cached symbol info under {} does not read ({}); fetching it again", key,
                    platform::text::display(read.error()));
        return std::optional<List>();
    }
    return std::optional<List>(std::move(*read));
}

template <class List>
Task<List> fetch_all(const Connection& connection) {
    models::PageWalk walk(max_instrument_pages);
    List whole;
    std::optional<std::string> cursor;
    for (;;) {
        auto params = instrument_query(connection.market(), std::nullopt, std::nullopt);
        if (!params) co_return std::unexpected(std::move(params.error()));
        if (cursor) (*params)["cursor"] = *cursor;
        auto page = co_await get_instrument_page<List>(connection, std::move(*params));
        if (!page) co_return std::unexpected(std::move(page.error()));
        if (walk.pages() == 0) {
            whole = std::move(page->list);
        } else {
            for (auto& entry : page->list.list) whole.list.push_back(std::move(entry));
        }
        cursor = walk.next(page->next_page_cursor);
        if (!cursor) co_return whole;
    }
}

// The whole list: v5 lists page by page, the copy-trading list in one answer.
template <class List>
Task<List> fetch_list(const Connection& connection) {
    if constexpr (std::is_same_v<List, models::CopyTradeSymbolList>) {
        co_return co_await get_copy_trade_symbols(connection);
    } else {
        co_return co_await fetch_all<List>(connection);
    }
}

}  // namespace

Task<models::CopyTradeSymbolList> get_copy_trade_symbols(const Connection& connection) {
    auto reply = co_await connection.get("/contract/v3/public/copytrading/symbol/list", nullptr, "get_symbol_info",
                                         "Get symbol info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto body = read_body<models::CopyTradeResponse<models::CopyTradeSymbolList>>(*reply, "symbol info");
    if (!body) co_return std::unexpected(std::move(body.error()));
    co_return std::move(body->result);
}

Result<QueryParams> instrument_query(const Market& market, const std::optional<std::string>& symbol,
                                     const std::optional<ExtraParams>& extra_params) {
    QueryParams params{{"category", std::string(market.category)}};
    if (symbol) params["symbol"] = *symbol;
    if (extra_params) {
        for (const auto& [key, value] : *extra_params) {
            if (key == "baseCoin" || key == "cursor") {
                params[key] = value;
            } else if (key == "limit") {
                auto limit = check_limit(market, value);
                if (!limit) return std::unexpected(std::move(limit.error()));
                params[key] = value;
            }
        }
    }
    return params;
}

template <class List>
Task<InstrumentPage<List>> get_instrument_page(const Connection& connection, QueryParams params) {
    auto reply = co_await connection.get("/v5/market/instruments-info", &params, "get_symbol_info", "Get symbol info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto body = read_body<models::Response<List>>(*reply, "symbol info");
    if (!body) co_return std::unexpected(std::move(body.error()));
    auto cursor = read_body<models::Response<models::PageCursor>>(*reply, "symbol info");
    if (!cursor) co_return std::unexpected(std::move(cursor.error()));
    co_return InstrumentPage<List>{std::move(body->result), std::move(cursor->result.next_page_cursor)};
}

template <class List>
Task<List> get_symbol_info(const Connection& connection, std::optional<std::string> symbol,
                           std::optional<ExtraParams> extra_params) {
    auto params = instrument_query(connection.market(), symbol, extra_params);
    if (!params) co_return std::unexpected(std::move(params.error()));
    auto page = co_await get_instrument_page<List>(connection, std::move(*params));
    if (!page) co_return std::unexpected(std::move(page.error()));
    co_return std::move(page->list);
}

template <class List>
Task<Instruments<List>> load_instruments(const Connection& connection, zq_core::domain::Environment environment,
                                         zq_core::domain::SharedCache cache) {
    const Market& market = connection.market();
    auto key = symbol_info_cache_key(market.api_type, environment, EndpointKind::Rest, symbol_info_cache_suffix);
    if (!key) co_return std::unexpected(std::move(key.error()));
    if (!cache) co_return std::unexpected(GeneralError("No cache given for the symbol info"));
    auto cached = cached_instruments<List>(market, *cache, *key);
    if (!cached) co_return std::unexpected(std::move(cached.error()));
    if (*cached) {
        auto unified = models::to_unified_symbol_info(**cached);
        if (!unified) co_return std::unexpected(std::move(unified.error()));
        co_return Instruments<List>{std::move(**cached), std::move(*unified)};
    }
    auto fetched = co_await fetch_list<List>(connection);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    auto unified = models::to_unified_symbol_info(*fetched);
    if (!unified) co_return std::unexpected(std::move(unified.error()));
    auto stored = cache->set(*key, json::to_string(*fetched));
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    co_return Instruments<List>{std::move(*fetched), std::move(*unified)};
}

template <class List>
Task<OpenedMarket<List>> open_market(const Market& market, std::string api_key, std::string api_secret,
                                     zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                     std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
                                     ClientSettings settings) {
    std::string id = client_id ? std::move(*client_id) : default_client_id(market.api_type);
    auto connection = Connection::open(market, std::move(api_key), std::move(api_secret), environment, id, recv_window,
                                       std::move(settings));
    if (!connection) co_return std::unexpected(std::move(connection.error()));
    auto instruments = co_await load_instruments<List>(*connection, environment, std::move(cache));
    if (!instruments) co_return std::unexpected(std::move(instruments.error()));
    co_return OpenedMarket<List>{std::move(*connection), std::move(id), std::move(*instruments)};
}

#define KN_BYBIT_INSTRUMENT_LIST(List)                                                             \
    template Task<InstrumentPage<List>> get_instrument_page<List>(const Connection&, QueryParams); \
    template Task<List> get_symbol_info<List>(const Connection&, std::optional<std::string>,       \
                                              std::optional<ExtraParams>);                         \
    KN_BYBIT_LOADED_LIST(List)

#define KN_BYBIT_LOADED_LIST(List)                                                                           \
    template Task<Instruments<List>> load_instruments<List>(const Connection&, zq_core::domain::Environment, \
                                                            zq_core::domain::SharedCache);                   \
    template Task<OpenedMarket<List>> open_market<List>(                                                     \
        const Market&, std::string, std::string, zq_core::domain::Environment, std::optional<std::string>,   \
        std::optional<std::uint64_t>, zq_core::domain::SharedCache, ClientSettings);

KN_BYBIT_INSTRUMENT_LIST(models::GetFuturesSymbolResult)
KN_BYBIT_INSTRUMENT_LIST(models::GetSpotSymbolResult)
KN_BYBIT_INSTRUMENT_LIST(models::GetOptionSymbolResult)
KN_BYBIT_LOADED_LIST(models::CopyTradeSymbolList)

#undef KN_BYBIT_INSTRUMENT_LIST
#undef KN_BYBIT_LOADED_LIST

}  // namespace ri_vevizidav::bybit::rest
