#include "kestrelon/statistics/performance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestrelon/datasource/topic.h"
#include "platform/text/display.h"

namespace kestrelon::statistics {

namespace {

// How much of the file's text is held before it is written out.
constexpr std::size_t file_piece = 64 * 1024;

std::string millis_text(platform::text::UtcTime time) { return std::to_string(records::unix_millis(time)); }

// The text the file system gives for an error number: "Permission denied (os error 13)".
GeneralError os_error(int error) {
    return GeneralError(std::system_category().message(error) + " (os error " + std::to_string(error) + ")");
}

// Closes the descriptor and removes the temporary file unless the write was committed.
struct TemporaryFile {
    int fd = -1;
    std::string path;
    bool committed = false;

    ~TemporaryFile() {
        if (fd >= 0) ::close(fd);
        if (!committed && !path.empty()) ::unlink(path.c_str());
    }
};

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

std::expected<void, GeneralError> write_performance_file(const std::filesystem::path& path,
                                                         std::span<const Performance> records) {
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    TemporaryFile temporary;
    temporary.path = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    temporary.fd = ::mkstemp(temporary.path.data());
    if (temporary.fd < 0) {
        const int error = errno;
        temporary.path.clear();  // nothing was created
        return std::unexpected(os_error(error));
    }
    ::fchmod(temporary.fd, 0644);

    // The text goes to the file a piece at a time as it is written; after a failed write nothing more is tried.
    int failure = 0;
    const auto write_all = [&](std::string_view text) {
        while (failure == 0 && !text.empty()) {
            const ssize_t n = ::write(temporary.fd, text.data(), text.size());
            if (n < 0) {
                if (errno != EINTR) failure = errno;
                continue;
            }
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    };
    std::string piece;
    piece.reserve(file_piece + file_piece / 4);
    platform::json::Output out(piece, write_all, file_piece);
    write_performance_json(out, records);
    out.flush();
    if (failure != 0) return std::unexpected(os_error(failure));

    if (::fsync(temporary.fd) != 0) return std::unexpected(os_error(errno));
    const int fd = std::exchange(temporary.fd, -1);
    if (::close(fd) != 0) return std::unexpected(os_error(errno));
    if (::rename(temporary.path.c_str(), path.c_str()) != 0) return std::unexpected(os_error(errno));
    temporary.committed = true;
    return {};
}

}  // namespace kestrelon::statistics
