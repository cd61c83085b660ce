/*
 * Drives the JPEG 2000 encoder with synthetic photos and, where present, corpus bitmaps, then
 * judges the output by decoding it again and by reading its header bytes. Most tests go through
 * encode(), which hands back a result code with the bytes cut to length, and decode(), which turns
 * such bytes into an owned image for comparing samples or PSNR. Where a reference decoder is
 * available, some streams are decoded by it too and must give the same pixels. The header tests
 * walk the main header with segments_of() and compare the quantisation values with
 * compute_step_sizes(). Two more tests feed the encoder rows through a callback instead of planes,
 * and the last one fixes the result codes for refused input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "jp2_boxes.h"
#include "jpeg2000.h"
#include "jpeg2000_codestream.h"
#include "jpeg2000_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Zero or a negative code leaves the bytes empty, so two refusals compare equal on their bytes and
// differ only in the result.
struct Encoded {
    int result;
    Bytes bytes;  // the result's bytes when it is positive
};

// The budget serves both as the buffer length and as the target size, so the encoder is told of no
// room beyond what it may use. The 6 is the number of resolutions, that is five decompositions,
// which the header checks rely on.
Encoded encode(const PlanarImage& image, int32_t budget, int32_t lossy, int32_t codestream_only, int32_t layers = 1)
{
    // At least one byte keeps data() a usable pointer for a budget of zero or less. The 0xEE
    // filling makes bytes the encoder counted but did not write differ from plain zeros.
    Bytes buffer(static_cast<size_t>(std::max(budget, 1)), 0xEE);
    const Jpeg2000Params params{budget, lossy, 6, layers, codestream_only};
    const int result = encode_jpeg2000(&image, buffer.data(), budget, &params);
    buffer.resize(result > 0 ? static_cast<size_t>(result) : 0);
    return {result, buffer};
}

// A failed decode is recorded here without ending the caller's test, because a function that
// returns a value cannot use ASSERT. The owner may then be empty, so callers that go on to read
// the image check it first.
ImageOwner decode(const Bytes& bytes)
{
    PlanarImage* image = nullptr;
    const int consumed = decode_jpeg2000(bytes.data(), static_cast<int64_t>(bytes.size()), &image);
    EXPECT_GT(consumed, 0);
    return ImageOwner(image);
}

// Counts one byte per sample, which fits planes of 8 bits, and takes the ends as width and height,
// so it holds only for an origin of 0 and steps of 1. A photo of 130x77 with 3 planes gives 30030.
int32_t raw_size(const PlanarImage& image)
{
    return image.x_end * image.y_end * image.plane_count;
}

// Pools the error of all planes into one figure with a peak of 255, so it suits 8-bit planes with
// origin 0 and steps of 1, and b must have at least the planes and size of a. If every sample is
// off by one, squared equals n and the result is 10 * log10(65025), about 48.1 dB.
double psnr(const PlanarImage& a, const PlanarImage& b)
{
    double squared = 0;
    size_t n = 0;
    for (int32_t c = 0; c < a.plane_count; ++c) {
        for (int32_t i = 0; i < a.x_end * a.y_end; ++i, ++n) {
            const double e = a.planes[c].samples[i] - b.planes[c].samples[i];
            squared += e * e;
        }
    }
    // Identical images would divide by zero; 99 stands for them as a finite value that can still
    // be compared.
    return squared == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / squared);
}

// The budget is a hard promise; whatever fits decodes, also with OpenJPEG's own
// decoder; a binding budget is mostly used, and a few hundred bytes always give
// something.
TEST(Encode, BudgetSweepIsNeverExceeded)
{
    // The two small images have raw sizes of 35 and 198 bytes, so their budgets derived from raw
    // fall below what headers need, while the fixed budgets lie far above their raw size.
    const ImageOwner images[] = {make_photo(97, 61, 1), make_photo(130, 77, 3), make_photo(7, 5, 1),
                               make_photo(33, 2, 3)};
    TempDir dir;
    int compared = 0;
    for (const ImageOwner& image : images) {
        const int32_t raw = raw_size(*image);
        for (int32_t lossy : {1, 0}) {
            for (int32_t codestream_only : {1, 0}) {
                // The size reached with ample room tells later whether a budget was binding. The
                // added 4096 matters for the tiny images: 4 * 35 alone would be 140 bytes, hardly
                // more than the headers.
                const Encoded unlimited = encode(*image, 4 * raw + 4096, lossy, codestream_only);
                ASSERT_GT(unlimited.result, 0);
                for (int32_t budget : {10, 60, 150, 300, 600, 1000, 1500, 4000, 20480, raw / 2, raw, 2 * raw}) {
                    const std::string what = std::to_string(image->x_end) + "x" + std::to_string(image->y_end) +
                                             " lossy " + std::to_string(lossy) + " j2k " +
                                             std::to_string(codestream_only) + " budget " + std::to_string(budget);
                    const Encoded e = encode(*image, budget, lossy, codestream_only);
                    ASSERT_GE(e.result, 0) << what;
                    ASSERT_LE(e.result, budget) << what;
                    // Below 600 bytes a result of 0 is accepted, as the headers may leave no room
                    // for a stream.
                    if (budget >= 600) {
                        EXPECT_GT(e.result, 0) << what;
                    }
                    // A budget binds only when the unlimited stream is larger than it. At 4000
                    // bytes such a result must then reach 3600; where the whole stream fits there
                    // is nothing more to spend, so no lower bound applies.
                    if (budget >= 1500 && budget < unlimited.result) {
                        EXPECT_GE(e.result, budget * 9 / 10) << what;
                    }
                    if (e.result <= 0) {
                        continue;
                    }
                    const ImageOwner ours = decode(e.bytes);
                    ASSERT_TRUE(ours) << what;
                    // The fixed 1000 lies above the 600 from which a stream is required, so it
                    // yields a comparison for each image and mode. Twice the raw size is only 70
                    // bytes for the 7x5 image and may yield none.
                    if (have_reference_decoder() && (budget == 1000 || budget == 2 * raw)) {
                        write_file(dir.path() / "in", e.bytes.data(), e.bytes.size());
                        const ImageOwner theirs = reference_decode(dir.path() / "in", dir.path());
                        ASSERT_TRUE(theirs) << what;
                        EXPECT_TRUE(same_pixels(*ours, *theirs)) << what;
                        ++compared;
                    }
                }
            }
        }
    }
    if (have_reference_decoder()) {
        // Four images, two codings and two containers make 16 streams at the budget of 1000 alone.
        // The bound catches a loop that quietly skipped its comparisons.
        EXPECT_GE(compared, 16);
    }
}

TEST(Encode, ReversibleCodingWithinTheRawSizeGivesTheImageBack)
{
    std::vector<ImageOwner> images;
    images.push_back(make_photo(130, 77, 3));
    images.push_back(make_photo(5, 3, 1));  // too small for five decompositions, and for its raw size
    // The corpus is optional: a bitmap that cannot be read is left out, and the two synthetic
    // images still run.
    for (const char* name : {"photos/camera_gray.bmp", "photos/chelsea.bmp"}) {
        if (ImageOwner photo = read_corpus_bitmap(name)) {
            images.push_back(std::move(photo));
        }
    }
    for (const ImageOwner& image : images) {
        for (int32_t codestream_only : {1, 0}) {
            // The 5x3 image has 15 raw bytes, less than the headers take, hence the floor of 1000.
            // The larger images get exactly their raw size, so the test also demands that
            // reversible coding does not expand them.
            const Encoded e = encode(*image, std::max(raw_size(*image), 1000), 0, codestream_only);
            ASSERT_GT(e.result, 0) << image->x_end << "x" << image->y_end;
            const ImageOwner back = decode(e.bytes);
            ASSERT_TRUE(back);
            EXPECT_TRUE(same_pixels(*image, *back)) << image->x_end << "x" << image->y_end;
        }
    }
}

TEST(Encode, LossyResultsLookLikeTheOriginal)
{
    // The raw size is 57600 bytes, so the two budgets below ask for ratios of about 38 and 7.
    const ImageOwner image = make_photo(160, 120, 3);
    const Encoded small = encode(*image, 1500, 1, 1);
    const Encoded large = encode(*image, 8000, 1, 1);
    ASSERT_GT(small.result, 0);
    ASSERT_GT(large.result, 0);
    const double low = psnr(*image, *decode(small.bytes));
    const double high = psnr(*image, *decode(large.bytes));
    EXPECT_GT(low, 25.0);
    // Three decibels more means about half the mean squared error, so the larger budget has to
    // bring a clear gain and not just a tie.
    EXPECT_GT(high, low + 3.0);
}

// The marker segments of the main header, by marker, for the checks below.
struct Segments {
    // Each pointer aims at the marker code itself, inside the stream's own bytes: offset 2 is the
    // segment length and offset 4 the first field after it. The pointers hold only while those
    // bytes live, and stay null for a marker that was not met.
    const uint8_t* siz = nullptr;
    const uint8_t* cod = nullptr;
    const uint8_t* qcd = nullptr;
    const uint8_t* com = nullptr;
    std::vector<const uint8_t*> qcc;
};

// Steps from segment to segment in the main header and stops at the first tile part, whose marker
// is SOT. The stream must begin at SOC, not at the JP2 boxes, so callers skip those first.
Segments segments_of(const uint8_t* stream, size_t length)
{
    Segments s;
    // SOC is two bytes with no length field, so the first real segment follows directly.
    size_t pos = 2;
    // Four bytes are needed for the marker and its length; the condition keeps both reads inside
    // the stream.
    while (pos + 4 <= length) {
        const uint16_t code = read_u16be(stream + pos);
        if (code == kMarkerSot) {
            break;
        }
        const uint8_t* at = stream + pos;
        if (code == kMarkerSiz) s.siz = at;
        if (code == kMarkerCod) s.cod = at;
        if (code == kMarkerQcd) s.qcd = at;
        if (code == kMarkerCom) s.com = at;
        if (code == kMarkerQcc) s.qcc.push_back(at);
        // The stored length counts its own two bytes but not the marker's, hence the 2 on top. A
        // COD with length 12 moves the position on by 14.
        pos += 2 + read_u16be(at + 2);
    }
    return s;
}

// Band values of a QCD (values at offset 5) or QCC (offset 6 with up to 256 planes).
void expect_steps(const uint8_t* segment, int values_at, int32_t precision, int32_t lossy, const std::string& what)
{
    Jpeg2000Step steps[16];
    // Six resolutions give 16 bands: one lowest band and three for each of the five
    // decompositions. The count must match before the array is read, as the loop below relies on
    // all 16 entries.
    ASSERT_EQ(compute_step_sizes(6, precision, lossy, steps), 16);
    // The style byte sits just before the values. Its top three bits hold the guard bits and the
    // low five the style: 0x42 is 2 << 5 plus 2, for a step given per band, and 0x40 has style 0,
    // for exponents only.
    EXPECT_EQ(segment[values_at - 1], lossy == 1 ? 0x42 : 0x40) << what;  // guard bits 2, style
    // The length leaves out the two marker bytes, and a value takes two bytes when lossy and one
    // when reversible. A QCD thus has 3 + 32 = 35 or 3 + 16 = 19, and a QCC one more for its plane
    // number.
    EXPECT_EQ(read_u16be(segment + 2), values_at - 2 + 16 * (lossy == 1 ? 2 : 1)) << what;
    for (int b = 0; b < 16; ++b) {
        if (lossy == 1) {
            // A lossy value packs a 5-bit exponent above an 11-bit mantissa. The reversible byte
            // below holds only the exponent, in its upper five bits.
            const uint16_t v = read_u16be(segment + values_at + 2 * b);
            EXPECT_EQ(v >> 11, steps[b].exponent) << what << " band " << b;
            EXPECT_EQ(v & 0x7FF, steps[b].mantissa) << what << " band " << b;
        } else {
            EXPECT_EQ(segment[values_at + b] >> 3, steps[b].exponent) << what << " band " << b;
        }
    }
}

TEST(Encode, CodeStreamCarriesTheFixedCodingChoices)
{
    for (int32_t planes : {1, 3}) {
        const ImageOwner image = make_photo(90, 70, planes);
        for (int32_t lossy : {1, 0}) {
            for (int32_t codestream_only : {1, 0}) {
                const std::string what = std::to_string(planes) + " planes, lossy " + std::to_string(lossy) +
                                         ", j2k " + std::to_string(codestream_only);
                const Encoded e = encode(*image, 20000, lossy, codestream_only);
                ASSERT_GT(e.result, 0) << what;
                // The JP2 boxes ahead of the code stream take 85 bytes for both plane counts used
                // here, so the same offset serves one and three planes.
                const size_t boxes = codestream_only == 1 ? 0 : 85;
                if (boxes > 0) {
                    // The boxes must equal what write_jp2_header() produces for the same image, so
                    // a change there or in how the encoder puts them in front shows up here.
                    Bytes expected(85);
                    write_jp2_header(image.get(), expected.data(), 85);
                    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), e.bytes.begin())) << what;
                }
                const uint8_t* cs = e.bytes.data() + boxes;
                const size_t length = e.bytes.size() - boxes;
                EXPECT_EQ(read_u16be(cs), kMarkerSoc) << what;
                // The end marker has to be the last two bytes, which also shows that the returned
                // length neither cuts the stream nor counts bytes after it.
                EXPECT_EQ(read_u16be(cs + length - 2), kMarkerEoc) << what;
                const Segments s = segments_of(cs, length);
                ASSERT_TRUE(s.siz && s.cod && s.qcd && s.com) << what;

                EXPECT_EQ(read_u16be(s.siz + 4), 0) << what;                  // Rsiz
                EXPECT_EQ(read_u32be(s.siz + 6), 90u) << what;                // Xsiz
                EXPECT_EQ(read_u32be(s.siz + 22), 90u) << what;               // one tile as wide
                EXPECT_EQ(read_u32be(s.siz + 26), 70u) << what;               // and as high
                EXPECT_EQ(read_u16be(s.siz + 38), planes) << what;            // Csiz
                EXPECT_EQ(s.siz[40], 7) << what;                              // 8 bits unsigned

                // Taken from just past the marker, so the first two bytes are the length of 12,
                // which covers exactly the 12 bytes compared.
                const Bytes cod(s.cod + 2, s.cod + 14);
                // The two fours are code-block exponents stored less 2, so each side is 2^(4+2) =
                // 64. The component transform is on only for three planes, and the last byte
                // selects the wavelet: 0 for 9/7, 1 for 5/3.
                const Bytes expected_cod = {0, 12, 0,    0,  0, 1, static_cast<uint8_t>(planes == 3 ? 1 : 0),
                                            5, 4,  4,    0,  static_cast<uint8_t>(lossy == 1 ? 0 : 1)};
                EXPECT_EQ(cod, expected_cod) << what;  // no SOP/EPH, LRCP, 1 layer, MCT, 5 levels, 64x64, 9/7|5/3

                expect_steps(s.qcd, 5, 8, lossy, what);
                // All planes have 8 bits, so the default steps cover them and no plane needs a
                // segment of its own.
                EXPECT_TRUE(s.qcc.empty()) << what;

                // Two bytes of length, two of Rcom and 22 characters of text make 26.
                EXPECT_EQ(read_u16be(s.com + 2), 26) << what;  // Lcom
                EXPECT_EQ(read_u16be(s.com + 4), 0) << what;   // Rcom
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.com + 6), 22), "JPEG2000 by Kestrelion") << what;
            }
        }
    }
}

// Three planes of different depths also go without the component transform, which
// needs one depth.
TEST(Encode, PlanesOfDifferentDepthsGetTheirOwnSteps)
{
    const ImageOwner image = make_photo(64, 48, 3);
    // Only the middle plane changes its depth. Its samples are scaled by 16 to match, which takes
    // a largest 8-bit value of 255 to 4080, still within the 4095 of 12 bits.
    image->planes[1].precision = 12;
    for (int32_t i = 0; i < 64 * 48; ++i) {
        image->planes[1].samples[i] *= 16;
    }
    for (int32_t lossy : {1, 0}) {
        const Encoded e = encode(*image, 40000, lossy, 0);
        ASSERT_GT(e.result, 0);
        // Planes of different depths need more description in the boxes than equal ones, so the
        // length is asked for here and the 85 of the equal-depth test is not reused.
        const size_t boxes = static_cast<size_t>(jp2_header_size(image.get()));
        const Segments s = segments_of(e.bytes.data() + boxes, e.bytes.size() - boxes);
        EXPECT_EQ(s.cod[8], 0);  // no component transform
        ASSERT_EQ(s.qcc.size(), 1u);
        // With few planes the plane number takes a single byte at offset 4. That pushes the style
        // to 5 and the band values to 6, the offset passed in the next check.
        EXPECT_EQ(s.qcc[0][4], 1);  // the plane of 12 bits
        expect_steps(s.qcc[0], 6, 12, lossy, "plane 1, lossy " + std::to_string(lossy));
        expect_steps(s.qcd, 5, 8, lossy, "default, lossy " + std::to_string(lossy));
        const ImageOwner back = decode(e.bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->planes[1].precision, 12);
        // Only the reversible coding promises exact samples; for the lossy one the depth and the
        // steps are what can be checked.
        if (lossy == 0) {
            for (int32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(0, std::memcmp(back->planes[c].samples, image->planes[c].samples, 64 * 48 * 4)) << c;
            }
        }
    }
}

TEST(Encode, OriginAndSubsampledPlanesComeBackUnchanged)
{
    // Area 3..40 x 5..30 with a second plane on every other column and row.
    const ImageOwner image = make_photo(38, 25, 2);
    // Origin and ends move together, so the area stays 38 wide and 25 high and still matches the
    // samples that make_photo() laid out.
    image->x_origin = 3;
    image->x_end = 41;
    image->y_origin = 5;
    image->y_end = 30;
    image->planes[1].x_step = 2;
    image->planes[1].y_step = 2;
    const Encoded e = encode(*image, 10000, 0, 1);
    ASSERT_GT(e.result, 0);
    const ImageOwner back = decode(e.bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x_origin, 3);
    EXPECT_EQ(back->y_end, 30);
    EXPECT_EQ(back->planes[1].x_step, 2);
    EXPECT_EQ(0, std::memcmp(back->planes[0].samples, image->planes[0].samples, 38 * 25 * 4));
    // The second plane samples the grid at columns 4, 6, .. 40 and rows 6, 8, .. 28:
    // 19 x 12 samples. The record's rows hold ceil(38 / 2) = 19 and it has
    // ceil(25 / 2) = 13 rows, the last a copy of the one above.
    for (int32_t y = 0; y < 13; ++y) {
        for (int32_t x = 0; x < 19; ++x) {
            // Row 12 has no sample of its own on the grid, so it is expected to repeat row 11; the
            // earlier rows map to themselves.
            const int32_t source = std::min(y, 11) * 19 + x;
            EXPECT_EQ(back->planes[1].samples[y * 19 + x], image->planes[1].samples[source]) << x << "," << y;
        }
    }
}

// Geometries a decoded code stream can bring: each encodes both ways and decodes
// to the same area, or is refused when a plane has no sample at all.
TEST(Encode, OddGeometriesEncodeOrAreRefused)
{
    struct Case {
        const char* name;
        int32_t x_origin, y_origin, x_end, y_end;
        int32_t x_step0, y_step0;  // of plane 0; plane 1 has steps 1
        bool encodable;
    };
    // A plane has samples only at multiples of its step within the area. Columns 4 to 11 with step
    // 4 give 4 and 8, rows 3 to 8 with step 5 give only 5, and columns 1 and 2 with step 4 give
    // none, which is the refused case.
    const Case cases[] = {
        {"one pixel", 0, 0, 1, 1, 1, 1, true},
        {"one row", 0, 0, 200, 1, 1, 1, true},
        {"plane two samples wide", 4, 0, 12, 12, 4, 1, true},
        {"plane one sample high", 0, 3, 40, 9, 1, 5, true},
        {"plane without samples", 1, 0, 3, 8, 4, 1, false},
    };
    for (const Case& c : cases) {
        // The planes are made at full size and the steps set afterwards, so plane 0 has more
        // samples than its coarser grid uses. Its contents no longer form a picture, which does
        // not matter as only the geometry is compared.
        const ImageOwner image = make_photo(c.x_end - c.x_origin, c.y_end - c.y_origin, 2);
        image->x_origin = c.x_origin;
        image->y_origin = c.y_origin;
        image->x_end = c.x_end;
        image->y_end = c.y_end;
        image->planes[0].x_step = c.x_step0;
        image->planes[0].y_step = c.y_step0;
        for (int32_t lossy : {0, 1}) {
            const Encoded e = encode(*image, 5000, lossy, 0);
            if (!c.encodable) {
                // The refusal is a plain 0 in both codings, not a negative code.
                EXPECT_EQ(e.result, 0) << c.name;
                continue;
            }
            ASSERT_GT(e.result, 0) << c.name << " lossy " << lossy;
            const ImageOwner back = decode(e.bytes);
            ASSERT_TRUE(back) << c.name;
            EXPECT_EQ(back->x_origin, c.x_origin) << c.name;
            EXPECT_EQ(back->y_end, c.y_end) << c.name;
            EXPECT_EQ(back->planes[0].x_step, c.x_step0) << c.name;
        }
    }
}

// Rows handed over by the caller give the very bytes (or the same refusal) as
// the planes holding them, with the layout's sample pointers never read: lossy
// within tight and loose budgets, reversible, an origin and subsampled planes
// (one of them a column narrower than its rows), and a budget too small.
TEST(Encode, RowsFromTheCallerGiveTheSameBytes)
{
    struct Case {
        const char* name;
        int32_t width, height, planes, budget, lossy, codestream_only;
        int32_t x_origin, y_origin, x_step1, y_step1;  // plane 1's steps
    };
    // The case with an origin has an area of columns 3 to 39. Plane 1 with step 2 has samples at
    // 4, 6, .. 38, which are 18, while its rows in the record hold ceil(37 / 2) = 19.
    const Case cases[] = {
        {"photo, tight budget", 203, 131, 3, 1200, 1, 0, 0, 0, 1, 1},
        {"photo, loose budget", 203, 131, 3, 60000, 1, 0, 0, 0, 1, 1},
        {"photo, reversible", 96, 64, 3, 40000, 0, 1, 0, 0, 1, 1},
        {"origin and steps", 37, 25, 2, 3000, 1, 1, 3, 5, 2, 3},
        {"budget too small", 96, 64, 3, 150, 1, 0, 0, 0, 1, 1},
    };
    struct Source {
        // The user pointer is the complete image, and y counts the plane's own rows from 0, not
        // rows of the grid. A whole record row is copied, including a last column that may have no
        // place on the grid, so out must have room for the full stride.
        static void row(void* user, int32_t plane, int64_t y, int32_t* out)
        {
            const auto* image = static_cast<const PlanarImage*>(user);
            const ImagePlane& p = image->planes[plane];
            const int64_t stride = ceil_div(image->x_end - image->x_origin, p.x_step);
            std::memcpy(out, p.samples + y * stride, static_cast<size_t>(stride) * sizeof(int32_t));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageOwner image = make_photo(c.width, c.height, c.planes);
        image->x_origin = c.x_origin;
        image->y_origin = c.y_origin;
        image->x_end = c.x_origin + c.width;
        image->y_end = c.y_origin + c.height;
        image->planes[1].x_step = c.x_step1;
        image->planes[1].y_step = c.y_step1;
        const Encoded expected = encode(*image, c.budget, c.lossy, c.codestream_only);

        // The descriptions are copied so that clearing the sample pointers leaves the image whole:
        // the callback still reads its rows from there.
        std::vector<ImagePlane> planes(image->planes, image->planes + image->plane_count);
        for (ImagePlane& p : planes) {
            p.samples = nullptr;
        }
        PlanarImage layout = *image;
        // Without this the layout would still point at the image's own planes, and their samples
        // could be used unnoticed. The vector has to outlive the encoder call.
        layout.planes = planes.data();
        Bytes buffer(static_cast<size_t>(c.budget), 0xEE);
        // The same values that encode() sets, including 6 resolutions and 1 layer; any difference
        // would change the bytes.
        const Jpeg2000Params params{c.budget, c.lossy, 6, 1, c.codestream_only};
        const int result =
            encode_jpeg2000_from_rows(&layout, Source::row, image.get(), buffer.data(), c.budget, &params);
        // The code is compared as well as the bytes, since a refusal leaves both byte vectors
        // empty and they would match whatever the reason.
        EXPECT_EQ(result, expected.result);
        buffer.resize(result > 0 ? static_cast<size_t>(result) : 0);
        EXPECT_TRUE(buffer == expected.bytes);
    }
}

// One coding for several budgets: every copy within its budget and filling it
// within 2 % (as opj_compress -r does) until the whole reversible stream fits,
// which then gives the image back exactly and says so; the same budget twice, and budgets beyond the
// lossless stream, give the very same bytes; each copy is a stream of its own
// (also for OpenJPEG's decoder), sharper with its budget; a budget below the
// headers gives nothing, and the rest still comes.
TEST(Encode, LayeredCopiesFillTheirBudgets)
{
    struct Source {
        static void row(void* user, int32_t plane, int64_t y, int32_t* out)
        {
            const auto* image = static_cast<const PlanarImage*>(user);
            // Using x_end as the row length is enough here because these images start at 0 and
            // have steps of 1.
            std::memcpy(out, image->planes[plane].samples + y * image->x_end, sizeof(int32_t) * image->x_end);
        }
    };
    std::vector<ImageOwner> images;
    images.push_back(make_photo(203, 131, 3));
    if (ImageOwner photo = read_corpus_bitmap("photos/chelsea.bmp")) {
        images.push_back(std::move(photo));
    }
    TempDir dir;
    for (const ImageOwner& image : images) {
        const int32_t raw = raw_size(*image);
        const Encoded lossless = encode(*image, raw * 2, 0, 0);
        ASSERT_GT(lossless.result, 0);
        // Ratios 100, 50, 20, 10, 5 and 2 of the raw size, one of them twice, two
        // beyond the lossless stream, and one too small for the headers.
        const std::vector<int32_t> budgets = {raw / 20, 100, raw / 100, raw / 5, raw / 50, raw / 10,
                                              raw / 2,  raw / 20, raw, 2 * raw};
        for (int32_t codestream_only : {0, 1}) {
            const std::string what = std::to_string(image->x_end) + "x" + std::to_string(image->y_end) + " j2k " +
                                     std::to_string(codestream_only);
            std::vector<ImagePlane> planes(image->planes, image->planes + image->plane_count);
            for (ImagePlane& p : planes) {
                p.samples = nullptr;
            }
            PlanarImage layout = *image;
            layout.planes = planes.data();
            std::vector<uint8_t*> outputs(budgets.size(), nullptr);
            std::vector<int32_t> lengths(budgets.size(), -1), whole(budgets.size(), -1);
            ASSERT_EQ(encode_jpeg2000_layered_from_rows(&layout, Source::row, image.get(), budgets.data(),
                                                        static_cast<int32_t>(budgets.size()), 0, 6, codestream_only,
                                                        outputs.data(), lengths.data(), whole.data()),
                      1)
                << what;
            std::vector<Bytes> copies;
            for (size_t i = 0; i < budgets.size(); ++i) {
                // The refused budget has a null output and length 0, which gives an empty copy,
                // and freeing null does nothing. The other buffers belong to the caller and are
                // released once copied.
                copies.emplace_back(outputs[i], outputs[i] + lengths[i]);
                std::free(outputs[i]);
            }
            EXPECT_EQ(lengths[1], 0) << what;
            EXPECT_EQ(outputs[1], nullptr) << what;
            EXPECT_TRUE(copies[0] == copies[7]) << what;
            EXPECT_TRUE(copies[8] == copies[9]) << what;
            double last_psnr = 0;
            // Visits the budgets from smallest to largest, raw / 100 up to raw, so that the PSNR
            // can be required not to fall from one to the next. The refused entry and the second
            // ones of the equal pairs are left out.
            for (const size_t i : {size_t{2}, size_t{4}, size_t{0}, size_t{5}, size_t{3}, size_t{6}, size_t{8}}) {
                SCOPED_TRACE(what + " budget " + std::to_string(budgets[i]));
                ASSERT_GT(lengths[i], 0);
                EXPECT_LE(lengths[i], budgets[i]);
                const ImageOwner back = decode(copies[i]);
                ASSERT_TRUE(back);
                EXPECT_GE(psnr(*image, *back), last_psnr);
                last_psnr = psnr(*image, *back);
                // Entry 8 has the raw size as its budget and is taken as the length of the
                // complete reversible stream. A copy must be flagged whole exactly when its budget
                // reaches that length.
                EXPECT_EQ(whole[i], budgets[i] >= lengths[8] ? 1 : 0);
                if (whole[i] == 1) {
                    EXPECT_TRUE(same_pixels(*image, *back));
                    // Coding for many budgets at once may cost a little, but the whole stream may
                    // be at most 1 % longer than the one coded alone.
                    EXPECT_LE(lengths[i], lossless.result * 101 / 100);
                } else if (budgets[i] >= 1500) {
                    // A budget of 3988 bytes must be filled to at least 3908. Below 1500 only the
                    // upper limit is checked.
                    EXPECT_GE(lengths[i], budgets[i] * 98 / 100);
                }
                if (have_reference_decoder() && (i == 2 || i == 6)) {
                    write_file(dir.path() / "in", copies[i].data(), copies[i].size());
                    const ImageOwner theirs = reference_decode(dir.path() / "in", dir.path());
                    ASSERT_TRUE(theirs);
                    EXPECT_TRUE(same_pixels(*back, *theirs));
                }
            }
            // Confirms that entry 8 really is lossless, which the comparison of the whole flags
            // above depends on.
            EXPECT_TRUE(same_pixels(*image, *decode(copies[8])));
        }
    }
}

TEST(Encode, LayersShareTheBudget)
{
    const ImageOwner image = make_photo(120, 90, 3);
    const Encoded e = encode(*image, 9000, 1, 0, 3);
    ASSERT_GT(e.result, 0);
    // The target is divided by the number of layers: 9000 over 3 leaves 3000 for the whole result,
    // not for each layer.
    EXPECT_LE(e.result, 3000);
    EXPECT_TRUE(decode(e.bytes));
}

TEST(Encode, RefusesWhatItCannotCode)
{
    const ImageOwner image = make_photo(40, 30, 3);
    Bytes buffer(50000);
    const Jpeg2000Params good{50000, 0, 6, 1, 0};
    // Each call starts from a fresh copy of the good parameters, so a case differs from the valid
    // one in a single field and its result can be put down to that field.
    auto with = [&](auto change) {
        Jpeg2000Params p = good;
        change(p);
        return p;
    };
    struct Case {
        const char* name;
        const PlanarImage* image;
        uint8_t* buffer;
        int32_t length;
        Jpeg2000Params params;
        int expected;
    };
    // A bad layer count gives -10 and a buffer shorter than the target gives -11, tested one byte
    // short; the other refusals give 0. The budget of 80 is below the 85 bytes that the boxes take
    // for three planes of 8 bits.
    const Case cases[] = {
        {"null image", nullptr, buffer.data(), 50000, good, 0},
        {"null buffer", image.get(), nullptr, 50000, good, 0},
        {"negative length", image.get(), buffer.data(), -1, good, 0},
        {"no layers", image.get(), buffer.data(), 50000, with([](Jpeg2000Params& p) { p.layers = 0; }), -10},
        {"33 layers", image.get(), buffer.data(), 50000, with([](Jpeg2000Params& p) { p.layers = 33; }), -10},
        {"buffer below the budget", image.get(), buffer.data(), 49999, good, -11},
        {"budget below the boxes", image.get(), buffer.data(), 50000, with([](Jpeg2000Params& p) { p.target_bytes = 80; }), 0},
        {"negative budget", image.get(), buffer.data(), 50000, with([](Jpeg2000Params& p) { p.target_bytes = -5; }), 0},
        {"no resolution", image.get(), buffer.data(), 50000, with([](Jpeg2000Params& p) { p.resolutions = 0; }), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encode_jpeg2000(c.image, c.buffer, c.length, &c.params), c.expected) << c.name;
    }
    // Checked apart from the table because each case there holds its parameters by value and so
    // cannot stand for a missing record.
    EXPECT_EQ(encode_jpeg2000(image.get(), buffer.data(), 50000, nullptr), 0) << "null record";

    const ImageOwner broken = make_photo(40, 30, 3);
    std::free(broken->planes[2].samples);
    // Cleared after the free so that the record shows a missing plane and not a dangling pointer,
    // which its owner would otherwise still hold.
    broken->planes[2].samples = nullptr;
    EXPECT_EQ(encode_jpeg2000(broken.get(), buffer.data(), 50000, &good), 0) << "plane without samples";
}

}  // namespace
