#include "jpeg2000_threads.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "jpeg2000.h"

int32_t jpeg2000_threads()
{
    constexpr int32_t kMostThreads = 64;
    if (const char* asked = std::getenv("QVE_THREADS"); asked != nullptr) {
        int32_t count = 0;
        const char* end = asked + std::strlen(asked);
        const auto [stop, error] = std::from_chars(asked, end, count);
        if (error == std::errc{} && stop == end && count >= 1 && count <= kMostThreads) {
            return count;
        }
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online < 1 ? 1 : online > kMostThreads ? kMostThreads : static_cast<int32_t>(online);
}

int library_threads()
{
    const int32_t threads = jpeg2000_threads();
    return threads == 1 ? 0 : threads;
}
