#pragma once
// Files for the tag editor's tests: audio-like bodies with or without an
// ID3v1 tag, a model checker, and a way to make writes to read-only files
// really fail while the tests run as root.
#include "tags/ID3Module.h"

#include <QAbstractItemModelTester>
#include <QByteArray>
#include <QString>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstring>
#include <memory>

namespace kestrune::test {

struct TagText {
    QString title, artist, album, year, comment;
    quint8 genre = 0;
};

// `size` bytes of body, then the tag's 128 bytes.
inline QByteArray tagged(int size, const QString &title, const QString &artist = {}, const QString &album = {},
                         const QString &year = {}, const QString &comment = {}, quint8 genre = 0)
{
    const TagText t{title, artist, album, year, comment, genre};
    QByteArray bytes(size, 'x');
    bytes += "TAG";
    bytes += FitBytes(t.title, 30);
    bytes += FitBytes(t.artist, 30);
    bytes += FitBytes(t.album, 30);
    bytes += FitBytes(t.year, 4);
    bytes += FitBytes(t.comment, 30);
    bytes += char(t.genre);
    return bytes;
}

inline QByteArray untagged(int size) { return QByteArray(size, 'y'); }

inline std::unique_ptr<QAbstractItemModelTester> checkModel(QAbstractItemModel *model)
{
    return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
}

// While it lives, this thread has no right to override file permissions
// (as root it would write a read-only file anyway). Not root: nothing to drop.
class WithoutOverride {
public:
    WithoutOverride()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct data[2];
        std::memcpy(data, saved_, sizeof data);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            data[cap / 32].effective &= ~(1u << (cap % 32));
        active_ = ::syscall(SYS_capset, &header_, data) == 0;
    }
    ~WithoutOverride()
    {
        if (active_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    bool active() const { return active_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

} // namespace kestrune::test
