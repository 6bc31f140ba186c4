/*
 * Tests the volume module against a fake mixer and checks how a 0–100 slider maps to an output
 * level and back. volumeLevel turns a slider value into a level, and sliderValueOf goes the other
 * way. GetVolumeControl finds the speakers' volume control of an open mixer, and SetVolumeControl
 * sends a level through that control. OpenMixer sends the level of a stored slider value, while
 * OpenMixerAsItIs only reads the current level into the slider. The fake mixer's levels list
 * records every level sent, so the tests can see whether anything was sent.
 */
#include "support/FakeMixer.h"
#include "volume/VolModule.h"

#include <gtest/gtest.h>

#include <set>

using namespace kestrune;
using namespace kestrune::VolModule;
using kestrune::test::FakeMixer;

TEST(VolumeLevel, Table)
{
    const struct {
        int v;
        std::uint32_t level;
    } table[] = {{0, 655}, {9, 1311}, {20, 1966}, {50, 6554}, {70, 16384},
                 {75, 20972}, {90, 41288}, {99, 62259}, {100, 65536}};
    for (const auto &row : table)
        EXPECT_EQ(volumeLevel(row.v), row.level) << "slider " << row.v;
}

TEST(VolumeLevel, StepsOverTheWholeSlider)
{
    // Slider values 0 to 8 all give the floor level 655, so the first nine steps share one level.
    for (int v = 0; v <= 8; ++v)
        EXPECT_EQ(volumeLevel(v), 655u) << "slider " << v;
    EXPECT_EQ(volumeLevel(9), 1311u);

    std::set<std::uint32_t> distinct;
    for (int v = 0; v <= 100; ++v) {
        distinct.insert(volumeLevel(v));
        if (v > 0) {
            EXPECT_GE(volumeLevel(v), volumeLevel(v - 1)) << "slider " << v;
        }
    }
    // The 101 slider values yield only 55 different levels, so some neighbouring values repeat a
    // level.
    EXPECT_EQ(distinct.size(), 55u);
    EXPECT_EQ(*distinct.begin(), 655u); // the slider never silences the speakers
}

TEST(VolumeControl, FoundOnlyForTheSpeakersVolumeOfAnOpenMixer)
{
    const struct {
        const char *what;
        bool opens;
        bool hasControl;
        std::uint32_t component;
        std::uint32_t type;
        bool found;
    } table[] = {
        {"speakers volume", true, true, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_VOLUME, true},
        {"no output", true, false, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_VOLUME, false},
        {"mixer not open", false, true, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_VOLUME, false},
        {"other line", true, true, 5, MIXERCONTROL_CONTROLTYPE_VOLUME, false},
        {"other control", true, true, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0x20010002, false},
    };
    for (const auto &row : table) {
        FakeMixer mixer;
        mixer.opens = row.opens;
        mixer.hasControl = row.hasControl;
        mixer.open();
        // The control starts as {0, 77}, so a lookup that fails can be seen to leave it unchanged.
        MixerControl control{0, 77};
        EXPECT_EQ(GetVolumeControl(mixer, row.component, row.type, control), row.found) << row.what;
        if (row.found) {
            EXPECT_NE(control.dwControlID, 0u) << row.what;
        } else {
            EXPECT_EQ(control.dwControlID, 0u) << row.what; // left as it was
            EXPECT_EQ(control.dwControlType, 77u) << row.what;
        }
        // A control that was not found takes no level.
        EXPECT_EQ(SetVolumeControl(mixer, control, 6554), row.found) << row.what;
        EXPECT_EQ(mixer.levels.size(), row.found ? 1u : 0u) << row.what;
    }
}

TEST(OpenMixer, SendsTheStoredVolumeOnlyWhenOpen)
{
    FakeMixer mixer;
    MixerControl control;
    // Slider 50 gives level 6554, as in the table, and it is sent exactly once.
    EXPECT_TRUE(OpenMixer(mixer, control, 50));
    EXPECT_EQ(mixer.levels, std::vector<std::uint32_t>{6554});

    // A mixer that does not open: failure for the caller to show, and every later level fails.
    FakeMixer closed;
    closed.opens = false;
    MixerControl none;
    EXPECT_FALSE(OpenMixer(closed, none, 50));
    EXPECT_FALSE(SetVolumeControl(closed, none, volumeLevel(80)));
    EXPECT_TRUE(closed.levels.empty());
}

TEST(OpenMixer, WithNoStoredVolumeTheOutputKeepsItsLevelAndTheSliderShowsIt)
{
    // The slider value that shows a level, and back: every slider value survives the round trip
    // to a level its slider step gives.
    struct Row {
        std::uint32_t level;
        int slider;
    } rows[] = {{0, 0}, {655, 0}, {6554, 50}, {32768, 85}, {52429, 95}, {65536, 100}, {98304, 100}};
    for (const Row &r : rows)
        EXPECT_EQ(sliderValueOf(r.level), r.slider) << r.level;
    for (int v = 0; v <= 100; ++v)
        EXPECT_EQ(volumeLevel(sliderValueOf(volumeLevel(v))), volumeLevel(v)) << v;

    FakeMixer mixer; // at 80 %
    MixerControl control;
    int slider = 0;
    EXPECT_TRUE(OpenMixerAsItIs(mixer, control, slider));
    // The fake mixer starts at 80 %, which is level 52429 and shows as slider 95 by the table
    // above.
    EXPECT_EQ(slider, 95);
    EXPECT_TRUE(mixer.levels.empty()) << "nothing is sent";
    EXPECT_NE(control.dwControlID, 0u) << "the slider moves the output afterwards";

    FakeMixer noControl;
    noControl.hasControl = false;
    slider = 7;
    // A mixer that opens without a control still succeeds, and the slider keeps the 7 it had.
    EXPECT_TRUE(OpenMixerAsItIs(noControl, control, slider));
    EXPECT_EQ(slider, 7);
    FakeMixer closed;
    closed.opens = false;
    EXPECT_FALSE(OpenMixerAsItIs(closed, control, slider));
    EXPECT_TRUE(closed.levels.empty());
}
