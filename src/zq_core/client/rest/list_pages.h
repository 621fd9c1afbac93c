#pragma once

// Reading an exchange's list whole, page after page, for every exchange: the caller asks for one page by the key
// the page before named (none for the first), takes its records and says what the page told (`PageRead`): the key
// of the page after it (a cursor, the last record's id, the next offset or page number; none or an empty text: this
// page was the last), and what marks the page apart from the others: `page_mark` of its records' identities
// (page_walk.h). A list that repeats itself ends the reading at once, at the first page that holds the records of
// a page read before (whatever key or page number its answer gives it) or at a key handed over again, and a list
// that runs beyond `max_pages` pages ends too, each in an error that says so: never a list read as whole that is
// not, nor a call that asks forever. A list of `max_pages` full pages is whole: the page after them is asked for,
// and one that is `empty` and announces none ends it.
//
//     auto walking = read_every_page<std::string>(
//         [&](const std::optional<std::string>& cursor) -> Task<PageRead<std::string>> { ... },
//         ListPaging{.what = "Open orders", .max_pages = 100});
//     // "Open orders not read whole: more than 100 pages", "... the cursor abc repeats", "... a page repeats one
//     // read before"
//
// Where the caller passes paging parameters of its own, it gets the one page they name (`read_list`).
//
// A record of a page that does not read costs only itself: each is named in a WARN as it is read ("[okx-spot]: An
// open order record (1001) of the list was not read: missing field `pnl`", zq_core/utils/unread_records.h), the
// list's other records are kept, and the reading hands back every record it could not read, so that a caller that
// must know the whole list (a stop that cancels what it names, a recovery that judges the orders it knew by it) sees
// what it lacks.

#include <cstddef>
#include <expected>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/json/partial_list.h"
#include "zq_core/client/rest/page_walk.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/utils/unread_records.h"

namespace zq_core::client::rest {

// The error of a list that was not read whole, of the list's name and the reason ("more than 100 pages").
using ListFailure = domain::GeneralError (*)(std::string_view what, std::string_view reason);

// "<what> not read whole: <reason>".
inline domain::GeneralError list_not_whole(std::string_view what, std::string_view reason) {
    std::string message(what);
    message.append(" not read whole: ").append(reason);
    return domain::GeneralError(std::move(message));
}

struct ListPaging {
    std::string_view what;        // the list as its errors name it ("Open orders")
    std::size_t max_pages = 100;  // a list of more pages counts as one that never ends
    ListFailure failure = &list_not_whole;
    // The WARN of a record that does not read: what a record is ("open order"), the member that names one
    // ("orderId"), and the reader's log target and client id.
    std::string_view record = "record";
    std::string_view named_by = {};
    std::string_view log_target = {};
    std::string_view client_id = {};
};

// `paging` whose WARN lines are `connection`'s (a market connection, market_connection.h): under its market's log
// target and its client id.
template <class Connection>
ListPaging read_on(ListPaging paging, const Connection& connection) {
    paging.log_target = connection.target();
    paging.client_id = connection.rest_client().error_handler().exchange_account_id();
    return paging;
}

// The records of a list read whole that did not read, in the list's order; or why the list was not read.
using UnreadRecords = std::vector<platform::json::UnreadElement>;
using ListRead = std::expected<UnreadRecords, domain::GeneralError>;

namespace detail {

inline std::string key_text(const std::string& key) { return key; }
template <class Key>
std::string key_text(const Key& key) {
    return std::to_string(key);
}

// The records of a page that did not read, named in the WARN and kept with the list's others.
inline void take_unread(const ListPaging& paging, UnreadRecords& page, UnreadRecords& list) {
    if (page.empty()) return;
    utils::log_unread_records(paging.log_target, paging.client_id, paging.record, paging.named_by, page, "list");
    list.insert(list.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
}

}  // namespace detail

// Every page of a list: `read_page(key)` (an awaitable of std::expected<PageRead<Key>, GeneralError>) asks for the
// page of `key` and takes its records; its error ends the reading as it is.
template <class Key, class ReadPage>
boost::asio::awaitable<ListRead> read_every_page(ReadPage read_page, ListPaging paging) {
    PageWalk<Key> walk(paging.max_pages + 1);  // the page after the last a list may fill
    std::set<std::string> marks;
    std::optional<Key> key;
    UnreadRecords unread;
    for (std::size_t pages = 1;; ++pages) {
        auto reading = read_page(key);
        auto read = co_await std::move(reading);
        if (!read) co_return std::unexpected(std::move(read.error()));
        detail::take_unread(paging, read->unread, unread);
        if (!read->mark.empty() && !marks.insert(read->mark).second) {
            co_return std::unexpected(paging.failure(paging.what, "a page repeats one read before"));
        }
        key = walk.next(read->next);
        if (key) continue;
        if (walk.cut() || (pages > paging.max_pages && !read->empty)) {
            co_return std::unexpected(
                paging.failure(paging.what, "more than " + std::to_string(paging.max_pages) + " pages"));
        }
        if (walk.repeated()) {
            co_return std::unexpected(
                paging.failure(paging.what, "the cursor " + detail::key_text(*read->next) + " repeats"));
        }
        co_return unread;
    }
}

// What a caller of a list asked for: the whole list, or, with paging parameters of its own (a cursor, an offset, a
// page), the one page they name, as it asked.
enum class ListAsked : bool { Whole, CallersPage };

// What the caller's query asks for: the one page its own paging parameters name where it holds any of
// `paging_keys` ("cursor"; "limit", "offset", "page"), else the whole list.
template <class Params>
ListAsked list_asked(const Params& params, std::initializer_list<std::string_view> paging_keys) {
    for (const std::string_view key : paging_keys) {
        if (params.contains(std::string(key))) return ListAsked::CallersPage;
    }
    return ListAsked::Whole;
}

// The list as its caller asked for it: every page (read_every_page), or the caller's page alone (`read_page` once,
// without a key: the caller's parameters are in its query already).
template <class Key, class ReadPage>
boost::asio::awaitable<ListRead> read_list(ReadPage read_page, ListPaging paging, ListAsked asked) {
    if (asked == ListAsked::Whole) co_return co_await read_every_page<Key>(std::move(read_page), paging);
    const std::optional<Key> callers;
    auto reading = read_page(callers);
    auto read = co_await std::move(reading);
    if (!read) co_return std::unexpected(std::move(read.error()));
    UnreadRecords unread;
    detail::take_unread(paging, read->unread, unread);
    co_return unread;
}

}  // namespace zq_core::client::rest
