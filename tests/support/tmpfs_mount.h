// TmpfsMount: a small tmpfs mounted on a folder for the life of the object, for tests that need
// a full disk or a read-only one. Mounting needs root, as the tests have in CI; mounted() says
// whether it worked, so a test can skip where it cannot. Main thread.
#pragma once

#include <QDir>
#include <QFile>

#include <sys/mount.h>

namespace luma::test {

class TmpfsMount {
public:
    TmpfsMount(const QString& path, const QByteArray& size) : path_(QFile::encodeName(path)), size_(size)
    {
        QDir().mkpath(path);
        mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", 0, ("size=" + size_).constData()) == 0;
    }
    ~TmpfsMount()
    {
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    // From now on nothing on it can be written, not even by root.
    bool make_read_only()
    {
        return ::mount("tmpfs", path_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, ("size=" + size_).constData()) == 0;
    }

private:
    QByteArray path_;
    QByteArray size_;
    bool mounted_ = false;
};

} // namespace luma::test
