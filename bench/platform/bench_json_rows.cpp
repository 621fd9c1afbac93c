// Parsing and reading history rows: objects of eight text and number fields, as the market-data history
// arrives. The rows-per-second figure is the one that matters (target: a million per second on one core).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/syntax.h"

namespace {

struct Row {
    std::string symbol;
    std::int64_t open_time = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    std::string interval;
};

// Prices arrive as numbers or as text.
struct NumberOrText {
    // Tries a JSON number first, then text parsed as a double; out is written only on success, and
    // any other kind of value is an error.
    static platform::json::Result read(platform::json::ValueRef value, double& out) {
        if (value.is_number()) {
            out = value.number_as_double();
            return {};
        }
        if (value.is_string()) {
            auto parsed = platform::json::parse_json_double(value.as_string());
            if (parsed) {
                out = *parsed;
                return {};
            }
            return std::unexpected(platform::json::Error::custom("invalid float literal"));
        }
        return std::unexpected(platform::json::Error::untagged_no_match("StringOrFloat"));
    }
};

}  // namespace

// A specialization of a platform::json template cannot be declared inside the unnamed namespace,
// so that namespace closes before this and reopens after it.
template <>
struct platform::json::Describe<Row> {
    // A third argument to field gives the key used in the JSON, here openTime. The four prices go
    // through NumberOrText, while volume is read as a plain number.
    static constexpr auto description =
        record<Row>("Row", field(&Row::symbol, "symbol"), field(&Row::open_time, "open_time", "openTime"),
                    field(&Row::open, "open").with<NumberOrText>(), field(&Row::high, "high").with<NumberOrText>(),
                    field(&Row::low, "low").with<NumberOrText>(), field(&Row::close, "close").with<NumberOrText>(),
                    field(&Row::volume, "volume"), field(&Row::interval, "interval"));
};

namespace {

// Builds a JSON array with one-minute steps in openTime: two rows carry 1700000000000 and
// 1700000060000, and a count of 0 gives [].
std::string rows_text(std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text.push_back(',');
        // Open and low are quoted while high and close are bare, so every row takes both branches
        // of NumberOrText.
        text += R"({"symbol":"BTCUSDT","openTime":)" + std::to_string(1700000000000 + i * 60000) +
                R"(,"open":"37012.5","high":37020.1,"low":"37001.25","close":37015.0,"volume":12.345,"interval":"1m"})";
    }
    text.push_back(']');
    return text;
}

void BM_ParseAndReadRows(benchmark::State& state) {
    const std::string text = rows_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto rows = platform::json::from_str<std::vector<Row>>(text);
        benchmark::DoNotOptimize(rows);
    }
    // Counts rows rather than passes: 10 iterations at Arg(1000) report 10000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseAndReadRows)->Arg(1000)->Arg(100000);

// Parses the same text into a document without filling any Row, for comparison with the 100000-row
// case above.
void BM_ParseOnly(benchmark::State& state) {
    const std::string text = rows_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto doc = platform::json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseOnly)->Arg(100000);

}  // namespace
