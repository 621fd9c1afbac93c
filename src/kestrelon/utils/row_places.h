#pragma once

// Where some keys are among a row's entries, for readers that read the same fields of many rows. Rows of one answer
// share their keys (DataRow::keys_identity), so the places are found once for each set of keys: `of(row)` walks a
// row's keys only when they are not the last row's. The last row is held, so that no other set of keys can take its
// keys' identity while the places are remembered.
//
//     RowPlaces<2> places({"close", "start"});      // the keys in ascending order
//     std::string_view close = places.value(row, 0);  // a null view when the row has no "close"

#include <array>
#include <cstddef>
#include <string_view>

#include "kestrelon/utils/data_row.h"

namespace kestrelon::utils {

template <std::size_t N>
class RowPlaces {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // `keys` in ascending order, as a row's entries are.
    explicit RowPlaces(const std::array<std::string_view, N>& keys) : keys_(keys) { places_.fill(kNone); }

    // The place of each key among `row`'s entries, kNone for a key the row lacks.
    const std::array<std::size_t, N>& of(const DataRow& row) {
        if (row.keys_identity() != held_.keys_identity()) {
            find(row);
            held_ = row;
        }
        return places_;
    }
    // The value of the `k`-th key, or a null view (data() null) when the row lacks it.
    std::string_view value(const DataRow& row, std::size_t k) {
        const std::size_t place = of(row)[k];
        return place == kNone ? std::string_view() : row.value_at(place);
    }

private:
    void find(const DataRow& row) {
        places_.fill(kNone);
        std::size_t next = 0;
        std::size_t index = 0;
        for (const auto& [key, value] : row) {
            while (next < N && keys_[next] < key) ++next;
            if (next < N && keys_[next] == key) places_[next++] = index;
            ++index;
        }
    }

    std::array<std::string_view, N> keys_;
    std::array<std::size_t, N> places_;
    DataRow held_;
};

}  // namespace kestrelon::utils
