// A test program whose cases never end, for the test of the deadline every case has (support/test_main.h,
// tests/cpp/test_main/deadline_test.cpp), which runs it with a short KESTRELON_TEST_DEADLINE. Each case prints the
// processes it started ("holder <pid>", "waiter <pid>") before it blocks.
//
// - DeadlineProbe.BlocksBehindAStoppedHolder waits in a blocking call for a lock that a stopped child holds (as a
//   writer waits for the turn of a process stopped with Ctrl-Z), the child's own child waiting beside it.
// - DeadlineProbe.FailsAndThenBlocks fails, then blocks as the other does.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace deadline_probe {
namespace {

// A lock of the whole file `fd`: taken at once, or waited for.
bool lock_whole(int fd, bool wait) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &whole) == 0;
}

// Starts a child that takes the lock of `path`, starts a child of its own that waits for ever, and stops itself;
// then waits for that lock, which never comes.
void block_behind_a_stopped_holder(const std::string& path) {
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0 || !lock_whole(fd, false)) ::_exit(1);
        const pid_t waiter = ::fork();
        if (waiter == 0) {
            for (;;) ::pause();
        }
        const std::string line = "waiter " + std::to_string(waiter) + "\n";
        if (::write(told[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    ::close(told[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));
    char waiter[64] = {};
    ASSERT_GT(::read(told[0], waiter, sizeof waiter - 1), 0);
    std::printf("holder %d\n%s", static_cast<int>(holder), waiter);
    std::fflush(stdout);
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    lock_whole(fd, true);
    ADD_FAILURE() << "the lock of a stopped holder was had";
}

// The lock file, in $TMPDIR (the test gives each run a directory of its own).
std::string lock_path() {
    const char* directory = std::getenv("TMPDIR");
    return std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") + "/deadline-probe.lock";
}

TEST(DeadlineProbe, BlocksBehindAStoppedHolder) { block_behind_a_stopped_holder(lock_path()); }

TEST(DeadlineProbe, FailsAndThenBlocks) {
    ADD_FAILURE() << "the probe's planted failure";
    block_behind_a_stopped_holder(lock_path());
}

}  // namespace
}  // namespace deadline_probe
