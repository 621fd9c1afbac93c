#include "kestrelon/statistics/performance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestrelon/datasource/topic.h"
#include "platform/text/display.h"

namespace kestrelon::statistics {

namespace {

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

std::string performance_json(const std::vector<Performance>& records) { return platform::json::to_string(records); }

std::expected<void, GeneralError> write_performance_file(const std::filesystem::path& path,
                                                         const std::vector<Performance>& records) {
    const std::string text = performance_json(records);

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

    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(temporary.fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_error(errno));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(temporary.fd) != 0) return std::unexpected(os_error(errno));
    const int fd = std::exchange(temporary.fd, -1);
    if (::close(fd) != 0) return std::unexpected(os_error(errno));
    if (::rename(temporary.path.c_str(), path.c_str()) != 0) return std::unexpected(os_error(errno));
    temporary.committed = true;
    return {};
}

}  // namespace kestrelon::statistics
