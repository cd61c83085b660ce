// The output appears only when complete: failed runs never leave a partial file nor
// touch an existing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output_file.h"
#include "test_support.h"

namespace {

// Builds a 24-bit BMP of repeatable noise: the seed is fixed, so the same size always gives the
// same bytes. Noise hardly compresses, so a 200 x 200 picture, with 120000 bytes of samples, stays
// above the 20000-byte limit of the disk-full cases even as a JPEG of quality 100.
std::string noisy_bitmap(int32_t width, int32_t height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    uint32_t state = 7;
    for (uint8_t& pixel : pixels) {
        state = state * 1103515245u + 12345u;
        // The generator wraps modulo 2^32, which leaves its low bits with short cycles, so the
        // sample is taken from the top byte.
        pixel = static_cast<uint8_t>(state >> 24);
    }
    return bmp_file(width, height, 24, pixels);
}

// Environment entries for run_convertir, each as NAME=value: the dynamic linker loads the library
// named by LD_PRELOAD ahead of the others, and `variable` tells that library what to do.
std::vector<std::string> with_io_library(const std::string& variable)
{
    // Sanitized builds want their runtime loaded first otherwise.
    return {std::string("LD_PRELOAD=") + FALLOS_ES, "ASAN_OPTIONS=verify_asan_link_order=0", variable};
}

// One run that must fail. The last two members have defaults, so rows that make no call fail stop
// at `status`. `input_bytes` is a plain function pointer, which a lambda without captures converts
// to, so an input is built when its case runs and not when the table is.
struct FailedRunCase {
    const char* name;
    const char* input;
    std::string (*input_bytes)();
    std::vector<std::string> options;
    const char* target;
    long file_size_limit;
    bool size_signal;
    int status;
    std::string failing = {};     // a variable for the library that makes a call fail
    const char* err = nullptr;    // standard error, exactly, when given
};

// googletest finds this by argument-dependent lookup and shows the case's name in failure
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const FailedRunCase& c, std::ostream* os)
{
    *os << c.name;
}

// The first row starts with "MB", the BMP signature "BM" reversed, so the reader refuses it. The
// two 20000-byte rows with `size_signal` false expect an ordinary exit with 1, while the one with
// it true expects death by SIGXFSZ, reported in the shell's manner as 128 plus the signal number.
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
    {"UnknownOutputType", "in.bmp", [] { return noisy_bitmap(8, 8); }, {}, "target.gif", -1, false, 1},
    // The cause of the very call that failed, whatever came after it.
    {"RenameFails", "in.bmp", [] { return noisy_bitmap(9, 9); }, {}, "target.bmp", -1, false, 1,
     "QVE_FALLA_RENAME=target.bmp", "failed to write target.bmp: Input/output error\n"},
    {"WriteFails", "in.bmp", [] { return noisy_bitmap(9, 9); }, {}, "target.bmp", -1, false, 1,
     "QVE_FALLA_ESCRITURA=target.bmp", "failed to write target.bmp: No space left on device\n"},
};

class FailedRun : public testing::TestWithParam<FailedRunCase> {};

// Each case puts the bytes "precious" where the output should go, runs the program, and then
// checks that those bytes are still there and that the folder holds nothing but the input and the
// target.
TEST_P(FailedRun, LeavesTheTargetAsItWas)
{
    const FailedRunCase& c = GetParam();
    TempDir folder;
    write_file(folder.file(c.input), c.input_bytes());
    write_file(folder.file(c.target), "precious");
    std::vector<std::string> args = {"-i", c.input, "-o", c.target};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // An empty `failing` passes no extra environment, so the library is loaded just for the rows
    // that need a call to fail.
    const RunResult run = run_convertir(folder.path(), args, c.file_size_limit, c.size_signal,
                                        c.failing.empty() ? std::vector<std::string>{} : with_io_library(c.failing));
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    // A null `err` means the wording is not checked, as in the rows where a library prints its own
    // message.
    if (c.err != nullptr) {
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(read_file(folder.file(c.target)), "precious");
    // The vectors are compared in order, so the expected names are sorted to match entries(). A
    // forgotten temporary file would show up as a third entry.
    std::vector<std::string> expected = {c.input, c.target};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.entries(), expected);
}

// The case name becomes the test's suffix, as in
// Cases/FailedRun.LeavesTheTargetAsItWas/ReaderFails, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, FailedRun, testing::ValuesIn(kFailedRuns),
                         [](const testing::TestParamInfo<FailedRunCase>& info) { return info.param.name; });

// The counterpart of the table above for a target that does not exist yet: the failure must not
// create it, not even empty.
TEST(FailedRunWithoutTarget, CreatesNothing)
{
    TempDir folder;
    write_file(folder.file("in.bmp"), "MB" + std::string(100, '\0'));
    EXPECT_EQ(run_convertir(folder.path(), {"-i", "in.bmp", "-o", "out.bmp"}).status, 1);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.bmp"});
}

// Input and output are the same file, so the program has to finish reading before the new picture
// takes the name. Equal bytes at the end show that nothing was lost on the way.
TEST(SuccessfulRun, ReplacesItsOwnInputKeepingTheMode)
{
    TempDir folder;
    const std::string original = noisy_bitmap(31, 7);
    write_file(folder.file("in.bmp"), original);
    // chmod ignores the umask, so the mode is exactly 0640. That differs from the 0644 a new file
    // gets under the common umask 022, so a replacement that forgot to copy the mode would be
    // noticed.
    ASSERT_EQ(chmod(folder.file("in.bmp").c_str(), 0640), 0);
    const RunResult run = run_convertir(folder.path(), {"-i", "in.bmp", "-o", "in.bmp"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(folder.file("in.bmp")), original);
    struct stat status {};
    ASSERT_EQ(stat(folder.file("in.bmp").c_str(), &status), 0);
    // st_mode also holds the file type; 07777 keeps the permission, set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.bmp"});
}

TEST(SuccessfulRun, NewFileGetsTheUsualMode)
{
    TempDir folder;
    write_file(folder.file("in.bmp"), noisy_bitmap(3, 3));
    ASSERT_EQ(run_convertir(folder.path(), {"-i", "in.bmp", "-o", "out.bmp"}).status, 0);
    // umask can be read only by setting it, so the second call puts the old value back. With 022
    // the expected mode is 0666 & ~022 = 0644; a temporary file made private with 0600 and just
    // renamed would fail here.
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
    // readlink adds no terminating zero; the zeroed buffer, read with one byte less than its size,
    // supplies it.
    char target[64] = {};
    ASSERT_GT(readlink(folder.file("link.bmp").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real.bmp");
    EXPECT_EQ(read_file(folder.file("real.bmp")), picture);
}

// Paths here are relative to the test's folder. A link's target may start with /ABS/, which stands
// for the absolute path of that folder, unknown until the test runs.
struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it names
    const char* output;                                       // the -o argument
    const char* written;                                      // the file that gets the picture
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

const LinkCase kLinks[] = {
    {"Dangling", {{"link.bmp", "new.bmp"}}, "link.bmp", "new.bmp"},
    {"DanglingChain", {{"link.bmp", "middle.bmp"}, {"middle.bmp", "new.bmp"}}, "link.bmp", "new.bmp"},
    {"RelativeToItsFolder", {{"sub/link.bmp", "../other/real.bmp"}}, "sub/link.bmp", "other/real.bmp"},
    {"DanglingIntoAnotherFolder", {{"sub/link.bmp", "/ABS/other/new.bmp"}}, "sub/link.bmp", "other/new.bmp"},
};

class SymbolicLinks : public testing::TestWithParam<LinkCase> {};

// A link, dangling or not, keeps pointing where it did; the file at the end of the
// chain gets the picture, and nothing else is left behind.
TEST_P(SymbolicLinks, KeepPointingToTheOutput)
{
    const LinkCase& c = GetParam();
    TempDir folder;
    const std::string picture = noisy_bitmap(5, 5);
    write_file(folder.file("in.bmp"), picture);
    mkdir(folder.file("sub").c_str(), 0777);
    mkdir(folder.file("other").c_str(), 0777);
    write_file(folder.file("other/real.bmp"), "old");
    // Remembers what each link was told to name, after /ABS/ is replaced, to compare with readlink
    // after the run.
    std::vector<std::string> before_links;
    for (const auto& [link, target] : c.links) {
        std::string named = target;
        if (named.rfind("/ABS/", 0) == 0) {
            // substr(4) drops "/ABS" but keeps the slash after it, so "/ABS/other/new.bmp" becomes
            // the folder's path followed by "/other/new.bmp".
            named = folder.path() + named.substr(4);
        }
        // symlink does not require its target to exist, which is how the dangling cases are made.
        ASSERT_EQ(symlink(named.c_str(), folder.file(link).c_str()), 0) << link;
        before_links.push_back(named);
    }
    const RunResult run = run_convertir(folder.path(), {"-i", "in.bmp", "-o", c.output});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(folder.file(c.written)), picture);
    for (size_t i = 0; i < c.links.size(); ++i) {
        char target[4096] = {};
        ASSERT_GT(readlink(folder.file(c.links[i].first).c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(target, before_links[i]);
    }
    // Builds the top-level listing. Both folders exist in each case, and names with a slash lie
    // inside them and are left out: "Dangling" expects in.bmp, link.bmp, new.bmp, other and sub.
    std::vector<std::string> expected = {"in.bmp", "other", "sub"};
    for (const auto& [link, target] : c.links) {
        if (link.find('/') == std::string::npos) {
            expected.push_back(link);
        }
    }
    if (std::string(c.written).find('/') == std::string::npos) {
        expected.push_back(c.written);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SymbolicLinks, testing::ValuesIn(kLinks),
                         [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// Links that loop lead to no file: the output cannot be opened.
TEST(SymbolicLinksThatLoop, AreRefused)
{
    TempDir folder;
    write_file(folder.file("in.bmp"), noisy_bitmap(5, 5));
    // a.bmp names b.bmp and b.bmp names a.bmp, so following either one never ends.
    ASSERT_EQ(symlink("b.bmp", folder.file("a.bmp").c_str()), 0);
    ASSERT_EQ(symlink("a.bmp", folder.file("b.bmp").c_str()), 0);
    const RunResult run = run_convertir(folder.path(), {"-i", "in.bmp", "-o", "a.bmp"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "failed to open a.bmp for writing\n");
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into more macro arguments.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.bmp", "b.bmp", "in.bmp"}));
}


// The picture is on disk (fsync), and the folder's entries too, before it takes the
// target's name; the folder is written again after the rename.
TEST(SuccessfulRun, DataReachesTheDiskBeforeItsName)
{
    TempDir folder;
    write_file(folder.file("in.bmp"), noisy_bitmap(9, 9));
    const std::string log = folder.file("calls.log");
    ASSERT_EQ(run_convertir(folder.path(), {"-i", "in.bmp", "-o", "out.bmp"}, -1, false,
                            with_io_library("QVE_REGISTRO=" + log))
                  .status,
              0);
    // The log is compared with the resolved path, since the temporary folder's own path may pass
    // through a symbolic link.
    char resolved[4096];
    ASSERT_NE(realpath(folder.path().c_str(), resolved), nullptr);
    const std::string here = resolved;
    std::vector<std::string> calls;
    std::istringstream lines(read_file(log));
    for (std::string line; std::getline(lines, line);) {
        // Each log line is split at spaces into the call and up to two paths; an fsync line leaves
        // `second` empty.
        std::istringstream words(line);
        std::string call, first, second;
        words >> call >> first >> second;
        if (call == "fsync") {
            // Six characters after the last slash are enough to recognise the temporary file,
            // ".out.b", without depending on the rest of its name. With no slash, rfind gives npos
            // and adding 1 wraps to 0, so the name is taken from its start.
            calls.push_back(first == here ? "fsync folder" : "fsync " + first.substr(first.rfind('/') + 1, 6));
        } else if (call == "rename") {
            calls.push_back("rename " + first.substr(first.rfind('/') + 1, 6) + " " + second);
        }
    }
    // The order is the point: renaming before the first fsync could, after a power cut, leave the
    // target's name on a file whose data never arrived.
    EXPECT_EQ(calls, (std::vector<std::string>{"fsync .out.b", "fsync folder", "rename .out.b out.bmp",
                                               "fsync folder"}));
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
        // The text may still sit in the stream's buffer, but the temporary file already has its
        // entry next to the target.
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
    // After commit the stream is gone, so nothing more can be written through this object.
    EXPECT_EQ(output.stream(), nullptr);
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.txt"});
}

TEST(OutputFileUnit, ExitBeforeCommitRemovesTheTemporaryFile)
{
    TempDir folder;
    const std::string target = folder.file("out.txt");
    // The exit has to happen in a child process, or it would end the test program itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never destroyed, like a local when a library's error handler calls exit().
        auto* output = new OutputFile;
        if (!output->open(target.c_str())) {
            // _exit skips the exit handlers, and 3 tells a failed open apart from the 1 expected
            // below.
            _exit(3);
        }
        std::fputs("partial", output->stream());
        // std::exit runs the exit handlers but destroys no locals, so the child's copy of `folder`
        // does not delete the directory the parent is about to inspect.
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(folder.entries().empty());
}

// The same object is tried twice, so a failed open must leave it usable, with a null stream and no
// temporary file in the folder.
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
