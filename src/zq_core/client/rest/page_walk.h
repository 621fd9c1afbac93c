#pragma once

// The keys of a list's pages as a reader goes through them, for every exchange (list_pages.h reads a list whole on
// it): after each page the reader hands over the key of the page to ask for next, as the answer gives it (Bybit's
// "nextPageCursor", KuCoin's "currentPage" + 1 while below "totalPage", OKX's last order id, Gate.io's next offset),
// and asks for that page while paging goes on. Paging stops on no key or an empty one, on a key already handed over
// (`repeated()`: a server that repeats itself would otherwise be asked forever), and once `max_pages` pages were
// read while the last announced another (`cut()`).
//
//     PageWalk<std::uint64_t> walk(20);
//     for (std::optional<std::uint64_t> page = 1; page; page = walk.next(next_page_of(answer))) { ... }

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/partial_list.h"

namespace zq_core::client::rest {

// What one page of a list told its reader (list_pages.h).
template <class Key>
struct PageRead {
    std::optional<Key> next;  // the key to ask the next page with; none (or an empty text): the last page
    std::string mark;         // what tells this page apart: page_mark of its records; empty: a page without any
    bool empty = false;       // the page held no record: the end that a full last page announced
    // The page's records that did not read (a platform::json::PartialList's `unread`): they count as the page's
    // others do (in `empty`, in the key of the next page), and list_pages.h names them and hands them back.
    std::vector<platform::json::UnreadElement> unread;
};

// The mark of a page (PageRead::mark) by its records: their identities, `id_of(record)` (an order's id, a position's
// instrument and side, an instrument's name: a text or a number), in the page's order; empty for a page without
// records. Two pages of one list that hold the same records are one page answered twice, whatever key or page
// number the answer gave it: every list of every exchange marks its pages so.
template <class Records, class IdOf>
std::string page_mark(const Records& records, IdOf id_of) {
    std::string mark;
    for (const auto& record : records) {
        const auto& id = std::invoke(id_of, record);
        if constexpr (std::convertible_to<decltype(id), std::string_view>) {
            mark.append(std::string_view(id));
        } else {
            mark.append(std::to_string(id));
        }
        mark.push_back('\x1f');  // a unit separator: no id holds it
    }
    return mark;
}

template <class Key>
class PageWalk {
public:
    explicit PageWalk(std::size_t max_pages) : max_pages_(max_pages) {}

    // Called after each page with that page's key of the next page: the key to ask for next, or none when paging
    // ends.
    std::optional<Key> next(const std::optional<Key>& key) {
        ++pages_;
        if (!key) return std::nullopt;
        if constexpr (requires { key->empty(); }) {
            if (key->empty()) return std::nullopt;
        }
        if (pages_ >= max_pages_) {
            cut_ = true;
            return std::nullopt;
        }
        if (!seen_.insert(*key).second) {
            repeated_ = true;
            return std::nullopt;
        }
        return *key;
    }

    // Paging stopped at `max_pages` while the last page announced another.
    bool cut() const { return cut_; }
    // Paging stopped on a key handed over before.
    bool repeated() const { return repeated_; }

private:
    std::size_t max_pages_;
    std::size_t pages_ = 0;
    bool cut_ = false;
    bool repeated_ = false;
    std::set<Key> seen_;
};

}  // namespace zq_core::client::rest
