// How many threads OpenJPEG works with (jpeg2000_threads() in jpeg2000.h), in the
// library's own count.
#pragma once

// 0 for one thread, the calling one (a pool of one would only hand the work to a
// second thread and wait), otherwise jpeg2000_threads().
int library_threads();
