// The files backtests leave their records in, in a working directory many runs share: every run's records stay in a
// file of its own, "performance.json" is a copy of the last writer's, and nothing that is a run's only copy is
// replaced.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kestrelon/statistics/performance.h"
#include "kestrelon/statistics/records_files.h"
#include "kestrelon/support/file_size_limit.h"
#include "kestrelon/support/working_directory.h"

namespace kestrelon::statistics {
namespace statistics_records_files_test {
namespace {

std::vector<Performance> records_of(const std::string& id) {
    auto record = Performance::create(id, std::nullopt, {"candles-1m-BTC/USDT-bybit_linear"}, platform::text::UtcTime{},
                                      platform::text::UtcTime{}, 1000.0);
    EXPECT_TRUE(record);
    return {*record};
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

// The names of a directory; without the hidden ones, but for `hidden`.
std::set<std::string> names_in(const std::filesystem::path& directory, bool hidden = false) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (hidden || !name.starts_with(".")) names.insert(std::move(name));
    }
    return names;
}

constexpr const char* kLock = ".performance.json.lock";  // the writers' turns at performance.json

RecordsWritten written_by(const RecordsPlace& place, const std::string& id) {
    auto written = write_run_records(place, records_of(id));
    EXPECT_TRUE(written) << written.error().message();
    return written ? *written : RecordsWritten{};
}

// Runs one after another and side by side alike: each run's own file keeps its records, "performance.json" is a copy
// of the last writer's, and an own file of the same name as another run's gets a number.
TEST(RecordsFiles, EveryRunKeepsItsOwnFileAndPerformanceJsonIsACopyOfTheLastWritersFile) {
    kestrelon::testing::WorkingDirectory cwd;
    const RecordsPlace a{cwd.path(), "performance-a.json"};
    const RecordsPlace b{cwd.path(), "performance-b.json"};
    EXPECT_EQ(written_by(a, "a"), (RecordsWritten{"performance-a.json", true, std::nullopt, std::nullopt}));
    EXPECT_EQ(text_of("performance.json"), performance_json(records_of("a")));
    EXPECT_EQ(written_by(b, "b").own_file, "performance-b.json");
    // The same name again (a run of another process namespace with the same pid, started in the same second).
    EXPECT_EQ(written_by(a, "a again").own_file, "performance-a-2.json");

    EXPECT_EQ(names_in(cwd.path(), true), (std::set<std::string>{"performance-a.json", "performance-b.json",
                                                                 "performance-a-2.json", "performance.json", kLock}));
    EXPECT_EQ(text_of("performance-a.json"), performance_json(records_of("a")));
    EXPECT_EQ(text_of("performance-b.json"), performance_json(records_of("b")));
    EXPECT_EQ(text_of("performance-a-2.json"), performance_json(records_of("a again")));
    EXPECT_EQ(text_of("performance.json"), performance_json(records_of("a again")));
    struct stat shared {};
    struct stat own {};
    ASSERT_EQ(::stat("performance.json", &shared), 0);
    ASSERT_EQ(::stat("performance-a-2.json", &own), 0);
    EXPECT_NE(shared.st_ino, own.st_ino);  // a file of its own
    EXPECT_EQ(shared.st_nlink, 1u);
    EXPECT_EQ(own.st_nlink, 1u);

    // Edited in place ("reset performance.json before a run"), performance.json changes no run's own file; emptied
    // or left with blanks it holds nothing, and the next run replaces it without keeping it.
    for (const std::string reset : {"", "\n"}) {
        write_text("performance.json", reset);
        EXPECT_EQ(text_of("performance-a-2.json"), performance_json(records_of("a again")));
        const auto written = written_by(b, "b " + std::to_string(reset.size()));
        EXPECT_FALSE(written.kept);
        EXPECT_EQ(text_of("performance.json"), text_of(cwd.path() / written.own_file));
    }
}

// "performance.json" that is a file's only name and that no run left there as it stands (an earlier version's, made
// or edited by hand) is kept under a name of its own, which no glob of the runs' files reads, before it is replaced;
// the copy a run left there, unchanged, is replaced as it is, even once that run's own file is gone, and so is one
// whose bytes another records file holds.
TEST(RecordsFiles, AnOnlyCopyNoRunWroteIsKeptBeforeItIsReplaced) {
    kestrelon::testing::WorkingDirectory cwd;
    write_text("performance.json", "[\"an earlier version's\"]");
    struct stat status {};
    ASSERT_EQ(::stat("performance.json", &status), 0);
    std::array<char, 20> moment{};
    std::tm parts{};
    ::gmtime_r(&status.st_mtim.tv_sec, &parts);
    std::strftime(moment.data(), moment.size(), "%Y%m%dT%H%M%SZ", &parts);
    const std::string earlier = "performance.earlier-" + std::string(moment.data()) + ".json";
    auto written = written_by({cwd.path(), "performance-a.json"}, "a");
    EXPECT_EQ(written.kept, earlier);
    EXPECT_EQ(text_of(earlier), "[\"an earlier version's\"]");
    EXPECT_EQ(text_of("performance.json"), performance_json(records_of("a")));

    // A sweep cleared with `rm performance-*.json`: performance.json is the copy a's run left, no earlier file.
    std::filesystem::remove("performance-a.json");
    written = written_by({cwd.path(), "performance-b.json"}, "b");
    EXPECT_FALSE(written.kept);

    // Edited in place, it is no run's copy any more.
    write_text("performance.json", "[\"edited\"]");
    written = written_by({cwd.path(), "performance-c.json"}, "c");
    ASSERT_TRUE(written.kept);
    const std::string edited = *written.kept;  // a second one of that second gets "-2"
    EXPECT_TRUE(edited.starts_with("performance.earlier-") && edited != earlier) << edited;
    EXPECT_EQ(text_of(edited), "[\"edited\"]");

    // A copy made by hand of a records file, or of one kept before, is no only copy.
    for (const auto& [source, own] : {std::pair{std::string("performance-b.json"), "performance-d.json"},
                                      std::pair{edited, "performance-e.json"}}) {
        std::filesystem::remove("performance.json");
        std::filesystem::copy_file(source, "performance.json");
        written = written_by({cwd.path(), own}, own);
        EXPECT_FALSE(written.kept) << source;
    }
    // The earlier version's and the edited one, kept; the own files; performance.json.
    EXPECT_EQ(names_in(cwd.path()),
              (std::set<std::string>{earlier, edited, "performance-b.json", "performance-c.json", "performance-d.json",
                                     "performance-e.json", "performance.json"}));
}

// A writer whose turn at performance.json a stopped process holds (Ctrl-Z, a debugger, a paused container): its
// records are in its own file already, and once its run is stopped it waits no more, leaving performance.json as it
// was and saying why, the holder named. Once the holder has gone the turn is the next writer's.
TEST(RecordsFiles, AStopEndsTheWaitForTheTurnThatAStoppedProcessHolds) {
    kestrelon::testing::WorkingDirectory cwd;
    write_text("performance.json", "[\"kept as it is\"]");
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(kLock, O_RDWR | O_CREAT, 0644);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_SETLK, &whole) != 0) ::_exit(1);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    struct ReapAtExit {
        pid_t pid;
        ~ReapAtExit() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reap{holder};
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));  // it holds the lock

    std::string command = text_of("/proc/" + std::to_string(holder) + "/comm");
    if (!command.empty() && command.back() == '\n') command.pop_back();
    const std::string named = "process " + std::to_string(holder) + " (" + command + ")";

    // The run is stopped after the writer has looked a few times (or at once).
    for (const int looks : {0, 3}) {
        int asked = 0;
        const RunStopped stopped = [&] { return ++asked > looks; };
        const std::string own = "performance-stopped-" + std::to_string(looks) + ".json";
        auto written = write_run_records({cwd.path(), own}, records_of("stopped"), stopped);
        ASSERT_TRUE(written) << written.error().message();
        EXPECT_EQ(*written, (RecordsWritten{own, false, std::nullopt,
                                            "the run was stopped while " + named + " held the turn at " +
                                                (cwd.path() / kLock).string()}));
        EXPECT_EQ(text_of(own), performance_json(records_of("stopped")));
        EXPECT_EQ(asked, looks + 1);
    }
    EXPECT_EQ(text_of("performance.json"), "[\"kept as it is\"]");
    EXPECT_EQ(
        names_in(cwd.path(), true),
        (std::set<std::string>{"performance-stopped-0.json", "performance-stopped-3.json", "performance.json", kLock}));

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    reap.pid = 0;
    const auto written = written_by({cwd.path(), "performance-next.json"}, "next");
    EXPECT_TRUE(written.shared && written.kept);  // the hand-made performance.json is kept before it is replaced
    EXPECT_EQ(text_of("performance.json"), performance_json(records_of("next")));
}

// The hidden files other than the records files.
std::set<std::string> hidden_files(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& name : names_in(directory, true)) {
        if (name.starts_with(".") && name != kLock) names.insert(name);
    }
    return names;
}

void touch(const std::string& name) {
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
}

// A writer killed while it writes its records leaves its hidden temporary behind: the next write in the directory
// removes it (and a killed older writer's, of its own records file), but never one a live writer holds, nor other
// hidden files.
TEST(RecordsFiles, AKilledWritersTemporaryIsRemovedAndALiveWritersIsKept) {
    kestrelon::testing::WorkingDirectory cwd;
    const auto records = records_of("base");
    const RecordsPlace place{cwd.path(), "performance-writer.json"};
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
        (void)write_run_records(place, records);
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

    // Unlocked: an older writer's temporary of its own records file goes; names that only look alike stay.
    touch(".performance-20261228T035345Z-4812-1.json.Ab12Cd");
    const std::set<std::string> others{".notes.json.Ab12Cd", ".performance.json.Ab12C", ".performance.json.Ab-2Cd",
                                       ".performance.txt.Ab12Cd"};
    for (const auto& name : others) touch(name);
    auto expected = others;
    expected.insert(*writing.begin());
    written_by({cwd.path(), "performance-a.json"}, "a");
    EXPECT_EQ(hidden_files(cwd.path()), expected);  // the writer still lives: its file stays

    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    reap.pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    written_by({cwd.path(), "performance-b.json"}, "b");
    expected.erase(*writing.begin());
    EXPECT_EQ(hidden_files(cwd.path()), expected);
    EXPECT_FALSE(std::filesystem::exists("performance-writer.json"));
}

// The place is the directory as it was at the run's start, absolute: the records go there whatever the working
// directory is when they are written.
TEST(RecordsFiles, ThePlaceIsTheStartingDirectoryNamedAbsolute) {
    kestrelon::testing::WorkingDirectory cwd;
    std::filesystem::create_directory("elsewhere");
    auto here = records_place();
    auto there = records_place("elsewhere");
    ASSERT_TRUE(here && there);
    EXPECT_EQ(here->directory, cwd.path());
    EXPECT_EQ(there->directory, cwd.path() / "elsewhere");
    EXPECT_TRUE(here->own_name.starts_with("performance-") && here->own_name.ends_with(".json")) << here->own_name;
    EXPECT_NE(here->own_name, there->own_name);  // each run its own number
    std::filesystem::current_path("elsewhere");
    written_by(*here, "here");
    std::filesystem::current_path(cwd.path());
    EXPECT_EQ(names_in(cwd.path()), (std::set<std::string>{"elsewhere", here->own_name, "performance.json"}));
    EXPECT_TRUE(std::filesystem::is_empty("elsewhere"));
}

// A directory that cannot take a file cannot take the run's records: the run learns it at its start, with the
// directory named, and nothing is left behind.
TEST(RecordsFiles, ADirectoryThatCannotTakeTheRecordsFailsNamingIt) {
    kestrelon::testing::WorkingDirectory cwd;
    const std::string here = cwd.path().string();
    {
        std::filesystem::create_directory("gone");
        std::filesystem::remove("gone");
        auto place = records_place("gone");
        ASSERT_FALSE(place);
        EXPECT_EQ(place.error(),
                  "The working directory " + here +
                      "/gone cannot take the backtest's records: No such file or directory (os error 2)");
    }
    {
        std::filesystem::create_directory("removed");
        std::filesystem::current_path("removed");
        std::filesystem::remove(cwd.path() / "removed");
        auto place = records_place();  // the working directory itself is gone
        std::filesystem::current_path(cwd.path());
        ASSERT_FALSE(place);
        EXPECT_EQ(place.error(), "The working directory " + here +
                                     "/removed (deleted) cannot take the backtest's records: No such file or "
                                     "directory (os error 2)");
    }
    {
        const kestrelon::testing::FileSizeLimit full(0);  // not even the run's name fits
        auto place = records_place();
        ASSERT_FALSE(place);
        EXPECT_EQ(place.error(), "The working directory " + here +
                                     " cannot take the backtest's records: File too large (os error 27)");
    }
    {
        // A lock the runs cannot take turns by.
        std::filesystem::create_directory(kLock);
        auto place = records_place();
        std::filesystem::remove(kLock);
        ASSERT_FALSE(place);
        EXPECT_EQ(place.error(), "The working directory " + here + " cannot take the backtest's records: its lock " +
                                     here + "/" + kLock +
                                     ", by which the runs writing there take turns, cannot be opened: Is a "
                                     "directory (os error 21) (remove it: the next run makes it anew)");
    }
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
}

// A lock that stops opening during a run (a directory made in its place) leaves the run's write without a turn:
// performance.json is replaced all the same, and the write says why it took no turn.
TEST(RecordsFiles, AWriteWithoutATurnSaysWhy) {
    kestrelon::testing::WorkingDirectory cwd;
    auto place = records_place();
    ASSERT_TRUE(place);
    std::filesystem::create_directory(kLock);
    const auto written = written_by(*place, "a");
    EXPECT_TRUE(written.shared);
    EXPECT_EQ(written.unturned, (cwd.path() / kLock).string() + " cannot be opened: Is a directory (os error 21)");
    EXPECT_EQ(text_of("performance.json"), performance_json(records_of("a")));
}

// A limit on descriptor numbers below which `room` of them are free now: a process under it can open `room` more.
rlim_t limit_leaving(int room) {
    std::set<int> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        open.insert(std::stoi(entry.path().filename().string()));
    }
    int number = 0;
    for (int free = 0;; ++number) {
        if (!open.contains(number) && ++free == room) break;
    }
    return static_cast<rlim_t>(number + 1);
}

// Under a limit on descriptors (so low that the turn's lock, the directory or a records file cannot be opened) a
// writer never keeps a copy of what another file holds nor says performance.json held records no other file holds:
// either it replaces performance.json as it would without the limit, or it leaves it as it was and says why.
TEST(RecordsFiles, UnderADescriptorLimitNothingIsKeptThatAnotherFileHolds) {
    kestrelon::testing::WorkingDirectory cwd;
    (void)written_by({cwd.path(), "performance-a.json"}, "a");
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    int runs = 0;
    for (int room = 1; room <= 8; ++room) {
        const std::string own = "performance-" + std::to_string(room) + ".json";
        const std::string previous = text_of("performance.json");
        const struct rlimit limited { limit_leaving(room), was.rlim_max };
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
        auto written = write_run_records({cwd.path(), own}, records_of(own));
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &was), 0);
        if (!written) continue;  // too few for the own file: the failure says so
        ++runs;
        EXPECT_FALSE(written->kept) << room;
        EXPECT_EQ(text_of(cwd.path() / written->own_file), performance_json(records_of(own))) << room;
        if (written->shared) {
            EXPECT_EQ(text_of("performance.json"), performance_json(records_of(own))) << room;
        } else {
            EXPECT_TRUE(written->shared_left) << room;
            EXPECT_EQ(text_of("performance.json"), previous) << room;
        }
    }
    EXPECT_GT(runs, 0);
    for (const auto& name : names_in(cwd.path())) EXPECT_FALSE(name.starts_with("performance.earlier-")) << name;
}

}  // namespace
}  // namespace statistics_records_files_test
}  // namespace kestrelon::statistics
