/*
 * Keeps cached texts in a list ordered by recency, with a hash index from each key to its list
 * node. A hit or a store moves the node to the front, so the back is the next to be evicted. Both
 * structures change together under one mutex.
 */
#include "zq_core/domain/cache.h"

#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace zq_core::domain {
namespace {

// Least-recently-used eviction; one mutex, held only for the map operations.
class StringCache final : public Cache {
public:
    explicit StringCache(std::size_t capacity) : capacity_(capacity) {}

    std::expected<std::optional<std::string>, GeneralError> get(std::string_view key) override {
        std::lock_guard lock(mutex_);
        const auto it = index_.find(std::string(key));
        if (it == index_.end()) return std::optional<std::string>{};
        // splice relinks the node without copying it, so the iterator held in the index stays
        // valid.
        order_.splice(order_.begin(), order_, it->second);
        return std::optional<std::string>{it->second->second};
    }

    std::expected<void, GeneralError> set(std::string key, std::string value) override {
        std::lock_guard lock(mutex_);
        // Without this exit a zero capacity would reach back() on an empty list below.
        if (capacity_ == 0) return {};
        if (const auto it = index_.find(key); it != index_.end()) {
            it->second->second = std::move(value);
            order_.splice(order_.begin(), order_, it->second);
            return {};
        }
        if (index_.size() >= capacity_) {
            // The index entry goes first, because its key is read from the node that pop_back
            // destroys.
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        order_.emplace_front(key, std::move(value));
        index_.emplace(std::move(key), order_.begin());
        return {};
    }

private:
    using Entry = std::pair<std::string, std::string>;

    const std::size_t capacity_;
    std::mutex mutex_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace

SharedCache new_string_cache(std::size_t capacity) { return std::make_shared<StringCache>(capacity); }

}  // namespace zq_core::domain
