// Where a safe Write keeps what the servo held before it changes: the core
// needs only somewhere to put an image. Native programs give it the user's
// backup folder (backups/BackupStore); tests give it a fake.
#pragma once

#include "outcomes.h"

#include "base/error.h"
#include "params/parameter_image.h"

#include <string>

namespace servoprog {

// Its message is the text for the user.
using BackupError = ErrorOf<ErrorKind::Backup>;

// Where the user finds a kept backup again (a file's path).
struct KeptBackup {
    std::string location;
};

class BackupPort {
public:
    virtual ~BackupPort() = default;
    // Keeps the whole of `image`, read from `servo` just now, whole or not at
    // all. Throws BackupError when it cannot: then nothing is written.
    virtual KeptBackup keep(const ParameterImage& image, const ServoInfo& servo) = 0;
};

}  // namespace servoprog
