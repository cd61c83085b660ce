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

bool OutputFile::open(const char* target)
{
    discard();
    target_ = target;
    mode_t mode = 0666 & ~current_umask();
    struct stat status {};
    if (stat(target, &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            stream_ = std::fopen(target, "wb");
            return stream_ != nullptr;
        }
        // Replace the file a symbolic link names, not the link, and only a file we
        // could have written to in place.
        char resolved[PATH_MAX];
        if (realpath(target, resolved) == nullptr) {
            return false;
        }
        const int probe = ::open(resolved, O_WRONLY | O_NOCTTY);
        if (probe < 0) {
            return false;
        }
        ::close(probe);
        target_ = resolved;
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
        stream_ = fdopen(descriptor, "wb");
        if (stream_ == nullptr) {
            ::close(descriptor);
        }
    }
    // mkstemp makes the file private; give it the mode the target has or would get.
    if (stream_ == nullptr || fchmod(fileno(stream_), mode) != 0) {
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
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    int error = errno;
    FILE* stream = stream_;
    stream_ = nullptr;
    const bool closed = std::fclose(stream) == 0;
    if (!closed && flushed) {
        error = errno;
    }
    bool committed = flushed && closed;
    if (committed && !temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = errno;
        committed = false;
    }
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
