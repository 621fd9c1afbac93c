/*
 * Packs string keys and values into compact rows sorted by key, each a reference-counted block of
 * values pointing to a separately counted layout of keys. Entries are first sorted and rid of
 * repeats, by the constructor, `from_entries` or `DataRowBuilder`, and then reach `from_sorted`,
 * which copies the text and takes the layout from `layout_of`. Successive rows with the same keys
 * on one thread share that layout. Lookups are binary searches; a change builds a new row and
 * swaps it in, leaving the old block as it was.
 */
#include "kestrelon/utils/data_row.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace kestrelon::utils {

namespace {

using Entry = DataRow::value_type;

bool key_less(const Entry& a, const Entry& b) { return a.first < b.first; }

// Sorts by key, keeping entries with equal keys in their given order (insertion sort for the usual small row).
void sort_stable(std::span<Entry> entries) {
    if (entries.size() > 16) {
        std::stable_sort(entries.begin(), entries.end(), key_less);
        return;
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        Entry moving = entries[i];
        std::size_t j = i;
        // The strict comparison stops at an equal key, so the later entry stays behind the earlier
        // one; `drop_repeats` relies on that to tell first from last.
        while (j > 0 && key_less(moving, entries[j - 1])) {
            entries[j] = entries[j - 1];
            --j;
        }
        entries[j] = moving;
    }
}

// Drops repeated keys from sorted entries, keeping the first or the last of each run. Returns the new size.
std::size_t drop_repeats(std::span<Entry> entries, bool keep_last) {
    // Compacts in place: `out` never passes `i`, so no entry is overwritten before it is read.
    // From a=1, a=2, b=3, `keep_last` leaves a=2, b=3 and returns 2; without it a=1 stays.
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (out != 0 && entries[out - 1].first == entries[i].first) {
            if (keep_last) entries[out - 1] = entries[i];
        } else {
            entries[out++] = entries[i];
        }
    }
    return out;
}

}  // namespace

DataRow::DataRow(std::initializer_list<value_type> entries) {
    std::vector<Entry> sorted(entries.begin(), entries.end());
    sort_stable(sorted);
    // The first value of a repeated key wins here, whereas `from_entries` and the builder keep the
    // last.
    const std::size_t kept = drop_repeats(sorted, false);
    *this = from_sorted(std::span<const Entry>(sorted.data(), kept));
}

// Reorders and overwrites the caller's entries. Their text is copied into the row, so the views
// need to last only for the call.
DataRow DataRow::from_entries(std::span<value_type> entries) {
    sort_stable(entries);
    const std::size_t kept = drop_repeats(entries, true);
    return from_sorted(entries.first(kept));
}

namespace {

// One block holds the header, count + 1 offsets and then the key text, without separators. The
// extra offset closes the last key: "ask", "bid" give 0, 3, 6. The count starts at 1, and that
// reference belongs to the caller.
detail::DataRowKeys* new_layout(std::span<const Entry> entries, std::size_t key_text) {
    const std::size_t bytes = sizeof(detail::DataRowKeys) + (entries.size() + 1) * sizeof(std::uint32_t) + key_text;
    auto* layout = ::new (::operator new(bytes)) detail::DataRowKeys{{1}, static_cast<std::uint32_t>(entries.size())};
    std::uint32_t* offsets = layout->offsets();
    char* text = layout->text();
    std::uint32_t at = 0;
    for (const auto& entry : entries) {
        *offsets++ = at;
        // An empty view may have a null pointer, which `memcpy` must not be given even for zero
        // bytes.
        if (!entry.first.empty()) std::memcpy(text + at, entry.first.data(), entry.first.size());
        at += static_cast<std::uint32_t>(entry.first.size());
    }
    *offsets = at;
    return layout;
}

void release_layout(detail::DataRowKeys* layout) noexcept {
    // Release and acquire together make every other holder's use of the block happen before the
    // last holder frees it.
    if (layout != nullptr && layout->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        layout->~DataRowKeys();
        ::operator delete(static_cast<void*>(layout));
    }
}

// The keys of the rows this thread built last: the next row of the same keys (the usual case: a series is
// read row after row) shares them.
struct LastLayout {
    // This is a reference of the thread's own, so the layout outlives the rows that use it until
    // other keys replace it or the thread ends.
    detail::DataRowKeys* layout = nullptr;
    ~LastLayout() { release_layout(layout); }
};

bool same_keys(const detail::DataRowKeys& layout, std::span<const Entry> entries) {
    if (layout.count != entries.size()) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (layout.key(i) != entries[i].first) return false;
    }
    return true;
}

// A reference to the layout of `entries`' keys.
detail::DataRowKeys* layout_of(std::span<const Entry> entries, std::size_t key_text) {
    thread_local LastLayout last;
    if (last.layout == nullptr || !same_keys(*last.layout, entries)) {
        // Made before the old one is released: if the allocation throws, `last` still holds a
        // valid layout.
        detail::DataRowKeys* made = new_layout(entries, key_text);
        release_layout(last.layout);
        last.layout = made;
    }
    // Counts the reference handed to the caller. Relaxed order is enough because the thread's own
    // reference keeps the count above zero meanwhile.
    last.layout->refs.fetch_add(1, std::memory_order_relaxed);
    return last.layout;
}

}  // namespace

// The entries must be in key order without repeats; this is not checked, and `lower_bound` would
// miss keys otherwise. No entries give a row without a block.
DataRow DataRow::from_sorted(std::span<const value_type> entries) {
    DataRow row;
    if (entries.empty()) return row;
    std::size_t key_text = 0;
    std::size_t value_text = 0;
    for (const auto& [key, value] : entries) {
        key_text += key.size();
        value_text += value.size();
    }
    // The offsets are 32-bit, so each text total must fit one. The bound on the entries keeps the
    // table of count + 1 offsets, at 4 bytes each, within 32 bits too.
    if (key_text > std::numeric_limits<std::uint32_t>::max() ||
        value_text > std::numeric_limits<std::uint32_t>::max() ||
        entries.size() > std::numeric_limits<std::uint32_t>::max() / 4 - 1) {
        throw std::length_error("data row too large");
    }
    // The closing offset equals the whole value text, so that total decides the width: 65535 bytes
    // still fit 16-bit offsets, 65536 need 32-bit ones.
    const bool wide = value_text > std::numeric_limits<std::uint16_t>::max();
    const std::size_t offset_bytes = (entries.size() + 1) * (wide ? sizeof(std::uint32_t) : sizeof(std::uint16_t));
    void* memory = ::operator new(sizeof(Rep) + offset_bytes + value_text);
    detail::DataRowKeys* layout = layout_of(entries, key_text);
    // The block takes over the reference `layout_of` counted; `release` gives it back.
    Rep* rep = ::new (memory) Rep{{1}, static_cast<std::uint32_t>(entries.size()), wide ? 1u : 0u, layout};
    char* text = rep->text();
    void* table = rep + 1;
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view value = entries[i].second;
        if (wide) {
            static_cast<std::uint32_t*>(table)[i] = at;
        } else {
            static_cast<std::uint16_t*>(table)[i] = static_cast<std::uint16_t>(at);
        }
        if (!value.empty()) std::memcpy(text + at, value.data(), value.size());
        at += static_cast<std::uint32_t>(value.size());
    }
    if (wide) {
        static_cast<std::uint32_t*>(table)[entries.size()] = at;
    } else {
        static_cast<std::uint16_t*>(table)[entries.size()] = static_cast<std::uint16_t>(at);
    }
    row.rep_ = rep;
    return row;
}

void DataRow::release() noexcept {
    if (rep_ == nullptr) return;
    if (rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The layout pointer is read from the block, so this must come before the block is freed.
        release_layout(rep_->layout);
        rep_->~Rep();
        ::operator delete(static_cast<void*>(rep_));
    }
    rep_ = nullptr;
}

// The closing offset is the length of the value text. The key layout is not counted, as other rows
// may share it.
std::size_t DataRow::block_bytes() const {
    if (rep_ == nullptr) return 0;
    return sizeof(Rep) + rep_->offset_bytes() + rep_->offset(rep_->count);
}

// Gives the first index whose key is not less than `key`, or `size()` when there is none; callers
// therefore check the bound before comparing the key.
std::size_t DataRow::lower_bound(std::string_view key) const {
    std::size_t low = 0;
    std::size_t high = size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (rep_->layout->key(middle) < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

DataRow::const_iterator DataRow::find(std::string_view key) const {
    const std::size_t index = lower_bound(key);
    if (index < size() && entry(index).first == key) return {this, index};
    return end();
}

std::string_view DataRow::at(std::string_view key) const {
    auto found = find(key);
    if (found == end()) throw std::out_of_range("DataRow::at: no such key");
    return found->second;
}

// Copies the whole row on each call, so filling a large row this way is quadratic. In a row of a
// and c, b goes in at index 1 before c; assigning c finds it at index 1 and skips the old entry.
// Returns true only for a new key.
bool DataRow::insert_or_assign(std::string_view key, std::string_view value) {
    const std::size_t index = lower_bound(key);
    const bool present = index < size() && entry(index).first == key;
    std::vector<Entry> entries;
    entries.reserve(size() + 1);
    for (std::size_t i = 0; i < index; ++i) entries.push_back(entry(i));
    entries.emplace_back(key, value);
    for (std::size_t i = present ? index + 1 : index; i < size(); ++i) entries.push_back(entry(i));
    // The key and value may point into this row's own block: build before letting it go.
    DataRow rebuilt = from_sorted(entries);
    swap(rebuilt);
    return !present;
}

// Unlike `insert_or_assign`, leaves the value of a key already present as it is.
std::pair<DataRow::const_iterator, bool> DataRow::emplace(std::string_view key, std::string_view value) {
    const std::size_t index = lower_bound(key);
    if (index < size() && entry(index).first == key) return {const_iterator(this, index), false};
    insert_or_assign(key, value);  // the new entry takes the place `key` sorts to
    return {const_iterator(this, index), true};
}

std::size_t DataRow::erase(std::string_view key) {
    const std::size_t index = lower_bound(key);
    if (index >= size() || entry(index).first != key) return 0;
    std::vector<Entry> entries;
    entries.reserve(size() - 1);
    for (std::size_t i = 0; i < size(); ++i) {
        if (i != index) entries.push_back(entry(i));
    }
    // Erasing the only entry passes no entries on, which leaves a row without a block.
    DataRow rebuilt = from_sorted(entries);
    swap(rebuilt);
    return 1;
}

bool operator==(const DataRow& a, const DataRow& b) {
    // Rows sharing a block, or both without one, are equal without a look at their entries.
    if (a.rep_ == b.rep_) return true;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.entry(i) != b.entry(i)) return false;
    }
    return true;
}

// Compares the row's keys, as they arrive, with `shape_`, the previous row's keys in the order
// given. Each is stored as its length and then its bytes, so "ab", "c" differs from "a", "bc".
// While they match, `build` can reuse the last sort.
void DataRowBuilder::key(std::string_view key) {
    if (same_shape_) {
        const auto size = static_cast<std::uint32_t>(key.size());
        const std::size_t end = shape_matched_ + sizeof size + key.size();
        // The bound comes first, so neither comparison reads past the end of `shape_`.
        if (end <= shape_.size() && std::memcmp(shape_.data() + shape_matched_, &size, sizeof size) == 0 &&
            std::memcmp(shape_.data() + shape_matched_ + sizeof size, key.data(), key.size()) == 0) {
            shape_matched_ = end;
        } else {
            same_shape_ = false;
        }
    }
    fields_.emplace_back(key, std::string_view());
}

DataRow DataRowBuilder::build() {
    // The second test catches a row that stops early: after a, b, c, a row of a, b matches
    // throughout but must not use an order that names a third field.
    if (!same_shape_ || shape_matched_ != shape_.size()) {
        // A new shape: sort the field numbers by key, keeping the last of each repeated key.
        order_.resize(fields_.size());
        for (std::size_t i = 0; i < fields_.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return fields_[a].first < fields_[b].first; });
        std::size_t kept = 0;
        std::size_t given = 0;                      // how often the key of the last kept field came so far
        std::size_t first_repeat = fields_.size();  // the field where the row first gives a key again
        for (std::size_t i = 0; i < order_.size(); ++i) {
            if (kept != 0 && fields_[order_[kept - 1]].first == fields_[order_[i]].first) {
                // Counts only a key's second appearance and takes the earliest over all keys.
                // Fields b, a, b, a sort to 1, 3, 0, 2: a repeats at field 3, b at field 2, so
                // `repeated_` becomes "b" and `order_` ends as 3, 2.
                if (++given == 2) first_repeat = std::min<std::size_t>(first_repeat, order_[i]);
                order_[kept - 1] = order_[i];
            } else {
                order_[kept++] = order_[i];
                given = 1;
            }
        }
        order_.resize(kept);
        repeated_.reset();
        if (first_repeat < fields_.size()) repeated_ = std::string(fields_[first_repeat].first);
        shape_.clear();
        for (const auto& [key, value] : fields_) {
            const auto size = static_cast<std::uint32_t>(key.size());
            shape_.append(reinterpret_cast<const char*>(&size), sizeof size);
            shape_.append(key);
        }
    }
    entries_.clear();
    // `order_` puts the fields in key order without repeats, as `from_sorted` requires, whether it
    // was just computed or kept from an earlier row.
    for (const std::uint32_t i : order_) entries_.push_back(fields_[i]);
    DataRow row = DataRow::from_sorted(entries_);
    // Only the fields and the matching state start afresh; `shape_`, `order_` and `repeated_` stay
    // for a next row of the same keys.
    fields_.clear();
    shape_matched_ = 0;
    same_shape_ = true;
    return row;
}

}  // namespace kestrelon::utils

namespace platform::json {

// A value that is not an object, or a member that is not a string, fails before `out` is touched.
// When a key is repeated, its last value is kept.
Result Reader<kestrelon::utils::DataRow>::read(ValueRef value, kestrelon::utils::DataRow& out) {
    if (!value.is_object()) return std::unexpected(detail::type_error(value, "a map"));
    std::vector<kestrelon::utils::DataRow::value_type> entries;
    entries.reserve(value.size());
    for (ValueRef member : value) {
        if (!member.is_string()) {
            return std::unexpected(detail::in_member(detail::type_error(member, "a string"), member));
        }
        entries.emplace_back(member.key(), member.as_string());
    }
    out = kestrelon::utils::DataRow::from_entries(entries);
    return {};
}

}  // namespace platform::json
