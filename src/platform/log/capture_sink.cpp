#include "platform/log/capture_sink.h"

#include <algorithm>

#include "platform/log/logger.h"

namespace platform::log {

std::optional<std::string> CapturedEvent::field(std::string_view name) const {
    for (const Field& f : fields) {
        if (f.name == name) return f.value;
    }
    return std::nullopt;
}

bool EventQuery::matches(const CapturedEvent& event) const {
    if (level && *level != event.level) return false;
    if (target && *target != event.target) return false;
    if (message && *message != event.message) return false;
    if (contains && event.text.find(*contains) == std::string::npos) return false;
    return true;
}

void CaptureSink::write(const Event& event) noexcept {
    try {
        CapturedEvent captured{event.level,
                               std::string(event.target),
                               std::string(event.message),
                               std::vector<Field>(event.fields.begin(), event.fields.end()),
                               event.text(),
                               event.time,
                               event.location.file != nullptr ? event.location.file : "",
                               event.location.line};
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(captured));
    } catch (...) {}
}

std::vector<CapturedEvent> CaptureSink::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<CapturedEvent> CaptureSink::matching(const EventQuery& query) const {
    std::lock_guard lock(mutex_);
    std::vector<CapturedEvent> out;
    std::copy_if(events_.begin(), events_.end(), std::back_inserter(out),
                 [&](const CapturedEvent& event) { return query.matches(event); });
    return out;
}

std::size_t CaptureSink::count(const EventQuery& query) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(),
                                                  [&](const CapturedEvent& event) { return query.matches(event); }));
}

std::string CaptureSink::dump() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const CapturedEvent& event : events_) {
        out.append(level_name(event.level));
        out.push_back(' ');
        out.append(event.target);
        out.append(": ");
        out.append(event.text);
        out.push_back('\n');
    }
    return out;
}

void CaptureSink::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

ScopedCapture::ScopedCapture(Filter filter)
    : sink_(std::make_shared<CaptureSink>()), previous_filter_(current_filter()) {
    set_filter(std::move(filter));
    previous_sink_ = set_sink(sink_);
}

ScopedCapture::~ScopedCapture() {
    set_sink(std::move(previous_sink_));
    set_filter(std::move(previous_filter_));
}

}  // namespace platform::log
