#pragma once
// What playback shows and reads on the windows: the file number Text1, the
// position slider and its texts, the now-playing strip and the file list's
// title label. The main window implements it; tests hand in a recorder.
#include <QString>

namespace kestrune {

class PlaybackView {
public:
    virtual ~PlaybackView() = default;
    virtual QString text1() const = 0;
    virtual void setText1(const QString &text) = 0;
    virtual int positionValue() const = 0;
    virtual int positionMaximum() const = 0;
    virtual void setPositionValue(int value) = 0;
    virtual void setPositionMaximum(int maximum) = 0;
    // Label5 and the file list window's Label2.
    virtual void showPositionText(const QString &text) = 0;
    // The strip: removed rows, then one row, then its cells for columns 2 to 9.
    virtual void clearStrip() = 0;
    virtual void addStripRow(const QString &title) = 0;
    virtual void setStripCell(int column, const QString &text) = 0;
    // The file list window's Label1.
    virtual void setListTitle(const QString &title) = 0;
};

} // namespace kestrune
