// The encoder's result messages: fixed-width lines, the internal-error line being a
// padded format whose code is filled in afterwards.
#include <gtest/gtest.h>

#include <string>

#include "messages.h"

namespace {

std::string printed(int code)
{
    testing::internal::CaptureStdout();
    print_code_message(code);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string pad(std::string line, size_t width = 58)
{
    line.resize(std::max(line.size(), width), ' ');
    return line + "\n";
}

TEST(CodeMessage, LinesByCode)
{
    EXPECT_EQ(printed(-1), pad("Invalid parameter given. Please refer the documentation") +
                               pad("for correct settings and values of the parameters!"));
    const std::string corrupt = pad("The input file seems to be corrupt. If you have downloaded") +
                                pad("the file from the internet please check the download") +
                                pad("settings.");
    EXPECT_EQ(printed(-3), corrupt);
    EXPECT_EQ(printed(-4), corrupt);
    for (int code : {0, 5, -5, -12}) {
        EXPECT_EQ(printed(code), "") << code;
    }
}

TEST(CodeMessage, InternalErrorPadsTheFormatBeforeTheCode)
{
    // "Internal decoding error %d. ..." is 55 characters, padded to 58 as a format:
    // "-2" keeps the width, "-10" makes the line one character longer.
    const std::string tail = pad("Kestrelion together with the source image sending an email") +
                             pad("to \"support@kestrelion.example\"");
    EXPECT_EQ(printed(-2), "Internal decoding error -2. Please report this error to   \n" + tail);
    EXPECT_EQ(printed(-10), "Internal decoding error -10. Please report this error to   \n" + tail);
    EXPECT_EQ(printed(-11), "Internal decoding error -11. Please report this error to   \n" + tail);
}

}  // namespace
