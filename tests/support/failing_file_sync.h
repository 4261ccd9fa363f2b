// Every flush to disk fails with EIO ("Input/output error") for as long as
// the object lives, standing in for a disk that loses what it was given.
#pragma once

#include "base/safe_file.h"

#include <cerrno>

namespace servoprog::testing_support {

class FailingFileSync {
public:
    FailingFileSync() {
        setFileSyncForTesting([](int) {
            errno = EIO;
            return -1;
        });
    }
    FailingFileSync(const FailingFileSync&) = delete;
    FailingFileSync& operator=(const FailingFileSync&) = delete;
    ~FailingFileSync() { setFileSyncForTesting(nullptr); }
};

}  // namespace servoprog::testing_support
