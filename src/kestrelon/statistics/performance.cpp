#include "kestrelon/statistics/performance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestrelon/datasource/topic.h"
#include "platform/process/os_error.h"
#include "platform/text/display.h"

namespace kestrelon::statistics {

namespace {

// How much of the file's text is held before it is written out.
constexpr std::size_t file_piece = 64 * 1024;

std::string millis_text(platform::text::UtcTime time) { return std::to_string(records::unix_millis(time)); }

// The text the file system gives for an error number: "Permission denied (os error 13)".
GeneralError os_error(int error) { return GeneralError(platform::process::os_error_text(error)); }

// Removes the temporary file unless the write was committed, then closes the descriptor (and with it the lock).
struct TemporaryFile {
    int fd = -1;
    std::string path;
    bool committed = false;

    ~TemporaryFile() {
        if (!committed && !path.empty()) ::unlink(path.c_str());
        if (fd >= 0) ::close(fd);
    }
};

// The random part of a temporary's name, as mkostemp makes it.
constexpr std::size_t random_length = 6;

bool same_file(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Creates the temporary beside `path` and takes its lock. A run cleaning the directory may find the file in the
// moment before the lock is taken and remove it as a dead writer's; the lock counts only while the name still
// leads to the locked file, else another name is tried. Where the file system takes no flock at all, the file is
// written unlocked (a run looking there cannot lock it either, so it leaves the file alone).
std::expected<void, GeneralError> create_locked(const std::filesystem::path& path, TemporaryFile& temporary) {
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string pattern =
        (directory / ("." + path.filename().string() + "." + std::string(random_length, 'X'))).string();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return std::unexpected(os_error(errno));
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((locked && same_file(fd, name)) || (!locked && errno != EWOULDBLOCK)) {
            temporary.fd = fd;
            temporary.path = std::move(name);
            return {};
        }
        ::close(fd);  // the cleaning run that holds it, or has removed it, is done with it
    }
    return std::unexpected(os_error(EWOULDBLOCK));
}

}  // namespace

std::expected<Performance, GeneralError> Performance::create(std::string id, std::optional<std::string> params,
                                                             std::vector<std::string> candle_topics,
                                                             platform::text::UtcTime start, platform::text::UtcTime end,
                                                             double initial_capital) {
    Performance record;
    for (const std::string& topic : candle_topics) {
        auto pair = datasource::currency_pair_from_topic(topic);
        if (!pair) return std::unexpected(pair.error());
        auto interval = datasource::interval_from_topic(topic);
        if (!interval) return std::unexpected(interval.error());

        if (std::find(record.symbols.begin(), record.symbols.end(), *pair) == record.symbols.end()) {
            record.symbols.push_back(*pair);
        }
        record.trades.try_emplace(*pair);
        auto& intervals = record.intervals[*pair];
        if (std::find(intervals.begin(), intervals.end(), *interval) == intervals.end()) {
            intervals.push_back(*interval);
        }
    }
    record.id = std::move(id);
    record.params = std::move(params);
    record.initial_capital = initial_capital;
    record.start_time = millis_text(start);
    record.end_time = millis_text(end);
    return record;
}

void IntervalsByPairCodec::write(platform::json::Output& out, const IntervalsByPair& map) {
    out.begin_object();
    for (const auto& [pair, intervals] : map) {
        out.key(platform::text::display(pair));
        out.begin_array();
        for (Interval interval : intervals) out.string(zq_core::domain::name(interval));
        out.end_array();
    }
    out.end_object();
}

void TradesByPairCodec::write(platform::json::Output& out, const TradesByPair& map) {
    out.begin_object();
    for (const auto& [pair, trades] : map) {
        out.key(platform::text::display(pair));
        platform::json::write_value(out, trades);
    }
    out.end_object();
}

void CandleCoverageCodec::write(platform::json::Output& out, const CandleCoverage& coverage) {
    const auto optional_text = [&out](const std::optional<std::string>& text) {
        if (text) {
            out.string(*text);
        } else {
            out.null();
        }
    };
    out.begin_object();
    for (const ReplayedCandles& topic : coverage) {
        out.key(topic.topic);
        out.begin_object();
        out.key("replayed");
        out.integer(topic.replayed);
        out.key("in_span");
        if (topic.in_span) {
            out.integer(*topic.in_span);
        } else {
            out.null();
        }
        out.key("from");
        optional_text(topic.from);
        out.key("to");
        optional_text(topic.to);
        out.end_object();
    }
    out.end_object();
}

void write_performance_json(platform::json::Output& out, std::span<const Performance> records) {
    out.begin_array();
    for (const Performance& record : records) platform::json::write_value(out, record);
    out.end_array();
}

std::string performance_json(std::span<const Performance> records) {
    std::string text;
    platform::json::Output out(text);
    write_performance_json(out, records);
    return text;
}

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

namespace {

// Makes `path` hold what `fill` writes at a descriptor (the error number of a failed write, 0 once written): into a
// locked temporary beside it, synced and renamed over it.
template <class Fill>
std::expected<void, GeneralError> write_file(const std::filesystem::path& path, Fill fill) {
    TemporaryFile temporary;
    if (auto created = create_locked(path, temporary); !created) return std::unexpected(std::move(created.error()));
    ::fchmod(temporary.fd, 0644);
    if (const int failure = fill(temporary.fd); failure != 0) return std::unexpected(os_error(failure));
    if (::fsync(temporary.fd) != 0) return std::unexpected(os_error(errno));
    // Renamed while still locked, so that no run looking meanwhile takes it for a dead writer's. The text is on disk
    // once fsync succeeded: the close that follows (in TemporaryFile) has nothing left to report.
    if (::rename(temporary.path.c_str(), path.c_str()) != 0) return std::unexpected(os_error(errno));
    temporary.committed = true;
    return {};
}

// The error text of a failed write of `path`, naming it made absolute.
GeneralError write_failure(const std::filesystem::path& path, const GeneralError& cause) {
    std::error_code unknown;
    const std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, unknown);
    return GeneralError("Failed to write the backtest's records to " + (unknown ? path : absolute).string() + ": " +
                        cause.message());
}

}  // namespace

std::expected<void, GeneralError> write_performance_file(const std::filesystem::path& path,
                                                         std::span<const Performance> records) {
    auto written = write_file(path, [records](int fd) {
        // The text goes to the file a piece at a time as it is written; after a failed write nothing more is tried.
        int failure = 0;
        const auto write_all = [&](std::string_view text) {
            if (failure == 0) failure = write_whole(fd, text);
        };
        std::string piece;
        piece.reserve(file_piece + file_piece / 4);
        platform::json::Output out(piece, write_all, file_piece);
        write_performance_json(out, records);
        out.flush();
        return failure;
    });
    if (written) return written;
    return std::unexpected(write_failure(path, written.error()));
}

std::expected<void, GeneralError> copy_performance_file(const std::filesystem::path& from,
                                                        const std::filesystem::path& path) {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return std::unexpected(write_failure(path, os_error(errno)));
    auto copied = write_file(path, [source](int fd) {
        std::string piece(file_piece, '\0');
        for (;;) {
            const ssize_t n = ::read(source, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) return 0;
            if (const int failure = write_whole(fd, std::string_view(piece.data(), static_cast<std::size_t>(n)))) {
                return failure;
            }
        }
    });
    ::close(source);
    if (copied) return copied;
    return std::unexpected(write_failure(path, copied.error()));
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
