#include "platform/log/filter.h"

#include <gtest/gtest.h>

namespace platform::log {
namespace filter_test {
namespace {

struct Case {
    std::string_view target;
    Level level;
    bool passes;
};

// The filter the Python bridge installs: only our own roots, from Info up.
TEST(FilterTest, BridgeFilterPassesOnlyOwnRootsFromInfo) {
    const auto filter = Filter::parse("off,kestrelon=info,zq_core=info,ri_vevizidav=info,bybit=info");
    ASSERT_TRUE(filter.has_value()) << filter.error().text();
    EXPECT_EQ(filter->max_level(), LevelFilter::Info);
    const Case cases[] = {
        {"kestrelon", Level::Info, true},
        {"kestrelon::runtime", Level::Info, true},
        {"kestrelon::runtime", Level::Debug, false},
        {"zq_core::client::rest::exchange_client", Level::Warn, true},
        {"zq_core::client::ws::exchange_client", Level::Error, true},
        {"zq_core::client::ws::exchange_client", Level::Trace, false},
        {"ri_vevizidav::okx::linear::rest::client", Level::Info, true},
        {"bybit::private_stream", Level::Warn, true},
        {"bybitx", Level::Info, false},
        {"bybit_extra::x", Level::Error, false},
        {"hyper::client", Level::Error, false},
        {"", Level::Error, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter->enabled(c.level, c.target), c.passes) << c.target << " " << level_name(c.level);
    }
}

TEST(FilterTest, MostSpecificRuleDecides) {
    const auto filter = Filter::parse(" warn , zq_core=info, zq_core::utils=off ,zq_core::utils::time=TRACE,");
    ASSERT_TRUE(filter.has_value()) << filter.error().text();
    EXPECT_EQ(filter->level_for("other"), LevelFilter::Warn);
    EXPECT_EQ(filter->level_for("zq_core::domain"), LevelFilter::Info);
    EXPECT_EQ(filter->level_for("zq_core::utils"), LevelFilter::Off);
    EXPECT_EQ(filter->level_for("zq_core::utils::precision"), LevelFilter::Off);
    EXPECT_EQ(filter->level_for("zq_core::utils::time"), LevelFilter::Trace);
    EXPECT_EQ(filter->max_level(), LevelFilter::Trace);
}

TEST(FilterTest, ParseForms) {
    struct ParseCase {
        std::string_view directives;
        std::string_view normalised;  // to_directives() of the result
    };
    const ParseCase cases[] = {
        {"", "info"},
        {"debug", "debug"},
        {"kestrelon", "info,kestrelon=trace"},                       // a bare target lets everything through
        {"kestrelon=warn,kestrelon=error", "info,kestrelon=error"},  // the later directive wins
        {"error,info", "info"},
        {"Kestrelon=Debug", "info,Kestrelon=debug"},  // levels in any case; targets kept as written
    };
    for (const auto& c : cases) {
        const auto filter = Filter::parse(c.directives);
        ASSERT_TRUE(filter.has_value()) << c.directives << ": " << filter.error().text();
        EXPECT_EQ(filter->to_directives(), c.normalised) << c.directives;
        EXPECT_EQ(Filter::parse(filter->to_directives()), filter) << c.directives;
    }
}

TEST(FilterTest, ParseErrorsNameTheDirective) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"kestrelon=loud", "invalid log level `loud` in log directive `kestrelon=loud`"},
        {"=info", "missing target in log directive `=info`"},
        {"info,kestrelon/x", "unsupported log directive `kestrelon/x`"},
    };
    for (const auto& [directives, message] : cases) {
        const auto filter = Filter::parse(directives);
        ASSERT_FALSE(filter.has_value()) << directives;
        EXPECT_EQ(filter.error().text(), message);
    }
}

TEST(FilterTest, TargetMatchesOnlyWholeSegments) {
    EXPECT_TRUE(target_matches("a::b", "a"));
    EXPECT_TRUE(target_matches("a", "a"));
    EXPECT_FALSE(target_matches("ab", "a"));
    EXPECT_FALSE(target_matches("a:b", "a"));
    EXPECT_FALSE(target_matches("a", "a::b"));
}

}  // namespace
}  // namespace filter_test
}  // namespace platform::log
