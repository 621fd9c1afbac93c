#pragma once

// Where finished events go. One process-wide sink receives every event that passed the filter.

#include <memory>

#include "platform/log/event.h"

namespace platform::log {

class Sink {
public:
    virtual ~Sink() = default;
    // Called from any thread, possibly concurrently. Must not throw (an exception is swallowed).
    virtual void write(const Event& event) noexcept = 0;
};

// Writes one line per event to stderr:
//     2024-01-02T03:04:05.123456Z  INFO kestrelon::runtime: Started name=value
class StderrSink final : public Sink {
public:
    void write(const Event& event) noexcept override;
};

// The line StderrSink writes for an event, without the trailing newline.
[[nodiscard]] std::string format_line(const Event& event);

// Replaces the process-wide sink (nullptr restores the default stderr sink) and returns the
// previous one. For tests and tools; production code installs with `install_sink`.
std::shared_ptr<Sink> set_sink(std::shared_ptr<Sink> sink) noexcept;

// Installs `sink` only when no sink other than the default one was installed before; returns
// false (and changes nothing) otherwise. The Python bridge uses this once per process.
[[nodiscard]] bool install_sink(std::shared_ptr<Sink> sink) noexcept;

// The sink now in use (never null).
[[nodiscard]] std::shared_ptr<Sink> current_sink() noexcept;

}  // namespace platform::log
