/*
 * Replaces a stream's default buffer with a static one through setvbuf, which must precede any
 * other operation on the stream.
 */
#include "stream_buffers.h"

namespace {

constexpr size_t kStreamBuffer = 256 * 1024;
char input_buffer[kStreamBuffer];
char output_buffer[kStreamBuffer];

}  // namespace

void buffer_input_stream(FILE* stream)
{
    std::setvbuf(stream, input_buffer, _IOFBF, kStreamBuffer);
}

void buffer_output_stream(FILE* stream)
{
    std::setvbuf(stream, output_buffer, _IOFBF, kStreamBuffer);
}
