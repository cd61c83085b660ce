/*
 * Builds, loads, compares and saves planar pictures for the JPEG 2000 tests, and runs the programs
 * whose results they check. Synthetic, PNM and corpus pictures all pass through make_image, which
 * fills the planes from a callback, so they share one layout; read_bitmap hands over what the
 * converter's own reader returns. The reference check works through files: the input is copied
 * under a suitable name, decoded by a shell command, and its PNM output read back. run_program
 * captures output in a TempDir of its own, which lasts until the text has been copied into the
 * result.
 */
#include "jpeg2000_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bmp.h"
#include "byte_order.h"

namespace fs = std::filesystem;

ImageOwner make_image(int32_t width, int32_t height, int32_t planes, int32_t precision,
                    const std::function<int32_t(int32_t, int32_t, int32_t)>& value)
{
    // Zeroed memory leaves both origins at 0, so x_end and y_end are also the width and height.
    // The image is a plain allocation until the return hands it to ImageOwner.
    auto* image = static_cast<PlanarImage*>(alloc_zeroed(sizeof(PlanarImage)));
    image->x_end = width;
    image->y_end = height;
    image->plane_count = planes;
    image->planes = static_cast<ImagePlane*>(alloc_zeroed(sizeof(ImagePlane) * planes));
    for (int32_t c = 0; c < planes; ++c) {
        ImagePlane& p = image->planes[c];
        p = ImagePlane{1, 1, precision, 0,
                       static_cast<int32_t*>(alloc_zeroed(sizeof(int32_t) * size_t(width) * height))};
        // The callback is called plane by plane, then row by row, so a callback with state of its
        // own, such as make_photo's noise, gives a repeatable picture.
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                p.samples[size_t(y) * width + x] = value(c, x, y);
            }
        }
    }
    return ImageOwner(image);
}

ImageOwner make_photo(int32_t width, int32_t height, int32_t planes)
{
    // A fixed seed makes the grain the same on each run, since the standard fixes the sequence of
    // mt19937.
    std::mt19937 noise(12345);
    return make_image(width, height, planes, 8, [&](int32_t c, int32_t x, int32_t y) {
        // Shade spans 40 to 160, the edge adds 0 or 50 in blocks of 23 x 17, and the grain adds -4
        // to 4, so samples lie between 36 and 214.
        const double shade = 100 + 60 * std::sin(x * 0.05 + c) * std::cos(y * 0.07);
        const double edge = ((x / 23 + y / 17) % 3 == 0) ? 50 : 0;
        const double grain = double(noise() % 9) - 4;
        return int32_t(std::lround(std::clamp(shade + edge + grain, 0.0, 255.0)));
    });
}

namespace {

int skip_blanks_and_comments(std::istream& in)
{
    // At the end of the input peek gives EOF, which is neither '#' nor a blank, so the loop stops.
    int ch = in.peek();
    while (ch == '#' || std::isspace(ch)) {
        if (ch == '#') {
            std::string line;
            std::getline(in, line);
        } else {
            in.get();
        }
        ch = in.peek();
    }
    return ch;
}

}  // namespace

ImageOwner read_pnm(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P5" && magic != "P6") {
        return nullptr;
    }
    int32_t w = 0, h = 0, maxval = 0;
    skip_blanks_and_comments(in);
    in >> w;
    skip_blanks_and_comments(in);
    in >> h;
    skip_blanks_and_comments(in);
    in >> maxval;
    // Takes exactly one byte after maxval. Skipping blanks here as above would also eat leading
    // samples whose values happen to be those of blanks or '#'.
    in.get();
    if (!in || maxval != 255) {
        return nullptr;
    }
    const int32_t planes = magic == "P6" ? 3 : 1;
    std::vector<uint8_t> bytes(size_t(w) * h * planes);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in) {
        return nullptr;
    }
    // Interleaved bytes become planes: in a P6 picture 2 wide, plane 2 of pixel (1, 1) is byte (1
    // * 2 + 1) * 3 + 2 = 11, the last of the twelve in two rows.
    return make_image(w, h, planes, 8, [&](int32_t c, int32_t x, int32_t y) {
        return int32_t(bytes[(size_t(y) * w + x) * planes + c]);
    });
}

bool same_pixels(const PlanarImage& a, const PlanarImage& b)
{
    // Compares extents, not origins, so equal pictures at different origins match. Precision takes
    // no part either.
    if (a.x_end - a.x_origin != b.x_end - b.x_origin || a.y_end - a.y_origin != b.y_end - b.y_origin ||
        a.plane_count != b.plane_count) {
        return false;
    }
    const size_t n = size_t(a.x_end - a.x_origin) * (a.y_end - a.y_origin);
    for (int32_t c = 0; c < a.plane_count; ++c) {
        // With steps of 1 a plane holds one sample per pixel of the area, which is what lets n
        // bound the loop below.
        if (a.planes[c].x_step != 1 || b.planes[c].x_step != 1 || a.planes[c].y_step != 1 ||
            b.planes[c].y_step != 1) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            if (a.planes[c].samples[i] != b.planes[c].samples[i]) {
                return false;
            }
        }
    }
    return true;
}

fs::path corpus_path(const std::string& relative)
{
    const fs::path root = QVE_CORPUS_DIR;
    if (root.empty() || !fs::exists(root / relative)) {
        return {};
    }
    return root / relative;
}

ImageOwner read_corpus_bitmap(const std::string& relative)
{
    const fs::path path = corpus_path(relative);
    if (path.empty()) {
        return nullptr;
    }
    const std::vector<uint8_t> f = read_file(path);
    const auto le32 = [&](size_t o) { return static_cast<int32_t>(read_le32(f.data() + o)); };
    const int32_t offset = le32(10), w = le32(18), h = le32(22), bits = f[28] | f[29] << 8;
    if (bits != 8 && bits != 24) {
        return nullptr;
    }
    const int32_t planes = bits == 24 ? 3 : 1;
    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
    const size_t stride = (size_t(w) * bits / 8 + 3) / 4 * 4;
    return make_image(w, h, planes, 8, [&](int32_t c, int32_t x, int32_t y) {
        // Rows are stored bottom-up, so y = 0 reads the last one. Within a 24-bit pixel the bytes
        // run blue, green, red, and 2 - c turns that into red first.
        const size_t row = size_t(offset) + size_t(h - 1 - y) * stride;
        if (planes == 1) {
            return int32_t(f[54 + 4 * f[row + x]]);  // grey palette level
        }
        return int32_t(f[row + 3 * size_t(x) + 2 - c]);
    });
}

bool have_reference_decoder()
{
    return std::string(QVE_OPJ_DECOMPRESS).size() > 0 && fs::exists(QVE_OPJ_DECOMPRESS);
}

bool reference_decodes(const fs::path& input, const fs::path& work_dir)
{
    if (!have_reference_decoder()) {
        return false;
    }
    // opj_decompress picks the codec by the name, so give it one that matches.
    const std::vector<uint8_t> bytes = read_file(input);
    // A JP2 file opens with a 12-byte signature box whose type, beginning with jP, follows the
    // four length bytes. Input without it is named as a raw code stream.
    const bool jp2 = bytes.size() >= 12 && bytes[4] == 'j' && bytes[5] == 'P';
    const fs::path named = work_dir / (jp2 ? "reference_in.jp2" : "reference_in.j2k");
    write_file(named, bytes.data(), bytes.size());
    // PNM output is a PGM for one plane, a PPM for three, a PAM for others.
    const fs::path out = work_dir / "reference_out.pnm";
    // A picture left by an earlier call in the same folder would otherwise pass the exists check
    // below, and reference_decode would read it as the new result.
    fs::remove(out);
    const std::string command = std::string("'") + QVE_OPJ_DECOMPRESS + "' -quiet -i '" + named.string() +
                                "' -o '" + out.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && fs::exists(out);
}

ImageOwner reference_decode(const fs::path& input, const fs::path& work_dir)
{
    // A PAM result still gives null here, because read_pnm takes P5 and P6 alone;
    // reference_decodes is the check for such plane counts.
    return reference_decodes(input, work_dir) ? read_pnm(work_dir / "reference_out.pnm") : nullptr;
}

std::vector<uint8_t> read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

ImageOwner read_bitmap(const fs::path& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return nullptr;
    }
    PlanarImage* image = nullptr;
    const int code = read_bmp(file, &image);
    std::fclose(file);
    return code == 0 ? ImageOwner(image) : nullptr;
}

bool write_bitmap(const fs::path& path, const PlanarImage& image)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const int code = write_bmp(file, &image);
    // The close comes first in the expression so that it happens even after a failed write, and an
    // error while flushing the last data also counts as failure.
    return std::fclose(file) == 0 && code == 0;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args, const fs::path& folder,
                      const std::vector<std::string>& environment, int64_t address_space)
{
    // The streams go to files in a separate folder, so they do not show up among the entries of
    // `folder`, and the program cannot stall on a full pipe while the parent waits.
    const TempDir streams;
    const fs::path out_path = streams.path() / "out";
    const fs::path err_path = streams.path() / "err";
    std::vector<std::string> words = args;
    std::string name = fs::path(program).filename().string();
    // argv holds pointers into name and words, so neither may change or go out of scope before
    // execv.
    std::vector<char*> argv{name.data()};
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) {
            // _exit skips destructors; a normal return or unwinding in the child would run
            // ~TempDir and delete the folder the parent still has to read.
            _exit(126);
        }
        for (const std::string& variable : environment) {
            // putenv keeps the pointer itself; the strings live in the caller's vector, which the
            // child still has when it reaches execv.
            putenv(const_cast<char*>(variable.c_str()));
        }
        if (address_space > 0) {
            // Set just before execv, as the limit carries over to the new program.
            const rlimit limit{static_cast<rlim_t>(address_space), static_cast<rlim_t>(address_space)};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int wait_status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &wait_status, 0, &usage) != child) {
        return {-1, "", "cannot run " + program};
    }
    const auto text = [](const fs::path& path) {
        const std::vector<uint8_t> bytes = read_file(path);
        return std::string(bytes.begin(), bytes.end());
    };
    // A program killed by signal 9 reports 137. The child's own failures appear as 126 for the
    // setup and 127 for execv.
    const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return {status, text(out_path), text(err_path), usage.ru_maxrss};
}

std::vector<std::string> folder_entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "jpeg2000_test_XXXXXX").string();
    // mkdtemp replaces the six X in place and creates the folder, so the pattern has to be a
    // writable string.
    path_ = mkdtemp(pattern.data());
}

TempDir::~TempDir()
{
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<uint8_t> empty_packet_stream(uint32_t width, uint32_t height, uint16_t components, uint32_t tile_width,
                                         uint32_t tile_height)
{
    std::vector<uint8_t> s;
    const auto bytes = [&](std::initializer_list<uint32_t> values) {
        for (const uint32_t v : values) {
            // Keeps the low eight bits, so u16 and u32 can pass shifted values unmasked, high byte
            // first.
            s.push_back(static_cast<uint8_t>(v));
        }
    };
    const auto u16 = [&](uint32_t v) { bytes({v >> 8, v}); };
    const auto u32 = [&](uint32_t v) { bytes({v >> 24, v >> 16, v >> 8, v}); };
    u16(0xFF4F);
    u16(0xFF51);  // SIZ: the image and its tiles, 8-bit unsigned components
    u16(38 + 3 * components);
    u16(0);
    for (const uint32_t v : {width, height, 0u, 0u, tile_width > 0 ? tile_width : width,
                             tile_height > 0 ? tile_height : height, 0u, 0u}) {
        u32(v);
    }
    u16(components);
    for (uint16_t c = 0; c < components; ++c) {
        bytes({7, 1, 1});
    }
    // COD: LRCP, one layer, no component transform, no decomposition, 64 x 64 blocks, 5/3.
    u16(0xFF52);
    u16(12);
    bytes({0, 0, 0, 1, 0, 0, 4, 4, 0, 1});
    u16(0xFF5C);  // QCD: no quantisation, two guard bits, exponent 8 for the one band
    u16(4);
    bytes({0x40, 8 << 3});
    u16(0xFF90);  // SOT: tile 0 in one tile part, SOD and one empty packet per component
    u16(10);
    u16(0);
    // Length of the tile part from its SOT marker on: 12 bytes of SOT, 2 of SOD and one per
    // packet, so 17 for three components. The whole stream then takes 78 + 4 * 3 = 90 bytes.
    u32(12 + 2 + components);
    bytes({0, 1});
    u16(0xFF93);
    // A packet header whose first bit is 0 marks an empty packet, so one zero byte per component
    // is the entire tile data.
    s.insert(s.end(), components, 0);
    u16(0xFFD9);
    return s;
}
