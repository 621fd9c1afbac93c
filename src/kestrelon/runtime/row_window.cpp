/*
 * Keeps a bounded list of rows per buffer key, numbering rows from one counter that all windows
 * share. The constructor saves the buffers' rows as starting content, `restart` returns to it, and
 * `push` appends to the window whose index `slot` found.
 */
#include "kestrelon/runtime/row_window.h"

namespace kestrelon::runtime {

RowWindows::RowWindows(const utils::RingBuffers& buffers) {
    for (const auto& [key, buffer] : buffers) {
        Window& window = windows_.emplace_back();
        window.key = key;
        window.capacity = buffer.capacity();
        window.first.assign(buffer.begin(), buffer.end());
    }
    restart();
}

void RowWindows::restart() {
    for (Window& window : windows_) {
        window.rows.clear();
        // The counter runs on across restarts, so refilled rows get new serials, not their earlier
        // ones.
        for (const auto& row : window.first) window.rows.push_back(WindowRow{next_serial_++, row});
    }
}

std::optional<std::size_t> RowWindows::slot(const std::string& key) const {
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (windows_[i].key == key) return i;
    }
    return std::nullopt;
}

void RowWindows::push(std::size_t slot, utils::DataRow row) {
    Window& window = windows_[slot];
    if (window.rows.size() == window.capacity) window.rows.pop_front();
    window.rows.push_back(WindowRow{next_serial_++, std::move(row)});
}

}  // namespace kestrelon::runtime
