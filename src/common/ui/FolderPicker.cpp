#include "common/ui/FolderPicker.h"

#include "platform/FileSystem.h"

#include <QDir>
#include <QFileDialog>

namespace kestrune {

QString DialogFolderPicker::pickFolder(QWidget *owner)
{
    QString path = QFileDialog::getExistingDirectory(owner, QStringLiteral("フォルダを選択してください。"), QDir::homePath(),
                                                     QFileDialog::ShowDirsOnly);
    // Absolute, and without a final separator except at "/".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // The dialog shows names that are not UTF-8 with U+FFFD: find the folder's own name.
    return pathFromQt(path);
}

} // namespace kestrune
