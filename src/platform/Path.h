#pragma once
// Paths are joined with one "/" between folder and name, also when the folder is "/".
#include <QString>

namespace kestrune {

inline QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

} // namespace kestrune
