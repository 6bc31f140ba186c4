#pragma once
// Playback's view of the windows: Text1, the position slider and texts, the
// now-playing strip and the file list window's labels. Outside text is shown
// as plain text everywhere.
#include "playback/PlaybackView.h"

namespace kestrune {

class Form1;

class Form1PlaybackView : public PlaybackView {
public:
    explicit Form1PlaybackView(Form1 &form) : form_(form) {}
    QString text1() const override;
    void setText1(const QString &text) override;
    int positionValue() const override;
    int positionMaximum() const override;
    void setPositionValue(int value) override;
    void setPositionMaximum(int maximum) override;
    void showPositionText(const QString &text) override;
    void clearStrip() override;
    void addStripRow(const QString &title) override;
    void setStripCell(int column, const QString &text) override;
    void setListTitle(const QString &title) override;

private:
    Form1 &form_;
};

} // namespace kestrune
