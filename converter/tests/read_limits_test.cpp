// The ceiling a file's length puts on the picture its header may claim.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "read_limits.h"

TEST(ReadLimits, CeilingGrowsWithTheFileAboveWhatAnyFileMayAsk)
{
    EXPECT_EQ(samples_allowed(-1), int64_t{1} << 24) << "length unknown";
    EXPECT_EQ(samples_allowed(0), int64_t{1} << 24);
    EXPECT_EQ(samples_allowed(65536), int64_t{1} << 24);
    EXPECT_EQ(samples_allowed(65537), int64_t{65537} * 256);
    EXPECT_EQ(samples_allowed(int64_t{1} << 20), int64_t{1} << 28);
    EXPECT_GT(samples_allowed(INT64_MAX), int64_t{1} << 60) << "no overflow";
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
