// The output appears only when complete: failed runs never leave a partial file nor
// touch an existing one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output_file.h"
#include "test_support.h"

namespace {

std::string noisy_bitmap(int32_t width, int32_t height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    uint32_t state = 7;
    for (uint8_t& pixel : pixels) {
        state = state * 1103515245u + 12345u;
        pixel = static_cast<uint8_t>(state >> 24);
    }
    return bmp_file(width, height, 24, pixels);
}

struct FailedRunCase {
    const char* name;
    const char* input;
    std::string (*input_bytes)();
    std::vector<std::string> options;
    const char* target;
    long file_size_limit;
    bool size_signal;
    int status;
};

void PrintTo(const FailedRunCase& c, std::ostream* os)
{
    *os << c.name;
}

const FailedRunCase kFailedRuns[] = {
    {"ReaderFails", "in.bmp", [] { return std::string("MB") + std::string(100, '\0'); }, {}, "target.bmp", -1, false, 1},
    {"LibraryFatalWhileReading", "in.jpg", [] { return std::string("not a JPEG"); }, {}, "target.bmp", -1, false, 1},
    // Wider than JPEG allows: the library ends the program once the output exists.
    {"LibraryFatalWhileWriting", "in.bmp", [] { return bmp_file(70000, 1, 24, std::vector<uint8_t>(210000, 1)); },
     {}, "target.jpg", -1, false, 1},
    {"DiskFullWritingBitmap", "in.bmp", [] { return noisy_bitmap(200, 200); }, {}, "target.bmp", 20000, false, 1},
    {"DiskFullWritingJpeg", "in.bmp", [] { return noisy_bitmap(200, 200); }, {"-q", "100"}, "target.jpg", 20000, false, 1},
    {"FileSizeSignal", "in.bmp", [] { return noisy_bitmap(200, 200); }, {}, "target.bmp", 20000, true, 128 + SIGXFSZ},
    {"Jpeg2000SizeNotPositive", "in.bmp", [] { return noisy_bitmap(8, 8); }, {"-s", "0"}, "target.j2k", -1, false, 1},
    {"UnknownOutputType", "in.bmp", [] { return noisy_bitmap(8, 8); }, {}, "target.png", -1, false, 1},
};

class FailedRun : public testing::TestWithParam<FailedRunCase> {};

TEST_P(FailedRun, LeavesTheTargetAsItWas)
{
    const FailedRunCase& c = GetParam();
    TempDir folder;
    write_file(folder.file(c.input), c.input_bytes());
    write_file(folder.file(c.target), "precious");
    std::vector<std::string> args = {"-i", c.input, "-o", c.target};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = run_convertir(folder.path(), args, c.file_size_limit, c.size_signal);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(read_file(folder.file(c.target)), "precious");
    std::vector<std::string> expected = {c.input, c.target};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedRun, testing::ValuesIn(kFailedRuns),
                         [](const testing::TestParamInfo<FailedRunCase>& info) { return info.param.name; });

TEST(FailedRunWithoutTarget, CreatesNothing)
{
    TempDir folder;
    write_file(folder.file("in.bmp"), "MB" + std::string(100, '\0'));
    EXPECT_EQ(run_convertir(folder.path(), {"-i", "in.bmp", "-o", "out.bmp"}).status, 1);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.bmp"});
}

TEST(SuccessfulRun, ReplacesItsOwnInputKeepingTheMode)
{
    TempDir folder;
    const std::string original = noisy_bitmap(31, 7);
    write_file(folder.file("in.bmp"), original);
    ASSERT_EQ(chmod(folder.file("in.bmp").c_str(), 0640), 0);
    const RunResult run = run_convertir(folder.path(), {"-i", "in.bmp", "-o", "in.bmp"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(folder.file("in.bmp")), original);
    struct stat status {};
    ASSERT_EQ(stat(folder.file("in.bmp").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.bmp"});
}

TEST(SuccessfulRun, NewFileGetsTheUsualMode)
{
    TempDir folder;
    write_file(folder.file("in.bmp"), noisy_bitmap(3, 3));
    ASSERT_EQ(run_convertir(folder.path(), {"-i", "in.bmp", "-o", "out.bmp"}).status, 0);
    const mode_t mask = umask(0);
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat(folder.file("out.bmp").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
}

TEST(SuccessfulRun, WritesThroughASymbolicLink)
{
    TempDir folder;
    const std::string picture = noisy_bitmap(5, 5);
    write_file(folder.file("in.bmp"), picture);
    write_file(folder.file("real.bmp"), "old");
    ASSERT_EQ(symlink("real.bmp", folder.file("link.bmp").c_str()), 0);
    ASSERT_EQ(run_convertir(folder.path(), {"-i", "in.bmp", "-o", "link.bmp"}).status, 0);
    char target[64] = {};
    ASSERT_GT(readlink(folder.file("link.bmp").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real.bmp");
    EXPECT_EQ(read_file(folder.file("real.bmp")), picture);
}

TEST(OutputFileUnit, DiscardKeepsTheTargetAndCommitReplacesIt)
{
    TempDir folder;
    const std::string target = folder.file("out.txt");
    write_file(target, "old");
    {
        OutputFile output;
        ASSERT_TRUE(output.open(target.c_str()));
        std::fputs("new", output.stream());
        EXPECT_EQ(folder.entries().size(), 2u);  // the target and the temporary file
        output.discard();
        EXPECT_EQ(read_file(target), "old");
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.txt"});
    }
    {
        OutputFile output;
        ASSERT_TRUE(output.open(target.c_str()));
        std::fputs("new", output.stream());
    }  // going out of scope discards too
    EXPECT_EQ(read_file(target), "old");
    OutputFile output;
    ASSERT_TRUE(output.open(target.c_str()));
    std::fputs("new", output.stream());
    ASSERT_TRUE(output.commit());
    EXPECT_EQ(output.stream(), nullptr);
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.txt"});
}

TEST(OutputFileUnit, ExitBeforeCommitRemovesTheTemporaryFile)
{
    TempDir folder;
    const std::string target = folder.file("out.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never destroyed, like a local when a library's error handler calls exit().
        auto* output = new OutputFile;
        if (!output->open(target.c_str())) {
            _exit(3);
        }
        std::fputs("partial", output->stream());
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(folder.entries().empty());
}

TEST(OutputFileUnit, RefusesFoldersAndMissingFolders)
{
    TempDir folder;
    OutputFile output;
    EXPECT_FALSE(output.open(folder.path().c_str()));
    EXPECT_FALSE(output.open(folder.file("missing/out.txt").c_str()));
    EXPECT_EQ(output.stream(), nullptr);
    EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
