#include "file_calls.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>

// The module's files are in its own memory, which no other process sees, and
// the module runs on one thread: nothing can come between a look and the
// step that follows it.
namespace servoprog {

int createTemporaryFile(char* pattern, int flags) {
    const std::size_t length = std::strlen(pattern);
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    static std::minstd_rand names(std::random_device{}());
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = length - 6; i < length; ++i) pattern[i] = kLetters[names() % (sizeof kLetters - 1)];
        const int fd = ::open(pattern, flags | O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The module's umask starts out as 0777, no system's default: a new file
// gets what a Linux user's usually would.
mode_t newFileMode() { return 0644; }

int renameNoReplace(const char* from, const char* to) {
    struct stat existing {};
    if (::lstat(to, &existing) == 0) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(from, to);
}

}  // namespace servoprog
