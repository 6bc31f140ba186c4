#pragma once
// The windows' side of playback, recorded: Text1, the position slider and
// texts, the strip's one row and the file list's title.
#include "playback/PlaybackView.h"

#include "platform/RandomSource.h"

#include <QStringList>
#include <vector>
#include <algorithm>

namespace kestrune::test {

class FakePlaybackView : public PlaybackView {
public:
    QString text1() const override { return text1_; }
    void setText1(const QString &t) override { text1_ = t; }
    int positionValue() const override { return value; }
    int positionMaximum() const override { return maximum; }
    // The slider takes values between 0 and its maximum.
    void setPositionValue(int v) override { value = std::clamp(v, 0, maximum); }
    void setPositionMaximum(int m) override
    {
        maximum = m;
        value = std::min(value, m);
    }
    void showPositionText(const QString &t) override { positionText = t; }
    void clearStrip() override { strip.clear(); }
    void addStripRow(const QString &title) override { strip = QStringList{title}; }
    void setStripCell(int column, const QString &t) override
    {
        while (strip.size() < column)
            strip << QString();
        strip[column - 1] = t;
    }
    void setListTitle(const QString &t) override { listTitle = t; }

    QString text1_ = QStringLiteral("1");
    int value = 0;
    int maximum = 10;
    QString positionText = QStringLiteral("/");
    QStringList strip;
    QString listTitle;
};

// A random source that gives the draws it was handed, then 0.
class FixedRandom : public RandomSource {
public:
    explicit FixedRandom(std::vector<double> draws = {}) : draws_(std::move(draws)) {}
    double next() override
    {
        if (i_ < draws_.size())
            return draws_[i_++];
        return 0.0;
    }

private:
    std::vector<double> draws_;
    size_t i_ = 0;
};

} // namespace kestrune::test
