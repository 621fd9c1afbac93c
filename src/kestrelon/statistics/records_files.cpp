#include "kestrelon/statistics/records_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log/log.h"
#include "platform/process/fork.h"
#include "platform/process/os_error.h"

namespace kestrelon::statistics {

namespace {

using zq_core::domain::GeneralError;

// The lines of a write are the run's: said as its other lines about its records are.
constexpr std::string_view log_target = "kestrelon::runtime";

// How much of the file's text is held before it is written out.
constexpr std::size_t file_piece = 64 * 1024;
// The first part of the name of a file kept as an earlier "performance.json" (see `earlier_name`).
constexpr std::string_view kept_prefix = "performance.earlier-";
// The random part of a temporary's name, as mkostemp makes it.
constexpr std::size_t random_length = 6;
// Names tried for one file before the directory is taken to refuse them all.
constexpr int names_tried = 1000;

// Writes the whole of `text` at the descriptor `fd`; the error number of a failed write, 0 once written.
int write_whole(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// The text the file system gives for an error number: "Permission denied (os error 13)".
std::string os_error(int error) { return platform::process::os_error_text(error); }

GeneralError write_failure(const std::filesystem::path& file, const std::string& cause) {
    return GeneralError("Failed to write the backtest's records to " + file.string() + ": " + cause);
}

// A temporary beside the records files, locked by its writer: removed unless it was renamed into place, then closed
// (and with it the lock).
struct TemporaryFile {
    int fd = -1;
    std::string path;
    bool committed = false;

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!committed && !path.empty()) ::unlink(path.c_str());
        if (fd >= 0) ::close(fd);
    }
};

bool same_file(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Creates a temporary of "performance.json" in `directory` and takes its lock; the error number of what failed, 0
// once made. A run cleaning the directory may find the file in the moment before the lock is taken and remove it as a
// dead writer's; the lock counts only while the name still leads to the locked file, else another name is tried.
// Where the file system takes no flock at all, the file is written unlocked (a run looking there cannot lock it
// either, so it leaves the file alone).
int create_locked(const std::filesystem::path& directory, TemporaryFile& temporary) {
    const std::string pattern =
        (directory / ("." + std::string(performance_file_name) + "." + std::string(random_length, 'X'))).string();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return errno;
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((locked && same_file(fd, name)) || (!locked && errno != EWOULDBLOCK)) {
            temporary.fd = fd;
            temporary.path = std::move(name);
            ::fchmod(fd, 0644);
            return 0;
        }
        ::close(fd);  // the cleaning run that holds it, or has removed it, is done with it
    }
    return EWOULDBLOCK;
}

// Writes the records' text at `fd` a piece at a time as it is produced, synced; the error number of what failed.
int fill(int fd, std::span<const Performance> records) {
    int failure = 0;
    const auto write_all = [&](std::string_view text) {
        if (failure == 0) failure = write_whole(fd, text);
    };
    std::string piece;
    piece.reserve(file_piece + file_piece / 4);
    platform::json::Output out(piece, write_all, file_piece);
    write_performance_json(out, records);
    out.flush();
    if (failure != 0) return failure;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Copies the whole file at `from` (from its first byte) to `to`, synced; the error number of what failed. The kernel
// copies it where it can; a file system that cannot copy between files is read and written a piece at a time.
int copy_whole(int from, int to) {
    struct stat source {};
    if (::fstat(from, &source) != 0) return errno;
    auto left = static_cast<std::size_t>(source.st_size);
    off_t in = 0;
    bool kernel = true;
    std::string piece;
    while (left > 0) {
        if (kernel) {
            const ssize_t n = ::copy_file_range(from, &in, to, nullptr, left, 0);
            if (n > 0) {
                left -= static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
                errno != EPERM) {
                return errno;
            }
            kernel = false;  // and on with what is left, by hand
            piece.resize(file_piece);
        }
        const ssize_t n = ::pread(from, piece.data(), std::min(left, piece.size()), in);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;  // the file shrank under us: nobody but its writer writes it
        if (const int failure = write_whole(to, std::string_view(piece.data(), static_cast<std::size_t>(n)));
            failure != 0) {
            return failure;
        }
        in += n;
        left -= static_cast<std::size_t>(n);
    }
    return ::fsync(to) == 0 ? 0 : errno;
}

// Whether the temporary under `path` belongs to a writer still writing: its lock is held. One nobody holds is a dead
// writer's and is removed; one that is gone already counts as gone.
bool held(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool going = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        going = errno == EWOULDBLOCK;
    } else {
        ::unlink(path.c_str());
    }
    ::close(fd);
    return going;
}

void remove_dead_temporaries(const std::filesystem::path& directory) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (is_records_temporary(entry.path().filename().string())) (void)held(entry.path());
    }
}

// The moment as "20261228T035345Z".
std::string compact_utc(std::time_t moment) {
    std::tm parts{};
    ::gmtime_r(&moment, &parts);
    std::array<char, 20> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &parts);
    return std::string(text.data(), length);
}

// The name a "performance.json" that no run wrote is kept under, from its modification time `at`:
// "performance.earlier-20261228T035345Z.json", which no glob of the runs' files ("performance-*.json") reads.
std::string earlier_name(std::time_t at) { return std::string(kept_prefix) + compact_utc(at) + ".json"; }

// The `attempt`th name of a file named `name` ("x.json", "x-2.json", ...).
std::string numbered(std::string_view name, int attempt) {
    if (attempt == 1) return std::string(name);
    const std::string_view stem = name.substr(0, name.size() - std::string_view(".json").size());
    return std::string(stem) + "-" + std::to_string(attempt) + ".json";
}

// Whether a failed link(2) says the file system takes no second name for a file (FAT, some shares).
bool no_second_names(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

// A second name for the file `from`, in `directory`: the first of `name`, its numbered forms, that no file has,
// made without replacing anything. Where the file system takes no second name, `from` is renamed there instead
// (`moved`). A name that already leads to `from`'s file is taken as it is.
struct Named {
    std::string name;
    bool moved = false;
};
std::expected<Named, int> name_file(const std::string& from, const std::filesystem::path& directory,
                                    std::string_view name) {
    struct stat source {};
    const bool known = ::lstat(from.c_str(), &source) == 0;
    for (int attempt = 1; attempt <= names_tried; ++attempt) {
        std::string candidate = numbered(name, attempt);
        const std::string to = (directory / candidate).string();
        if (::link(from.c_str(), to.c_str()) == 0) return Named{std::move(candidate), false};
        const int error = errno;
        if (error == EEXIST) {
            struct stat there {};
            if (known && ::lstat(to.c_str(), &there) == 0 && there.st_dev == source.st_dev &&
                there.st_ino == source.st_ino) {
                return Named{std::move(candidate), false};
            }
            continue;
        }
        if (!no_second_names(error)) return std::unexpected(error);
        // The name is taken first, by a file of our own, which the rename then replaces.
        const int reserved = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (reserved < 0) {
            if (errno == EEXIST) continue;
            return std::unexpected(errno);
        }
        ::close(reserved);
        if (::rename(from.c_str(), to.c_str()) != 0) {
            const int cause = errno;
            ::unlink(to.c_str());
            return std::unexpected(cause);
        }
        return Named{std::move(candidate), true};
    }
    return std::unexpected(EEXIST);
}

// Reads up to `size` bytes at `fd` into `into`, fewer only at the end of the file; -1 on an error.
ssize_t read_piece(int fd, char* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Whether the files under `a` and `b` hold the same bytes; the error number of what kept it from being told.
std::expected<bool, int> same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    const int first = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int opened_first = first < 0 ? errno : 0;
    const int second = first >= 0 ? ::open(b.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    int failure = first < 0 ? opened_first : second < 0 ? errno : 0;
    bool same = failure == 0;
    std::string one(file_piece, '\0');
    std::string other(file_piece, '\0');
    while (same) {
        const ssize_t n = read_piece(first, one.data(), one.size());
        const ssize_t m = read_piece(second, other.data(), other.size());
        if (n < 0 || m < 0) {
            failure = errno;
            break;
        }
        same = n == m && std::equal(one.begin(), one.begin() + n, other.begin());
        if (n == 0) break;
    }
    if (first >= 0) ::close(first);
    if (second >= 0) ::close(second);
    if (failure != 0) return std::unexpected(failure);
    return same;
}

// Whether the file under `path`, described by `status`, holds nothing (empty, or blanks only): a reset, which is
// replaced without being kept. The error number of what kept it from being told.
std::expected<bool, int> holds_nothing(const std::filesystem::path& path, const struct stat& status) {
    constexpr off_t kShort = 4096;
    if (status.st_size == 0) return true;
    if (status.st_size > kShort) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno);
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    const ssize_t n = read_piece(fd, text.data(), text.size());
    const int failure = n < 0 ? errno : 0;
    ::close(fd);
    if (n < 0) return std::unexpected(failure);
    text.resize(static_cast<std::size_t>(n));
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Whether "performance.json" (`shared`, described by `status`) is some records' only copy: the only name of its file,
// holding something, and no other records file of the directory (a run's own file, or one kept before) holds the same
// bytes. The error number of what kept it from being told (the directory or a file that cannot be read, the process
// out of descriptors): then nobody can say, and the file is left as it is.
std::expected<bool, int> only_copy(const std::filesystem::path& directory, const std::filesystem::path& shared,
                                   const struct stat& status) {
    if (!S_ISREG(status.st_mode) || status.st_nlink > 1) return false;
    const auto empty = holds_nothing(shared, status);
    if (!empty || *empty) return empty ? std::expected<bool, int>(false) : std::unexpected(empty.error());
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> alike;
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const auto& entry = *entries;
        const std::string name = entry.path().filename().string();
        if (!(name.starts_with("performance-") || name.starts_with(kept_prefix)) || !name.ends_with(".json")) continue;
        std::error_code unknown;
        if (!entry.is_regular_file(unknown) ||
            entry.file_size(unknown) != static_cast<std::uintmax_t>(status.st_size)) {
            continue;
        }
        alike.emplace_back(entry.last_write_time(unknown), entry.path());
    }
    if (error) return std::unexpected(error.value());
    std::ranges::sort(alike, std::greater<>{}, [](const auto& file) { return file.first; });
    for (const auto& file : alike) {
        const auto same = same_bytes(shared, file.second);
        if (!same) return std::unexpected(same.error());
        if (*same) return false;
    }
    return true;
}

std::atomic<unsigned> run_count{0};

// Writers in this process take turns at "performance.json" (a POSIX lock is the process's: its threads do not exclude
// each other by it). A child forked while a writer held it starts with it free.
std::mutex shared_turns;
void renew_shared_turns() noexcept { platform::process::renew(shared_turns); }
[[maybe_unused]] const bool shared_turns_fork_step = (platform::process::on_fork_child(&renew_shared_turns), true);

// Who holds the lock of `fd` that this process cannot take, as far as it can be learned: "process 4812 (python3)";
// "a process of another PID namespace" where the kernel names none.
std::string lock_holder(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return "another process";
    if (probe.l_pid <= 0) return "a process of another PID namespace";
    std::string holder = "process " + std::to_string(probe.l_pid);
    if (const int comm = ::open(("/proc/" + std::to_string(probe.l_pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
        comm >= 0) {
        std::array<char, 64> name{};
        const ssize_t n = read_piece(comm, name.data(), name.size());
        ::close(comm);
        std::string_view command(name.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
        while (!command.empty() && command.back() == '\n') command.remove_suffix(1);
        if (!command.empty()) holder += " (" + std::string(command) + ")";
    }
    return holder;
}

// The lock by which the writers of `directory` take turns at its "performance.json".
std::filesystem::path lock_path(const std::filesystem::path& directory) {
    return directory / ("." + std::string(performance_file_name) + ".lock");
}

// Opens the lock under `lock` (made when missing) to take a turn by it: a descriptor, or -1 with errno set. A lock
// that is a directory, a link or another user's file does not open.
int open_lock(const std::filesystem::path& lock) {
    return ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
}

// What a writer notes in the lock of the "performance.json" it leaves: which file it is, as it stands then. A later
// writer finds there the file a run left, unchanged, when it still stands so (an edit changes its size or time, a
// file put there by hand is another file).
std::string file_note(const struct stat& status) {
    return std::string(performance_file_name) + " " + std::to_string(status.st_dev) + " " +
           std::to_string(status.st_ino) + " " + std::to_string(status.st_size) + " " +
           std::to_string(status.st_mtim.tv_sec) + " " + std::to_string(status.st_mtim.tv_nsec) + "\n";
}

// The turn of one writer at a directory's "performance.json", among the writers of every process: an exclusive POSIX
// lock on ".performance.json.lock", which the kernel lets go when its process ends however it ends, and which a
// forked child does not inherit. Where the lock does not open or the file system takes no lock, the writer goes
// without, and says why (`unturned`): its steps never remove another run's only copy; a race only risks keeping a
// file under a second kept name. The writer looks again and again, so that a stop of its run (`stopped`) ends the
// wait: a holder may never let go (a process suspended by Ctrl-Z, a debugger, a paused container). A wait of more
// than `turn_patience_seconds` is said once. The lock also holds the note of the file the last writer left as
// "performance.json" (`file_note`), read and written only while the turn is held.
class SharedTurn {
public:
    SharedTurn(const std::filesystem::path& directory, const std::string& own_file, const RunStopped& stopped)
        : lock_(lock_path(directory)),
          own_file_(own_file),
          stopped_(stopped),
          begun_(std::chrono::steady_clock::now()) {
        while (!shared_turns.try_lock()) {
            if (!wait([] { return "another run of this process (" + std::to_string(::getpid()) + ")"; })) return;
        }
        mutex_held_ = true;
        fd_ = open_lock(lock_);
        if (fd_ < 0) {
            const int error = errno;
            unturned_ = lock_.string() + " cannot be opened: " + os_error(error);
            taken_ = true;
            return;
        }
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        for (;;) {
            if (::fcntl(fd_, F_SETLK, &whole) == 0) {
                locked_ = true;
                break;
            }
            if (errno == EINTR) continue;
            if (const int error = errno; error != EACCES && error != EAGAIN) {
                unturned_ = "the file system takes no lock on " + lock_.string() + ": " + os_error(error);
                break;
            }
            if (!wait([this] { return lock_holder(fd_); })) return;
        }
        taken_ = true;
    }
    SharedTurn(const SharedTurn&) = delete;
    SharedTurn& operator=(const SharedTurn&) = delete;
    ~SharedTurn() {
        if (fd_ >= 0) ::close(fd_);  // and with it the lock
        if (mutex_held_) shared_turns.unlock();
    }

    // Whether this writer has the turn, or goes without one (`unturned`); else the stop ended its wait (`left`).
    [[nodiscard]] bool taken() const { return taken_; }
    [[nodiscard]] const std::string& left() const { return left_; }
    [[nodiscard]] const std::optional<std::string>& unturned() const { return unturned_; }

    // Whether "performance.json", as `status` describes it, is the file a run left there, unchanged since.
    [[nodiscard]] bool left_by_a_run(const struct stat& status) const {
        if (!locked_) return false;
        std::array<char, 256> text{};
        const ssize_t n = ::pread(fd_, text.data(), text.size(), 0);
        return n > 0 && std::string_view(text.data(), static_cast<std::size_t>(n)) == file_note(status);
    }
    // This writer has just left as "performance.json" the file `status` describes.
    void note(const struct stat& status) const {
        if (!locked_) return;
        const std::string text = file_note(status);
        if (::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) {
            (void)::ftruncate(fd_, static_cast<off_t>(text.size()));
        } else {
            (void)::ftruncate(fd_, 0);  // a note cut short notes nothing
        }
    }

private:
    // One pause in the wait for `holder()`'s turn to end, unless the run has been stopped: false then.
    template <class Holder>
    bool wait(const Holder& holder) {
        if (stopped_ && stopped_()) {
            left_ = "the run was stopped while " + holder() + " held the turn at " + lock_.string();
            return false;
        }
        const auto waited = std::chrono::steady_clock::now() - begun_;
        if (!said_ && waited >= std::chrono::seconds(turn_patience_seconds)) {
            said_ = true;
            KN_LOG_WARN(log_target,
                        "[Runtime] Waiting for the turn at {} to make {} hold the backtest's records: {} holds it "
                        "(for {} s now). The records are in {} already; a stop ends the wait",
                        lock_.string(), performance_file_name, holder(), turn_patience_seconds, own_file_);
        }
        std::this_thread::sleep_for(pause_);
        pause_ = std::min(pause_ * 2, std::chrono::milliseconds(50));
        return true;
    }

    std::filesystem::path lock_;
    const std::string& own_file_;
    const RunStopped& stopped_;
    std::chrono::steady_clock::time_point begun_;
    std::chrono::milliseconds pause_{1};
    bool said_ = false;
    bool mutex_held_ = false;
    bool taken_ = false;
    bool locked_ = false;
    std::string left_;
    std::optional<std::string> unturned_;
    int fd_ = -1;
};

// The directory as a run names it: absolute, or for a working directory that has been removed, as the system
// still names it ("/home/you/run (deleted)").
std::string directory_name(const std::filesystem::path& directory, const std::filesystem::path& absolute) {
    if (!absolute.empty()) return absolute.string();
    if (directory == ".") {
        std::error_code error;
        const auto named = std::filesystem::read_symlink("/proc/self/cwd", error);
        if (!error) return named.string();
    }
    return directory.string();
}

}  // namespace

std::expected<RecordsPlace, std::string> records_place(const std::filesystem::path& directory) {
    const std::string run = std::to_string(::getpid()) + "-" + std::to_string(run_count.fetch_add(1) + 1);
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    RecordsPlace place{{}, "performance-" + compact_utc(now) + "-" + run + ".json"};

    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(directory, error).lexically_normal();
    if (error) absolute.clear();
    if (!absolute.has_filename()) absolute = absolute.parent_path();  // "/home/you/run/" of "."
    int cause = absolute.empty() ? error.value() : 0;
    if (cause == 0) {
        // A temporary with the run's name in it, written and removed: what the records will need.
        TemporaryFile probe;
        cause = create_locked(absolute, probe);
        if (cause == 0) cause = write_whole(probe.fd, run + "\n");
    }
    if (cause != 0) {
        return std::unexpected("The working directory " + directory_name(directory, absolute) +
                               " cannot take the backtest's records: " + os_error(cause));
    }
    // The lock the run's write takes its turn by at "performance.json": one that does not open (a directory, another
    // user's file) would leave the runs writing there side by side without turns.
    const std::filesystem::path lock = lock_path(absolute);
    const int lock_fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    const int lock_error = lock_fd < 0 ? errno : 0;
    if (lock_fd >= 0) ::close(lock_fd);
    if (lock_error != 0 && lock_error != ENOENT) {  // one that is not there yet is made by the first write
        return std::unexpected(
            "The working directory " + absolute.string() + " cannot take the backtest's records: its lock " +
            lock.string() + ", by which the runs writing there take turns, cannot be opened: " + os_error(lock_error) +
            " (remove it: the next run makes it anew)");
    }
    place.directory = std::move(absolute);
    return place;
}

std::expected<RecordsWritten, GeneralError> write_run_records(const RecordsPlace& place,
                                                              std::span<const Performance> records,
                                                              const RunStopped& stopped) {
    const std::filesystem::path& directory = place.directory;
    remove_dead_temporaries(directory);
    TemporaryFile temporary;
    int failure = create_locked(directory, temporary);
    if (failure == 0) failure = fill(temporary.fd, records);
    if (failure != 0) return std::unexpected(write_failure(directory / place.own_name, os_error(failure)));
    auto own = name_file(temporary.path, directory, place.own_name);
    if (!own) return std::unexpected(write_failure(directory / place.own_name, os_error(own.error())));
    // The own file has its name: the temporary's is let go (its descriptor still reads the file for the copy).
    if (!own->moved) ::unlink(temporary.path.c_str());
    temporary.committed = true;

    RecordsWritten written;
    written.own_file = own->name;
    const std::filesystem::path shared = directory / performance_file_name;
    // What keeps "performance.json" from being replaced leaves it as it was: the run's records are whole already.
    const auto left = [&](std::string why) {
        written.shared_left = std::move(why);
        return written;
    };
    // "performance.json" is a copy, a file of its own: editing it changes no run's own file.
    TemporaryFile copy;
    failure = create_locked(directory, copy);
    if (failure == 0) failure = copy_whole(temporary.fd, copy.fd);
    if (failure != 0) return left("no copy of the records could be made beside it: " + os_error(failure));
    // The own file is read no more: its descriptor is let go for the turn's lock and the look at the other files.
    ::close(std::exchange(temporary.fd, -1));
    // Between the look at "performance.json" and its replacement no other writer replaces it.
    const SharedTurn turn(directory, written.own_file, stopped);
    if (!turn.taken()) return left(turn.left());
    written.unturned = turn.unturned();
    // What "performance.json" holds that no run left there and no other file holds is kept before it is replaced;
    // one of which that cannot be told is left as it is.
    struct stat status {};
    if (::lstat(shared.c_str(), &status) == 0 && !turn.left_by_a_run(status)) {
        const auto only = only_copy(directory, shared, status);
        if (!only) {
            return left("what it holds could not be compared with the other records files of " + directory.string() +
                        ": " + os_error(only.error()));
        }
        if (*only) {
            const std::string earlier = earlier_name(status.st_mtim.tv_sec);
            auto kept = name_file(shared.string(), directory, earlier);
            if (!kept) {
                return left("what it holds, which no other file holds, could not be kept as " + earlier + ": " +
                            os_error(kept.error()));
            }
            written.kept = kept->name;
        }
    }
    if (::rename(copy.path.c_str(), shared.c_str()) != 0) {
        return left("it cannot be replaced by a copy of the records: " + os_error(errno));
    }
    copy.committed = true;
    written.shared = true;
    if (struct stat left{}; ::fstat(copy.fd, &left) == 0) turn.note(left);
    return written;
}

bool is_records_temporary(std::string_view name) {
    // "." + name + "." + random part
    if (name.size() < random_length + 3 || name.front() != '.' || name[name.size() - random_length - 1] != '.') {
        return false;
    }
    const std::string_view random = name.substr(name.size() - random_length);
    const bool random_like = std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    const std::string_view file = name.substr(1, name.size() - random_length - 2);
    return random_like &&
           (file == performance_file_name || (file.starts_with("performance-") && file.ends_with(".json")));
}

}  // namespace kestrelon::statistics
