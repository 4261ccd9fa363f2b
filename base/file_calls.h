// The file-system calls of the safe writer (safe_file.h) that differ by
// platform: Linux has them as they are; a WebAssembly module, whose files
// live in its own memory (emscripten's file system), lacks renameat2 and a
// working mkostemp, and starts with a umask that takes every right away.
#pragma once

#include <sys/types.h>

namespace servoprog {

// As mkostemp(): replaces the "XXXXXX" that ends `pattern` and creates that
// file, new, read-write for its owner only; `flags` as open() takes them
// (O_CLOEXEC). Returns the descriptor, or -1 with errno set.
int createTemporaryFile(char* pattern, int flags);

// The rights a file made now would get: 0666 less the process's umask.
// Reading the umask changes it for a moment: call this once, before threads.
mode_t newFileMode();

// Renames `from` to `to` unless something (a file, a folder, a link) already
// stands under `to`; then nothing changes and errno is EEXIST. The check and
// the rename are one step, so of two callers only one wins a name. Returns 0,
// or -1 with errno set, as rename() does.
int renameNoReplace(const char* from, const char* to);

}  // namespace servoprog
