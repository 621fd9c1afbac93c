#include "platform/log/logger.h"

#include <iterator>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "platform/log/sink.h"
#include "platform/process/fork.h"

namespace platform::log {

namespace {

// The filter in force. Readers load the pointer without a lock; a replaced filter stays alive
// (readers may still be using it), and an equal filter set again reuses the kept one, so the kept
// set only grows with distinct filters.
std::atomic<const Filter*> current_filter_ptr{nullptr};

struct FilterStore {
    std::mutex mutex;
    std::vector<std::unique_ptr<const Filter>> kept;
};

FilterStore& filter_store() {
    static auto* store = new FilterStore;  // never destroyed, see above
    return *store;
}

// Another thread of a forked child's parent may have been setting a filter at the fork.
void renew_filter_store() noexcept { platform::process::renew(filter_store().mutex); }
[[maybe_unused]] const bool filter_fork_step = (platform::process::on_fork_child(&renew_filter_store), true);

const Filter& default_filter() {
    static const auto* filter = new Filter(LevelFilter::Info);
    return *filter;
}

}  // namespace

namespace detail {

bool enabled_by_filter(Level level, std::string_view target) noexcept {
    const Filter* filter = current_filter_ptr.load(std::memory_order_acquire);
    if (filter == nullptr) return passes(level, default_filter().default_level());
    return filter->enabled(level, target);
}

// Replaces whatever part of the text was written before the failure.
void note_format_failure(std::string& out) noexcept {
    try {
        out.assign("<formatting failed>");
    } catch (...) {}
}

void format_message(std::string& out, fmt::string_view format, fmt::format_args args) {
    out.clear();
    fmt::vformat_to(std::back_inserter(out), format, args);
}

void emit(Level level, std::string_view target, SourceLocation location, std::string_view message,
          std::span<const Field> fields) noexcept {
    // An event logged from inside a sink (say, the Python bridge reporting its own trouble) goes
    // straight to stderr instead of back into the sink.
    thread_local bool inside_sink = false;
    try {
        const Event event{level, target, message, fields, std::chrono::system_clock::now(), location};
        if (inside_sink) {
            StderrSink().write(event);
            return;
        }
        const std::shared_ptr<Sink> sink = current_sink();
        inside_sink = true;
        sink->write(event);
        inside_sink = false;
    } catch (...) {
        inside_sink = false;
    }
}

}  // namespace detail

void set_filter(Filter filter) noexcept {
    try {
        FilterStore& store = filter_store();
        std::lock_guard lock(store.mutex);
        const Filter* chosen = nullptr;
        for (const auto& kept : store.kept) {
            if (*kept == filter) chosen = kept.get();
        }
        if (chosen == nullptr) {
            store.kept.push_back(std::make_unique<const Filter>(std::move(filter)));
            chosen = store.kept.back().get();
        }
        current_filter_ptr.store(chosen, std::memory_order_release);
        detail::max_level.store(static_cast<std::uint8_t>(chosen->max_level()), std::memory_order_relaxed);
    } catch (...) {
        // Out of memory: the previous filter stays in force.
    }
}

Filter current_filter() {
    const Filter* filter = current_filter_ptr.load(std::memory_order_acquire);
    return filter != nullptr ? *filter : default_filter();
}

}  // namespace platform::log
