// Marker-level view of a JPEG 2000 code stream: the main header's segments and
// the tile-part chain that ends in the end-of-code-stream marker. The coding
// itself is OpenJPEG's; this is what the converter checks and mends around it.
#pragma once

#include <cstdint>

#include "byte_order.h"

constexpr uint16_t kMarkerSoc = 0xFF4F;  // start of code stream
constexpr uint16_t kMarkerSiz = 0xFF51;  // image and tile size
constexpr uint16_t kMarkerCod = 0xFF52;  // coding style default
constexpr uint16_t kMarkerQcd = 0xFF5C;  // quantisation default
constexpr uint16_t kMarkerQcc = 0xFF5D;  // quantisation of one component
constexpr uint16_t kMarkerCom = 0xFF64;  // comment
constexpr uint16_t kMarkerSot = 0xFF90;  // start of tile part
constexpr uint16_t kMarkerEoc = 0xFFD9;  // end of code stream

struct MainHeaderInfo {
    int64_t end;         // offset of the first SOT marker
    int64_t siz_offset;  // offset of the SIZ marker
    int64_t cod_offset;  // offset of the COD marker, -1 when absent
    int64_t qcd_offset;  // offset of the QCD marker, -1 when absent
    int64_t com_offset;  // offset of the first COM marker, -1 when absent
};

// 0 and *info filled; -3 the data ends inside the main header; -4 a byte pair that
// is not a marker, or a marker not allowed in the main header, where one is expected.
int scan_main_header(const uint8_t* data, int64_t length, MainHeaderInfo* info);

// Tiles times components of the image size segment at info.siz_offset, or -1 when
// the segment is too short to tell or its tile size is 0.
int64_t tile_components(const uint8_t* data, const MainHeaderInfo& info);

// Samples of all components together that the image size segment at
// info.siz_offset claims, or -1 when the segment is too short to tell or a step is 0.
int64_t claimed_samples(const uint8_t* data, const MainHeaderInfo& info);

// Offset just past the end-of-code-stream marker, reached by following the tile-part
// lengths from `first_sot`; `length` when a tile part runs to the end of the data;
// -1 when the chain is broken.
int64_t find_codestream_end(const uint8_t* data, int64_t length, int64_t first_sot);
