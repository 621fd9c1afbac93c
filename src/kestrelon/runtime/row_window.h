#pragma once

// A topic's window of rows as the backtest replay hands it to a data handler without copying the rows: each
// row (a shared, immutable block) carries a serial number, unique within the run and increasing in the order
// the rows entered their windows, so that a handler can keep its own converted form of a row and reuse it for
// as long as the row stays in the window.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/utils/data_row.h"
#include "kestrelon/utils/ring_buffer.h"

namespace kestrelon::runtime {

struct WindowRow {
    std::uint64_t serial = 0;
    utils::DataRow row;  // a shared block: copies only count references
};

// The rows of one buffer key, oldest first.
using RowWindow = std::deque<WindowRow>;

// The replay's windows, one per buffer key, sized like the runtime's ring buffers. A window is addressed by
// its slot, looked up once per key. Not synchronised: the replay is its only user.
class RowWindows {
public:
    // Mirrors `buffers` (their capacities and the rows they hold, oldest first).
    explicit RowWindows(const utils::RingBuffers& buffers);

    // Every window holds the rows it started with again (under new serial numbers).
    void restart();

    // The slot of the window of `key`; none when the key has no window.
    std::optional<std::size_t> slot(const std::string& key) const;

    // Appends `row` to the window in `slot` (dropping the oldest row of a full window).
    void push(std::size_t slot, utils::DataRow row);

    // The rows of the window in `slot`, oldest first.
    const RowWindow& rows(std::size_t slot) const { return windows_[slot].rows; }

private:
    struct Window {
        std::string key;
        std::size_t capacity = 1;
        std::vector<utils::DataRow> first;  // the rows it started with, oldest first
        RowWindow rows;
    };
    std::vector<Window> windows_;
    std::uint64_t next_serial_ = 1;
};

}  // namespace kestrelon::runtime
