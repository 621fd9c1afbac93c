#pragma once

// The files a backtest leaves its records in, in the working directory it started in, whatever other runs go on
// there at the same time (a Pool's workers, runs awaited together, other processes) or ran there before.
//
// Every run writes its records to a file of its own, "performance-<start>-<pid>-<n>.json", a name no other run's
// file has: it is made without replacing anything (a file of that name already there, a run of another process
// namespace with the same process id, gets "-2" before ".json", and so on). "performance.json" is then replaced by a
// copy of it, a file of its own, so that editing one never changes the other. So the last run to write leaves its
// records in "performance.json", and no run removes or replaces a file that is another run's only copy of its
// records:
// - a run's own file is never removed nor replaced by any run;
// - "performance.json" is replaced only when a run left it there and it is unchanged since (a copy of a run's records,
//   whose own file may have been removed since: the lock notes the file each writer leaves), when another records
//   file of the directory holds the same bytes (or another name leads to its file, as an earlier version made it), or
//   when it holds nothing (empty, or blanks only). One that no run wrote and that is some records' only copy (made
//   or edited by hand, or written by an earlier version) is first kept under a name of its own,
//   "performance.earlier-<its modification time>.json", as a second name of the same file, so that replacing it
//   loses nothing; the name is no run's file, and a sweep's glob of the runs' files ("performance-*.json") does not
//   read it.
//
// The records are written into a hidden temporary beside "performance.json" (".performance.json.q3ZkT0"), synced and
// given the run's own name; the copy is written the same way and renamed over "performance.json": a reader never sees
// a half-written file. Its writer holds an exclusive flock on a temporary until then; the kernel lets the lock go when
// the writer's process ends however it ends, so a temporary nobody holds is a killed writer's, and the next write in
// the directory removes it. Writers take turns at "performance.json" (a lock on the hidden ".performance.json.lock",
// which stays), so that none replaces it between another's look at it and that one's replacement. A writer that waits
// for its turn longer than a few seconds says so once, naming the lock and its holder; a stop of the run ends the
// wait, its records being in its own file already. Whatever keeps "performance.json" from being replaced (a stop
// during that wait, a descriptor the process cannot have, a directory of that name) leaves it as it was: the run's
// records are whole in its own file, and the run says why at WARN rather than fail.
//
//     auto place = records_place();  // at the run's start: fails naming a directory that can't take files
//     auto written = write_run_records(*place, records, stopped);  // at its end

#include <expected>
#include <filesystem>
#include <functional>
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
// system (os error 30)" (a removed working directory named as the system names it, "/home/you/run (deleted)"); so
// does one whose lock does not open (a directory, another user's file): "... cannot take the backtest's records: its
// lock /home/you/run/.performance.json.lock, by which the runs writing there take turns, cannot be opened: Is a
// directory (os error 21) (remove it: the next run makes it anew)".
std::expected<RecordsPlace, std::string> records_place(const std::filesystem::path& directory = ".");

// What a run's write left in its directory.
struct RecordsWritten {
    std::string own_file;  // the run's own file, by its name in the directory
    bool shared = false;   // "performance.json" holds the records too: a copy of the own file
    // What "performance.json" held as the only copy of some records that no run wrote, kept under this name before it
    // was replaced.
    std::optional<std::string> kept;
    // Why "performance.json" was left as it was: a stop ended the wait for the turn ("the run was stopped while process
    // 4812 (python3) held the turn at /home/you/run/.performance.json.lock"), or it could not be replaced ("it cannot
    // be replaced by a copy of the records: Is a directory (os error 21)", "no copy of the records could be made
    // beside it: Too many open files (os error 24)").
    std::optional<std::string> shared_left;
    // Why "performance.json" was replaced without taking turns with the other runs writing there: "the file system
    // takes no lock on /home/you/run/.performance.json.lock: No locks available (os error 37)".
    std::optional<std::string> unturned;

    friend bool operator==(const RecordsWritten&, const RecordsWritten&) = default;
};

// Whether the run that writes has been stopped (a signal, a cancelled start): asked on the writer's thread while it
// waits for its turn at "performance.json". None: never.
using RunStopped = std::function<bool()>;

// How long a writer waits for its turn at "performance.json" before it says so (once, at WARN).
inline constexpr int turn_patience_seconds = 3;

// Writes the records to the run's own file and makes "performance.json" hold them too, or says why it was left as it
// was (`shared_left`, see above). Fails only when the own file could not be written, naming it and the file system's
// error ("Failed to write the backtest's records to /home/you/run/performance-20261228T035345Z-4812-1.json: No space
// left on device (os error 28)"); nothing is left behind then. The text is written as it is produced, a piece at a
// time, never whole in memory. Once `stopped` says so, the writer waits no more for its turn: "performance.json" is
// left as it was (`shared_left`).
std::expected<RecordsWritten, zq_core::domain::GeneralError> write_run_records(const RecordsPlace& place,
                                                                               std::span<const Performance> records,
                                                                               const RunStopped& stopped = {});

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
            .field("kept", w.kept)
            .field("shared_left", w.shared_left)
            .field("unturned", w.unturned)
            .finish();
    }
};
