// The mixer against a real sound server of the test's own, checked with pactl.
#include "PulseServer.h"
#include "support/TempDir.h"
#include "volume/LoadedMixer.h"
#include "volume/PulseMixer.h"
#include "volume/VolModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

using namespace kestrune;
using namespace kestrune::VolModule;
using kestrune::test::PulseServer;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Points the client library at one server for the scope, then puts the old value back.
class ServerAddress {
public:
    // The old value is copied into a string before setenv, since the pointer getenv returns may
    // not survive a later change to the same variable.
    explicit ServerAddress(const QString &address)
    {
        if (const char *old = std::getenv("PULSE_SERVER"))
            old_ = old;
        ::setenv("PULSE_SERVER", address.toLocal8Bit().constData(), 1);
    }
    // If there was no old value, the variable is removed rather than left pointing at this test's
    // server.
    ~ServerAddress()
    {
        if (old_)
            ::setenv("PULSE_SERVER", old_->c_str(), 1);
        else
            ::unsetenv("PULSE_SERVER");
    }

private:
    std::optional<std::string> old_;
};

// The per-channel form sinkVolume gives for the stereo null sink.
std::vector<std::uint32_t> both(std::uint32_t level) { return {level, level}; }

// Each test gets its own server. Members are built in declaration order, so the server exists
// before address reads its address. Destruction runs in reverse, so the environment is restored
// before the server stops. SetUp fails with the server's log if the server did not start.
class PulseMixerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.started()) << server.log().toStdString(); }

    PulseServer server;
    ServerAddress address{server.address()};
};

} // namespace

TEST_F(PulseMixerTest, StartUpSetsTheStoredVolumeAndTheSliderMovesTheSink)
{
    PulseMixer mixer;
    MixerControl control;
    // The stored slider value 50 is applied at open. The sink ends at 6554 per channel, which is
    // 65536 / 10 rounded.
    ASSERT_TRUE(OpenMixer(mixer, control, 50));
    EXPECT_NE(control.dwControlID, 0u);
    // The level reaches the server asynchronously, so every sink check waits for flush first.
    ASSERT_TRUE(mixer.flush(2s));
    EXPECT_EQ(server.sinkVolume(), both(6554)); // 10 %

    // The values run up and back down, so moves in both directions are checked, including both
    // ends.
    for (int v : {0, 9, 75, 100, 70}) {
        EXPECT_TRUE(SetVolumeControl(mixer, control, volumeLevel(v)));
        ASSERT_TRUE(mixer.flush(2s));
        EXPECT_EQ(server.sinkVolume(), both(volumeLevel(v))) << "slider " << v;
    }
    mixer.close();
    EXPECT_FALSE(mixer.isOpen());
    EXPECT_FALSE(SetVolumeControl(mixer, control, 655));
}

// The sink is set unbalanced before the mixer opens. OpenMixerAsItIs must report the louder
// channel and slider 95, and it must leave both channels as they were.
TEST_F(PulseMixerTest, AFirstStartReadsTheLevelAndLeavesTheSinkAlone)
{
    ASSERT_EQ(server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("52429"),
                            QStringLiteral("39322")}), 0);
    PulseMixer mixer;
    MixerControl control;
    int slider = 0;
    ASSERT_TRUE(OpenMixerAsItIs(mixer, control, slider));
    EXPECT_EQ(mixer.masterLevel(), std::optional<std::uint32_t>(52429)) << "the louder channel";
    EXPECT_EQ(slider, 95);
    ASSERT_TRUE(mixer.flush(2s));
    EXPECT_EQ(server.sinkVolume(), (std::vector<std::uint32_t>{52429, 39322}));
    mixer.close();
    EXPECT_EQ(mixer.masterLevel(), std::nullopt);
}

TEST_F(PulseMixerTest, KeepsTheBalanceAndFollowsTheDefaultOutput)
{
    PulseMixer mixer;
    ASSERT_TRUE(mixer.open());

    // One value for all channels moves the loudest one there and keeps the others' ratio.
    ASSERT_EQ(server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"),
                            QStringLiteral("32768"), QStringLiteral("65536")}), 0);
    // The loudest channel goes to 6554 and the other keeps its ratio of 32768 / 65536 = 0.5,
    // giving 3277. The one-unit tolerance allows for rounding.
    mixer.setMasterLevel(6554);
    ASSERT_TRUE(mixer.flush(2s));
    const auto balanced = server.sinkVolume();
    ASSERT_EQ(balanced.size(), 2u);
    EXPECT_EQ(balanced[1], 6554u);
    EXPECT_NEAR(balanced[0], 3277u, 1u);

    // A new default output (headphones plugged in) is the one the slider then moves.
    ASSERT_EQ(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                            QStringLiteral("sink_name=second")}), 0);
    ASSERT_EQ(server.pactl({QStringLiteral("set-default-sink"), QStringLiteral("second")}), 0);
    mixer.setMasterLevel(41288);
    ASSERT_TRUE(mixer.flush(2s));
    EXPECT_EQ(server.sinkVolume(), both(41288));
}

TEST_F(PulseMixerTest, RapidMovesEndAtTheLastLevel)
{
    PulseMixer mixer;
    MixerControl control;
    ASSERT_TRUE(OpenMixer(mixer, control, 100));
    // A drag up and down, as fast as the calls go.
    for (int round = 0; round < 20; ++round) {
        for (int v = 0; v <= 100; ++v)
            SetVolumeControl(mixer, control, volumeLevel(v));
        for (int v = 100; v >= 37; --v)
            SetVolumeControl(mixer, control, volumeLevel(v));
    }
    ASSERT_TRUE(mixer.flush(2s));
    EXPECT_EQ(server.sinkVolume(), both(volumeLevel(37)));
}

TEST_F(PulseMixerTest, AStalledServerNeverHoldsUpTheSlider)
{
    PulseMixer mixer;
    ASSERT_TRUE(mixer.open());
    // SIGSTOP leaves the server unable to answer, so any call that waited on it would stall.
    server.freeze();
    const auto start = Clock::now();
    for (std::uint32_t i = 0; i < 100000; ++i)
        mixer.setMasterLevel(655 + i % 60000);
    mixer.setMasterLevel(20972);
    // Handing over a level is a store and a wake-up; a wait on the server would take far longer.
    EXPECT_LT(Clock::now() - start, 2s);
    // Once resumed, only the last level, 20972, must reach the sink.
    server.thaw();
    ASSERT_TRUE(mixer.flush(5s));
    EXPECT_EQ(server.sinkVolume(), both(20972));
}

TEST_F(PulseMixerTest, LevelsAfterTheServerWentAwayFailQuietly)
{
    PulseMixer mixer;
    ASSERT_TRUE(mixer.open());
    server.stop();
    // Levels keep being set for up to 5 seconds until the mixer notices that the server is gone;
    // after that every call must fail.
    const auto end = Clock::now() + 5s;
    while (mixer.isOpen() && Clock::now() < end) {
        mixer.setMasterLevel(6554);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(mixer.isOpen());
    EXPECT_FALSE(mixer.setMasterLevel(6554));
    EXPECT_FALSE(mixer.findMasterVolume());
}

// The program's mixer: the same mixer, from its module.
TEST_F(PulseMixerTest, TheProgramLoadsTheMixerFromItsModule)
{
    // The module path is fixed when the test is built. The loop polls the sink for up to 2 seconds
    // instead of flushing, and checks 50 without setting it because OpenMixer applies the stored
    // value itself.
    LoadedMixer mixer(KESTRUNE_MIXER_MODULE);
    MixerControl control;
    ASSERT_TRUE(OpenMixer(mixer, control, 50)) << mixer.loadError();
    EXPECT_TRUE(mixer.loadError().empty());
    for (int v : {50, 75}) {
        if (v != 50) {
            EXPECT_TRUE(SetVolumeControl(mixer, control, volumeLevel(v)));
        }
        const auto until = Clock::now() + 2s;
        while (server.sinkVolume() != both(volumeLevel(v)) && Clock::now() < until)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(server.sinkVolume(), both(volumeLevel(v))) << "slider " << v;
    }
    EXPECT_EQ(mixer.masterLevel(), std::optional<std::uint32_t>(volumeLevel(75)));
    mixer.close();
    EXPECT_FALSE(mixer.isOpen());
}

// A module that is missing or is not ours: the mixer cannot be opened, as with no server.
TEST(LoadedMixerWithoutModule, IsAMixerThatCannotBeOpened)
{
    kestrune::test::TempDir dir;
    dir.write(QStringLiteral("libother.so"), QByteArray("not a library"));
    for (const QString &module : {dir.file(QStringLiteral("libkestrune-mixer.so")), dir.file(QStringLiteral("libother.so")),
                                  QStringLiteral("libc.so.6")}) {
        SCOPED_TRACE(module.toStdString());
        LoadedMixer mixer(module.toStdString());
        MixerControl control;
        // Every call fails and control keeps its zero ID, whichever of the three modules is given;
        // close must still be harmless.
        EXPECT_FALSE(OpenMixer(mixer, control, 50));
        EXPECT_FALSE(mixer.loadError().empty());
        EXPECT_FALSE(mixer.isOpen());
        EXPECT_EQ(control.dwControlID, 0u);
        EXPECT_FALSE(mixer.findMasterVolume());
        EXPECT_EQ(mixer.masterLevel(), std::nullopt);
        EXPECT_FALSE(mixer.setMasterLevel(6554));
        EXPECT_FALSE(mixer.open());
        mixer.close();
    }
}

TEST(PulseMixerNoServer, OpenFailsAtOnceAndLevelsGoNowhere)
{
    kestrune::test::TempDir dir;
    // A socket path in an empty temporary directory, where nothing listens.
    ServerAddress address(QStringLiteral("unix:") + dir.file(QStringLiteral("nobody-listens")));
    PulseMixer mixer(2000ms);
    MixerControl control;
    const auto start = Clock::now();
    EXPECT_FALSE(OpenMixer(mixer, control, 50));
    EXPECT_LT(Clock::now() - start, 2500ms);
    EXPECT_FALSE(mixer.isOpen());
    EXPECT_EQ(control.dwControlID, 0u);
    EXPECT_FALSE(SetVolumeControl(mixer, control, volumeLevel(60)));
    EXPECT_FALSE(mixer.setMasterLevel(6554));
    EXPECT_FALSE(mixer.open()); // opened once: no second try behind the caller's back
    mixer.close();
}

TEST(PulseMixerNoServer, AServerThatNeverAnswersFailsWithinTheWait)
{
    PulseServer server;
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    ServerAddress address(server.address());
    server.freeze();
    // A frozen server still leaves its socket in place, so open must wait out the 1000 ms limit:
    // at least 900 ms, and under 3 seconds.
    PulseMixer mixer(1000ms);
    const auto start = Clock::now();
    EXPECT_FALSE(mixer.open());
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 3s);
    EXPECT_FALSE(mixer.setMasterLevel(6554));
}
