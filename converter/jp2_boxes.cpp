/*
 * Builds the run of boxes that goes in front of a code stream, and walks the boxes of existing
 * data to find where its code stream starts. Writing begins with the size, which follows from the
 * planes alone; a smaller buffer is refused before its first byte is touched, and the boxes are
 * then emitted strictly in order. Reading rests on one routine that bounds a single box, which the
 * walk uses to step over the boxes it does not need.
 */
#include "jp2_boxes.h"

#include <cstring>

#include "jpeg2000_codestream.h"

namespace {

constexpr uint32_t kBoxSignature = 0x6A502020;  // "jP  "
constexpr uint32_t kSignatureContent = 0x0D0A870A;
constexpr uint32_t kBoxCodestream = 0x6A703263;  // "jp2c"

// A cursor over the caller's buffer that checks no bounds, so the capacity must be compared before
// the first write. Numbers are split high part first, which gives the big-endian order of the
// boxes.
class ByteWriter {
public:
    explicit ByteWriter(uint8_t* out) : out_(out) {}
    void u8(uint32_t v) { out_[pos_++] = static_cast<uint8_t>(v); }
    void u16(uint32_t v) { u8(v >> 8); u8(v); }
    void u32(uint32_t v) { u16(v >> 16); u16(v); }
    void tag(const char* four) { std::memcpy(out_ + pos_, four, 4); pos_ += 4; }
    int32_t size() const { return pos_; }

private:
    uint8_t* out_;
    int32_t pos_ = 0;
};

bool planes_share_depth(const PlanarImage* image)
{
    for (int32_t i = 1; i < image->plane_count; ++i) {
        if (image->planes[i].precision != image->planes[0].precision ||
            image->planes[i].is_signed != image->planes[0].is_signed) {
            return false;
        }
    }
    return true;
}

uint32_t depth_byte(const ImagePlane& plane)
{
    // Precision less one in the low seven bits, the sign in the top one: 8 unsigned bits give 7, 8
    // signed bits give 135.
    return static_cast<uint32_t>(plane.precision - 1 + (plane.is_signed == 1 ? 128 : 0));
}

bool is_signature_box(const uint8_t* data, int64_t length, int64_t pos)
{
    return pos + 12 <= length && read_u32be(data + pos) == 12 &&
           read_u32be(data + pos + 4) == kBoxSignature &&
           read_u32be(data + pos + 8) == kSignatureContent;
}

}  // namespace

int32_t jp2_header_size(const PlanarImage* image)
{
    const int32_t bpcc = planes_share_depth(image) ? 0 : 8 + image->plane_count;
    // 85 is 12 + 20 + 8 + 22 + 15 + 8, the last being the header of the code stream box.
    return 85 + bpcc;
}

int32_t write_jp2_header(const PlanarImage* image, uint8_t* out, int32_t capacity)
{
    const int32_t size = jp2_header_size(image);
    if (capacity < size) {
        return 0;
    }
    const bool shared = planes_share_depth(image);
    ByteWriter w(out);
    w.u32(12);
    w.u32(kBoxSignature);
    w.u32(kSignatureContent);

    w.u32(20);
    w.tag("ftyp");
    w.tag("jp2 ");
    w.u32(0);
    w.tag("jp2 ");

    // The 8 is the code stream box's header, which lies outside this box: 85 - 40 = 45, or 96 - 40
    // = 56 with three planes of mixed depth.
    w.u32(static_cast<uint32_t>(size - 12 - 20 - 8));
    w.tag("jp2h");
    w.u32(22);
    w.tag("ihdr");
    w.u32(static_cast<uint32_t>(image->y_end - image->y_origin));
    w.u32(static_cast<uint32_t>(image->x_end - image->x_origin));
    w.u16(static_cast<uint32_t>(image->plane_count));
    w.u8(shared ? depth_byte(image->planes[0]) : 255);
    w.u8(7);
    w.u8(0);
    w.u8(0);
    if (!shared) {
        w.u32(static_cast<uint32_t>(8 + image->plane_count));
        w.tag("bpcc");
        for (int32_t i = 0; i < image->plane_count; ++i) {
            w.u8(depth_byte(image->planes[i]));
        }
    }
    w.u32(15);
    w.tag("colr");
    w.u8(1);
    w.u8(0);
    w.u8(0);
    w.u32(image->plane_count == 1 ? 17 : image->plane_count == 3 ? 16 : 0);

    w.u32(0);
    w.tag("jp2c");
    return w.size();
}

bool read_jp2_box(const uint8_t* data, int64_t length, int64_t pos, Jp2Box* box)
{
    if (pos < 0 || pos + 8 > length) {
        return false;
    }
    const uint32_t box_length = read_u32be(data + pos);
    uint64_t size = box_length;
    int64_t header = 8;
    if (box_length == 0) {
        size = static_cast<uint64_t>(length - pos);
    } else if (box_length == 1) {
        // A 64-bit length follows the type.
        if (pos + 16 > length) {
            return false;
        }
        size = (static_cast<uint64_t>(read_u32be(data + pos + 8)) << 32) | read_u32be(data + pos + 12);
        header = 16;
        if (size < 16) {
            return false;
        }
    } else if (box_length < 8) {
        return false;
    }
    // The difference is at least 8 here. Comparing unsigned also refuses 64-bit lengths too large
    // for int64_t before the cast below.
    if (size > static_cast<uint64_t>(length - pos)) {
        return false;
    }
    *box = Jp2Box{read_u32be(data + pos + 4), pos + header, pos + static_cast<int64_t>(size)};
    return true;
}

int64_t find_jp2_codestream(const uint8_t* data, int64_t length)
{
    if (!is_signature_box(data, length, 0)) {
        return 0;
    }
    int64_t pos = 12;
    while (pos + 8 <= length) {
        const uint32_t box_length = read_u32be(data + pos);
        const uint32_t type = read_u32be(data + pos + 4);
        if (type == kBoxCodestream) {
            // Taken before read_jp2_box is asked, so the length of 0 that write_jp2_header leaves
            // here is accepted.
            return box_length == 1 ? -1 : pos + 8;
        }
        if (type == kBoxSignature) {
            if (!is_signature_box(data, length, pos)) {
                return -1;
            }
            pos += 12;
            continue;
        }
        // Only the code stream box may run to the end of the file.
        Jp2Box box;
        if (box_length == 0 || !read_jp2_box(data, length, pos, &box)) {
            return -1;
        }
        // An accepted box spans at least its own header, so each step moves forward and the walk
        // ends.
        pos = box.end;
    }
    return -1;
}
