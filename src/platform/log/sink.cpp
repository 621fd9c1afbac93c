/*
 * Holds the process-wide sink in one mutex-guarded slot and renders events as text lines for
 * stderr. Callers of current_sink receive their own shared_ptr, so a sink that is replaced
 * meanwhile lives until its last holder lets go.
 */
#include "platform/log/sink.h"

#include <cstdio>
#include <mutex>

#include "platform/process/fork.h"
#include "platform/text/datetime.h"

namespace platform::log {

namespace {

// Never destroyed: events may still arrive while static objects are torn down.
const std::shared_ptr<Sink>& default_sink() {
    static const auto* sink = new std::shared_ptr<Sink>(std::make_shared<StderrSink>());
    return *sink;
}

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<Sink> sink;
};

SinkSlot& slot() {
    // The slot starts with the default sink's own pointer, which install_sink later compares
    // against.
    static auto* instance = new SinkSlot{{}, default_sink()};
    return *instance;
}

// A thread of a forked child's parent may have been reading the slot at the fork.
void renew_sink_slot() noexcept { platform::process::renew(slot().mutex); }
[[maybe_unused]] const bool sink_fork_step = (platform::process::on_fork_child(&renew_sink_slot), true);

}  // namespace

std::string format_line(const Event& event) {
    std::string line;
    line.reserve(64 + event.target.size() + event.message.size());
    platform::text::write_rfc3339(line, std::chrono::time_point_cast<std::chrono::microseconds>(event.time),
                                  platform::text::FractionDigits::Micros);
    const std::string_view level = level_name(event.level);
    // Right-aligns the level: "INFO" gets two spaces, a five-letter name one. The subtraction is
    // unsigned, so a name must not exceed six characters.
    line.append(6 - level.size(), ' ');
    line.append(level);
    line.push_back(' ');
    line.append(event.target);
    line.append(": ");
    render_text(line, event.message, event.fields);
    return line;
}

void StderrSink::write(const Event& event) noexcept {
    try {
        std::string line = format_line(event);
        // Newline and text go out in one fwrite, so lines of concurrent threads do not mix.
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
    } catch (...) {
        // Nothing sensible is left to report to.
    }
}

std::shared_ptr<Sink> set_sink(std::shared_ptr<Sink> sink) noexcept {
    if (!sink) sink = default_sink();
    std::lock_guard lock(slot().mutex);
    // After the swap the parameter holds the previous sink, which is returned rather than
    // destroyed under the lock.
    slot().sink.swap(sink);
    return sink;
}

bool install_sink(std::shared_ptr<Sink> sink) noexcept {
    if (!sink) return false;
    std::lock_guard lock(slot().mutex);
    // Compared by pointer, under the same lock as the assignment, so of two racing installers only
    // one succeeds.
    if (slot().sink != default_sink()) return false;
    slot().sink = std::move(sink);
    return true;
}

std::shared_ptr<Sink> current_sink() noexcept {
    std::lock_guard lock(slot().mutex);
    return slot().sink;
}

}  // namespace platform::log
