#pragma once
// The main window. Its load is the start-up sequence and its close the shutdown
// sequence; it owns the application-state record. Controls carry their names
// as member names and object names. Logic lives in the core library.
#include "common/AppState.h"
#include "app/ui/Form1PlaybackView.h"
#include "common/ModalReporter.h"
#include "app/Platform.h"
#include "app/Settings.h"
#include "volume/VolModule.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class QTreeView;
class QTreeWidget;

namespace kestrune {

class BallLook;
class Environment;
class FolderPicker;
class FolderTreeModel;
class Form2;
class Form3;
class Form4;
class MediaDevice;
class Mixer;
class PlayList;
class Player;
class PlayOrder;
class FolderCommands;
class Reporter;
class TaskTrayIcon;
class UpDown;

class Form1 : public QWidget {
    Q_OBJECT
public:
    // With no stored size (a first start) the window opens large enough for
    // every control; the design size (7095 x 5520) leaves 環境設定 and コ目のFile cut off.
    static constexpr int kFirstStartWidth = 7500;
    static constexpr int kFirstStartHeight = 6000;
    static constexpr int kVersionMajor = KESTRUNE_VERSION_MAJOR;
    static constexpr int kVersionMinor = KESTRUNE_VERSION_MINOR;

    // The program's start-up (Fast): the bare window is mapped as soon as its
    // place, size and caption are settled, and its controls are built while the
    // window system maps it; its first paint still waits for the whole
    // sequence, and the tree and then the mixer come right after that paint.
    // Tests keep everything in sequence, with the controls built here.
    enum class StartUp { InSequence, Fast };

    Form1(Platform platform, QString exeDir, QWidget *parent = nullptr, StartUp startUp = StartUp::InSequence);
    ~Form1() override;

    // The start-up sequence; runs once, before the window is first shown.
    void FormLoad();
    // Builds the folder tree just after the window first shows instead of in
    // the start-up sequence (the program does; tests keep it in the sequence).
    void setDeferTree(bool defer) { deferTree_ = defer; }
    // Where status.ini and RootList.txt live, and the root a missing root list
    // starts with (by default the executable's folder for both). Before FormLoad.
    void setSettingsLocation(const QString &folder, const QString &defaultRoot);

    // The shutdown sequence and the end of the program, once; what closing the
    // window, the end of the session and an end signal all run.
    void endProgram();
    bool ended() const { return shutDown_; }
    // The session manager asks for everything to be saved (at the end of the
    // session, before it tells the program to end): the geometry recorded and
    // every setting written, as the shutdown does, while playback goes on.
    void recordAndWriteSettings();
    // A request from outside (a second start): the window shown and in front,
    // back from the tray if it was there.
    void bringToFront();
    // Plays a folder as a left press on its node and play would; a folder
    // outside the tree is listed and played with no node selected. A path that
    // is no folder is reported and changes nothing. Waits for the tree.
    void openFolder(const QString &path);
    AppState &state() { return state_; }
    const WindowGeometry &storedGeometry() const { return form1Geometry_; }
    Reporter &reporter() { return reporter_; }

    // Main window resize: the tree follows the window by fixed margins.
    void FormResize();

    // Applies the settings dialog's always-on-top check boxes (loading it hidden if needed).
    void WindowSet();
    // The settings dialog, loaded or null.
    Environment *environment() const;
    void Environ_Click();

    static QString captionFor(int major, int minor);

    // Folders: the tree, the play list and their windows (logic in folders/).
    void TreeMaking();
    void FileListMaking(int node);
    void TreeView1_NodeClick(int node);
    void TreeView1_Expand(int node);
    void TreeView1_Collapse(int node);
    void File2_MouseDown(int button);
    void ListOpen_Click();
    void RootList_Click();
    // Root list Apply: stop, clear the tree, build it again.
    void applyRootList();

    FolderTreeModel &tree() { return *tree_; }
    PlayList &playList() { return *playList_; }
    const QString &CurrentFolder() const;
    // The file list window, loaded on first use and kept to the end.
    Form2 *form2();
    // The root list window while it is open.
    Form3 *form3() const;
    // The tag editor: shown on the working folder the program started in.
    void tagInfo_Click();
    Form4 *form4() const;
    // Playback (logic in playback/): the media device MMControl1, made with the
    // controls, and the player.
    MediaDevice &MMControl1() { return *device_; }
    Player &player() { return *player_; }
    void PlayFile();
    void StopFile();
    void File2_DblClick();
    // Play order and the folder commands (logic in playback/ and folders/).
    PlayOrder &playOrder() { return *playOrder_; }
    FolderCommands &folderCommands() { return *folderCommands_; }
    void DirOpen_Click();
    // The popup menu "メニュー"; the tray shows it.
    QMenu *mnu = nullptr;
    // Hides the main window, leaving its icon in the tray.
    void TaskTray_Click();
    TaskTrayIcon &taskTray() { return *taskTray_; }
    // The pointer over the strip at x twips from its left edge: its tooltip follows the column.
    void ListView1_MouseMove(double x);

    // Tests replace the folder dialog.
    void setFolderPicker(FolderPicker *picker) { picker_ = picker; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    // The controls and what drives them; a fast start builds them after the map.
    void buildWindow();
    // Controls made after the map are hidden until they are complete.
    void showControls();
    void completeBeforeBox();
    bool controlsBuilt_ = false;
    bool controlsHidden_ = false;
    void addStripColumns(FailureReport &formLoad);
    void shutdown();
    QStringList stripWidthTexts() const;
    void setUpFolders();
    void buildTreeAtStartUp(FailureReport &formLoad);
    void makeTreeAtStartUp(FailureReport &formLoad);
    bool deferTree_ = false;
    bool fastStart_ = false;
    bool treeBuilt_ = false;
    bool treeReady_ = false;
    std::vector<std::function<void()>> afterTree_; // run once the tree is built
    void treeIsReady();
    void playFolderAlone(const QString &path);
    QString defaultRoot_;
    bool painted_ = false;
    bool loaded_ = false; // the start-up sequence has run
    void afterFirstPaint();
    void openMixerAtStartUp(FailureReport &formLoad);
    void setProgramFonts();
    void setUpPlayback();
    void setUpMenu();
    void syncSpinner();
    Environment *loadEnvironment();

    std::function<MediaDevice &()> makeDevice_;
    MediaDevice *device_ = nullptr;
    ModalReporter modalReporter_;
    Reporter &reporter_;
    Mixer &mixer_;
    RandomSource &random_;
    VolModule::MixerControl VolumeControl;
    QPointer<Environment> environment_;
    AppState state_;
    WindowGeometry form1Geometry_;
    SettingsFile settings_;
    bool shutDown_ = false;
    // status.ini holds a volume; without one (a first start) the output keeps its level.
    bool volumeStored_ = false;

    std::array<QString, 9> stripStoredText_;
    std::array<int, 9> stripAppliedPixels_{};

    std::unique_ptr<FolderTreeModel> tree_;
    std::unique_ptr<PlayList> playList_;
    std::unique_ptr<BallLook> look_;
    std::unique_ptr<FolderPicker> dialogPicker_;
    FolderPicker *picker_ = nullptr;
    Form2 *form2_ = nullptr;
    QPointer<Form3> form3_;
    QPointer<Form4> form4_;
    QString workingFolder_; // where the tag editor opens
    Form1PlaybackView playbackView_{*this};
    std::unique_ptr<Player> player_;
    std::unique_ptr<PlayOrder> playOrder_;
    std::unique_ptr<FolderCommands> folderCommands_;
    std::unique_ptr<TaskTrayIcon> taskTray_;

public:
    // Controls, by their names.
    QToolButton *play = nullptr;
    QToolButton *pause = nullptr;
    QToolButton *stop1 = nullptr;
    QToolButton *back = nullptr;
    QToolButton *foward = nullptr;
    QLabel *Label7 = nullptr;
    QSlider *Slider1 = nullptr;
    QLabel *Label4 = nullptr;
    QSlider *Slider2 = nullptr;
    QLabel *Label5 = nullptr;
    QCheckBox *mute = nullptr;
    QPushButton *ListOpen = nullptr;
    QPushButton *RootList = nullptr;
    QPushButton *tagInfo = nullptr;
    QPushButton *TaskTray = nullptr;
    QPushButton *DirOpen = nullptr;
    QPushButton *Environ = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text1 = nullptr;
    UpDown *UpDown1 = nullptr;
    QLabel *Label3 = nullptr;
    QTreeView *TreeView1 = nullptr;
    QTimer *Timer1 = nullptr;
};

} // namespace kestrune
