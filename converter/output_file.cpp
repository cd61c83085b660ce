#include "output_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outputs open and not committed: removed at exit() and on the fatal signals below.
// The list changes only while those signals are blocked, so a handler always finds
// it whole.
OutputFile* pending = nullptr;

constexpr int kCleanedSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGXFSZ};

class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : kCleanedSignals) {
            sigaddset(&blocked, signal);
        }
        sigprocmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

mode_t current_umask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Where a chain of symbolic links ends, whether or not a file is there; the path
// itself when it is no link. Empty (errno set) for a link that cannot be read or
// after 40 links (a loop).
std::string follow_links(const std::string& path)
{
    std::string current = path;
    for (int links = 0; links < 40; ++links) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return current;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            return {};
        }
        target.resize(static_cast<size_t>(length));
        // A relative link is relative to the folder that holds it.
        const size_t slash = current.rfind('/');
        if (!target.empty() && target[0] != '/' && slash != std::string::npos) {
            target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    errno = ELOOP;
    return {};
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Writes a folder's entries to disk: 0, or the cause. File systems that cannot
// sync a folder (EINVAL) have nothing to write.
int sync_folder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return errno;
    }
    const int error = fsync(descriptor) == 0 || errno == EINVAL ? 0 : errno;
    ::close(descriptor);
    return error;
}

}  // namespace

void discard_pending_outputs()
{
    while (pending != nullptr) {
        pending->discard();
    }
}

void remove_pending_outputs_and_die(int signal)
{
    for (const OutputFile* output = pending; output != nullptr; output = output->next_) {
        unlink(output->temporary_.c_str());
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

namespace {

void install_clean_up()
{
    std::atexit(discard_pending_outputs);
    for (const int signal : kCleanedSignals) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        // A signal the caller ignores or handles stays as it is.
        if (action.sa_handler == SIG_DFL) {
            action.sa_handler = remove_pending_outputs_and_die;
            sigemptyset(&action.sa_mask);
            action.sa_flags = 0;
            sigaction(signal, &action, nullptr);
        }
    }
}

}  // namespace

OutputFile::~OutputFile()
{
    discard();
}

// The stream's writes, so that a failure is kept with the cause of the very call
// that failed: by the time the stream reports it, errno may hold another.
ssize_t OutputFile::write_to(void* output, const char* data, size_t size)
{
    auto* self = static_cast<OutputFile*>(output);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(self->descriptor_, data + written, size - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (self->write_error_ == 0) {
                self->write_error_ = n < 0 ? errno : ENOSPC;
            }
            break;
        }
        written += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(written);
}

int OutputFile::close_descriptor(void* output)
{
    auto* self = static_cast<OutputFile*>(output);
    const int result = ::close(self->descriptor_);
    self->descriptor_ = -1;
    return result;
}

// The stream over `descriptor`, which it owns from here; false (errno set) when
// none can be made.
bool OutputFile::open_stream(int descriptor)
{
    descriptor_ = descriptor;
    write_error_ = 0;
    const cookie_io_functions_t functions{nullptr, write_to, nullptr, close_descriptor};
    stream_ = fopencookie(this, "wb", functions);
    if (stream_ == nullptr) {
        const int error = errno;
        ::close(descriptor);
        descriptor_ = -1;
        errno = error;
        return false;
    }
    return true;
}

bool OutputFile::open(const char* target)
{
    discard();
    // Replace the file a symbolic link leads to, not the link.
    target_ = follow_links(target);
    if (target_.empty()) {
        return false;
    }
    mode_t mode = 0666 & ~current_umask();
    struct stat status {};
    if (stat(target_.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            const int descriptor = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
            return descriptor >= 0 && open_stream(descriptor);
        }
        // Only a file we could have written to in place.
        const int probe = ::open(target_.c_str(), O_WRONLY | O_NOCTTY);
        if (probe < 0) {
            return false;
        }
        ::close(probe);
        mode = status.st_mode & 07777;
    }

    static const bool cleaned_up = (install_clean_up(), true);
    (void)cleaned_up;

    // A hidden name in the target's own folder, so that the rename stays within one
    // file system.
    const size_t slash = target_.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string name = target_.substr(0, base) + "." + target_.substr(base) + ".XXXXXX";
    {
        const SignalsBlocked blocked;
        const int descriptor = mkstemp(name.data());
        if (descriptor < 0) {
            return false;
        }
        temporary_ = name;
        next_ = pending;
        if (pending != nullptr) {
            pending->previous_ = this;
        }
        pending = this;
        open_stream(descriptor);
    }
    // mkstemp makes the file private; give it the mode the target has or would get.
    if (stream_ == nullptr || fchmod(descriptor_, mode) != 0) {
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    return true;
}

bool OutputFile::commit()
{
    if (stream_ == nullptr) {
        errno = EBADF;
        return false;
    }
    int error = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) {
        error = write_error_ != 0 ? write_error_ : errno;
    } else if (!temporary_.empty() && fsync(descriptor_) != 0) {
        error = errno;
    }
    FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && !temporary_.empty()) {
        const std::string folder = folder_of(target_);
        error = sync_folder(folder);
        if (error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            error = errno;
        }
        if (error == 0) {
            // The new name on disk too; the target is complete whatever this gives.
            sync_folder(folder);
        }
    }
    const bool committed = error == 0;
    if (committed) {
        const SignalsBlocked blocked;
        unlink_from_pending();
        temporary_.clear();
    }
    discard();
    errno = committed ? 0 : error;
    return committed;
}

void OutputFile::discard()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        const SignalsBlocked blocked;
        unlink_from_pending();
        temporary_.clear();
    }
}

void OutputFile::unlink_from_pending()
{
    if (pending != this && previous_ == nullptr) {
        return;
    }
    if (previous_ != nullptr) {
        previous_->next_ = next_;
    } else {
        pending = next_;
    }
    if (next_ != nullptr) {
        next_->previous_ = previous_;
    }
    next_ = nullptr;
    previous_ = nullptr;
}
