#pragma once
// What a folder node or play-list item shows beyond its text. The models keep
// the state (played mark, picture); the window side turns it into a colour and
// a picture through an ItemLook, so the models need no graphics.
#include <QVariant>
#include <cstdint>

namespace kestrune {

// The played mark: a new item has the view's default colour, which is neither
// mark; black is "not played in this pass", blue "played".
enum class PlayedMark : std::uint8_t { Default = 0, Black = 1, Blue = 2 };

// Node pictures: 1 blue ball (collapsed), 2 red ball (expanded); the selected
// node always shows 3, the yellow ball.
enum NodePicture : int { kPictureCollapsed = 1, kPictureExpanded = 2, kPictureSelected = 3 };

// Roles beyond Qt's: the state itself, for logic and tests.
enum ItemRole : int {
    MarkRole = Qt::UserRole + 1,     // int(PlayedMark)
    PictureRole,                     // 1 or 2
    SelectedPictureRole,             // always 3
    NumberRole,                      // node or item number, from 1
};

class ItemLook {
public:
    virtual ~ItemLook() = default;
    // Qt::ForegroundRole for a mark: a colour, or nothing for the default.
    virtual QVariant foreground(PlayedMark mark) const = 0;
    // Qt::DecorationRole for a picture (its selected form is picture 3).
    virtual QVariant decoration(int picture) const = 0;
};

} // namespace kestrune
