#pragma once

// Paging through an exchange's lists, for every exchange: after each page the caller hands over the key of the page
// to ask for next, as the answer gives it (Bybit's "nextPageCursor", KuCoin's "currentPage" + 1 while below
// "totalPage"), and asks for that page while paging goes on. Paging stops on no key or an empty one, on a key
// already handed over (a server that repeats itself would otherwise be asked forever), and once `max_pages` pages
// were read; `cut()` then tells whether a further page was announced. Where an answer names its own page (KuCoin's
// "currentPage"), `first_answer` tells a page answered before, whose items were taken already.
//
//     PageWalk<std::uint64_t> walk(20);
//     for (std::optional<std::uint64_t> page = 1; page; page = walk.next(next_page_of(answer))) { ... }

#include <cstddef>
#include <optional>
#include <set>

namespace zq_core::client::rest {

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
        if (!seen_.insert(*key).second) return std::nullopt;
        return *key;
    }

    // Called with the key an answer gives its own page, before its items are taken: false when a page of that key
    // was answered before (a server that answers another page with one already read).
    bool first_answer(const Key& key) { return answered_.insert(key).second; }

    std::size_t pages() const { return pages_; }
    // Paging stopped at `max_pages` while the last page announced another.
    bool cut() const { return cut_; }

private:
    std::size_t max_pages_;
    std::size_t pages_ = 0;
    bool cut_ = false;
    std::set<Key> seen_;
    std::set<Key> answered_;
};

}  // namespace zq_core::client::rest
