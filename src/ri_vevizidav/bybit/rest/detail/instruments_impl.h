/*
 * Reads Bybit's instrument lists and feeds them to the shared cache loader. open_market opens the
 * connection and passes the loader a fetch function, which takes either the single copy-trading
 * answer or the page walk of fetch_all. Both fetch_all and get_symbol_info go through
 * get_instrument_page, so paged answers are read in one place. Errors are handed up unchanged as
 * the error side of Result. The macros at the end emit the templates for a list type in whichever
 * source file names it.
 */
#pragma once

// The definitions of the instrument-list templates of instruments.h, instantiated per list in instruments.cpp and
// instruments_spot_option.cpp (one unit instantiating every list took over 30 s).

#include <type_traits>

#include "ri_vevizidav/bybit/models/page_cursor.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/rest/instruments.h"
#include "ri_vevizidav/bybit/rest/order_body.h"
#include "zq_core/client/rest/list_pages.h"

namespace ri_vevizidav::bybit::rest {

namespace detail {

// The page lambda holds `whole` and `first` by reference. Both live in this coroutine's frame,
// which stays alive while the walk below is awaited.
template <class List>
Task<List> fetch_all(const Connection& connection) {
    List whole;
    bool first = true;
    const auto read_page = [&](const std::optional<std::string>& cursor) -> Task<models::ListPage> {
        // The query is rebuilt for each page because get_instrument_page takes it by value and it
        // is moved away. It holds the category alone, plus the cursor from the second page on.
        auto params = instrument_query(connection.market(), std::nullopt, std::nullopt);
        if (!params) co_return std::unexpected(std::move(params.error()));
        if (cursor) (*params)["cursor"] = *cursor;
        auto page = co_await get_instrument_page<List>(connection, std::move(*params));
        if (!page) co_return std::unexpected(std::move(page.error()));
        // Emptiness and the mark must be taken before the entries are moved out below; afterwards
        // the page's list no longer holds its symbols.
        const bool empty = page->list.list.empty();
        std::string mark = zq_core::client::rest::page_mark(
            page->list.list, [](const auto& entry) -> const std::string& { return entry.symbol; });
        // The first page is taken over whole, so any field of List beside `list` keeps the first
        // page's value. Later pages only append: pages of 3 and 2 entries give 5, in the order
        // received.
        if (first) {
            whole = std::move(page->list);
            first = false;
        } else {
            for (auto& entry : page->list.list) whole.list.push_back(std::move(entry));
        }
        co_return models::ListPage{std::move(page->next_page_cursor), std::move(mark), empty};
    };
    auto reading = zq_core::client::rest::read_every_page<std::string>(
        read_page, {.what = "Instruments", .max_pages = max_instrument_pages});
    // A failure on a later page drops the pages already gathered, so a partial list is never
    // returned as the whole one.
    if (auto read = co_await std::move(reading); !read) co_return std::unexpected(std::move(read.error()));
    co_return whole;
}

// The whole list: v5 lists page by page, the copy-trading list in one answer.
template <class List>
Task<List> fetch_list(const Connection& connection) {
    // The branch not taken is discarded at compile time, so fetch_all is not instantiated for the
    // copy-trading list, which has no pages to follow.
    if constexpr (std::is_same_v<List, models::CopyTradeSymbolList>) {
        co_return co_await get_copy_trade_symbols(connection);
    } else {
        co_return co_await fetch_all<List>(connection);
    }
}

}  // namespace detail

template <class List>
Task<InstrumentPage<List>> get_instrument_page(const Connection& connection, QueryParams params) {
    auto reply = co_await connection.get("/v5/market/instruments-info", &params, "get_symbol_info", "Get symbol info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto body = read_body<models::Response<List>>(*reply, "symbol info");
    if (!body) co_return std::unexpected(std::move(body.error()));
    // The same answer is read a second time for its cursor, so the List types need no cursor
    // field. Both reads must succeed for the page to count.
    auto cursor = read_body<models::Response<models::PageCursor>>(*reply, "symbol info");
    if (!cursor) co_return std::unexpected(std::move(cursor.error()));
    co_return InstrumentPage<List>{std::move(body->result), std::move(cursor->result.next_page_cursor)};
}

// Gives one page and drops its next cursor. A caller that needs every instrument has to take the
// route of fetch_all.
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
Task<OpenedMarket<List>> open_market(const Market& market, std::string api_key, std::string api_secret,
                                     zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                     std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
                                     ClientSettings settings) {
    // The result is not checked here: a failed opening travels inside `opened` to the loader.
    // `cache` is only lent to this call, because it is moved into the loader afterwards.
    auto opened = open_connection(market, std::move(api_key), std::move(api_secret), environment, std::move(client_id),
                                  recv_window, cache, std::move(settings));
    const auto convert = [](const List& list) { return models::to_unified_symbol_info(list); };
    const auto fetch = [](const Connection& connection) { return detail::fetch_list<List>(connection); };
    // `market` is a reference used by a coroutine, so the row must outlive the task. The constexpr
    // rows in market.h have static storage and meet this.
    co_return co_await zq_core::client::rest::load_cached_market<List>(
        std::move(opened), std::move(cache), convert, fetch, market.log_target,
        zq_core::client::rest::UnconvertibleCache::Fails);
}

// Covers a paged list completely, since it ends by expanding KN_BYBIT_LOADED_LIST. That macro may
// be defined further down because expansion happens at the place of use. The final semicolon is
// part of the macro.
#define KN_BYBIT_INSTRUMENT_LIST(List)                                                             \
    template Task<InstrumentPage<List>> get_instrument_page<List>(const Connection&, QueryParams); \
    template Task<List> get_symbol_info<List>(const Connection&, std::optional<std::string>,       \
                                              std::optional<ExtraParams>);                         \
    KN_BYBIT_LOADED_LIST(List)
// Used alone for a list that is loaded whole but has no paged query, such as the copy-trading
// symbols.
#define KN_BYBIT_LOADED_LIST(List)                                                                         \
    template Task<OpenedMarket<List>> open_market<List>(                                                   \
        const Market&, std::string, std::string, zq_core::domain::Environment, std::optional<std::string>, \
        std::optional<std::uint64_t>, zq_core::domain::SharedCache, ClientSettings);

}  // namespace ri_vevizidav::bybit::rest
