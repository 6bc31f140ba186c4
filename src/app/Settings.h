#pragma once
// status.ini: what is read at start-up and written at shutdown, in the file's
// order. IniRead/IniWrite are the two access routines with their own report
// labels; the whole file is read once and replaced atomically once.
#include "common/AppState.h"
#include "common/FailureReport.h"
#include "platform/ProfileFile.h"

#include <QString>
#include <QStringList>
#include <array>

namespace kestrune {

namespace sections {
inline const QString Volume = QStringLiteral("ボリューム");
inline const QString WindowInfo = QStringLiteral("ウィンドウ情報");
inline const QString PlayMethod = QStringLiteral("再生方法");
inline const QString WindowDisplay = QStringLiteral("ウィンドウ表示");
inline const QString StripWidths = QStringLiteral("曲情報表示幅");
inline const QString TagList = QStringLiteral("タグリスト");
} // namespace sections

// The strip's nine columns, in column order, by their keys in "曲情報表示幅".
inline const std::array<QString, 9> kStripWidthKeys = {
    QStringLiteral("SongName"), QStringLiteral("Artist"), QStringLiteral("Album"),
    QStringLiteral("year"), QStringLiteral("Comment"), QStringLiteral("Genre"),
    QStringLiteral("FileName"), QStringLiteral("FileSize"), QStringLiteral("FilePath")};

class SettingsFile {
public:
    SettingsFile(Reporter &reporter, QString path) : reporter_(reporter), path_(std::move(path)) {}

    // The value, or empty text. The file is read on the first call only.
    QString IniRead(const QString &section, const QString &key);
    // Whether the file holds the key (a missing key and an empty value both read as empty text).
    bool hasKey(const QString &section, const QString &key);
    // Sets the key in memory; commit() writes the file.
    void IniWrite(const QString &section, const QString &key, const QString &value);
    // Re-reads the file, so that what another program wrote meanwhile is kept.
    void beginWrite();
    // Replaces the file atomically. A file that cannot be written stays as it
    // was, without a message.
    bool commit();

    const QString &path() const { return path_; }
    void setPath(const QString &path) { path_ = path; loaded_ = false; }

private:
    Reporter &reporter_;
    QString path_;
    ProfileFile profile_;
    bool loaded_ = false;
};

// Start-up step 2: every read of the file's order but the strip widths. A value
// that does not fit its variable is reported through `formLoad` and leaves the
// variable as it was.
void readSettings(SettingsFile &file, FailureReport &formLoad, AppState &state, WindowGeometry &form1);

// Shutdown step 5: one IniWrite per key, in the file's order.
void writeSettings(SettingsFile &file, const AppState &state, const WindowGeometry &form1, int volumeSlider,
                   const QStringList &stripWidths);

} // namespace kestrune
