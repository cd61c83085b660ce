// An output file that appears only when it is complete.
//
// The data goes to a new temporary file beside the target; commit() renames it over
// the target, discard() removes it. A run that fails, or that ends through exit()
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
// An existing target keeps its permission bits and a symbolic link keeps pointing to
// the file it names, which is the one replaced. A target that is not a regular file
// (a device, a pipe) is written in place, since it cannot be replaced by renaming.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // true and a stream open for binary writing; false (errno set) when the target
    // could not be opened for writing or no temporary file can be made beside it.
    bool open(const char* target);

    // The stream to write to; null when not open.
    FILE* stream() const { return stream_; }

    // true when all the data reached the file and the target now holds it; false
    // (errno set) otherwise, with the temporary file removed and the target untouched.
    bool commit();

    // Closes and removes the temporary file, leaving the target untouched; does
    // nothing when not open.
    void discard();

private:
    friend void discard_pending_outputs();
    friend void remove_pending_outputs_and_die(int signal);
    void unlink_from_pending();

    FILE* stream_ = nullptr;
    std::string target_;
    std::string temporary_;  // empty when writing in place
    OutputFile* next_ = nullptr;
    OutputFile* previous_ = nullptr;
};
