/*
 * Decides what plays after a file ends, on the advance timer's tick, and answers the same question
 * ahead of time for the Player's gapless join. Timer1_Timer marks the finished item blue, looks
 * for unplayed (black) items, resets marks when the file loop is on, and then replays, steps to
 * the next number, picks a random unplayed item or hands over to NextFolder. nextFileAhead repeats
 * that decision without side effects, so the two must be changed together. Every play goes through
 * playFrom, which writes Text1 and leaves out-of-range numbers and played items to
 * Player::PlayFile.
 */
#include "playback/PlayOrder.h"

#include "platform/Failure.h"
#include "platform/Path.h"
#include "common/FailureReport.h"
#include "common/NumberText.h"
#include "folders/FolderTreeModel.h"
#include "folders/PlayList.h"
#include "platform/RandomSource.h"
#include "playback/PlaybackText.h"
#include "playback/PlaybackView.h"
#include "playback/Player.h"
#include "playback/RandomPick.h"

#include <QTimer>

namespace kestrune {

bool holdsNumber(QStringView text)
{
    QString compact;
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n')
            compact += c;
    if (compact.startsWith(u'&'))
        return compact.size() > 2 && (compact[1].toUpper() == u'H' || compact[1].toUpper() == u'O');
    qsizetype i = 0;
    if (i < compact.size() && (compact[i] == u'+' || compact[i] == u'-'))
        ++i;
    if (i < compact.size() && compact[i] == u'.')
        ++i;
    // One sign and one leading dot may come before the first digit: "-.5" holds a number, "." and
    // "+" do not.
    return i < compact.size() && compact[i] >= u'0' && compact[i] <= u'9';
}

PlayOrder::PlayOrder(Player &player, PlayList &playList, FolderTreeModel &tree, PlaybackView &view,
                     QTimer &advanceTimer, AppState &state, ModalReporter &reporter, RandomSource &random,
                     std::function<void(int)> fileListMaking)
    : player_(player), playList_(playList), tree_(tree), view_(view), timer_(advanceTimer), state_(state),
      reporter_(reporter), random_(random), fileListMaking_(std::move(fileListMaking))
{
    // The Player keeps this callback with `this` captured, so the play order has to outlive every
    // queueNext call.
    player_.setNextAhead([this] { return nextFileAhead(); });
}

bool PlayOrder::isMode(const QString &mode, const char *word) const
{
    return mode.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool PlayOrder::text1Number(const QString &label, int *n)
{
    const QString text = view_.text1();
    if (!holdsNumber(text)) {
        reporter_.report(failureText(label, Failure::invalidValue()));
        return false;
    }
    *n = toInt16(leadingNumber(text));
    return true;
}

void PlayOrder::playFrom(const QString &text1)
{
    view_.setText1(text1);
    player_.PlayFile();
}

int PlayOrder::RandomFolder()
{
    return randomUnplayed(tree_.count(), [&](int k) { return tree_.mark(k) == PlayedMark::Black; }, random_.next());
}

void PlayOrder::Timer1_Timer()
{
    // While a box waits for the user, the next file waits too, at the timer's own pace.
    if (reporter_.showing()) {
        // The timer keeps running, so the tick comes back every kAdvancePaceMs until the box
        // closes.
        timer_.setInterval(Player::kAdvancePaceMs);
        return;
    }
    const QString label = QStringLiteral("Timer1_Timer(");
    guarded(reporter_, label, [&] {
        timer_.stop();
        player_.StopFile();
        PlayListModel &items = playList_.model();
        if (items.count() == 0) {
            NextFolder();
            return;
        }
        int n = 0;
        if (!text1Number(label, &n))
            return;
        // 0 (every item was already played) names no item: nothing to mark.
        if (n >= 1 && n <= items.count())
            items.setMark(n, PlayedMark::Blue);

        bool allPlayed = true;
        // In One mode the scan is skipped and allPlayed stays true, so the file loop setting alone
        // decides between replaying and moving on.
        if (!isMode(state_.RepeatFile, "One")) {
            for (int k = 1; k <= items.count(); ++k) {
                if (items.mark(k) == PlayedMark::Black) {
                    // A black item left means the folder is only partly played, so its node turns
                    // blue; 0 means no node is selected.
                    if (const int node = tree_.selectedNumber())
                        tree_.setMark(node, PlayedMark::Blue);
                    allPlayed = false;
                    break;
                }
            }
        }
        if (allPlayed && state_.RepeatFileLoop != 1) {
            NextFolder();
            return;
        }
        if (allPlayed) {
            for (int k = 1; k <= items.count(); ++k)
                items.setMark(k, PlayedMark::Black);
            if (const int node = tree_.selectedNumber())
                tree_.setMark(node, PlayedMark::Black);
            if (isMode(state_.RepeatFile, "One")) {
                player_.PlayFile();
                return;
            }
        }
        // A number past the end is left to PlayFile, which falls back to item 1: after item 3 of
        // 3, "4" plays item 1.
        if (isMode(state_.RepeatFile, "All"))
            playFrom(QString::number(n + 1));
        else if (isMode(state_.RepeatFile, "Rnd"))
            playFrom(QString::number(player_.RandomFile()));
        // Any other mode: playback ends here.
    });
}

QString PlayOrder::nextFileAhead() const
{
    // The tick's decision, step by step, without doing it.
    const PlayListModel &items = playList_.model();
    const int count = items.count();
    const QString text = view_.text1();
    if (count == 0 || !holdsNumber(text))
        return {};
    const int n = toInt16(leadingNumber(text));
    // The playing item n counts as played here, although the tick has not marked it blue yet.
    auto played = [&](int k) { return k == n || items.mark(k) != PlayedMark::Black; };
    bool allPlayed = true;
    if (!isMode(state_.RepeatFile, "One")) {
        for (int k = 1; k <= count && allPlayed; ++k)
            allPlayed = played(k);
    }
    int next = 0;
    bool cleared = false;
    if (allPlayed && state_.RepeatFileLoop != 1) {
        // Only the folder loop of "One" folder mode stays in this folder.
        const bool folderLoop = isMode(state_.RepeatFolder, "One")
                                && (state_.RepeatFolderLoop == 1 || state_.RepeatFolderLoop == -1);
        // A random pick can't be known ahead, so Rnd answers empty even when the folder starts
        // over.
        if (!folderLoop || isMode(state_.RepeatFile, "Rnd"))
            return {};
        cleared = true;
        next = 1;
    } else if (allPlayed) {
        cleared = true;
        if (isMode(state_.RepeatFile, "One"))
            next = n;
        else if (isMode(state_.RepeatFile, "All"))
            next = n + 1;
        else
            return {};
    } else if (isMode(state_.RepeatFile, "All")) {
        next = n + 1;
    } else {
        return {};
    }
    // PlayFile: a number past the list plays item 1; a played item or a
    // file of another kind is passed over, which the tick does itself.
    if (next > count || next <= 0)
        next = 1;
    // Without the marks reset, a played target is passed over by PlayFile, so no single file can
    // be named.
    if (!cleared && played(next))
        return {};
    const QString path = joinPath(playList_.CurrentFolder(), items.text(next));
    const DeviceKind kind = deviceFor(path);
    // Only files the device opens directly are handed over; unknown extensions and CD tracks go
    // the ordinary way.
    if (kind == DeviceKind::None || kind == DeviceKind::CdAudio)
        return {};
    return path;
}

void PlayOrder::NextFolder()
{
    int target = 0;
    if (isMode(state_.RepeatFolder, "One")) {
        // The folder loop starts the finished folder over; otherwise playback ends.
        if (state_.RepeatFolderLoop != 1 && state_.RepeatFolderLoop != -1)
            return;
        PlayListModel &items = playList_.model();
        for (int k = 1; k <= items.count(); ++k)
            items.setMark(k, PlayedMark::Black);
        playFrom(isMode(state_.RepeatFile, "Rnd") ? QString::number(player_.RandomFile()) : QStringLiteral("1"));
        return;
    }
    if (isMode(state_.RepeatFolder, "All")) {
        const int selected = tree_.selectedNumber();
        if (tree_.count() == 0 || selected == 0)
            return; // nothing to move on from
        // The last node wraps to node 1: with 5 nodes and node 5 selected, node 1 comes next.
        target = selected >= tree_.count() ? 1 : selected + 1;
    } else if (isMode(state_.RepeatFolder, "Rnd")) {
        target = RandomFolder();
        if (target == 0)
            return; // every folder played in this pass
    } else {
        return;
    }
    tree_.select(target);
    // The new folder is listed before playFrom so that Text1's number refers to its items.
    fileListMaking_(target);
    playFrom(isMode(state_.RepeatFile, "Rnd") ? QString::number(player_.RandomFile()) : QStringLiteral("1"));
}

void PlayOrder::back()
{
    const QString label = QStringLiteral("back_Click(");
    guarded(reporter_, label, [&] {
        int n = 0;
        if (!text1Number(label, &n))
            return;
        n -= 1;
        // Going back from item 1 wraps to the last item; a Text1 of 0 or less gives a negative
        // number, which PlayFile replaces with item 1 or a random one.
        if (n == 0)
            n = playList_.model().count();
        playFrom(QString::number(n));
    });
}

void PlayOrder::forward()
{
    const QString label = QStringLiteral("foward_Click(");
    guarded(reporter_, label, [&] {
        int n = 0;
        if (!text1Number(label, &n))
            return;
        n += 1;
        // Only exactly count+1 wraps to 1; larger numbers are left to PlayFile's fallback.
        if (n == playList_.model().count() + 1)
            n = 1;
        playFrom(QString::number(n));
    });
}

void PlayOrder::Text1_KeyDown(int keyCode)
{
    guarded(reporter_, QStringLiteral("Text1KeyDown("), [&] {
        if (keyCode == 13)
            player_.PlayFile();
    });
}

} // namespace kestrune
