#pragma once

// A sink for tests: keeps every event it receives so a test can assert what was (or was not)
// logged, at which level and under which target. Thread-safe.
//
//     platform::log::ScopedCapture capture;          // everything, trace included, for this scope
//     run_the_code();
//     EXPECT_EQ(capture.sink().count({.level = Level::Warn, .target = "zq_core::utils::time",
//                                     .message = "Only option need delivery date"}), 1u);
//     EXPECT_FALSE(capture.sink().logged({.contains = "my-planted-secret"}));

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/filter.h"
#include "platform/log/sink.h"

namespace platform::log {

struct CapturedEvent {
    Level level = Level::Info;
    std::string target;
    std::string message;
    std::vector<Field> fields;
    std::string text;  // the message with its rendered fields, as Event::text()
    std::chrono::system_clock::time_point time;
    std::string file;
    std::uint32_t line = 0;

    // The rendered value of the named field, if present.
    [[nodiscard]] std::optional<std::string> field(std::string_view name) const;
};

// Criteria an event must all meet; an unset criterion accepts anything.
struct EventQuery {
    std::optional<Level> level;
    std::optional<std::string> target;    // exact target
    std::optional<std::string> message;   // exact message (without fields)
    std::optional<std::string> contains;  // substring of the rendered text (message and fields)

    [[nodiscard]] bool matches(const CapturedEvent& event) const;
};

class CaptureSink final : public Sink {
public:
    void write(const Event& event) noexcept override;

    // A copy of the events received so far, in arrival order.
    [[nodiscard]] std::vector<CapturedEvent> events() const;
    [[nodiscard]] std::vector<CapturedEvent> matching(const EventQuery& query) const;
    [[nodiscard]] std::size_t count(const EventQuery& query = {}) const;
    [[nodiscard]] bool logged(const EventQuery& query) const { return count(query) > 0; }
    // The rendered texts of all events, one per line, whole and in order: what a test searches.
    [[nodiscard]] std::string dump() const;
    // The log as a failure's message shows it: the WARN and ERROR lines first, then every line in order, a REQUEST
    // or RESPONSE line below WARN cut to its first 200 characters (the bodies of the requests and answers are the
    // bulk of a log: KESTRELON_TEST_LOG=full shows them whole).
    [[nodiscard]] std::string report() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<CapturedEvent> events_;
};

// Installs a fresh CaptureSink and `filter` for the lifetime of the object and restores the
// previous sink and filter afterwards. Meant for one test at a time (the sink is process-wide).
class ScopedCapture {
public:
    explicit ScopedCapture(Filter filter = Filter(LevelFilter::Trace));
    ~ScopedCapture();
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;

    [[nodiscard]] CaptureSink& sink() noexcept { return *sink_; }
    [[nodiscard]] const CaptureSink& sink() const noexcept { return *sink_; }
    CaptureSink* operator->() noexcept { return sink_.get(); }

private:
    std::shared_ptr<CaptureSink> sink_;
    std::shared_ptr<Sink> previous_sink_;
    Filter previous_filter_;
};

}  // namespace platform::log
