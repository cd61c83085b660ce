#include "file_type.h"

#include <cstring>
#include <strings.h>

FileType file_type_of(const char* path)
{
    // The last dot of the whole path: a dot in a folder name counts when the file
    // name has none, which then never matches.
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) {
        return FileType::unknown;
    }
    static const struct {
        const char* extension;
        FileType type;
    } known[] = {
        {".bmp", FileType::bmp},
        {".jpg", FileType::jpg},
        {".j2k", FileType::j2k},
        {".jp2", FileType::jp2},
        {".png", FileType::png},
    };
    for (const auto& entry : known) {
        if (strcasecmp(dot, entry.extension) == 0) {
            return entry.type;
        }
    }
    return FileType::unknown;
}
