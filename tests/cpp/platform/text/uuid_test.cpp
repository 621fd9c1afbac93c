/*
 * Checks reading, writing, generating and comparing UUIDs. Parsing gives either a value or an
 * error that names the kind of fault, and writing always uses lower-case hyphenated text.
 * Generated values are tested for their fixed bits and for being distinct in one thread, across
 * threads and across a fork. The last test covers the order and hash that let the other tests
 * collect values in sets.
 */
#include "platform/text/uuid.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <unordered_set>

namespace platform::text {
namespace uuid_test {
namespace {

TEST(UuidTest, ParsesHyphenatedFormInEitherCaseAndWritesLowerCase) {
    const auto uuid = Uuid::parse("67E55044-10b1-426f-9247-BB680E5FE0C8");
    ASSERT_TRUE(uuid.has_value());
    EXPECT_EQ(uuid->bytes()[0], 0x67);
    EXPECT_EQ(uuid->bytes()[15], 0xc8);
    EXPECT_EQ(uuid->to_string(), "67e55044-10b1-426f-9247-bb680e5fe0c8");
    EXPECT_EQ(display(*uuid), "67e55044-10b1-426f-9247-bb680e5fe0c8");
    EXPECT_EQ(debug(*uuid), "67e55044-10b1-426f-9247-bb680e5fe0c8");
    EXPECT_EQ(fmt::format("[{}] [{:?}]", *uuid, *uuid),
              "[67e55044-10b1-426f-9247-bb680e5fe0c8] [67e55044-10b1-426f-9247-bb680e5fe0c8]");
    EXPECT_EQ(Uuid().to_string(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Uuid::parse("00000000-0000-0000-0000-000000000000")->is_nil());
}

TEST(UuidTest, RefusesMalformedText) {
    const std::pair<std::string_view, UuidParseError> cases[] = {
        {"", UuidParseError::InvalidLength},
        {"67e55044-10b1-426f-9247-bb680e5fe0c", UuidParseError::InvalidLength},
        {"67e5504410b1426f9247bb680e5fe0c8", UuidParseError::InvalidLength},  // the simple form is not accepted
        {"{67e55044-10b1-426f-9247-bb680e5fe0c8}", UuidParseError::InvalidLength},
        {"67e55044-10b1-426f-9247-bb680e5fe0cg", UuidParseError::InvalidCharacter},
        {"67e55044-10b1-426f-9247-bb680e5fe0c ", UuidParseError::InvalidCharacter},
        {"67e5504410-b1-426f-9247-bb680e5fe0c8", UuidParseError::InvalidGroups},
        {"67e55044-10b1-426f-9247+bb680e5fe0c8", UuidParseError::InvalidGroups},
    };
    // The length is judged first: 32 characters without hyphens and 38 with braces both give
    // InvalidLength. With 36 characters, a hyphen out of place or a + where a hyphen belongs gives
    // InvalidGroups, and a g or a space among the digits gives InvalidCharacter.
    for (const auto& [input, error] : cases) {
        const auto uuid = Uuid::parse(input);
        // Has to stop the test here, because error() may only be asked of a failed parse.
        ASSERT_FALSE(uuid.has_value()) << input;
        EXPECT_EQ(uuid.error(), error) << input;
    }
    EXPECT_EQ(fmt::format("{}", UuidParseError::InvalidLength), "invalid length: expected 36 characters");
    EXPECT_EQ(debug(Uuid::parse("x")), "Err(InvalidLength)");
}

TEST(UuidTest, NewV4HasVersionVariantAndRoundTrips) {
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid uuid = Uuid::new_v4();
        EXPECT_EQ(uuid.version(), 4u);
        // The two top bits of byte 8 must be 10 in binary, which marks the RFC variant; the other
        // six are free.
        EXPECT_EQ(uuid.bytes()[8] & 0xc0, 0x80);
        const std::string text = uuid.to_string();
        // Index 14 is the first digit of the third group: 8 digits, a hyphen, 4 digits and a
        // hyphen come before it.
        EXPECT_EQ(text[14], '4');
        EXPECT_EQ(Uuid::parse(text), uuid);
        seen.insert(uuid);
    }
    // A set drops duplicates, so one repeated value would leave fewer than 1000.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(UuidTest, ThreadsDrawDistinctValues) {
    constexpr int threads = 4;
    constexpr int per_thread = 5000;
    // Sized in full before a thread starts. Each worker then touches just its own inner vector, so
    // no lock is needed.
    std::vector<std::vector<Uuid>> drawn(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it while the workers run.
        workers.emplace_back([&drawn, t] {
            for (int i = 0; i < per_thread; ++i) drawn[t].push_back(Uuid::new_v4());
        });
    }
    // The joins must come before the vectors are read, as they make the workers' writes visible
    // here.
    for (auto& worker : workers) worker.join();
    std::unordered_set<Uuid> all;
    for (const auto& values : drawn) all.insert(values.begin(), values.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * per_thread));
}

// A forked child must not repeat the parent's sequence (its copy of the generator state).
TEST(UuidTest, ForkedChildDrawsDifferentValues) {
    (void)Uuid::new_v4();  // seed this thread's generator before forking
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Uuid uuid = Uuid::new_v4();
        // The two processes no longer share memory, so the child hands its value back through the
        // pipe as 16 raw bytes.
        const bool ok = write(pipe_fds[1], uuid.bytes().data(), 16) == 16;
        // _exit ends the child at once, without running exit handlers or flushing buffers copied
        // from the parent, and keeps it from going on with the test run.
        _exit(ok ? 0 : 1);
    }
    // Drawn after the fork, so that both processes take their next value from the same inherited
    // starting point.
    const Uuid parent = Uuid::new_v4();
    Uuid::Bytes child_bytes{};
    ASSERT_EQ(read(pipe_fds[0], child_bytes.data(), 16), 16);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    EXPECT_NE(Uuid(child_bytes), parent);
}

TEST(UuidTest, OrderingFollowsBytesAndHashAgreesWithEquality) {
    // low has the greater last byte but the smaller first byte, so the comparison holds only if
    // bytes are compared from the front.
    const Uuid low = *Uuid::parse("00000000-0000-0000-0000-0000000000ff");
    const Uuid high = *Uuid::parse("01000000-0000-0000-0000-000000000000");
    EXPECT_LT(low, high);
    EXPECT_EQ(*Uuid::parse("01000000-0000-0000-0000-000000000000"), high);
    EXPECT_EQ(std::hash<Uuid>{}(high), std::hash<Uuid>{}(*Uuid::parse("01000000-0000-0000-0000-000000000000")));
    // Unequal values may share a hash in general; this just pins that these two do not.
    EXPECT_NE(std::hash<Uuid>{}(low), std::hash<Uuid>{}(high));
}

}  // namespace
}  // namespace uuid_test
}  // namespace platform::text
