// Backtests side by side in one working directory: where each run's records go, and the markers that tell.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/statistics/backtest_presence.h"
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

TEST(BacktestPresence, AnotherDirectoryIsNoneOfItsBusiness) {
    kestrelon::testing::WorkingDirectory cwd;
    std::filesystem::create_directory("elsewhere");
    BacktestPresence here;
    BacktestPresence there("elsewhere");
    EXPECT_EQ(here.records_file(), "performance.json");
    EXPECT_EQ(there.records_file(), std::filesystem::path("elsewhere") / "performance.json");
}

TEST(BacktestPresence, ADirectoryWithoutWriteAccessLeavesTheRunUnmarked) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    kestrelon::testing::WorkingDirectory cwd;
    std::filesystem::create_directory("locked");
    std::filesystem::permissions("locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        BacktestPresence run("locked");
        EXPECT_EQ(run.records_file(), std::filesystem::path("locked") / "performance.json");
        EXPECT_TRUE(markers("locked").empty());
    }
    std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace statistics_backtest_presence_test
}  // namespace kestrelon::statistics
