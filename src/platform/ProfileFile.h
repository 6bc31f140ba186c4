#pragma once
// A profile (.ini) file held in memory, with the matching rules of Windows'
// profile-file functions: section and key names match without regard to letter
// case, blanks around names and values are dropped, a value enclosed in matching
// quotation marks loses them, the first of duplicate sections or keys wins, and a
// value is cut to 1023 bytes. Setting a key rewrites only that key's line, in
// CP932; every other line keeps its bytes, whatever their encoding (a line is
// matched as UTF-8 when it is valid UTF-8, else as CP932). Lines the program
// writes end in CR LF.
#include <QByteArray>
#include <QString>
#include <vector>

namespace kestrune {

class ProfileFile {
public:
    static constexpr int kValueLimit = 1023; // bytes, as the 1024-byte read buffer holds

    ProfileFile() = default;
    explicit ProfileFile(const QByteArray &bytes) { parse(bytes); }

    // Reads the file; a missing or unreadable file gives an empty profile.
    static ProfileFile load(const QString &path);

    void parse(const QByteArray &bytes);
    QByteArray bytes() const;

    // The value, or empty text when the section or key is missing.
    QString value(const QString &section, const QString &key) const;
    // Whether the section holds the key, with any value.
    bool contains(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    // Replaces the file atomically (see AtomicFile.h). False when it cannot be
    // written; the old file then stays as it was.
    bool save(const QString &path) const;

private:
    struct Line {
        QByteArray raw;      // without its line end
        QByteArray ending;   // "\r\n", "\n", "\r" or empty for the last line
        QString text;        // decoded, for matching
    };
    int findSection(const QString &section) const;          // index of the [section] line, or -1
    int findKey(int sectionLine, const QString &key) const;  // index of the key line, or -1
    int sectionEnd(int sectionLine) const;                   // index just past its last non-blank line

    std::vector<Line> lines_;
};

} // namespace kestrune
