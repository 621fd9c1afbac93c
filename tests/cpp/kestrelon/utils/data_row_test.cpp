// The shared, immutable data row: map-like reads, key order, copies that share, mutations that do not leak
// into other copies, and the map's debug form.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kestrelon/utils/data_row.h"
#include "platform/json/read.h"
#include "platform/text/debug.h"

namespace kestrelon::utils {
namespace utils_data_row_test {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies the pairs in iteration order into owned strings, so that comparing with a list checks the
// order of the keys as well as their values.
Entries entries_of(const DataRow& row) {
    Entries out;
    for (const auto& [key, value] : row) out.emplace_back(key, value);
    return out;
}

TEST(DataRowTest, ReadsLikeAnOrderedMap) {
    // A key repeated in an initializer list keeps its first value, as std::map does.
    // DataRow::from_entries has the opposite rule and keeps the last.
    const DataRow row{{"start", "1"}, {"close", "2"}, {"volume", ""}, {"close", "ignored"}};
    EXPECT_EQ(entries_of(row), (Entries{{"close", "2"}, {"start", "1"}, {"volume", ""}}));
    EXPECT_EQ(row.size(), 3u);
    EXPECT_FALSE(row.empty());
    EXPECT_EQ(row.at("start"), "1");
    EXPECT_EQ(row.find("close")->second, "2");
    // One key is a prefix of "close" and the next extends it, so a lookup that compared only the
    // shared length would wrongly find an entry.
    EXPECT_EQ(row.find("clos"), row.end());
    EXPECT_EQ(row.find("closer"), row.end());
    EXPECT_TRUE(row.contains("volume"));
    EXPECT_FALSE(row.contains(""));
    EXPECT_THROW((void)row.at("open"), std::out_of_range);
    EXPECT_EQ(row.end() - row.begin(), 3);

    const DataRow empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_EQ(empty.find("a"), empty.end());
    EXPECT_EQ(empty, DataRow{});
    // A row without entries holds no block at all, so default rows cost no allocation.
    EXPECT_EQ(empty.block_bytes(), 0u);

    // Equality does not depend on the order in which entries were given, since rows are kept in
    // key order. A different value or a missing key makes rows unequal.
    EXPECT_EQ(row, (DataRow{{"volume", ""}, {"start", "1"}, {"close", "2"}}));
    EXPECT_NE(row, (DataRow{{"volume", ""}, {"start", "1"}, {"close", "3"}}));
    EXPECT_NE(row, (DataRow{{"start", "1"}, {"close", "2"}}));
}

TEST(DataRowTest, DebugFormIsTheMapsInKeyOrder) {
    EXPECT_EQ(platform::text::debug(DataRow{{"start", "1"}, {"close", "2"}}), R"({"close": "2", "start": "1"})");
    EXPECT_EQ(platform::text::debug(DataRow{{"a\"", "x\ny"}}), R"({"a\"": "x\ny"})");
    EXPECT_EQ(platform::text::debug(DataRow{}), "{}");
}

TEST(DataRowTest, CopiesShareUntilOneOfThemChanges) {
    DataRow original{{"start", "1"}, {"close", "2"}};
    DataRow copy = original;
    EXPECT_TRUE(original.shared());
    EXPECT_EQ(copy.find("close")->second.data(), original.find("close")->second.data());  // one block

    // The first write has to move the copy to a block of its own before changing anything, or the
    // original would read "3" too. The second write adds a key, which also changes the layout.
    copy["close"] = "3";
    copy["open"] = std::string("4");
    EXPECT_EQ(entries_of(original), (Entries{{"close", "2"}, {"start", "1"}}));
    EXPECT_EQ(entries_of(copy), (Entries{{"close", "3"}, {"open", "4"}, {"start", "1"}}));
    // With the copy gone to its own block, the original is the sole holder of the first one again.
    EXPECT_FALSE(original.shared());

    DataRow edited = original;
    // The result tells whether the key was new, not whether the value changed: "a" goes in as "0",
    // then becomes "9" with false returned. The emplace that follows leaves an existing value as
    // it is.
    EXPECT_TRUE(edited.insert_or_assign("a", "0"));
    EXPECT_FALSE(edited.insert_or_assign("a", "9"));
    const auto [kept, added] = edited.emplace("a", "ignored");
    EXPECT_FALSE(added);
    EXPECT_EQ(kept->second, "9");
    const auto [placed, new_key] = edited.emplace("d", "5");
    EXPECT_TRUE(new_key);
    EXPECT_EQ(placed->first, "d");
    EXPECT_EQ(edited.erase("start"), 1u);
    EXPECT_EQ(edited.erase("start"), 0u);
    EXPECT_EQ(entries_of(edited), (Entries{{"a", "9"}, {"close", "2"}, {"d", "5"}}));
    EXPECT_EQ(entries_of(original), (Entries{{"close", "2"}, {"start", "1"}}));

    // A value taken from the row itself survives the row letting go of its old block.
    DataRow self{{"k", "value"}};
    // The argument is taken from the row being changed, so it must be read before the old block is
    // released. "value" without its first letter is "alue", which the next step then uses as a new
    // key beside "k".
    self.insert_or_assign("k", self.at("k").substr(1));
    self.emplace(self.at("k"), "x");
    EXPECT_EQ(entries_of(self), (Entries{{"alue", "x"}, {"k", "alue"}}));

    DataRow moved = std::move(copy);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from row is empty
    EXPECT_EQ(moved.at("open"), "4");
    moved.clear();
    EXPECT_TRUE(moved.empty());
}

TEST(DataRowTest, RowsFromEntriesKeepTheLastRepeatAndStayCompact) {
    // The last value of a repeated key wins: "b" goes from 1 to 3 and "a" from 2 to 4, whatever
    // lies between the repeats.
    std::vector<DataRow::value_type> entries{{"b", "1"}, {"a", "2"}, {"b", "3"}, {"a", "4"}, {"c", "5"}};
    const DataRow row = DataRow::from_entries(entries);
    EXPECT_EQ(entries_of(row), (Entries{{"a", "4"}, {"b", "3"}, {"c", "5"}}));

    // The nine values are 78 characters long and the nine keys 45. Together they make 123, so the
    // limit of 120 bytes below cannot be met if the keys are stored in each row's block.
    const DataRow candle{{"start", "1600000000000"}, {"end", "1600000059999"},  {"open", "37000.00"},
                         {"high", "37014.80"},       {"low", "36985.20"},       {"close", "37001.00"},
                         {"volume", "10.3700"},      {"turnover", "383700.37"}, {"confirm", "true"}};
    // A candle's own block holds its values; the keys are held once for every row of the same keys.
    EXPECT_LE(candle.block_bytes(), 120u);
    // 70,000 is beyond 65,535, the largest 16-bit number, so a length or offset kept in 16 bits
    // would wrap. "b" sorts after the long value and checks that its position is right too.
    const std::string wide(70'000, 'x');
    const DataRow long_value{{"a", wide}, {"b", "y"}};
    EXPECT_EQ(long_value.at("a"), wide);
    EXPECT_EQ(long_value.at("b"), "y");
    EXPECT_LE(sizeof(DataRow), sizeof(void*));
}

TEST(DataRowTest, BuilderReusesTheSortingOfRowsOfOneShape) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // The order of the rows matters, because each is built after the ones before it: a repeat of a
    // shape, the same start with one key more, repeated keys twice, no fields, a shorter shape,
    // and a key that extends another.
    const Fields rows[] = {
        {{"start", "1"}, {"close", "2"}, {"open", "3"}},
        {{"start", "4"}, {"close", "5"}, {"open", "6"}},              // the same shape
        {{"start", "7"}, {"close", "8"}, {"open", "9"}, {"a", "0"}},  // another one
        {{"b", "1"}, {"a", "2"}, {"b", "3"}},                         // a repeated key: the last one kept
        {{"b", "4"}, {"a", "5"}, {"b", "6"}},
        {},
        {{"b", "7"}, {"a", "8"}},
        {{"bb", ""}, {"a", "x"}},
    };
    // One builder serves all rows, so an entry or a sorting left over from one row would show up
    // in the next.
    DataRowBuilder builder;
    for (const Fields& fields : rows) {
        std::vector<DataRow::value_type> entries;
        for (const auto& [key, value] : fields) {
            builder.add(key, value);
            entries.emplace_back(key, value);
        }
        // from_entries sorts each row afresh and serves as the reference. For the first row with a
        // repeated "b" both must give a = 2, b = 3.
        EXPECT_EQ(entries_of(builder.build()), entries_of(DataRow::from_entries(entries)));
    }
}

TEST(DataRowTest, CopiesOnOtherThreadsReleaseTheBlockOnce) {
    const DataRow row{{"start", "1"}, {"close", "2"}};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Capturing by value gives each thread its own hold on the block. Each round then copies,
        // moves and destroys: the moved-from copy must release nothing, and the row it moved into
        // must release once.
        threads.emplace_back([row] {
            for (int i = 0; i < 20'000; ++i) {
                DataRow copy = row;
                DataRow other = std::move(copy);
                if (other.at("close") != "2") std::abort();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // The threads have ended and their captured rows are gone, so a release that was missed would
    // still show here as sharing.
    EXPECT_FALSE(row.shared());
}

TEST(DataRowTest, ReadsFromJsonAsAMapOfTexts) {
    const auto row = platform::json::from_str<DataRow>(R"({"b":"1","a":"x\u0041","b":"2"})");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(entries_of(*row), (Entries{{"a", "xA"}, {"b", "2"}}));
    for (const char* bad : {R"({"a":1})", R"(["a"])", R"({"a":"b","c":null})"}) {
        // The reader of std::map sets the expected wording, so a bad document must fail with the
        // same message whichever type it is read into.
        const auto reference = platform::json::from_str<std::map<std::string, std::string>>(bad);
        const auto read = platform::json::from_str<DataRow>(bad);
        ASSERT_FALSE(read.has_value()) << bad;
        EXPECT_EQ(read.error().display(), reference.error().display()) << bad;
    }
}

}  // namespace
}  // namespace utils_data_row_test
}  // namespace kestrelon::utils
