/*
 * Settles how many threads the coder may use, from QVE_THREADS or else the processors online, and
 * spreads row loops over at most that many. The count is worked out afresh on each call.
 */
#include "jpeg2000_threads.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

#include "jpeg2000.h"

int32_t jpeg2000_threads()
{
    constexpr int32_t kMostThreads = 64;
    if (const char* asked = std::getenv("QVE_THREADS"); asked != nullptr) {
        int32_t count = 0;
        const char* end = asked + std::strlen(asked);
        const auto [stop, error] = std::from_chars(asked, end, count);
        // The whole text must be a number from 1 to 64: "8x", " 8" and "0" all fall through to the
        // processor count.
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

void for_rows_in_parallel(int64_t rows, const std::function<void(int64_t begin, int64_t end)>& work)
{
    // Below this a thread costs more than it saves.
    constexpr int64_t kRowsWorthAThread = 64;
    const int64_t parts = std::min<int64_t>(jpeg2000_threads(), rows / kRowsWorthAThread);
    // Zero rows still reach work once, as the empty range (0, 0).
    if (parts <= 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> helpers;
    // Part 0 is the caller's, so helpers begin where it ends: 200 rows on 4 threads make 3 parts,
    // split at 66 and 133.
    int64_t begin = rows / parts;
    for (int64_t part = 1; part < parts; ++part) {
        const int64_t end = rows * (part + 1) / parts;
        try {
            helpers.emplace_back(work, begin, end);
        } catch (const std::system_error&) {
            work(begin, end);
        }
        begin = end;
    }
    work(0, rows / parts);
    // Destroying a thread that is still joinable would end the program.
    for (std::thread& helper : helpers) {
        helper.join();
    }
}
