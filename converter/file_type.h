// The image formats convertir tells apart by file name extension.
#pragma once

enum class FileType { unknown, bmp, jpg, j2k, jp2, png };

// The type named by the path's extension (from its last dot on, in any ASCII letter
// case); FileType::unknown for any other extension or no dot at all.
FileType file_type_of(const char* path);
