#pragma once
// The application-state record: the settings every window reads and writes,
// owned by the main window and handed around by reference. Integers are 16-bit
// signed; places and sizes are in twips.
#include <QString>
#include <cstdint>

namespace kestrune {

using Int16 = std::int16_t;

struct WindowGeometry {
    Int16 Width = 0;
    Int16 Height = 0;
    Int16 Top = 0;
    Int16 Left = 0;
};

struct AppState {
    QString RepeatFile;        // "One", "All", "Rnd" or anything a user typed
    Int16 RepeatFileLoop = 0;
    QString RepeatFolder;
    Int16 RepeatFolderLoop = 0;
    Int16 Form1Hold = 0;
    Int16 Form2Hold = 0;
    Int16 volume = 0;          // as read at start-up; the slider moves on its own

    WindowGeometry Form2;      // Form2Width, Form2Height, Form2Top, Form2Left
    Int16 Form2Open = 0;
    WindowGeometry Form3;
    Int16 Form3Open = 0;
    WindowGeometry Form4;
    Int16 Form4Open = 0;

    // The tag editor's ten column widths, in its column order.
    Int16 TagFilePathW = 0;
    Int16 TagFileSizeW = 0;
    Int16 TagFileNameW = 0;
    Int16 TagSongNameW = 0;
    Int16 TagArtistW = 0;
    Int16 TagAlbumW = 0;
    Int16 TagWrittenYearW = 0;
    Int16 TagCommentW = 0;
    Int16 TagCategoryW = 0;
    Int16 TagVerW = 0;

    QString ExeDir;            // the executable's folder, no trailing separator
    QString WriteFileName;     // "status.ini"
    QString RootsList;         // "RootList.txt"
    // Where status.ini and RootList.txt live: ExeDir for a portable folder, the
    // user's configuration folder for an installed program.
    QString SettingsDir;
    const QString &settingsDir() const { return SettingsDir.isEmpty() ? ExeDir : SettingsDir; }
};

} // namespace kestrune
