#pragma once
// A fresh folder for one test, removed afterwards.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kestrune::test {

class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    // Writes bytes to a file in the folder (sub-folders made as needed); returns its path.
    QString write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir dir_;
};

} // namespace kestrune::test
