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

    // Made under another name, locked, then renamed: a marker is never seen unlocked while its run goes.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(directory_, error);
    if (error) return;
    const std::filesystem::path unready = absolute / (std::string(unready_prefix) + run);
    const std::filesystem::path marker = absolute / (std::string(marker_prefix) + run);
    const int fd = ::open(unready.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(unready.c_str(), marker.c_str()) != 0) {
        ::unlink(unready.c_str());
        ::close(fd);
        return;
    }
    marker_name_ = marker.string();
    slot_ = register_descriptor(fd);
    if (slot_ < 0) descriptor_ = fd;
}

BacktestPresence::~BacktestPresence() {
    if (marker_name_.empty() || !made_.here()) return;
    // Removed while still locked, so that no other run takes it for a dead run's in between.
    ::unlink(marker_name_.c_str());
    const int fd = slot_ >= 0 ? marker_descriptors[static_cast<std::size_t>(slot_)].exchange(0) - 1 : descriptor_;
    if (fd >= 0) ::close(fd);
}

bool BacktestPresence::others_going() const {
    std::error_code error;
    std::filesystem::directory_iterator entries(directory_, error);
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

std::filesystem::path BacktestPresence::in_directory(const std::string& name) const {
    return directory_ == "." ? std::filesystem::path(name) : directory_ / name;
}

}  // namespace kestrelon::statistics
