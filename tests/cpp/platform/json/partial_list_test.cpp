// A list read element by element: the elements that read are kept in order, each that does not is set aside with
// its place, the member to blame, the error and a copy; the list is written and shown as what read.

#include <gtest/gtest.h>

#include "example_records.h"
#include "platform/text/debug.h"

namespace platform::json::testing {
namespace partial_list_test {
namespace {

struct Batch {
    std::string id;
    PartialList<Fill> fills;
};

}  // namespace
}  // namespace partial_list_test
}  // namespace platform::json::testing

template <>
struct platform::json::Describe<platform::json::testing::partial_list_test::Batch> {
    using B = platform::json::testing::partial_list_test::Batch;
    static constexpr auto description = record<B>("Batch", field(&B::id, "id"), field(&B::fills, "fills"));
};

namespace platform::json::testing {
namespace partial_list_test {
namespace {

TEST(JsonPartialList, EachElementThatDoesNotReadCostsOnlyItself) {
    auto batch =
        from_str<Batch>(R"({"id":"b","fills":[{"id":"f1","price":2},{"id":"f2","price":"high"},{"price":3},"f4",)"
                        R"({"id":"f5","price":2.5,"id":"again"},{"id":"f6","price":4}]})");
    ASSERT_TRUE(batch) << batch.error().display();
    ASSERT_EQ(batch->fills.size(), 2u);
    EXPECT_EQ(batch->fills[0].id, "f1");
    EXPECT_EQ(batch->fills[1].id, "f6");

    struct Expected {
        std::size_t index;
        std::string member;
        std::string id;  // the element's "id", when it has one
        std::string reason;
    };
    const std::vector<Expected> expected{
        {1, "price", "f2", "`price`: invalid type: string \"high\", expected f64"},
        {2, "", "", "missing field `id`"},
        {3, "", "", "invalid type: string \"f4\", expected struct Fill"},
        {4, "id", "again", "duplicate field `id`"},  // the copy keeps a repeated key's last value
    };
    ASSERT_EQ(batch->fills.unread.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const UnreadElement& unread = batch->fills.unread[i];
        EXPECT_EQ(unread.index, expected[i].index) << i;
        EXPECT_EQ(unread.member, expected[i].member) << i;
        EXPECT_EQ(unread.text_member("id"), expected[i].id) << i;
        EXPECT_EQ(unread.reason(), expected[i].reason) << i;
    }
    EXPECT_EQ(*batch->fills.unread[0].element.find("price")->if_string(), "high");  // the element as sent

    // Written and shown as the elements that read.
    EXPECT_EQ(to_string(*batch), R"({"id":"b","fills":[{"id":"f1","price":2.0},{"id":"f6","price":4.0}]})");
    EXPECT_EQ(text::debug(batch->fills), R"([Fill { id: "f1", price: 2.0 }, Fill { id: "f6", price: 4.0 }])");
}

TEST(JsonPartialList, AValueThatIsNoListFailsAsAVectorDoes) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"id":"b","fills":{}})", "invalid type: map, expected a sequence"},
        {R"({"id":"b","fills":null})", "invalid type: null, expected a sequence"},
        {R"({"id":"b"})", "missing field `fills`"},
    };
    for (const auto& [text, error] : cases) {
        auto read = from_str<Batch>(text);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error().message(), error) << text;
    }
    auto empty = from_str<PartialList<Fill>>("[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty() && empty->unread.empty());
}

}  // namespace
}  // namespace partial_list_test
}  // namespace platform::json::testing
