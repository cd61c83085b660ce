/*
 * Checks the bytes that write_jp2_header puts before a code stream, and the offset that
 * find_jp2_codestream reports for a given run of boxes. The header tests write into a buffer in
 * memory and compare fixed offsets, while the walk test builds its inputs box by box, with length
 * fields that may be false. The two sides meet in the mixed-depth test, where the finder walks a
 * header that the writer has just made. The finder answers 0 for data it takes as a bare stream
 * and -1 when it reaches no usable code stream box.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jp2_boxes.h"
#include "jpeg2000_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The filler 0xEE makes a byte the writer skipped stand out, where a zero could pass for a real
// value. The result is cut to the length returned, so a refusal, which returns 0, gives an empty
// vector.
Bytes header_of(const PlanarImage& image)
{
    Bytes out(200, 0xEE);
    out.resize(static_cast<size_t>(write_jp2_header(&image, out.data(), 200)));
    return out;
}

TEST(Jp2Header, IsTheEightyFiveBytesOfTheFileLayout)
{
    // The width 300 is 0x012C and needs two bytes, so a wrong byte order shows; a height unlike
    // the width shows the two being swapped.
    const ImageOwner rgb = make_image(300, 2, 3, 8, [](int32_t, int32_t, int32_t) { return 0; });
    const Bytes expected = {
        0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A,         // signature
        0, 0, 0, 20, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0,  // file type
        'j', 'p', '2', ' ',                                              //
        0, 0, 0, 45, 'j', 'p', '2', 'h',                                 // JP2 header
        0, 0, 0, 22, 'i', 'h', 'd', 'r', 0, 0, 0, 2, 0, 0, 0x01, 0x2C,   // height 2, width 300
        0, 3, 7, 7, 0, 0,                                                // 3 planes, 8 bits
        0, 0, 0, 15, 'c', 'o', 'l', 'r', 1, 0, 0, 0, 0, 0, 16,           // sRGB
        0, 0, 0, 0, 'j', 'p', '2', 'c',                                  // to the end
    };
    EXPECT_EQ(header_of(*rgb), expected);
    EXPECT_EQ(jp2_header_size(rgb.get()), 85);

    // One byte less than the 85 needed: the writer returns 0 instead of a shortened header.
    Bytes too_small(84);
    EXPECT_EQ(write_jp2_header(rgb.get(), too_small.data(), 84), 0);
}

TEST(Jp2Header, NamesTheColourSpaceByPlaneCountAndSignedDepth)
{
    struct Case {
        int32_t planes;
        int32_t precision;
        int32_t is_signed;
        // Precision less one, with the top bit set for signed samples: 16 signed bits give 15 +
        // 0x80 = 0x8F.
        uint8_t depth;
        // The enumerated colour space: 17 for one plane, 16 for three, and 0 for the plane counts
        // that have neither meaning.
        uint8_t space;
    };
    for (const Case c : {Case{1, 8, 0, 7, 17}, Case{3, 8, 0, 7, 16}, Case{2, 8, 0, 7, 0}, Case{4, 12, 0, 11, 0},
                         Case{1, 16, 1, 0x8F, 17}}) {
        const ImageOwner image = make_image(4, 4, c.planes, c.precision, [](int32_t, int32_t, int32_t) { return 0; });
        for (int32_t i = 0; i < c.planes; ++i) {
            image->planes[i].is_signed = c.is_signed;
        }
        const Bytes h = header_of(*image);
        ASSERT_EQ(h.size(), 85u);
        // The image header box starts at 40, after 12 + 20 + 8 bytes, which puts the low byte of
        // the plane count at 57 and the depth at 58. The colour box starts at 62, and its space
        // ends at 76.
        EXPECT_EQ(h[57], c.planes);
        EXPECT_EQ(h[58], c.depth) << c.planes << " planes of " << c.precision;
        EXPECT_EQ(h[76], c.space) << c.planes << " planes";
    }
}

TEST(Jp2Header, MixedDepthsGetTheBitsPerComponentBox)
{
    const ImageOwner image = make_image(4, 4, 3, 8, [](int32_t, int32_t, int32_t) { return 0; });
    image->planes[1].precision = 12;
    image->planes[2].is_signed = 1;
    const Bytes h = header_of(*image);
    // The additional box takes 8 bytes of length and type and one byte for each of the three
    // planes.
    ASSERT_EQ(h.size(), 85u + 11u);
    EXPECT_EQ(h[35], 45 + 11);   // JP2 header length
    EXPECT_EQ(h[58], 255);       // depths vary
    // The box sits between the image header, which ends at 62, and the colour box. Its last three
    // bytes are 8 bits, 12 bits and 8 signed bits.
    const Bytes bpcc(h.begin() + 62, h.begin() + 73);
    EXPECT_EQ(bpcc, (Bytes{0, 0, 0, 11, 'b', 'p', 'c', 'c', 7, 11, 0x87}));
    // The header closes with the opening of the code stream box, so the stream would begin exactly
    // where the header ends, at 96, even though no stream byte follows.
    EXPECT_EQ(find_jp2_codestream(h.data(), static_cast<int64_t>(h.size())), static_cast<int64_t>(h.size()));
}

// A box: 32-bit length (or 1 and a 64-bit one when `extended`), type, contents.
Bytes box(const std::string& type, const Bytes& contents, int64_t length = -1, bool extended = false)
{
    // A given `length` changes only the length field, and the contents are still appended whole,
    // so a case can make the field lie. Without one it is the true size: 5 bytes of contents in an
    // extended box give 21.
    const uint64_t full = length >= 0 ? static_cast<uint64_t>(length) : contents.size() + (extended ? 16 : 8);
    Bytes b;
    b.reserve(contents.size() + 16);
    const auto u32 = [&b](uint64_t v) {
        for (int s = 24; s >= 0; s -= 8) {
            b.push_back(static_cast<uint8_t>(v >> s));
        }
    };
    // A length of 1 says that the real one follows the type as 64 bits, high half first.
    u32(extended ? 1 : full);
    for (const char ch : type) {
        b.push_back(static_cast<uint8_t>(ch));
    }
    if (extended) {
        u32(full >> 32);
        u32(full & 0xFFFFFFFF);
    }
    for (const uint8_t byte : contents) {
        b.push_back(byte);
    }
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

TEST(Jp2Walk, FindsTheCodeStreamOrEndsCleanly)
{
    const Bytes signature = box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
    const Bytes ftyp = box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
    const Bytes stream = {0xFF, 0x4F, 0xFF, 0x51};
    const Bytes jp2c = box("jp2c", stream, 0);
    const Bytes xml = box("xml ", Bytes(30, 'x'));
    struct Case {
        const char* name;
        Bytes data;
        int64_t expected;
    };
    // The sums add up the boxes passed over and then the 8-byte opening of jp2c: 12 + 20 + 8 = 40.
    // A length of 0 means up to the end of the data, so after such an xml box no code stream can
    // follow, and a length of 5 would end inside the box's own 8-byte header.
    const Case cases[] = {
        {"bare code stream", stream, 0},
        {"shorter than a signature", Bytes{0, 0, 0, 12, 'j', 'P'}, 0},
        {"boxes then stream", concat({signature, ftyp, jp2c}), 12 + 20 + 8},
        {"xml box first", concat({signature, xml, ftyp, jp2c}), 12 + 38 + 20 + 8},
        {"64-bit length box skipped", concat({signature, box("xml ", Bytes(5, 'x'), -1, true), jp2c}), 12 + 21 + 8},
        {"second valid signature", concat({signature, signature, jp2c}), 12 + 12 + 8},
        {"jp2c with a length", concat({signature, box("jp2c", stream)}), 12 + 8},
        {"no code stream box", concat({signature, ftyp, xml}), -1},
        {"extended-length jp2c", concat({signature, box("jp2c", stream, -1, true)}), -1},
        {"zero-length other box", concat({signature, box("xml ", Bytes(4, 'x'), 0), jp2c}), -1},
        {"length inside its own header", concat({signature, box("xml ", Bytes(4, 'x'), 5), jp2c}), -1},
        {"box beyond the data", concat({signature, box("xml ", Bytes(4, 'x'), 400), jp2c}), -1},
        {"64-bit length beyond the data", concat({signature, box("xml ", Bytes(4, 'x'), 1 << 30, true), jp2c}), -1},
        {"header cut short", concat({signature, Bytes{0, 0, 0}}), -1},
        {"bad second signature", concat({signature, box("jP  ", {0, 0, 0, 0}), jp2c}), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_jp2_codestream(c.data.data(), static_cast<int64_t>(c.data.size())), c.expected) << c.name;
    }
}

}  // namespace
