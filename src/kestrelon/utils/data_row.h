#pragma once

// One row of a data series as the market-data service delivers it: text keys to text values. Candle rows
// carry "start" (milliseconds since the Unix epoch), "open", "high", "low", "close" and "volume".
//
// A backtest holds a million of these and hands each one on several times (the replay's update, the trader's
// last candle, the row windows), so a row is one shared, immutable block: its values in a single text buffer
// with a small offset table, and a reference to its keys, sorted, which rows of one shape share (a series'
// rows all have the same keys: they are held once, not once per row). Copying a row only counts a reference;
// the mutating calls build a new block first, so a copy never sees another copy's change. Keys and values read as
// std::string_view into the block and stay valid as long as some row holds it. Iteration is in key order, so
// log lines showing a row read the same every time; the debug form is a map's: {"close": "2", "start": "1"}.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/read.h"
#include "platform/text/debug.h"

namespace kestrelon::utils {

namespace detail {

// The sorted keys of rows of one shape, shared by those rows: this header, then `count + 1` offsets into
// the text (key i spans [o[i], o[i+1])), then the text.
struct DataRowKeys {
    std::atomic<std::uint32_t> refs;
    std::uint32_t count;
    const std::uint32_t* offsets() const { return reinterpret_cast<const std::uint32_t*>(this + 1); }
    std::uint32_t* offsets() { return reinterpret_cast<std::uint32_t*>(this + 1); }
    const char* text() const { return reinterpret_cast<const char*>(offsets() + count + 1); }
    char* text() { return reinterpret_cast<char*>(offsets() + count + 1); }
    std::string_view key(std::size_t i) const {
        const std::uint32_t* o = offsets() + i;
        return std::string_view(text() + o[0], o[1] - o[0]);
    }
};

}  // namespace detail

class DataRow {
public:
    using key_type = std::string_view;
    using mapped_type = std::string_view;
    using value_type = std::pair<std::string_view, std::string_view>;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = DataRow::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;  // entries are read out of the block: yielded by value
        struct pointer {
            value_type entry;
            const value_type* operator->() const { return &entry; }
        };

        const_iterator() = default;
        value_type operator*() const { return row_->entry(index_); }
        pointer operator->() const { return pointer{row_->entry(index_)}; }
        value_type operator[](difference_type n) const { return row_->entry(index_ + static_cast<std::size_t>(n)); }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++index_;
            return old;
        }
        const_iterator& operator--() {
            --index_;
            return *this;
        }
        const_iterator operator--(int) {
            auto old = *this;
            --index_;
            return old;
        }
        const_iterator& operator+=(difference_type n) {
            index_ += static_cast<std::size_t>(n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            index_ -= static_cast<std::size_t>(n);
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        friend class DataRow;
        const_iterator(const DataRow* row, std::size_t index) : row_(row), index_(index) {}
        const DataRow* row_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;

    // `row["k"] = v` sets a field; read, it gives the value or an empty text (without adding the key).
    class Slot {
    public:
        Slot& operator=(std::string_view value) {
            row_.insert_or_assign(key_, value);
            return *this;
        }
        operator std::string_view() const {
            auto found = row_.find(key_);
            return found == row_.end() ? std::string_view() : found->second;
        }

    private:
        friend class DataRow;
        Slot(DataRow& row, std::string_view key) : row_(row), key_(key) {}
        DataRow& row_;
        std::string key_;
    };

    DataRow() noexcept = default;
    // A repeated key keeps its first value, as a map built from a list does.
    DataRow(std::initializer_list<value_type> entries);
    // Entries in any order; a repeated key keeps its last value, as a JSON object read into a map does.
    // `entries` is reordered.
    static DataRow from_entries(std::span<value_type> entries);

    DataRow(const DataRow& other) noexcept : rep_(other.rep_) { retain(); }
    DataRow(DataRow&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
    DataRow& operator=(const DataRow& other) noexcept {
        DataRow copy(other);
        swap(copy);
        return *this;
    }
    DataRow& operator=(DataRow&& other) noexcept {
        DataRow taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~DataRow() { release(); }
    void swap(DataRow& other) noexcept { std::swap(rep_, other.rep_); }
    friend void swap(DataRow& a, DataRow& b) noexcept { a.swap(b); }

    std::size_t size() const { return rep_ == nullptr ? 0 : rep_->count; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    const_iterator find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != end(); }
    std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
    // The value of `key`; throws std::out_of_range without it, as a map does.
    std::string_view at(std::string_view key) const;
    // The value of the entry at `index` (in key order, below `size()`): `begin()[index].second` without its key,
    // for readers that know where a field is (rows of one `keys_identity` have it at the same place).
    std::string_view value_at(std::size_t index) const {
        const std::uint32_t begin = rep_->offset(index);
        return std::string_view(rep_->text() + begin, rep_->offset(index + 1) - begin);
    }

    // Mutations: each builds a new block, leaving every other copy of the row as it was.
    Slot operator[](std::string_view key) { return Slot(*this, key); }
    // Returns true when the key was added, false when its value was replaced.
    bool insert_or_assign(std::string_view key, std::string_view value);
    // Adds the key unless present; the iterator points at the key's entry.
    std::pair<const_iterator, bool> emplace(std::string_view key, std::string_view value);
    std::pair<const_iterator, bool> insert(const value_type& entry) { return emplace(entry.first, entry.second); }
    // Number of entries removed (0 or 1).
    std::size_t erase(std::string_view key);
    void clear() { DataRow().swap(*this); }

    friend bool operator==(const DataRow& a, const DataRow& b);

    // Bytes of the row's own block (header, offsets and values; not the keys its shape shares); 0 for an empty
    // row.
    std::size_t block_bytes() const;
    // Whether another row shares this one's block.
    bool shared() const { return rep_ != nullptr && rep_->refs.load(std::memory_order_acquire) > 1; }
    // What stands for the row's keys: rows of one shape read one after another share their keys, so two rows of one
    // identity (while a row holds it) have the same keys at the same places. Null for an empty row.
    const void* keys_identity() const { return rep_ == nullptr ? nullptr : rep_->layout; }

private:
    friend class DataRowBuilder;

    using Layout = detail::DataRowKeys;

    // The block: this header, then `count + 1` offsets into the value text (value i spans [o[i], o[i+1])), 16
    // bits wide unless the text is longer than they reach, then the text.
    struct Rep {
        std::atomic<std::uint32_t> refs;
        std::uint32_t count : 31;
        std::uint32_t wide : 1;
        Layout* layout;
        std::size_t offset_bytes() const {
            return (count + 1) * (wide ? sizeof(std::uint32_t) : sizeof(std::uint16_t));
        }
        std::uint32_t offset(std::size_t i) const {
            const void* table = this + 1;
            return wide ? static_cast<const std::uint32_t*>(table)[i] : static_cast<const std::uint16_t*>(table)[i];
        }
        const char* text() const { return reinterpret_cast<const char*>(this + 1) + offset_bytes(); }
        char* text() { return reinterpret_cast<char*>(this + 1) + offset_bytes(); }
    };

    // Builds a block from entries already sorted by key, without repeats.
    static DataRow from_sorted(std::span<const value_type> entries);

    value_type entry(std::size_t index) const { return {rep_->layout->key(index), value_at(index)}; }
    // Index of the first entry whose key is not less than `key`.
    std::size_t lower_bound(std::string_view key) const;

    void retain() const noexcept {
        if (rep_ != nullptr) rep_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;

    Rep* rep_ = nullptr;
};

// Builds rows one field at a time, for readers that make many rows of one series: when a row's keys come in
// the same order as the previous row's, that row's sorting is reused. A repeated key keeps its last value.
// The texts given are only viewed: they must stay valid until `build`, which copies them into the row.
class DataRowBuilder {
public:
    void add(std::string_view key, std::string_view value) {
        this->key(key);
        this->value(value);
    }
    // A field in two steps: its key, then its value.
    void key(std::string_view key);
    void value(std::string_view value) { fields_.back().second = value; }
    // The row of the fields added since the last build.
    DataRow build();
    // A key that the row built last gave twice (its last value is the row's); none when it gave each key once.
    std::optional<std::string_view> repeated_key() const {
        return repeated_ ? std::optional<std::string_view>(*repeated_) : std::nullopt;
    }
    // Forgets the fields added since the last build (a reader that must read the row again later).
    void discard() {
        fields_.clear();
        shape_matched_ = 0;
        same_shape_ = true;
    }

private:
    std::vector<DataRow::value_type> fields_;
    // The previous row's keys, each after its length, and how far this row's keys have matched them so far.
    std::string shape_;
    std::size_t shape_matched_ = 0;
    bool same_shape_ = true;
    std::vector<std::uint32_t> order_;     // the fields of a row of that shape, in key order, repeats dropped
    std::optional<std::string> repeated_;  // the first key a row of that shape gives twice
    std::vector<DataRow::value_type> entries_;
};

// Topic to its rows, in the order the service sent them.
using HistoricalData = std::map<std::string, std::vector<DataRow>>;

}  // namespace kestrelon::utils

template <>
struct platform::text::Debug<kestrelon::utils::DataRow> {
    static void write(std::string& out, const kestrelon::utils::DataRow& row) { DebugMap(out).entries(row).finish(); }
};

// Read from a JSON object of text values, with the texts and positions of a std::map<std::string,
// std::string>'s reader; a repeated key keeps its last value.
template <>
struct platform::json::Reader<kestrelon::utils::DataRow> {
    static std::string_view expecting() { return "a map"; }
    static Result read(ValueRef value, kestrelon::utils::DataRow& out);
};
