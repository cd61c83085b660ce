// Stand-in for the JPEG 2000 coder until it joins this build: encoding always fails
// (nothing written, status 1) and reading always gives -1.
#include "jpeg2000.h"

int encode_jpeg2000(const PlanarImage*, uint8_t*, int32_t, const Jpeg2000Params*)
{
    return 0;
}

int read_jpeg2000_file(FILE*, PlanarImage**)
{
    return -1;
}
