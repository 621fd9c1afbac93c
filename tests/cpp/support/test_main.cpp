#include "support/test_main.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "platform/async/runtime.h"

namespace support {

namespace {

struct EndSteps {
    std::mutex mutex;
    std::vector<std::function<void()>> steps;
};

EndSteps& end_steps() {
    static auto* instance = new EndSteps();  // never destroyed: registered from other static objects
    return *instance;
}

// A test that failed and then does not end (its teardown waiting for a task that never finishes, a stream handing
// out the same messages forever) ends the program, naming the test and its first failure, instead of hanging
// until ctest's limit. A passing test is never limited here: its waits have limits of their own.
class EndAfterFailure : public testing::EmptyTestEventListener {
public:
    static constexpr std::chrono::seconds limit{30};

    void OnTestStart(const testing::TestInfo& test) override {
        std::lock_guard lock(mutex_);
        test_ = std::string(test.test_suite_name()) + "." + test.name();
        deadline_.reset();
    }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed()) return;
        std::lock_guard lock(mutex_);
        if (deadline_) return;
        deadline_ = std::chrono::steady_clock::now() + limit;
        std::string summary = result.summary();
        std::replace(summary.begin(), summary.end(), '\n', ' ');
        failure_ = std::string(result.file_name() ? result.file_name() : "unknown file") + ":" +
                   std::to_string(result.line_number()) + ": " + summary.substr(0, 300);
        if (!watch_.joinable()) watch_ = std::thread([this] { watch(); });
        woken_.notify_all();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        std::lock_guard lock(mutex_);
        deadline_.reset();
        woken_.notify_all();
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            woken_.notify_all();
        }
        if (watch_.joinable()) watch_.join();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!deadline_) {
                woken_.wait(lock);
                continue;
            }
            const auto deadline = *deadline_;
            if (woken_.wait_until(lock, deadline) == std::cv_status::timeout && deadline_ == deadline) {
                std::fflush(stdout);
                std::fprintf(stderr,
                             "%s failed and had not ended %lld s after its first failure (%s): a task it started "
                             "does not end; the program ends here\n",
                             test_.c_str(), static_cast<long long>(limit.count()), failure_.c_str());
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable woken_;
    std::string test_;
    std::string failure_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool stopping_ = false;
    std::thread watch_;
};

}  // namespace

bool at_test_program_end(std::function<void()> step) {
    std::lock_guard lock(end_steps().mutex);
    end_steps().steps.push_back(std::move(step));
    return true;
}

}  // namespace support

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    auto* end_after_failure = new support::EndAfterFailure();  // owned by GoogleTest's listener list
    testing::UnitTest::GetInstance()->listeners().Append(end_after_failure);
    const int result = RUN_ALL_TESTS();
    end_after_failure->stop();
    platform::async::shutdown();
    std::vector<std::function<void()>> steps;
    {
        std::lock_guard lock(support::end_steps().mutex);
        steps.swap(support::end_steps().steps);
    }
    for (auto& step : steps) step();
    return result;
}
