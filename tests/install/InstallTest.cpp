// `cmake --install` into a folder whose name needs quoting: the program, its
// icon in every size, and a desktop file that starts exactly that program.
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {

QSize pngSize(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    return {int(qFromBigEndian<quint32>(head.constData() + 16)), int(qFromBigEndian<quint32>(head.constData() + 20))};
}

// The desktop file's unquoting of one Exec argument.
QString unquoteExec(QString exec)
{
    exec.replace(QStringLiteral("\\\\"), QStringLiteral("\\")); // the value's own escapes
    if (!exec.startsWith(u'"'))
        return exec;
    QString out;
    for (qsizetype i = 1; i + 1 < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 2 < exec.size())
            ++i;
        out += exec[i];
    }
    return out;
}

} // namespace

TEST(Install, PutsTheProgramItsIconAndItsDesktopFileIntoOneFolder)
{
    test::TempDir dir;
    const QString prefix = dir.file(QStringLiteral("My Music $player"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KESTRUNE_CMAKE), {QStringLiteral("--install"), QStringLiteral(KESTRUNE_BUILD_DIR),
                                             QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();

    const QFileInfo exe(prefix + QStringLiteral("/kestrune"));
    EXPECT_TRUE(exe.isFile() && exe.isExecutable());
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/kestrune.png").arg(prefix).arg(size);
        EXPECT_EQ(pngSize(png), QSize(size, size)) << png.toStdString();
    }

    QFile desktop(prefix + QStringLiteral("/kestrune.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(desktop.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nCategories=AudioVideo;Audio;Player;\n")));
    const auto exec = QRegularExpression(QStringLiteral("\nExec=([^\n]*)\n")).match(text);
    ASSERT_TRUE(exec.hasMatch());
    EXPECT_EQ(unquoteExec(exec.captured(1)), exe.filePath()) << exec.captured(1).toStdString();
    const auto icon = QRegularExpression(QStringLiteral("\nIcon=([^\n]*)\n")).match(text);
    ASSERT_TRUE(icon.hasMatch());
    EXPECT_EQ(pngSize(icon.captured(1)), QSize(256, 256)) << icon.captured(1).toStdString();
}
