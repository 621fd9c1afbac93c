// Backtests side by side in one working directory: where each run's records go, and the markers that tell.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kestrelon/statistics/backtest_presence.h"
#include "kestrelon/statistics/performance.h"
#include "kestrelon/support/file_size_limit.h"
#include "kestrelon/support/working_directory.h"

namespace kestrelon::statistics {
namespace statistics_backtest_presence_test {
namespace {

std::vector<std::string> markers(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".performance.json.")) names.push_back(name);
    }
    return names;
}

TEST(BacktestPresence, ARunAloneWritesPerformanceJsonAndRunsSideBySideWriteTheirOwnFiles) {
    kestrelon::testing::WorkingDirectory cwd;
    std::optional<BacktestPresence> first(std::in_place);
    EXPECT_EQ(first->records_file(), "performance.json");
    ASSERT_EQ(markers(cwd.path()).size(), 1u);

    {
        BacktestPresence second;
        EXPECT_EQ(markers(cwd.path()).size(), 2u);
        // Each finds the other going: both write their own files, which differ.
        EXPECT_EQ(first->records_file(), first->own_records_file());
        EXPECT_EQ(second.records_file(), second.own_records_file());
        EXPECT_NE(first->own_records_file(), second.own_records_file());
        EXPECT_TRUE(second.own_records_file().string().starts_with("performance-"));
        EXPECT_TRUE(second.own_records_file().string().ends_with(".json"));
    }
    // The second has ended: its marker is gone and the first is alone again.
    EXPECT_EQ(markers(cwd.path()).size(), 1u);
    EXPECT_EQ(first->records_file(), "performance.json");
    first.reset();
    EXPECT_TRUE(markers(cwd.path()).empty());
}

std::string text_of(const std::filesystem::path& file) {
    std::string text;
    if (FILE* opened = std::fopen(file.c_str(), "rb")) {
        for (int c; (c = std::fgetc(opened)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(opened);
    }
    return text;
}

void write_text(const std::filesystem::path& file, const std::string& text) {
    FILE* opened = std::fopen(file.c_str(), "wb");
    ASSERT_NE(opened, nullptr);
    std::fputs(text.c_str(), opened);
    std::fclose(opened);
}

// Of runs that overlap, the last to leave has its records in performance.json; an older one does not outlive them.
TEST(BacktestPresence, TheLastOfOverlappingRunsToLeaveLeavesItsRecordsInPerformanceJson) {
    kestrelon::testing::WorkingDirectory cwd;
    write_text("performance.json", "[\"an earlier round's\"]");
    BacktestPresence first;
    BacktestPresence second;
    // Both write their own files, the other one going.
    write_text(first.own_records_file(), "[\"first\"]");
    write_text(second.own_records_file(), "[\"second\"]");

    // The first leaves while the second goes: the earlier round's file goes, nothing takes its place yet.
    auto left = first.leave(true);
    ASSERT_TRUE(left.has_value()) << left.error().message();
    EXPECT_FALSE(*left);
    EXPECT_FALSE(std::filesystem::exists("performance.json"));
    EXPECT_EQ(markers(cwd.path()).size(), 1u);  // the first's marker went with it

    // The second leaves last: performance.json is a copy of its file, which stays.
    left = second.leave(true);
    ASSERT_TRUE(left.has_value()) << left.error().message();
    EXPECT_TRUE(*left);
    EXPECT_EQ(text_of("performance.json"), "[\"second\"]");
    EXPECT_EQ(text_of(second.own_records_file()), "[\"second\"]");
    EXPECT_EQ(text_of(first.own_records_file()), "[\"first\"]");
    EXPECT_TRUE(markers(cwd.path()).empty());  // no temporary left either

    // A run that wrote performance.json itself, or nothing, leaves it as it is.
    BacktestPresence alone;
    left = alone.leave(false);
    ASSERT_TRUE(left.has_value());
    EXPECT_FALSE(*left);
    EXPECT_EQ(text_of("performance.json"), "[\"second\"]");
}

TEST(BacktestPresence, TheMarkerOfARunThatDiedIsRemovedAndDoesNotCount) {
    kestrelon::testing::WorkingDirectory cwd;
    // A marker nobody holds locked, as a killed process leaves it.
    const int fd = ::open(".performance.json.run-4194304-1", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    BacktestPresence run;
    EXPECT_EQ(run.records_file(), "performance.json");
    EXPECT_EQ(markers(cwd.path()).size(), 1u);  // its own only
}

// The hidden files other than the runs' markers.
std::set<std::string> hidden_files(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") && !name.starts_with(".performance.json.run-")) names.insert(name);
    }
    return names;
}

void touch(const std::string& name) {
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
}

// A writer killed while it writes its records leaves its hidden temporary behind: the next run that looks removes it
// (and a killed Pool worker's, of its own records file), but never one a live writer holds, nor other hidden files.
TEST(BacktestPresence, AKilledWritersTemporaryIsRemovedAndALiveWritersIsKept) {
    kestrelon::testing::WorkingDirectory cwd;
    auto record = Performance::create("base", std::nullopt, {"candles-1m-BTC/USDT-bybit_linear"},
                                      platform::text::UtcTime{}, platform::text::UtcTime{}, 1000.0);
    ASSERT_TRUE(record);
    const std::vector<Performance> records{*record};
    // The child's file-size limit of one byte raises SIGXFSZ at its second write, and the handler stops the child
    // right there: it holds its temporary, mid-write, until it is killed.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        struct sigaction stop {};
        stop.sa_handler = [](int) { ::raise(SIGSTOP); };
        ::sigaction(SIGXFSZ, &stop, nullptr);
        const rlimit one_byte{1, 1};
        ::setrlimit(RLIMIT_FSIZE, &one_byte);
        (void)write_performance_file("performance.json", records);
        ::_exit(0);
    }
    struct ReapAtExit {  // a failed assertion leaves no stopped child behind
        pid_t pid;
        ~ReapAtExit() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reap{writer};
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    ASSERT_TRUE(WIFSTOPPED(status));
    const auto writing = hidden_files(cwd.path());
    ASSERT_EQ(writing.size(), 1u);
    ASSERT_TRUE(writing.begin()->starts_with(".performance.json."));
    ASSERT_TRUE(is_records_temporary(*writing.begin()));

    // Unlocked: a killed Pool worker's temporary goes; names that only look alike stay.
    touch(".performance-20261228T035345Z-4812-1.json.Ab12Cd");
    const std::set<std::string> others{".notes.json.Ab12Cd", ".performance.json.Ab12C", ".performance.json.Ab-2Cd",
                                       ".performance.txt.Ab12Cd"};
    for (const auto& name : others) touch(name);
    auto expected = others;
    expected.insert(*writing.begin());
    {
        BacktestPresence run;
        EXPECT_EQ(run.records_file(), "performance.json");
        EXPECT_EQ(hidden_files(cwd.path()), expected);  // the writer still lives: its file stays
    }

    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    reap.pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    BacktestPresence next;
    EXPECT_EQ(next.records_file(), "performance.json");
    expected.erase(*writing.begin());
    EXPECT_EQ(hidden_files(cwd.path()), expected);
}

TEST(BacktestPresence, AnotherDirectoryIsNoneOfItsBusiness) {
    kestrelon::testing::WorkingDirectory cwd;
    std::filesystem::create_directory("elsewhere");
    BacktestPresence here;
    BacktestPresence there("elsewhere");
    EXPECT_EQ(here.records_file(), "performance.json");
    EXPECT_EQ(there.records_file(), std::filesystem::path("elsewhere") / "performance.json");
}

// A directory that cannot take the run's marker cannot take its records: the run learns it at its start, with the
// directory named, and leaves nothing behind.
TEST(BacktestPresence, ADirectoryThatCannotTakeTheMarkerFailsNamingIt) {
    kestrelon::testing::WorkingDirectory cwd;
    const std::string here = cwd.path().string();
    {
        std::filesystem::create_directory("gone");
        std::filesystem::remove("gone");
        BacktestPresence run("gone");
        ASSERT_TRUE(run.failure());
        EXPECT_EQ(*run.failure(),
                  "The working directory " + here +
                      "/gone cannot take the backtest's records: No such file or directory (os error 2)");
    }
    {
        std::filesystem::create_directory("removed");
        std::filesystem::current_path("removed");
        std::filesystem::remove(cwd.path() / "removed");
        BacktestPresence run;  // the working directory itself is gone
        std::filesystem::current_path(cwd.path());
        ASSERT_TRUE(run.failure());
        EXPECT_EQ(*run.failure(), "The working directory " + here +
                                      "/removed (deleted) cannot take the backtest's records: No such file or "
                                      "directory (os error 2)");
    }
    {
        const kestrelon::testing::FileSizeLimit full(0);  // the marker's text does not fit
        BacktestPresence run;
        ASSERT_TRUE(run.failure());
        EXPECT_EQ(*run.failure(), "The working directory " + here +
                                      " cannot take the backtest's records: File too large (os error 27)");
    }
    EXPECT_TRUE(markers(cwd.path()).empty());
    BacktestPresence fine;
    EXPECT_FALSE(fine.failure());
    EXPECT_EQ(fine.location(fine.records_file()), cwd.path() / "performance.json");
}

}  // namespace
}  // namespace statistics_backtest_presence_test
}  // namespace kestrelon::statistics
