#include "kestrelon/statistics/backtest_presence.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "kestrelon/statistics/performance.h"
#include "platform/process/os_error.h"

namespace kestrelon::statistics {

namespace {

constexpr std::string_view marker_prefix = ".performance.json.run-";
constexpr std::string_view unready_prefix = ".performance.json.new-";

// The descriptors of this process's markers, each kept as descriptor + 1 (0: a free slot), closed in a forked child
// (a step there may take no lock). A run that finds no free slot keeps its marker all the same; only a child forked
// meanwhile would hold it too.
std::array<std::atomic<int>, 64> marker_descriptors{};

void close_parent_markers() noexcept {
    for (auto& slot : marker_descriptors) {
        const int kept = slot.exchange(0);
        if (kept > 0) ::close(kept - 1);
    }
}

[[maybe_unused]] const bool forget_markers_in_children =
    (platform::process::on_fork_child(&close_parent_markers), true);

int register_descriptor(int fd) {
    for (std::size_t i = 0; i < marker_descriptors.size(); ++i) {
        int free = 0;
        if (marker_descriptors[i].compare_exchange_strong(free, fd + 1)) return static_cast<int>(i);
    }
    return -1;
}

// Whether the marker (or records temporary) under `path` belongs to a run still going: its lock is held. One nobody
// holds is a dead run's and is removed; one that is gone already counts as gone.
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

std::atomic<unsigned> run_count{0};

// The directory as the run names it: absolute, or for a working directory that has been removed, as the system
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

// The moment as "20261228T035345Z".
std::string compact_utc(std::time_t moment) {
    std::tm parts{};
    ::gmtime_r(&moment, &parts);
    std::array<char, 20> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &parts);
    return std::string(text.data(), length);
}

}  // namespace

BacktestPresence::BacktestPresence(std::filesystem::path directory) : directory_(std::move(directory)) {
    const std::string run = std::to_string(::getpid()) + "-" + std::to_string(run_count.fetch_add(1) + 1);
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    own_file_ = in_directory("performance-" + compact_utc(now) + "-" + run + ".json");

    std::error_code error;
    absolute_ = std::filesystem::absolute(directory_, error).lexically_normal();
    if (error) absolute_.clear();
    if (!absolute_.has_filename()) absolute_ = absolute_.parent_path();  // "/home/you/run/" of "."
    if (const int cause = absolute_.empty() ? error.value() : mark(run); cause != 0) {
        failure_ = "The working directory " + directory_name(directory_, absolute_) +
                   " cannot take the backtest's records: " + platform::process::os_error_text(cause);
    }
}

int BacktestPresence::mark(const std::string& run) {
    // Made under another name, written, locked, then renamed: a marker is never seen unlocked while its run goes.
    const std::filesystem::path unready = absolute_ / (std::string(unready_prefix) + run);
    const std::filesystem::path marker = absolute_ / (std::string(marker_prefix) + run);
    const int fd = ::open(unready.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno;
    int cause = write_whole(fd, run + "\n");
    // Where the file system takes no lock the run goes unmarked: an unlocked marker would pass for a dead run's.
    const bool locked = cause == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (locked && ::rename(unready.c_str(), marker.c_str()) != 0) cause = errno;
    if (!locked || cause != 0) {
        ::unlink(unready.c_str());
        ::close(fd);
        return cause;
    }
    marker_name_ = marker.string();
    slot_ = register_descriptor(fd);
    if (slot_ < 0) descriptor_ = fd;
    return 0;
}

BacktestPresence::~BacktestPresence() { unmark(); }

void BacktestPresence::unmark() {
    if (marker_name_.empty() || !made_.here()) return;
    // Removed while still locked, so that no other run takes it for a dead run's in between.
    ::unlink(marker_name_.c_str());
    const int fd = slot_ >= 0 ? marker_descriptors[static_cast<std::size_t>(slot_)].exchange(0) - 1 : descriptor_;
    if (fd >= 0) ::close(fd);
    marker_name_.clear();
    slot_ = -1;
    descriptor_ = -1;
}

std::expected<bool, zq_core::domain::GeneralError> BacktestPresence::leave(bool own_file_written) {
    const std::filesystem::path shared = location(std::string(performance_file_name));
    // Still marked: a run that finds this one gone may copy its records there, and that copy stays.
    if (own_file_written && others_going()) ::unlink(shared.c_str());
    unmark();
    if (!own_file_written || others_going()) return false;
    auto copied = copy_performance_file(location(own_file_), shared);
    if (!copied) return std::unexpected(std::move(copied.error()));
    return true;
}

bool BacktestPresence::others_going() const {
    std::error_code error;
    std::filesystem::directory_iterator entries(absolute_.empty() ? directory_ : absolute_, error);
    if (error) return false;
    bool going = false;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (is_records_temporary(name)) {
            (void)held(entry.path());  // a killed writer's half-written records go; a live writer's stay
            continue;
        }
        if (!name.starts_with(marker_prefix)) continue;
        if (!marker_name_.empty() && entry.path().filename() == std::filesystem::path(marker_name_).filename()) {
            continue;
        }
        // Every marker is looked at, so that the dead runs' are all removed.
        if (held(entry.path())) going = true;
    }
    return going;
}

std::filesystem::path BacktestPresence::records_file() const {
    return others_going() ? own_file_ : in_directory(std::string(performance_file_name));
}

std::filesystem::path BacktestPresence::location(const std::filesystem::path& file) const {
    return absolute_.empty() ? file : absolute_ / file.filename();
}

std::filesystem::path BacktestPresence::in_directory(const std::string& name) const {
    return directory_ == "." ? std::filesystem::path(name) : directory_ / name;
}

}  // namespace kestrelon::statistics
