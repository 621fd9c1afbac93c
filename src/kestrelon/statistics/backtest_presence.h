#pragma once

// The backtests going on in one working directory, in this process or in others, so that runs side by side never
// write over each other's "performance.json". Each run marks itself with a file of its own in the directory,
// ".performance.json.run-<pid>-<n>", on which it holds an exclusive flock while it goes: the kernel lets the lock go
// when the process ends however it ends, so the marker of a killed run is known as stale (and removed) by the next
// run that looks. When a run writes its records it looks: alone, it writes "performance.json"; with another run
// still going it writes "performance-<start>-<pid>-<n>.json" beside it. Looking also removes the hidden temporary a
// writer killed mid-write left (write_performance_file), known the same way: nobody holds its lock.
//
//     BacktestPresence presence;                    // when the run starts, in the working directory
//     auto file = presence.records_file();          // when it writes: "performance.json", or its own file
//     if (file != performance_file_name) warn(...);
//     presence.leave(written && file != performance_file_name);   // once written: the marker goes
//
// Of runs that overlap, the last to end leaves its records in "performance.json", or there is none: a run that wrote
// its own file, when it leaves, removes the "performance.json" it finds while others still go (the records of a run
// that ended before them), and once none goes any more copies its own file there. The removal comes before its
// marker goes, so that it never removes a copy made by a run that found it gone.
//
// The marker holds the run's name, written when it is made: a directory that cannot take the marker (read-only,
// full, removed, not the run's to write to) cannot take the run's records either, and the run learns it at its
// start (`failure`), before anything is downloaded or replayed. The directory is the one the run started in, named
// absolute: the run's files go there even if the process moves elsewhere meanwhile. A child forked while a run goes
// closes the run's marker at the fork, so it neither keeps the marker locked nor removes it.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/process/fork.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::statistics {

class BacktestPresence {
public:
    explicit BacktestPresence(std::filesystem::path directory = ".");
    BacktestPresence(const BacktestPresence&) = delete;
    BacktestPresence& operator=(const BacktestPresence&) = delete;
    ~BacktestPresence();

    // Why the run's marker could not be made, naming the directory: "The working directory /home/you/run cannot
    // take the backtest's records: Read-only file system (os error 30)". None once it was made.
    [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

    // Whether another run's marker in the directory is held (the markers of runs that have died are removed, and
    // so are the records temporaries of writers that have died).
    [[nodiscard]] bool others_going() const;
    // "performance.json" in the directory when no other run goes there, else this run's own file; named as the
    // directory was given ("performance.json" for the working directory).
    [[nodiscard]] std::filesystem::path records_file() const;
    // This run's own file: "performance-20261228T035345Z-4812-1.json" (its start, process id and number).
    [[nodiscard]] const std::filesystem::path& own_records_file() const { return own_file_; }
    // Where a file `records_file` named is written: in the directory as it was when the run started.
    [[nodiscard]] std::filesystem::path location(const std::filesystem::path& file) const;

    // The run is done with the directory: its marker goes (see above). `own_file_written`: its records are in its
    // own file. True when "performance.json" was made a copy of that file; fails naming the file system's error when
    // that copy could not be made (the own file stays as it is).
    std::expected<bool, zq_core::domain::GeneralError> leave(bool own_file_written);

private:
    // Makes the run's marker; the error number of what failed, 0 when it is made (or the file system takes no lock).
    int mark(const std::string& run);
    void unmark();
    [[nodiscard]] std::filesystem::path in_directory(const std::string& name) const;

    std::filesystem::path directory_;
    std::filesystem::path absolute_;  // the directory made absolute at the start; empty when it could not be
    std::optional<std::string> failure_;
    std::string marker_name_;  // empty: no marker was made
    std::filesystem::path own_file_;
    int slot_ = -1;        // where the marker's descriptor is registered for forked children
    int descriptor_ = -1;  // the marker's descriptor when no slot was free
    platform::process::ProcessMark made_;
};

}  // namespace kestrelon::statistics
