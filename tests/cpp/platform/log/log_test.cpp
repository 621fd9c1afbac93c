#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/log/capture_sink.h"
#include "platform/log/sink.h"

namespace platform::log::log_test {
namespace {

constexpr std::string_view log_target = "kestrelon::trader::local_trader";

// A field value whose debug form counts how often it is written.
struct Counted {
    int* writes;
};

// A value whose debug form fails.
struct Broken {};

}  // namespace
}  // namespace platform::log::log_test

template <>
struct platform::text::Debug<platform::log::log_test::Counted> {
    static void write(std::string& out, const platform::log::log_test::Counted& value) {
        ++*value.writes;
        out.append("Counted");
    }
};

template <>
struct platform::text::Debug<platform::log::log_test::Broken> {
    static void write(std::string&, const platform::log::log_test::Broken&) { throw std::runtime_error("no form"); }
};

template <>
struct fmt::formatter<platform::log::log_test::Broken> : fmt::formatter<std::string_view> {
    auto format(const platform::log::log_test::Broken&, fmt::format_context&) const -> fmt::format_context::iterator {
        throw std::runtime_error("no form");
    }
};

namespace platform::log {
namespace log_test {
namespace {

TEST(LogTest, MessageAndFieldsRenderInBothForms) {
    ScopedCapture capture;
    const std::string id = "abc-1";
    KN_LOG_WARN(log_target, "Order rejected: {}", "too small").field("order_id", id).field("qty", 0.5);
    KN_LOG_INFO(log_target, "").field("note", "say \"hi\"\n").field("count", 3);
    KN_LOG_ERROR(log_target, "plain");

    const auto events = capture->events();
    ASSERT_EQ(events.size(), 3u) << capture->report();
    EXPECT_EQ(events[0].level, Level::Warn);
    EXPECT_EQ(events[0].target, log_target);
    EXPECT_EQ(events[0].message, "Order rejected: too small");
    EXPECT_EQ(events[0].text, R"(Order rejected: too small order_id="abc-1" qty=0.5)");
    EXPECT_EQ(events[0].field("order_id"), "\"abc-1\"");
    EXPECT_EQ(events[1].text, R"(note="say \"hi\"\n" count=3)");
    EXPECT_EQ(events[2].text, "plain");
    EXPECT_EQ(events[2].level, Level::Error);
    EXPECT_TRUE(events[2].file.ends_with("log_test.cpp"));
    EXPECT_GT(events[2].line, 0u);
}

TEST(LogTest, FilteredOutEventEvaluatesAndFormatsNothing) {
    ScopedCapture capture(Filter::parse("warn,kestrelon::trader=debug").value());
    int arguments = 0;
    int writes = 0;
    const auto argument = [&] { return ++arguments; };
    const Counted counted{&writes};

    KN_LOG_TRACE(log_target, "{}", argument()).field("c", counted);
    KN_LOG_DEBUG("zq_core::utils::time", "{}", argument()).field("c", counted);
    KN_LOG_INFO("zq_core::utils::time", "{}", argument()).field("c", counted);
    EXPECT_EQ(arguments, 0);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(capture->count(), 0u);

    KN_LOG_DEBUG(log_target, "{}", argument()).field("c", counted);
    KN_LOG_WARN("zq_core::utils::time", "{}", argument()).field("c", counted);
    EXPECT_EQ(arguments, 2);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(capture->count({.level = Level::Debug, .target = std::string(log_target), .message = "1"}), 1u);
    EXPECT_EQ(capture->count({.level = Level::Warn, .target = "zq_core::utils::time", .contains = "2 c=Counted"}), 1u);
}

TEST(LogTest, DefaultFilterPassesInfoAndAbove) {
    const Filter previous = current_filter();
    set_filter(Filter());
    EXPECT_TRUE(enabled(Level::Error, "anything"));
    EXPECT_TRUE(enabled(Level::Info, "anything"));
    EXPECT_FALSE(enabled(Level::Debug, "anything"));
    set_filter(Filter::parse("off,kestrelon=info").value());
    EXPECT_FALSE(enabled(Level::Error, "anything"));
    EXPECT_TRUE(enabled(Level::Info, "kestrelon::x"));
    set_filter(previous);
}

TEST(LogTest, TargetIsEvaluatedOnceAndMacroIsOneStatement) {
    ScopedCapture capture;
    int target_reads = 0;
    const auto target = [&] {
        ++target_reads;
        return log_target;
    };
    KN_LOG_INFO(target(), "once");
    EXPECT_EQ(target_reads, 1);

    bool else_taken = false;
    const bool condition = false;
    if (condition)
        KN_LOG_INFO(log_target, "not reached");
    else
        else_taken = true;
    EXPECT_TRUE(else_taken);
    EXPECT_FALSE(capture->logged({.message = "not reached"}));
    if (!condition) KN_LOG_INFO(log_target, "reached");  // unbraced and without an else: no warning either
    EXPECT_TRUE(capture->logged({.message = "reached"}));
}

TEST(LogTest, FormattingFailuresNeverEscape) {
    ScopedCapture capture;
    EXPECT_NO_THROW(KN_LOG_INFO(log_target, "value {}", Broken{}).field("b", Broken{}).field("ok", 1));
    const auto events = capture->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "<formatting failed> b=<formatting failed> ok=1");
}

TEST(LogTest, CaptureQueriesByLevelTargetAndText) {
    ScopedCapture capture;
    KN_LOG_WARN("zq_core::utils::time", "Only option need delivery date");
    KN_LOG_INFO("zq_core::utils::time", "Only option need delivery date");
    KN_LOG_WARN("zq_core::utils", "Only option need delivery date");

    EXPECT_EQ(
        capture->count(
            {.level = Level::Warn, .target = "zq_core::utils::time", .message = "Only option need delivery date"}),
        1u);
    EXPECT_EQ(capture->count({.message = "Only option need delivery date"}), 3u);
    EXPECT_EQ(capture->count({.contains = "delivery"}), 3u);
    EXPECT_FALSE(capture->logged({.level = Level::Error}));
    EXPECT_FALSE(capture->logged({.message = "Only option"}));  // the message matches exactly
    capture->clear();
    EXPECT_EQ(capture->count(), 0u);
}

TEST(LogTest, ScopedCaptureRestoresSinkAndFilter) {
    const Filter before = Filter::parse("error,a=warn").value();
    set_filter(before);
    const std::shared_ptr<Sink> sink_before = current_sink();
    {
        ScopedCapture capture;
        EXPECT_EQ(current_sink().get(), &capture.sink());
        EXPECT_TRUE(enabled(Level::Trace, "x"));
    }
    EXPECT_EQ(current_sink(), sink_before);
    EXPECT_EQ(current_filter(), before);
    set_filter(Filter());
}

TEST(LogTest, InstallSinkSucceedsOnlyOverTheDefault) {
    set_sink(nullptr);
    auto first = std::make_shared<CaptureSink>();
    auto second = std::make_shared<CaptureSink>();
    EXPECT_TRUE(install_sink(first));
    EXPECT_FALSE(install_sink(second));
    EXPECT_EQ(current_sink(), first);
    set_sink(nullptr);
    EXPECT_NE(dynamic_cast<StderrSink*>(current_sink().get()), nullptr);
}

// A sink that logs from inside write(): the nested event must not loop back into it.
class ReentrantSink final : public Sink {
public:
    void write(const Event& event) noexcept override {
        ++writes;
        KN_LOG_ERROR("kestrelon::bindings::python::log", "bridge trouble while writing: {}", event.message);
    }
    std::atomic<int> writes{0};
};

TEST(LogTest, EventLoggedFromASinkDoesNotRecurse) {
    auto sink = std::make_shared<ReentrantSink>();
    const auto previous = set_sink(sink);
    KN_LOG_ERROR(log_target, "outer");
    set_sink(previous);
    EXPECT_EQ(sink->writes.load(), 1);
}

TEST(LogTest, StderrLineFormat) {
    const std::vector<Field> fields{{"a", "1"}, {"b", "\"x\""}};
    const auto time = std::chrono::sys_days{std::chrono::year{2024} / 1 / 2} + std::chrono::hours{3} +
                      std::chrono::minutes{4} + std::chrono::seconds{5} + std::chrono::nanoseconds{123'456'789};
    const Event event{Level::Warn,
                      "kestrelon::runtime",
                      "Started",
                      fields,
                      std::chrono::time_point_cast<std::chrono::system_clock::duration>(time),
                      {}};
    EXPECT_EQ(format_line(event), R"(2024-01-02T03:04:05.123456Z  WARN kestrelon::runtime: Started a=1 b="x")");
    EXPECT_EQ(event.text(), R"(Started a=1 b="x")");
}

TEST(LogTest, ConcurrentLoggingKeepsEveryEventWhole) {
    ScopedCapture capture(Filter::parse("off,kestrelon=debug").value());
    constexpr int threads = 8;
    constexpr int per_thread = 2000;
    std::atomic<bool> stop{false};
    // Filter changes race with the logging threads; events of our target pass under every filter used.
    std::thread filter_changer([&] {
        while (!stop.load()) {
            set_filter(Filter::parse("off,kestrelon=debug").value());
            set_filter(Filter::parse("off,kestrelon=trace,zq_core=info").value());
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < per_thread; ++i) {
                KN_LOG_DEBUG(log_target, "event {}", i).field("thread", t);
                KN_LOG_TRACE("other", "never {}", i);
            }
        });
    }
    for (auto& worker : workers) worker.join();
    stop = true;
    filter_changer.join();

    const auto events = capture->events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(threads * per_thread));
    std::vector<int> next(threads, 0);
    for (const auto& event : events) {
        const int t = std::stoi(event.field("thread").value());
        EXPECT_EQ(event.message, "event " + std::to_string(next[t]));  // per-thread order is kept
        ++next[t];
    }
}

// A failure's report puts the product's WARN and ERROR lines first, then every line in order with the requests' and
// answers' bodies cut short; KESTRELON_TEST_LOG=full shows those whole. The dump a test searches is every line whole.
TEST(LogTest, AReportShowsWarningsAndErrorsFirstAndTheBulkOfRequestsOnDemand) {
    ScopedCapture capture;
    const std::string body(3000, 'x');
    KN_LOG_INFO(log_target, "REQUEST: [get_symbol_info] on account, with body: {}", body);
    KN_LOG_ERROR(log_target, "Failed to place the order");
    KN_LOG_INFO(log_target, "RESPONSE: [get_symbol_info] on account, {}", body);
    KN_LOG_WARN(log_target, "REQUEST: [place_order] 2 retries remaining");

    ::unsetenv("KESTRELON_TEST_LOG");
    const std::string dump = capture->report();
    const std::string error = std::string("ERROR ") + std::string(log_target) + ": Failed to place the order\n";
    const std::string warn = std::string("WARN ") + std::string(log_target) +
                             ": REQUEST: [place_order] 2 retries "
                             "remaining\n";
    EXPECT_TRUE(dump.starts_with("The WARN and ERROR lines (2):\n" + error + warn)) << dump;
    const auto every = dump.find("Every line (4; REQUEST and RESPONSE lines cut short");
    ASSERT_NE(every, std::string::npos) << dump;
    EXPECT_NE(dump.find("with body: " + std::string(150, 'x') + "... (2850 characters more)\n", every),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("... (2840 characters more)\n", every), std::string::npos) << dump;
    EXPECT_EQ(dump.find(std::string(300, 'x')), std::string::npos) << dump;
    EXPECT_NE(dump.find(warn, every), std::string::npos) << dump;  // a warning is shown whole

    ::setenv("KESTRELON_TEST_LOG", "full", 1);
    const std::string whole = capture->report();
    ::unsetenv("KESTRELON_TEST_LOG");
    EXPECT_NE(whole.find("Every line (4):\n"), std::string::npos) << whole;
    EXPECT_NE(whole.find("with body: " + body + "\n"), std::string::npos);
    EXPECT_NE(whole.find("on account, " + body + "\n"), std::string::npos);
    const std::string searched = capture->dump();
    EXPECT_TRUE(searched.starts_with("INFO " + std::string(log_target) +
                                     ": REQUEST: [get_symbol_info] on account, "
                                     "with body: " +
                                     body + "\n"))
        << searched;
    EXPECT_NE(searched.find("on account, " + body + "\n"), std::string::npos);
}

}  // namespace
}  // namespace log_test
}  // namespace platform::log
