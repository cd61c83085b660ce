// An output file that appears only when it is complete.
//
// The data goes to a new temporary file beside the target; commit() writes it to
// disk (fsync), then the folder's entries, renames it over the target and writes
// the folder again, so that a power cut never leaves an empty or partial file under
// the target's name; discard() removes it. A run that fails, or that ends through exit()
// before committing (a library's fatal error handler, say), leaves the target as it
// was, or absent, and no temporary file behind. Reading the target while writing
// it (the same path for input and output) therefore works too.
//
//     OutputFile output;
//     if (!output.open(path)) { ...report, status 1... }
//     ...write to output.stream()...
//     if (failed) { output.discard(); ... }      // or just let it go out of scope
//     if (!output.commit()) { ...report a write failure... }
//
// The temporary file is also removed when the program is ended by SIGHUP, SIGINT,
// SIGTERM or SIGXFSZ (a file size limit), unless the program handles or ignores them.
//
// An existing target keeps its permission bits. A symbolic link, or a chain of them,
// keeps pointing where it did: the file at its end is the one replaced, or created
// when the link dangles. A target that is not a regular file (a device, a pipe) is
// written in place, since it cannot be replaced by renaming.
//
// A write that fails is remembered with its own cause, which commit() then gives in
// errno, whatever calls came between.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // true and a stream open for binary writing; false (errno set) when the target
    // could not be opened for writing, no temporary file can be made beside it, or
    // its symbolic links loop (ELOOP).
    bool open(const char* target);

    // The stream to write to; null when not open.
    FILE* stream() const { return stream_; }

    // true when all the data reached the disk and the target now holds it; false
    // (errno: the cause of the first failed write, or of the failed flush, sync or
    // rename) otherwise, with the temporary file removed and the target untouched.
    bool commit();

    // Closes and removes the temporary file, leaving the target untouched; does
    // nothing when not open.
    void discard();

private:
    friend void discard_pending_outputs();
    friend void remove_pending_outputs_and_die(int signal);
    static ssize_t write_to(void* output, const char* data, size_t size);
    static int close_descriptor(void* output);
    bool open_stream(int descriptor);
    void unlink_from_pending();

    FILE* stream_ = nullptr;
    int descriptor_ = -1;
    int write_error_ = 0;  // errno of the first write that failed
    std::string target_;
    std::string temporary_;  // empty when writing in place
    OutputFile* next_ = nullptr;
    OutputFile* previous_ = nullptr;
};
