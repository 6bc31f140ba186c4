/*
 * Reads and writes the settings file through SettingsFile, which holds one parsed ProfileFile in
 * memory and loads it from path_ on first use. readSettings pulls each key into the AppState
 * record and the main window's geometry. Each number is converted in its own FailureReport step,
 * so a bad value is reported and skipped. writeSettings puts every value back as text with
 * IniWrite, and nothing reaches the disk until commit(). beginWrite re-reads the file before the
 * writes, so commit saves the current file plus these values.
 */
#include "app/Settings.h"

#include "common/NumberText.h"

namespace kestrune {

// The load and the lookup run under the "IniRead(" label: a failure inside goes to reporter_ and
// result stays empty.
QString SettingsFile::IniRead(const QString &section, const QString &key)
{
    QString result;
    guarded(reporter_, QStringLiteral("IniRead("), [&] {
        // loaded_ is set only after load returns, so a load that throws is tried again on the next
        // call.
        if (!loaded_) {
            profile_ = ProfileFile::load(path_);
            loaded_ = true;
        }
        result = profile_.value(section, key);
    });
    return result;
}

// Unlike IniRead this runs without a guard, so a failure to load the file reaches the caller.
bool SettingsFile::hasKey(const QString &section, const QString &key)
{
    if (!loaded_) {
        profile_ = ProfileFile::load(path_);
        loaded_ = true;
    }
    return profile_.contains(section, key);
}

void SettingsFile::IniWrite(const QString &section, const QString &key, const QString &value)
{
    // Only the in-memory profile changes and nothing loads the file first. The write lands on
    // whatever profile_ holds from the last IniRead, hasKey or beginWrite.
    guarded(reporter_, QStringLiteral("IniWrite("), [&] { profile_.setValue(section, key, value); });
}

void SettingsFile::beginWrite()
{
    // Replaces the profile with the file's current contents even when it is already loaded. Any
    // IniWrite made before this call is dropped.
    profile_ = ProfileFile::load(path_);
    loaded_ = true;
}

// Saves profile_ as it stands; the result tells whether the file was replaced.
bool SettingsFile::commit() { return profile_.save(path_); }

namespace {

// Pairs the file with the report so each numeric key is read and converted in one call.
struct Reader {
    SettingsFile &file;
    FailureReport &report;

    void number(const QString &section, const QString &key, Int16 &target)
    {
        // The read is outside the step because IniRead reports its own failures. Only the
        // conversion is a step, so text that does not convert is reported and target keeps its
        // value.
        const QString text = file.IniRead(section, key);
        report.step([&] { target = readInt16(text); });
    }
    // Reads four keys made by appending Width, Height, Top and Left to the form name, in that
    // order: "Form2" gives Form2Width, Form2Height, Form2Top, Form2Left.
    void geometry(const QString &section, const QString &form, WindowGeometry &g)
    {
        number(section, form + QStringLiteral("Width"), g.Width);
        number(section, form + QStringLiteral("Height"), g.Height);
        number(section, form + QStringLiteral("Top"), g.Top);
        number(section, form + QStringLiteral("Left"), g.Left);
    }
};

QString num(Int16 v) { return QString::number(v); }

} // namespace

void readSettings(SettingsFile &file, FailureReport &formLoad, AppState &s, WindowGeometry &form1)
{
    Reader r{file, formLoad};
    using namespace sections;
    r.number(Volume, QStringLiteral("volome"), s.volume);

    // Form1's geometry goes to the separate form1 argument, while Form2 to Form4 land in the
    // record.
    r.geometry(WindowInfo, QStringLiteral("Form1"), form1);
    r.number(WindowInfo, QStringLiteral("Form1Hold"), s.Form1Hold);
    r.geometry(WindowInfo, QStringLiteral("Form2"), s.Form2);
    r.number(WindowInfo, QStringLiteral("Form2Hold"), s.Form2Hold);
    r.number(WindowInfo, QStringLiteral("Form2Open"), s.Form2Open);
    r.geometry(WindowInfo, QStringLiteral("Form3"), s.Form3);
    r.number(WindowInfo, QStringLiteral("Form3Open"), s.Form3Open);
    r.geometry(WindowInfo, QStringLiteral("Form4"), s.Form4);
    r.number(WindowInfo, QStringLiteral("Form4Open"), s.Form4Open);

    // The mode texts are taken as written, without a check; the dialog maps them to options later
    // and keeps text it does not know.
    s.RepeatFile = file.IniRead(PlayMethod, QStringLiteral("RepeatFile"));
    r.number(PlayMethod, QStringLiteral("RepeatFileLoop"), s.RepeatFileLoop);
    s.RepeatFolder = file.IniRead(PlayMethod, QStringLiteral("RepeatFolder"));
    r.number(PlayMethod, QStringLiteral("RepeatFolderLoop"), s.RepeatFolderLoop);

    // The second reads win.
    r.number(WindowDisplay, QStringLiteral("Form1Hold"), s.Form1Hold);
    r.number(WindowDisplay, QStringLiteral("Form2Hold"), s.Form2Hold);

    r.number(TagList, QStringLiteral("FilePath"), s.TagFilePathW);
    r.number(TagList, QStringLiteral("FileSize"), s.TagFileSizeW);
    r.number(TagList, QStringLiteral("FileName"), s.TagFileNameW);
    r.number(TagList, QStringLiteral("SongName"), s.TagSongNameW);
    r.number(TagList, QStringLiteral("Artist"), s.TagArtistW);
    r.number(TagList, QStringLiteral("Album"), s.TagAlbumW);
    r.number(TagList, QStringLiteral("year"), s.TagWrittenYearW);
    r.number(TagList, QStringLiteral("Comment"), s.TagCommentW);
    r.number(TagList, QStringLiteral("Genre"), s.TagCategoryW);
    r.number(TagList, QStringLiteral("Ver."), s.TagVerW);
}

void writeSettings(SettingsFile &f, const AppState &s, const WindowGeometry &form1, int volumeSlider,
                   const QStringList &stripWidths)
{
    using namespace sections;
    // The volume is written from the slider's position, not from s.volume, so what the slider
    // shows at shutdown is what the next start reads.
    f.IniWrite(Volume, QStringLiteral("volome"), QString::number(volumeSlider));

    // Uses the same key names and order as Reader::geometry, so each written key is one that
    // readSettings looks for.
    auto geometry = [&](const QString &form, const WindowGeometry &g) {
        f.IniWrite(WindowInfo, form + QStringLiteral("Width"), num(g.Width));
        f.IniWrite(WindowInfo, form + QStringLiteral("Height"), num(g.Height));
        f.IniWrite(WindowInfo, form + QStringLiteral("Top"), num(g.Top));
        f.IniWrite(WindowInfo, form + QStringLiteral("Left"), num(g.Left));
    };
    geometry(QStringLiteral("Form1"), form1);
    f.IniWrite(WindowInfo, QStringLiteral("Form1Hold"), num(s.Form1Hold));
    geometry(QStringLiteral("Form2"), s.Form2);
    f.IniWrite(WindowInfo, QStringLiteral("Form2Hold"), num(s.Form2Hold));
    f.IniWrite(WindowInfo, QStringLiteral("Form2Open"), num(s.Form2Open));
    geometry(QStringLiteral("Form3"), s.Form3);
    f.IniWrite(WindowInfo, QStringLiteral("Form3Open"), num(s.Form3Open));
    geometry(QStringLiteral("Form4"), s.Form4);
    f.IniWrite(WindowInfo, QStringLiteral("Form4Open"), num(s.Form4Open));

    f.IniWrite(PlayMethod, QStringLiteral("RepeatFile"), s.RepeatFile);
    f.IniWrite(PlayMethod, QStringLiteral("RepeatFileLoop"), num(s.RepeatFileLoop));
    f.IniWrite(PlayMethod, QStringLiteral("RepeatFolder"), s.RepeatFolder);
    f.IniWrite(PlayMethod, QStringLiteral("RepeatFolderLoop"), num(s.RepeatFolderLoop));

    // Form1Hold and Form2Hold are written under both sections with the same values, so the section
    // readSettings reads last agrees with the first.
    f.IniWrite(WindowDisplay, QStringLiteral("Form1Hold"), num(s.Form1Hold));
    f.IniWrite(WindowDisplay, QStringLiteral("Form2Hold"), num(s.Form2Hold));

    // Writes one key per strip column in kStripWidthKeys order. A list shorter than nine writes
    // empty text for the missing columns: four widths leave the last five keys empty. Entries past
    // nine are ignored.
    for (size_t i = 0; i < kStripWidthKeys.size(); ++i)
        f.IniWrite(StripWidths, kStripWidthKeys[i], i < size_t(stripWidths.size()) ? stripWidths[qsizetype(i)] : QString());

    f.IniWrite(TagList, QStringLiteral("FilePath"), num(s.TagFilePathW));
    f.IniWrite(TagList, QStringLiteral("FileSize"), num(s.TagFileSizeW));
    f.IniWrite(TagList, QStringLiteral("FileName"), num(s.TagFileNameW));
    f.IniWrite(TagList, QStringLiteral("SongName"), num(s.TagSongNameW));
    f.IniWrite(TagList, QStringLiteral("Artist"), num(s.TagArtistW));
    f.IniWrite(TagList, QStringLiteral("Album"), num(s.TagAlbumW));
    f.IniWrite(TagList, QStringLiteral("year"), num(s.TagWrittenYearW));
    f.IniWrite(TagList, QStringLiteral("Comment"), num(s.TagCommentW));
    f.IniWrite(TagList, QStringLiteral("Genre"), num(s.TagCategoryW));
    f.IniWrite(TagList, QStringLiteral("Ver."), num(s.TagVerW));
}

} // namespace kestrune
