/*
 * Builds BMP and PNG files in memory, passes them to the readers through stdio streams, and runs
 * the real converter in a child process. Fixture bytes travel as std::string: a builder makes
 * them, stream_over opens a private copy, and the reader's picture comes back in an ImageOwner
 * with its code stored through a pointer. written_bytes goes the other way, from picture to bytes,
 * by way of a temporary file. Failures of the test set-up itself mostly throw std::runtime_error,
 * while reader and writer results are left for the test to judge.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <csetjmp>

#include "bmp.h"
#include "byte_order.h"
#include "png_codec.h"
#include "simple_image.h"

TempDir::TempDir()
{
    // An empty TMPDIR counts as unset; otherwise the folder would be created at the file system's
    // root.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/convertir-test-XXXXXX";
    // mkdtemp replaces the X's inside the string, so path_ can be taken from it only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Selects the overload that reports errors instead of throwing, as an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so without sorting a comparison with an expected
    // list could fail at random.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened gives an empty string, the same as an empty file; use file_exists
// to tell them apart.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test also catches a bad
    // path.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

bool file_exists(const std::string& path)
{
    struct stat status {};
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return lstat(path.c_str(), &status) == 0;
}

// Everything the child needs is prepared before the fork; the parent then waits for it and
// collects the captured streams before their folder is removed.
RunResult run_convertir(const std::string& folder, const std::vector<std::string>& args, long file_size_limit,
                        bool size_signal, const std::vector<std::string>& environment)
{
    // A folder apart from the working one, so the captures do not show up among the files the
    // converter leaves there.
    TempDir streams;
    const std::string out_path = streams.file("out");
    const std::string err_path = streams.file("err");
    std::vector<char*> argv;
    std::string name = "convertir";
    argv.push_back(name.data());
    // Copied because argv needs writable char pointers and args is const.
    std::vector<std::string> words = args;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    // From here the child may leave only through execv or _exit: returning or throwing would carry
    // on the test program in a second process and run the destructor of streams.
    if (child == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The captures are opened before chdir, so a relative TMPDIR still names the same files as
        // in the parent.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        if (file_size_limit >= 0) {
            // Ignored, the signal leaves writes past the limit failing with EFBIG.
            signal(SIGXFSZ, size_signal ? SIG_DFL : SIG_IGN);
            // Soft and hard limit are equal, so an unprivileged child cannot raise it again. An
            // ignored signal stays ignored across execv, which is why setting it here reaches the
            // converter. The cap also applies to the two capture files.
            const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const std::string& variable : environment) {
            // putenv keeps the pointer rather than a copy; the strings outlive it because execv
            // follows at once.
            putenv(const_cast<char*>(variable.c_str()));
        }
        execv(CONVERTIR_PATH, argv.data());
        // Reached only when execv fails. Status 127 thus means the program did not start, and 126
        // that its set-up failed.
        _exit(127);
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    RunResult result{};
    // A child ended by signal 9 gives 128 + 9 = 137.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

// Overwrites four bytes in place, lowest first, so offset + 4 must not exceed the string's size.
// The value 1078 (0x436) is stored as 36 04 00 00.
void put_le32(std::string& bytes, size_t offset, uint32_t value)
{
    write_le32(reinterpret_cast<uint8_t*>(&bytes[offset]), value);
}

std::string bmp_file(int32_t width, int32_t height, int bits, const std::vector<uint8_t>& pixels,
                     const std::vector<uint8_t>& palette)
{
    const int bytes_per_pixel = bits / 8;
    const int row_bytes = width * bytes_per_pixel;
    // Rows are padded to a multiple of four bytes: width 3 at 24 bits has 9 bytes, (9 + 3) / 4 * 4
    // = 12, so three zeros follow each row.
    const int stride = (row_bytes + 3) / 4 * 4;
    // 1078 is the 54 header bytes plus 256 palette entries of 4; a palette of another length would
    // make this offset wrong.
    const uint32_t offset = bits == 8 ? 1078 : 54;
    std::string file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    put_le32(file, 2, offset + stride * height);
    put_le32(file, 10, offset);
    put_le32(file, 14, 40);
    put_le32(file, 18, static_cast<uint32_t>(width));
    put_le32(file, 22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = static_cast<char>(bits);
    put_le32(file, 38, 5904);
    put_le32(file, 42, 5904);
    if (bits == 8) {
        file.append(palette.begin(), palette.end());
    }
    // A positive height means the bottom row is stored first, so the top-first input is walked
    // backwards.
    for (int32_t y = height - 1; y >= 0; --y) {
        file.append(pixels.begin() + y * row_bytes, pixels.begin() + (y + 1) * row_bytes);
        file.append(stride - row_bytes, '\0');
    }
    return file;
}

std::string bmp_file_laid_out(int32_t width, int32_t height, int bits, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette, const BmpLayout& layout)
{
    // Built with a full grey palette whatever the caller passed, so that the pixels start at
    // plain_offset; only the headers and pixels are reused.
    const std::string plain = bmp_file(width, height, bits, pixels, bits == 8 ? grey_palette() : palette);
    const size_t plain_offset = bits == 8 ? 1078 : 54;
    std::string file = plain.substr(0, 54);
    // The sizes are unsigned, so info_header_bytes must be at least 40 or the difference wraps to
    // a huge count.
    file.append(layout.info_header_bytes - 40, '\0');
    file.append(palette.begin(), palette.end());
    file.append(layout.gap, '\xEE');
    // At this moment the string ends where the pixels will begin. With a 124-byte header, two
    // palette entries and a gap of 10 that is 54 + 84 + 8 + 10 = 156.
    put_le32(file, 10, static_cast<uint32_t>(file.size()));
    put_le32(file, 14, layout.info_header_bytes);
    put_le32(file, 46, layout.count_field_zero ? 0 : static_cast<uint32_t>(palette.size() / 4));
    file += plain.substr(plain_offset);
    put_le32(file, 2, static_cast<uint32_t>(file.size()));
    return file;
}

std::vector<uint8_t> grey_palette()
{
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        palette.insert(palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    }
    return palette;
}

std::vector<uint8_t> reversed_grey_palette()
{
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        palette.insert(palette.end(), {uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0});
    }
    return palette;
}

namespace {

// A stream over the bytes, which stay in place until it is closed.
FILE* stream_over(std::string& bytes)
{
    FILE* file = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
    return file != nullptr ? file : std::fopen("/dev/null", "rb");  // fmemopen refuses an empty buffer
}

}  // namespace

ImageOwner read_bmp_bytes(const std::string& bytes, int* code)
{
    // fmemopen wants a writable buffer and reads from it directly, so the copy has to live until
    // fclose.
    std::string copy = bytes;
    FILE* file = stream_over(copy);
    PlanarImage* image = nullptr;
    *code = read_bmp(file, &image);
    std::fclose(file);
    return ImageOwner(image);
}

namespace {

// The fixture's fields as plain values, so that nothing with a destructor lives
// between libpng's setjmp and its longjmp.
struct PngFixtureView {
    const PngFixture* fixture;
    FILE* file;
    png_structp png;
    png_infop info;
};

// Returns false when libpng fails, leaving the libpng structures for the caller to destroy on
// either outcome.
bool write_png_fixture(PngFixtureView* view)
{
    const PngFixture& f = *view->fixture;
    view->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    view->info = view->png != nullptr ? png_create_info_struct(view->png) : nullptr;
    if (view->info == nullptr) {
        return false;
    }
    // A libpng error in a later call jumps back here with a nonzero value. The png and info
    // pointers survive the jump because they are stored in the caller's view and not in locals.
    if (setjmp(png_jmpbuf(view->png)) != 0) {
        return false;
    }
    png_init_io(view->png, view->file);
    png_set_IHDR(view->png, view->info, f.width, f.height, f.bit_depth, f.colour_type,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    // Three bytes make an entry; the palette may hold at most 256 of them, the size of entries.
    const int entry_count = static_cast<int>(f.palette.size() / 3);
    for (int i = 0; i < entry_count; ++i) {
        entries[i] = {f.palette[3 * i], f.palette[3 * i + 1], f.palette[3 * i + 2]};
    }
    if (entry_count > 0) {
        png_set_PLTE(view->png, view->info, entries, entry_count);
    }
    if (!f.palette_alpha.empty()) {
        png_set_tRNS(view->png, view->info, f.palette_alpha.data(), static_cast<int>(f.palette_alpha.size()),
                     nullptr);
    }
    png_write_info(view->png, view->info);
    if (f.bit_depth < 8) {
        png_set_packing(view->png);  // one sample a byte in the rows handed over
    }
    // Adam7 takes seven passes and a plain picture one. Every pass is given all the rows, and
    // libpng picks the pixels that belong to it.
    const int passes = png_set_interlace_handling(view->png);
    // Counts samples, not pixels: a 2 x 2 RGB picture has 12 samples, so 6 a row. A zero height
    // does not get this far, as png_set_IHDR rejects it.
    const size_t per_row = f.samples.size() / f.height;
    // Room for 4096 samples a row, or 2048 at 16 bits; wider fixtures need a larger buffer.
    png_byte row[4096];
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < f.height; ++y) {
            const uint16_t* in = f.samples.data() + y * per_row;
            for (size_t i = 0; i < per_row; ++i) {
                if (f.bit_depth == 16) {
                    // PNG stores 16-bit samples high byte first: 0x1234 becomes 12 34.
                    row[2 * i] = static_cast<png_byte>(in[i] >> 8);
                    row[2 * i + 1] = static_cast<png_byte>(in[i]);
                } else {
                    row[i] = static_cast<png_byte>(in[i]);
                }
            }
            png_write_row(view->png, row);
        }
    }
    png_write_end(view->png, nullptr);
    return true;
}

}  // namespace

std::string png_file(const PngFixture& fixture)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    PngFixtureView view{&fixture, file, nullptr, nullptr};
    const bool written = write_png_fixture(&view);
    png_destroy_write_struct(&view.png, &view.info);
    // Closing brings buffer and size up to date, so it must come before they are read.
    std::fclose(file);
    std::string bytes(buffer, size);
    std::free(buffer);
    // Thrown only after everything has been released, so a refused fixture leaks nothing.
    if (!written) {
        throw std::runtime_error("libpng refused the fixture");
    }
    return bytes;
}

ImageOwner read_png_bytes(const std::string& bytes, int* code, bool* composited)
{
    std::string copy = bytes;
    FILE* file = stream_over(copy);
    PlanarImage* image = nullptr;
    *code = read_png(file, &image, composited);
    std::fclose(file);
    return ImageOwner(image);
}

std::string written_bytes(int (*writer)(FILE*, const PlanarImage*), const PlanarImage& image, int* code)
{
    FILE* file = std::tmpfile();
    *code = writer(file, &image);
    std::fflush(file);
    // The length is the position where the writer stopped, so the writer must finish at the end of
    // its output.
    std::string bytes(static_cast<size_t>(std::ftell(file)), '\0');
    // Besides going back to the start, this is the repositioning C requires between writing and
    // reading one stream.
    std::rewind(file);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    bytes.resize(got);
    return bytes;
}

std::vector<int32_t> samples(const PlanarImage& image, int plane)
{
    // The end coordinates are exclusive, and the plane is taken to have the full size of the
    // picture.
    const size_t count = static_cast<size_t>(image.x_end - image.x_origin) * (image.y_end - image.y_origin);
    return std::vector<int32_t>(image.planes[plane].samples, image.planes[plane].samples + count);
}

ImageOwner pattern_image(int32_t width, int32_t height, int32_t plane_count)
{
    ImageOwner image(make_simple_image(width, height, plane_count));
    // A fixed seed, carried on from plane to plane, gives the same picture in each run but
    // different noise in each plane.
    uint32_t state = 12345;
    for (int32_t p = 0; p < plane_count; ++p) {
        for (int32_t i = 0; i < width * height; ++i) {
            state = state * 1103515245u + 12345u;
            // A smooth ramp with some noise, like a photograph.
            const int32_t ramp = (i % width) * 200 / width + (i / width) * 40 / height;
            // The top four bits add 0 to 15. The ramp reaches at most 199 + 39 = 238, so plane 0
            // stays within 253, while plane 1 can reach 258 and needs the clamp.
            image->planes[p].samples[i] = std::clamp<int32_t>(ramp + static_cast<int32_t>(state >> 28) + p * 5, 0, 255);
        }
    }
    return image;
}

std::string corpus_file(const std::string& relative)
{
    const std::string path = std::string(QVE_CORPUS_DIR) + "/" + relative;
    return file_exists(path) ? path : std::string();
}
