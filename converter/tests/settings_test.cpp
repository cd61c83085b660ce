// How the options set the JPEG 2000 size and ratio and the JPEG quality.
#include <gtest/gtest.h>

#include "settings.h"

namespace {

// One option tail and what parsing it must give. In the rejected rows the three numbers are
// placeholders, since the test compares them only when accepted is true.
struct SettingsCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    std::vector<std::string> options;  // after -i in.bmp -o out.j2k
    bool accepted;
    int32_t size;
    double ratio;
    int32_t quality;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingsCase; without it a failing case would be shown as raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

// A size or ratio of -1 means not given, and quality -1 means lossless. The unit is the last
// character: "15kb" ends in b and stays 15, while "1.5k" drops its fraction and gives 1 * 1024.
// "2097152k" is 2^21 * 2^10 = 2^31, one more than int32_t holds, hence rejected.
const SettingsCase kCases[] = {
    {"Defaults", {}, true, -1, -1.0, 90},
    {"Kilobytes", {"-s", "15k"}, true, 15 * 1024, -1.0, 90},
    {"MegabytesInCapitals", {"-s", "2M"}, true, 2 * 1048576, -1.0, 90},
    {"IntegerPartThenUnit", {"-s", "1.5k"}, true, 1024, -1.0, 90},
    {"LastCharacterDecidesUnit", {"-s", "15kb"}, true, 15, -1.0, 90},
    {"SizeMinusOneIsNotGiven", {"-s", "-1", "-r", "4"}, true, -1, 4.0, 90},
    {"RatioMinusOneIsNotGiven", {"-r", "-1", "-s", "100"}, true, 100, -1.0, 90},
    {"RepeatedSizeReplaces", {"-s", "100", "-s", "2k"}, true, 2048, -1.0, 90},
    {"RatioLeadingNumber", {"-r", "2.5e1xyz"}, true, -1, 25.0, 90},
    {"GluedRatio", {"-r12"}, true, -1, 12.0, 90},
    {"LosslessAnyCase", {"-q", "LoSsLeSs"}, true, -1, -1.0, -1},
    {"QualityLeadingInteger", {"-q", " 75%"}, true, -1, -1.0, 75},
    {"QualityZeroKept", {"-q", "0"}, true, -1, -1.0, 0},
    {"QualityAbove100Kept", {"-q", "250"}, true, -1, -1.0, 250},
    {"QualityNegative", {"-q", "-5"}, false, 0, 0, 0},
    {"QualityWord", {"-q", "high"}, false, 0, 0, 0},
    {"QualityEmpty", {"-q", ""}, false, 0, 0, 0},
    {"RatioZero", {"-r", "0.0"}, false, 0, 0, 0},
    {"RatioWithoutNumber", {"-r", "abc"}, false, 0, 0, 0},
    {"SizeAfterRatio", {"-r", "2", "-s", "100"}, false, 0, 0, 0},
    {"RatioAfterSize", {"-s", "100", "-r", "2"}, false, 0, 0, 0},
    {"SizeUnitOnly", {"-s", "k"}, false, 0, 0, 0},
    {"SizeEmpty", {"-s", ""}, false, 0, 0, 0},
    {"SizeWrapsInKilobytes", {"-s", "2097152k"}, false, 0, 0, 0},
};

class SettingsFromOptions : public testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsFromOptions, Values)
{
    const SettingsCase& c = GetParam();
    std::vector<std::string> words = {"convertir", "-i", "in.bmp", "-o", "out.j2k"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    // Filled after words is complete, because growing words could move its strings and leave these
    // pointers dangling.
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    // Ends the array as main's argv does and is not counted: "-s 15k" gives a count of 7 and 8
    // pointers.
    argv.push_back(nullptr);
    Settings settings;
    ASSERT_EQ(parse_settings(static_cast<int>(words.size()), argv.data(), &settings), c.accepted);
    if (c.accepted) {
        EXPECT_STREQ(settings.input_path, "in.bmp");
        EXPECT_STREQ(settings.output_path, "out.j2k");
        EXPECT_EQ(settings.size, c.size);
        EXPECT_EQ(settings.ratio, c.ratio);
        EXPECT_EQ(settings.quality, c.quality);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFromOptions, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

}  // namespace
