/*
 * Walks a JPEG 2000 code stream marker by marker, using the length each segment states, and
 * decodes nothing. scan_main_header has to succeed first: it proves that the segments before the
 * first tile part lie within the data and records where they start. tile_components and
 * claimed_samples take no length and rely on that proof when they read the SIZ fields.
 * find_codestream_end carries on from the recorded end of the main header and hops over the tile
 * parts. No state is kept between calls.
 */
#include "jpeg2000_codestream.h"

#include <algorithm>

#include "planar_image.h"

namespace {

// Markers 0xFF00..0xFF2F do not exist; 0xFF30..0xFF3F stand alone without a length.
bool is_marker(uint16_t code)
{
    return code >= 0xFF30;
}

// Markers that may not stand between SIZ and the first SOT.
bool forbidden_in_main_header(uint16_t code)
{
    switch (code) {
    case kMarkerSoc:
    case kMarkerSiz:
    case 0xFF58:  // PLT
    case 0xFF61:  // PPT
    case 0xFF91:  // SOP
    case 0xFF92:  // EPH
    case 0xFF93:  // SOD
    case kMarkerEoc:
        return true;
    default:
        return false;
    }
}

}  // namespace

int scan_main_header(const uint8_t* data, int64_t length, MainHeaderInfo* info)
{
    if (length < 4) {
        // With two or three bytes a wrong first marker can already be told (-4); a right one, or
        // fewer than two bytes, counts as cut short (-3).
        return length >= 2 && read_u16be(data) != kMarkerSoc ? -4 : -3;
    }
    if (read_u16be(data) != kMarkerSoc || read_u16be(data + 2) != kMarkerSiz) {
        return -4;
    }
    *info = MainHeaderInfo{-1, 2, -1, -1, -1};
    int64_t pos = 2;
    for (;;) {
        if (pos + 2 > length) {
            return -3;
        }
        const uint16_t code = read_u16be(data + pos);
        // SIZ at offset 2 also passes through this loop, so that its length is checked like the
        // others; pos > 2 exempts it from the list that forbids a second one.
        if (!is_marker(code) || (pos > 2 && forbidden_in_main_header(code))) {
            return -4;
        }
        if (code == kMarkerSot) {
            info->end = pos;
            return 0;
        }
        if (code <= 0xFF3F) {
            pos += 2;
            continue;
        }
        if (pos + 4 > length) {
            return -3;
        }
        const uint16_t segment = read_u16be(data + pos + 2);
        // The length counts its own two bytes but not the marker: a segment at 100 with length 12
        // ends at 114, where the next marker must stand.
        if (segment < 2 || pos + 2 + segment > length) {
            return -3;
        }
        if (code == kMarkerCod && info->cod_offset < 0) {
            info->cod_offset = pos;
        } else if (code == kMarkerQcd && info->qcd_offset < 0) {
            info->qcd_offset = pos;
        } else if (code == kMarkerCom && info->com_offset < 0) {
            info->com_offset = pos;
        }
        pos += 2 + segment;
    }
}

int64_t tile_components(const uint8_t* data, const MainHeaderInfo& info)
{
    // SIZ: marker, Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz, Csiz.
    const uint8_t* siz = data + info.siz_offset;
    // 38 is the segment length that just reaches the end of Csiz, the last field read here.
    if (read_u16be(siz + 2) < 38) {
        return -1;
    }
    const int64_t x_end = read_u32be(siz + 6);
    const int64_t y_end = read_u32be(siz + 10);
    const int64_t tile_width = read_u32be(siz + 22);
    const int64_t tile_height = read_u32be(siz + 26);
    const int64_t tile_x = read_u32be(siz + 30);
    const int64_t tile_y = read_u32be(siz + 34);
    if (tile_width == 0 || tile_height == 0) {
        return -1;
    }
    const int64_t across = ceil_div(std::max<int64_t>(x_end - tile_x, 0), tile_width);
    const int64_t down = ceil_div(std::max<int64_t>(y_end - tile_y, 0), tile_height);
    return across * down * read_u16be(siz + 38);
}

int64_t claimed_samples(const uint8_t* data, const MainHeaderInfo& info)
{
    // SIZ as above; Csiz components of Ssiz, XRsiz, YRsiz follow it.
    const uint8_t* siz = data + info.siz_offset;
    if (read_u16be(siz + 2) < 38 || read_u16be(siz + 2) < 38 + 3 * read_u16be(siz + 38)) {
        return -1;
    }
    const int32_t components = read_u16be(siz + 38);
    const int64_t x_end = read_u32be(siz + 6);
    const int64_t y_end = read_u32be(siz + 10);
    const int64_t x_origin = read_u32be(siz + 14);
    const int64_t y_origin = read_u32be(siz + 18);
    int64_t samples = 0;
    for (int32_t c = 0; c < components; ++c) {
        const int64_t x_step = siz[41 + 3 * c];
        const int64_t y_step = siz[42 + 3 * c];
        if (x_step == 0 || y_step == 0) {
            return -1;
        }
        samples += std::max<int64_t>(ceil_div(x_end, x_step) - ceil_div(x_origin, x_step), 0) *
                   std::max<int64_t>(ceil_div(y_end, y_step) - ceil_div(y_origin, y_step), 0);
    }
    return samples;
}

int64_t find_codestream_end(const uint8_t* data, int64_t length, int64_t first_sot)
{
    int64_t pos = first_sot;
    while (pos + 2 <= length) {
        const uint16_t code = read_u16be(data + pos);
        if (code == kMarkerEoc) {
            return pos + 2;
        }
        if (code != kMarkerSot || pos + 12 > length) {
            return -1;
        }
        // The tile-part length counts from the first byte of its SOT marker: a part at 200 of
        // length 1000 puts the next marker at 1200, and an EOC there gives 1202.
        const uint32_t part_length = read_u32be(data + pos + 6);
        if (part_length == 0) {
            return length;
        }
        // 12 bytes of SOT segment and 2 of SOD are the least a tile part holds; the minimum also
        // guarantees that the loop advances.
        if (part_length < 14) {
            return -1;
        }
        pos += part_length;
    }
    return -1;
}
