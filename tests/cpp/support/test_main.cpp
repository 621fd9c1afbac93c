#include "support/test_main.h"

#include <mutex>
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

}  // namespace

bool at_test_program_end(std::function<void()> step) {
    std::lock_guard lock(end_steps().mutex);
    end_steps().steps.push_back(std::move(step));
    return true;
}

}  // namespace support

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    platform::async::shutdown();
    std::vector<std::function<void()>> steps;
    {
        std::lock_guard lock(support::end_steps().mutex);
        steps.swap(support::end_steps().steps);
    }
    for (auto& step : steps) step();
    return result;
}
