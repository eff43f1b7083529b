#pragma once

// The fake shell rewrites its state file after every script, also one that only reads, and a
// test rewrites it when its user picks a picture. Each holds this lock from reading the file
// to writing it back, or one of the two would write over the other's change.

#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillhaven::testing {

class ShellStateLock {
public:
    explicit ShellStateLock(const QString& statePath)
        : descriptor_(::open(QFile::encodeName(statePath + QStringLiteral(".lock")).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (descriptor_ >= 0) {
            while (::flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~ShellStateLock() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    ShellStateLock(const ShellStateLock&) = delete;
    ShellStateLock& operator=(const ShellStateLock&) = delete;

private:
    int descriptor_;
};

}  // namespace quillhaven::testing
