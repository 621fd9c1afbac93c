/*
 * Stores log events in memory under one mutex and answers questions about them, by query or as
 * text. Events enter through write, which turns the borrowed views of an Event into owned strings;
 * the reading methods take the same mutex and return copies or newly built strings. ScopedCapture
 * puts such a sink and a filter in force process-wide and puts the earlier pair back when it is
 * destroyed, so captures that overlap must end in the reverse order of their start.
 */
#include "platform/log/capture_sink.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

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

// The copying and the text rendering happen before the lock is taken, so other threads wait only
// for the push. No exception may leave a noexcept method, so when an allocation fails the event is
// dropped.
void CaptureSink::write(const Event& event) noexcept {
    try {
        // A null file name becomes an empty string, because a std::string can't be built from a
        // null pointer.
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

namespace {

// How much of a REQUEST or RESPONSE line a report shows unless asked for the whole log.
constexpr std::size_t kRequestHead = 200;

bool whole_log_asked() {
    const char* asked = std::getenv("KESTRELON_TEST_LOG");
    return asked != nullptr && std::string_view(asked) == "full";
}

// A request's or an answer's line below WARN: its body is the bulk of a log.
bool is_exchange_traffic(const CapturedEvent& event) {
    // A larger value is less severe, so only INFO, DEBUG and TRACE events can qualify.
    return event.level > Level::Warn && (event.text.starts_with("REQUEST: ") || event.text.starts_with("RESPONSE: "));
}

void append_line(std::string& out, const CapturedEvent& event, bool cut) {
    out.append(level_name(event.level));
    out.push_back(' ');
    out.append(event.target);
    out.append(": ");
    // Cutting starts above 240 characters: a text of 240 stays whole, one of 241 shows its first
    // 200 and "41 characters more".
    if (cut && event.text.size() > kRequestHead + 40) {
        out.append(event.text, 0, kRequestHead);
        out.append("... (" + std::to_string(event.text.size() - kRequestHead) + " characters more)");
    } else {
        out.append(event.text);
    }
    out.push_back('\n');
}

}  // namespace

std::string CaptureSink::dump() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const CapturedEvent& event : events_) append_line(out, event, false);
    return out;
}

std::string CaptureSink::report() const {
    // The mutex is not recursive, so calling dump or count while holding it would deadlock; the
    // lines are built with append_line instead.
    std::lock_guard lock(mutex_);
    std::string out;
    std::size_t severe = 0;
    for (const CapturedEvent& event : events_) severe += event.level <= Level::Warn ? 1 : 0;
    if (severe == 0) {
        out.append("No WARN or ERROR line.\n");
    } else {
        out.append("The WARN and ERROR lines (" + std::to_string(severe) + "):\n");
        for (const CapturedEvent& event : events_) {
            if (event.level <= Level::Warn) append_line(out, event, false);
        }
    }
    const bool whole = whole_log_asked();
    out.append(
        "Every line (" + std::to_string(events_.size()) +
        (whole ? "):\n" : "; REQUEST and RESPONSE lines cut short, KESTRELON_TEST_LOG=full shows them whole):\n"));
    // WARN and ERROR lines appear here a second time, uncut, in their place among the others.
    for (const CapturedEvent& event : events_) append_line(out, event, !whole && is_exchange_traffic(event));
    return out;
}

void CaptureSink::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

ScopedCapture::ScopedCapture(Filter filter)
    : sink_(std::make_shared<CaptureSink>()), previous_filter_(current_filter()) {
    // The old filter was already copied in the initializer list, before this call replaces it.
    set_filter(std::move(filter));
    previous_sink_ = set_sink(sink_);
}

ScopedCapture::~ScopedCapture() {
    set_sink(std::move(previous_sink_));
    set_filter(std::move(previous_filter_));
}

}  // namespace platform::log
