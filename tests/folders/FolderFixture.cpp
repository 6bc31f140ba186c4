/*
 * Builds folder fixtures on disk. While a WithoutFileRights lives, it takes the rights that
 * override file permissions out of the calling thread's effective capability set. The constructor
 * saves both halves of that set first, and the destructor restores them only when the drop
 * succeeded.
 */
#include "FolderFixture.h"

#include <QDir>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrune::test {

void makeTree(const TempDir &dir, const QStringList &entries)
{
    for (const QString &e : entries) {
        if (e.endsWith(u'*'))
            dir.write(e.chopped(1), QByteArray());
        else
            QDir().mkpath(dir.file(e));
    }
}

namespace {
bool capabilities(__user_cap_data_struct data[2], bool set)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}
} // namespace

WithoutFileRights::WithoutFileRights()
{
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false))
        return;
    saved_[0] = data[0].effective;
    saved_[1] = data[1].effective;
    // Both capability numbers are below 32, so clearing them in data[0] is enough.
    const unsigned rights = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective &= ~rights;
    dropped_ = capabilities(data, true);
}

WithoutFileRights::~WithoutFileRights()
{
    if (!dropped_)
        return;
    __user_cap_data_struct data[2] = {};
    if (capabilities(data, false)) {
        data[0].effective = saved_[0];
        data[1].effective = saved_[1];
        capabilities(data, true);
    }
}

} // namespace kestrune::test
