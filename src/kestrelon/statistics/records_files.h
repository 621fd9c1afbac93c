#pragma once

// The files a backtest leaves its records in, in the working directory it started in, whatever other runs go on
// there at the same time (a Pool's workers, runs awaited together, other processes) or ran there before.
//
// Every run writes its records to a file of its own, "performance-<start>-<pid>-<n>.json", a name no other run's
// file has: it is made without replacing anything (a file of that name already there, a run of another process
// namespace with the same process id, gets "-2" before ".json", and so on). "performance.json" is then made the same
// file under a second name (a hard link; a copy where the file system takes none), replacing what it named before.
// So the last run to write leaves its records in "performance.json", and no run removes or replaces a file that is
// another run's only copy of its records:
// - a run's own file is never removed nor replaced by any run;
// - "performance.json" is replaced only when it is a second name of a file (an earlier run's own file holds the
//   same records). One that is a file's only name (written by an earlier version, made or edited by hand, or left
//   after its run's own file was removed) is first kept under a name of its own, "performance-<its modification
//   time>-earlier.json", as a second name of the same file, so that replacing it loses nothing.
//
// The records are written into a hidden temporary beside "performance.json" (".performance.json.q3ZkT0"), synced,
// given the run's own name, then renamed over "performance.json": a reader never sees a half-written file. Its writer
// holds an exclusive flock on it until then; the kernel lets the lock go when the writer's process ends however it
// ends, so a temporary nobody holds is a killed writer's, and the next write in the directory removes it. Writers
// take turns at "performance.json" (a lock on the hidden ".performance.json.lock", which stays), so that none
// replaces it between another's look at it and that one's replacement.
//
//     auto place = records_place();                       // at the run's start: fails when the directory can't
//     auto written = write_run_records(*place, records);  // take files, naming it; at its end

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kestrelon/statistics/performance.h"
#include "platform/text/debug.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::statistics {

// Where a run's records go.
struct RecordsPlace {
    std::filesystem::path directory;  // the working directory at the run's start, absolute
    std::string own_name;             // "performance-20261228T035345Z-4812-1.json": its start, process id and number

    friend bool operator==(const RecordsPlace&, const RecordsPlace&) = default;
};

// The place of a run starting now in `directory`. A directory that cannot take a file (read-only, full, removed, not
// the run's to write to) cannot take the run's records either, and the run learns it at its start, before anything
// is downloaded or replayed: "The working directory /home/you/run cannot take the backtest's records: Read-only file
// system (os error 30)" (a removed working directory named as the system names it, "/home/you/run (deleted)").
std::expected<RecordsPlace, std::string> records_place(const std::filesystem::path& directory = ".");

// What a run's write left in its directory.
struct RecordsWritten {
    std::string own_file;  // the run's own file, by its name in the directory
    // "performance.json" holds the records too: a second name of the own file, or a copy of it (`shared_is_copy`,
    // where the file system takes no second name).
    bool shared = false;
    bool shared_is_copy = false;
    // What "performance.json" held as the only copy of some records, kept under this name before it was replaced.
    std::optional<std::string> kept;
    // Why "performance.json" does not hold the records, naming it: "Failed to write the backtest's records to
    // /home/you/run/performance.json: Is a directory (os error 21)".
    std::optional<std::string> shared_failure;

    friend bool operator==(const RecordsWritten&, const RecordsWritten&) = default;
};

// Writes the records to the run's own file and makes "performance.json" hold them too (see above). Fails only when
// the own file could not be written, naming it and the file system's error ("Failed to write the backtest's records
// to /home/you/run/performance-20261228T035345Z-4812-1.json: No space left on device (os error 28)"); nothing is
// left behind then. The text is written as it is produced, a piece at a time, never whole in memory.
std::expected<RecordsWritten, zq_core::domain::GeneralError> write_run_records(const RecordsPlace& place,
                                                                               std::span<const Performance> records);

// Whether a file name is that of a records temporary: "." + a records file's name + "." + six letters and digits.
bool is_records_temporary(std::string_view name);

}  // namespace kestrelon::statistics

template <>
struct platform::text::Debug<kestrelon::statistics::RecordsPlace> {
    static void write(std::string& out, const kestrelon::statistics::RecordsPlace& p) {
        DebugStruct(out, "RecordsPlace")
            .field("directory", p.directory.string())
            .field("own_name", p.own_name)
            .finish();
    }
};

template <>
struct platform::text::Debug<kestrelon::statistics::RecordsWritten> {
    static void write(std::string& out, const kestrelon::statistics::RecordsWritten& w) {
        DebugStruct(out, "RecordsWritten")
            .field("own_file", w.own_file)
            .field("shared", w.shared)
            .field("shared_is_copy", w.shared_is_copy)
            .field("kept", w.kept)
            .field("shared_failure", w.shared_failure)
            .finish();
    }
};
