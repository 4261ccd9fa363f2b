#include "file_calls.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace servoprog {

int createTemporaryFile(char* pattern, int flags) { return ::mkostemp(pattern, flags); }

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int renameNoReplace(const char* from, const char* to) {
    int result = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        // A file system without the no-replace rename: a hard link refuses
        // an existing name just as well.
        result = ::link(from, to);
        if (result == 0) ::unlink(from);
    }
    return result;
}

}  // namespace servoprog
