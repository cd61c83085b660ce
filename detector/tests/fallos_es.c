/* Loaded with LD_PRELOAD into a program under test, this library makes one
 * rename or the writes to one file fail, and notes the calls that put files on
 * disk:
 *
 *   QVE_FALLA_RENAME=NAME     a rename whose new path ends in the file name NAME
 *                             fails with EIO (the file stays where it was)
 *   QVE_FALLA_ESCRITURA=NAME  write() to the file NAME, or to a hidden temporary
 *                             file for it (".NAME." followed by anything), fails
 *                             with ENOSPC, as on a full disk
 *   QVE_REGISTRO=FILE      every fsync, rename and link is appended to FILE as
 *                          one line: "fsync PATH", "rename FROM TO", "link FROM TO"
 *                          (fsync gives the absolute path of its descriptor)
 *
 * The tests use it on desmarca, marca and convertir to show what a failed rename
 * or write leaves behind, which cause is reported, and in which order data
 * reaches the disk. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char* file_name(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash != NULL ? slash + 1 : path;
}

/* The path of an open descriptor, or "". */
static void descriptor_path(int fd, char* path, size_t size)
{
    char where[64];
    snprintf(where, sizeof where, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(where, path, size - 1);
    path[length > 0 ? length : 0] = '\0';
}

static void note(const char* call, const char* first, const char* second)
{
    const char* log = getenv("QVE_REGISTRO");
    if (log == NULL) {
        return;
    }
    const int saved = errno;
    char line[3 * PATH_MAX];
    const int length = snprintf(line, sizeof line, "%s %s%s%s\n", call, first, second[0] != '\0' ? " " : "", second);
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && length > 0) {
        ssize_t ignored = write(fd, line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
        (void)ignored;
    }
    if (fd >= 0) {
        close(fd);
    }
    errno = saved;
}

int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (real == NULL) {
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    }
    const char* failing = getenv("QVE_FALLA_RENAME");
    if (failing != NULL && strcmp(file_name(to), failing) == 0) {
        errno = EIO;
        return -1;
    }
    const int result = real(from, to);
    if (result == 0) {
        note("rename", from, to);
    }
    return result;
}

int link(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (real == NULL) {
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
    }
    const int result = real(from, to);
    if (result == 0) {
        note("link", from, to);
    }
    return result;
}

int fsync(int fd)
{
    static int (*real)(int);
    if (real == NULL) {
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    }
    char path[PATH_MAX];
    descriptor_path(fd, path, sizeof path);
    const int result = real(fd);
    if (result == 0) {
        note("fsync", path, "");
    }
    return result;
}

ssize_t write(int fd, const void* data, size_t size)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (real == NULL) {
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    }
    const char* failing = getenv("QVE_FALLA_ESCRITURA");
    if (failing != NULL) {
        char path[PATH_MAX];
        descriptor_path(fd, path, sizeof path);
        const char* name = file_name(path);
        const size_t n = strlen(failing);
        if (strcmp(name, failing) == 0 || (name[0] == '.' && strncmp(name + 1, failing, n) == 0 && name[n + 1] == '.')) {
            errno = ENOSPC;
            return -1;
        }
    }
    return real(fd, data, size);
}
