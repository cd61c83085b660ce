// The threads of JPEG 2000 coding (jpeg2000_threads() in jpeg2000.h): OpenJPEG's
// count of them, and our own copies of planes spread over them.
#pragma once

#include <cstdint>
#include <functional>

// 0 for one thread, the calling one (a pool of one would only hand the work to a
// second thread and wait), otherwise jpeg2000_threads().
int library_threads();

// work(begin, end) over consecutive parts of the rows [0, rows), one part for each
// of jpeg2000_threads() threads (the caller's among them), and returns when all are
// done; a few rows, or a thread that cannot be started, stay with the caller. The
// parts must not share what they write.
void for_rows_in_parallel(int64_t rows, const std::function<void(int64_t begin, int64_t end)>& work);
