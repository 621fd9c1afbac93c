#include "kestrelon/runtime/row_window.h"

namespace kestrelon::runtime {

RowWindows::RowWindows(const utils::RingBuffers& buffers) {
    for (const auto& [key, buffer] : buffers) {
        Window& window = windows_[key];
        window.capacity = buffer.capacity();
        for (const auto& row : buffer) {
            window.rows.push_back(WindowRow{next_serial_++, std::make_shared<const utils::DataRow>(row)});
        }
    }
}

void RowWindows::push(const std::string& key, std::shared_ptr<const utils::DataRow> row) {
    auto found = windows_.find(key);
    if (found == windows_.end()) return;
    Window& window = found->second;
    if (window.rows.size() == window.capacity) window.rows.pop_front();
    window.rows.push_back(WindowRow{next_serial_++, std::move(row)});
}

std::optional<RowWindow> RowWindows::window(const std::string& key) const {
    auto found = windows_.find(key);
    if (found == windows_.end()) return std::nullopt;
    return RowWindow(found->second.rows.begin(), found->second.rows.end());
}

}  // namespace kestrelon::runtime
