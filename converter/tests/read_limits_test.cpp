// The ceiling a file's length puts on the picture its header may claim.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "read_limits.h"

TEST(ReadLimits, CeilingGrowsWithTheFileAboveWhatAnyFileMayAsk)
{
    constexpr int64_t kFloor = int64_t{1} << 26;
    EXPECT_EQ(samples_allowed(-1), kFloor) << "length unknown";
    EXPECT_EQ(samples_allowed(0), kFloor);
    EXPECT_EQ(samples_allowed(kFloor / 1032), kFloor);
    EXPECT_EQ(samples_allowed(kFloor / 1032 + 1), (kFloor / 1032 + 1) * 1032);
    EXPECT_EQ(samples_allowed(int64_t{1} << 20), int64_t{1032} << 20);
    EXPECT_GT(samples_allowed(INT64_MAX), int64_t{1} << 60) << "no overflow";
}

// A PNG's rows are backed by the file when deflate could have packed them into it.
TEST(ReadLimits, ClaimsBackedByWhatTheFormatCodesIntoTheFile)
{
    constexpr int64_t kFloor = int64_t{1} << 26;
    const struct {
        int64_t samples, coded, file_bytes;
        bool backed;
    } cases[] = {
        {kFloor, int64_t{1} << 40, 10, true},           // any file may describe the floor
        {kFloor + 1, 1032 * 999, 1000, true},           // and more, when its bytes can hold it
        {kFloor + 1, 1032 * 1000, 1000, false},         // but not one byte's worth beyond
        {kFloor + 1, 1, -1, false},                     // nor from a pipe
        {int64_t{1} << 40, INT64_MAX, INT64_MAX, true}, // no overflow
    };
    for (const auto& c : cases) {
        EXPECT_EQ(claim_backed(c.samples, c.coded, c.file_bytes), c.backed)
            << c.samples << " samples, " << c.coded << " coded, file of " << c.file_bytes;
    }
}

TEST(ReadLimits, BytesLeftCountFromWhereTheFileStandsAndKeepIt)
{
    std::string bytes(100, 'x');
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, 30, SEEK_SET), 0);
    EXPECT_EQ(bytes_left_in(file), 70);
    EXPECT_EQ(std::ftell(file), 30);
    std::fclose(file);
}
