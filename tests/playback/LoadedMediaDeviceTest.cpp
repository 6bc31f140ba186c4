// The program's media device comes from the engine's module. Loaded, it is the
// GStreamer device; missing or broken, it is a device whose engine cannot
// start: every medium fails to open with the engine's error, and nothing hangs.
#include "TestMedia.h"
#include "playback/LoadedMediaDevice.h"
#include "support/TempDir.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

// Loads the engine from the module path that the build passes in KESTRUNE_ENGINE_MODULE, so the
// test exercises the loaded module and not code linked into the test. The WAV must open in
// ModeStopped with a length within 50 ms of kLengthMs, and Close must return the device to
// ModeNotOpen.
TEST(LoadedMediaDevice, TheEngineModuleOpensAFileWithItsLength)
{
    const TestMedia &m = TestMedia::get();
    const std::unique_ptr<MediaDevice> dev = loadMediaDevice(KESTRUNE_ENGINE_MODULE);
    dev->setFileName(m.wav);
    dev->setCommand(QStringLiteral("Open"));
    EXPECT_TRUE(dev->CanPlay()) << dev->ErrorMessage().toStdString();
    EXPECT_EQ(dev->Mode(), MediaDevice::ModeStopped);
    EXPECT_NEAR(dev->Length(), TestMedia::kLengthMs, 50);
    dev->setCommand(QStringLiteral("Close"));
    EXPECT_EQ(dev->Mode(), MediaDevice::ModeNotOpen);
}

// Tries three modules that cannot act as the engine: a path in the temp dir where no file is
// written, a file written there that holds text instead of a library, and libc, a real library
// that is not the engine. Each must still yield a device, and each open on it must fail with 606
// and a message naming the module path.
TEST(LoadedMediaDevice, WithoutItsModuleEveryOpenFailsAsAnEngineThatCannotStart)
{
    const TestMedia &m = TestMedia::get();
    TempDir dir;
    dir.write(QStringLiteral("libnot-an-engine.so"), QByteArray("not a library"));
    for (const QString &module : {dir.file(QStringLiteral("libkestrune-engine.so")),
                                  dir.file(QStringLiteral("libnot-an-engine.so")), QStringLiteral("libc.so.6")}) {
        SCOPED_TRACE(module.toStdString());
        // QFile::encodeName gives the path in the local file-name encoding as bytes, which the
        // loader takes as a std::string.
        const std::unique_ptr<MediaDevice> dev = loadMediaDevice(QFile::encodeName(module).toStdString());
        int updates = 0;
        QObject::connect(dev.get(), &MediaDevice::StatusUpdate, [&] { ++updates; });
        // A 50 ms interval means the 200 ms wait below sees several updates if the device raises
        // any at all.
        dev->setUpdateInterval(50);
        for (const QString &file : {m.wav, m.mp3}) {
            dev->setFileName(file);
            dev->setCommand(QStringLiteral("Open"));
            // A failed open leaves the device in ModeStopped and not ModeNotOpen. Play on it then
            // stays stopped at position 0, so a player that plays anyway neither waits on it nor
            // moves on by mistake.
            EXPECT_FALSE(dev->CanPlay());
            EXPECT_EQ(dev->Error(), 606);
            EXPECT_TRUE(dev->ErrorMessage().contains(module)) << dev->ErrorMessage().toStdString();
            EXPECT_EQ(dev->Mode(), MediaDevice::ModeStopped);
            dev->setCommand(QStringLiteral("Play"));
            EXPECT_EQ(dev->Mode(), MediaDevice::ModeStopped);
            EXPECT_EQ(dev->Position(), 0);
        }
        // qWait runs the Qt event loop, which the device's status timer needs before StatusUpdate
        // can fire.
        QTest::qWait(200);
        EXPECT_GT(updates, 0) << "an open medium has its status updates, also one that cannot play";
        dev->setCommand(QStringLiteral("Close"));
        EXPECT_EQ(dev->Mode(), MediaDevice::ModeNotOpen);
        // The count is reset after Close, so any update during the next 150 ms would show that
        // Close left the timer running.
        updates = 0;
        QTest::qWait(150);
        EXPECT_EQ(updates, 0);
    }
}

} // namespace
} // namespace kestrune::test
