// 3D sound on WASAPI (the library's own mixing) and DirectSound: the volume
// and pan factors a playing 3D buffer gets from the listener and its position,
// compared with the distance, cone and side formula computed here; the metre
// scale, cones, reverb values, refused vectors and handles without 3D.
#include "HvSoundTestWave.h"

#include "Harvo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Harvo;

namespace {

// One output to test: the value given to SetWasapiOutput and the kind that must then be running.
// The name becomes the suffix of the test names.
struct OUTPUT_ROW {
    const char* Name;
    int Wasapi;
    int Kind;
};

// Volume is a factor from 0 to 1 at the default cone volumes or any others within that range, and
// Pan stays within -0.8 to 0.8.
struct EXPECTED_3D {
    float Volume;
    float Pan;
};

// The vector must not be zero, as the division would give NaN.
VEC3 Normal(VEC3 v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return VEC3{v.x / length, v.y / length, v.z / length};
}

// Distance factor times the listener's cone factor, and the side component capped at 0.8.
EXPECTED_3D Expect3D(VEC3 listener, VEC3 target, VEC3 up, VEC3 position, float radius)
{
    // The cone angles and volumes come from the live listener, so values a test has set are taken
    // into account. The directions are worked out from the arguments instead, independently of
    // what the library stored.
    const SOUND_LISTENER& l = SoundState.Listener;
    VEC3 front = Normal(Vec3Sub(target, listener));
    // The order of the two arguments decides the sign of the pan; swapping them would exchange the
    // sides.
    VEC3 right = Normal(Vec3Cross(front, up));
    VEC3 d = Vec3Sub(position, listener);
    float distance = std::sqrt(Vec3Dot(d, d));
    // The volume falls in a straight line to 0 at the radius: distance 5 with radius 14 gives 1 -
    // 5 / 14, about 0.643.
    float factor = distance > radius ? 0.0f : 1.0f - distance / radius;
    // The sound must not sit on the listener, where the distance is 0. No call in the tests does
    // that.
    d = Vec3Scale(d, 1.0f / distance);
    // Cone angles are full openings, so the angle off the front is doubled: 0 straight ahead, pi
    // at the side, 2 pi directly behind.
    float angle = 2.0f * std::acos(Vec3Dot(front, d));
    // Inside the inner angle and outside the outer one the volume is constant, and in between it
    // moves in a straight line. Inner 1 and outer 3 with volumes 1 and 0.5 give 0.75 at an angle
    // of 2.
    float cone = angle < l.ConeInnerAngle   ? l.ConeInnerVolume
                 : angle > l.ConeOuterAngle ? l.ConeOuterVolume
                                            : l.ConeInnerVolume + (l.ConeOuterVolume - l.ConeInnerVolume) *
                                                                      (angle - l.ConeInnerAngle) /
                                                                      (l.ConeOuterAngle - l.ConeInnerAngle);
    float side = Vec3Dot(right, d);
    return {factor * cone, side > 0.8f ? 0.8f : side < -0.8f ? -0.8f : side};
}

// Starts and ends the whole library around each test, on the output named by the parameter. Handle
// is made with 3D and Plain without it, from the same wave.
class Sound3D : public testing::TestWithParam<OUTPUT_ROW> {
protected:
    void SetUp() override
    {
        // The output has to be chosen before StartLibrary, which opens it.
        ASSERT_EQ(SetWasapiOutput(GetParam().Wasapi, 0, 0, 0), 0);
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(StartLibrary(), 0);
        // Should the library start with another output than the one asked for, the test stops here
        // and does not pass under the wrong name.
        ASSERT_EQ(SoundState.OutputKind, GetParam().Kind);
        Image = HarvoTest::Stereo16Wave(std::vector<int16_t>(2 * 44100, 1000));
        // The setting applies to handles made while it is on, so it is switched off again before
        // Plain is created.
        SetSoundCreate3D(1);
        Handle = CreateSoundHandleFromMemImage(Image.data(), Image.size(), 1);
        SetSoundCreate3D(0);
        Plain = CreateSoundHandleFromMemImage(Image.data(), Image.size(), 1);
        ASSERT_NE(Handle, -1);
        ASSERT_NE(Plain, -1);
    }
    void TearDown() override
    {
        // The library ends first because the metre scale is refused while the output runs. The
        // output settings then go back to their defaults for the next test.
        EndLibrary();
        SoundState.Output = SOUND_OUTPUT_SETTINGS{};
        SetSound3DMetreScale(0);
    }
    // Looks the record up at each call, so it can only be used once SetUp has made the handle. The
    // tests read the factors from the first buffer.
    SOUND_BUFFER_RECORD& Buffer() { return Sound_GetHandleRecord(Handle, 0)->Buffers[0]; }
    std::vector<uint8_t> Image;
    int Handle = -1;
    int Plain = -1;
};

} // namespace

// A playing 3D sound follows its position and the listener at once.
TEST_P(Sound3D, VolumeAndPanFollowPositionAndListener)
{
    // The rows cover a sound to the side, one close by, one behind, a listener away from the
    // origin, one with another up direction, and a sound out of range. The third is 6 away with
    // radius 7, leaving a distance factor of 1/7; the last is 30 away with radius 14 and silent.
    struct ROW {
        VEC3 Listener, Target, Up, Position;
        float Radius;
    } const rows[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {3, 0, 4}, 14.0f},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-2, 1, 0.5f}, 14.0f},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, -6}, 7.0f},
        {{1, 2, 3}, {1, 2, -5}, {0, 1, 0}, {4, 2, 3}, 20.0f},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 9, 1}, 10.0f},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {30, 0, 0}, 14.0f},
    };
    // Playing starts before the loop, so each row's changes have to reach a buffer that is already
    // running.
    ASSERT_EQ(PlaySoundHandle(Handle, SOUND_PLAY_LOOP, 1), 0);
    int index = 0;
    for (const ROW& row : rows) {
        // Adds the row number to any failure inside the loop.
        SCOPED_TRACE(index++);
        ASSERT_EQ(SetSoundListenerPose(row.Listener, row.Target, row.Up), 0);
        ASSERT_EQ(SetSoundHandle3DRadius(row.Radius, Handle), 0);
        ASSERT_EQ(SetSoundHandle3DPosition(row.Position, Handle), 0);
        EXPECTED_3D e = Expect3D(row.Listener, row.Target, row.Up, row.Position, row.Radius);
        EXPECT_NEAR(Buffer().Volume3D, e.Volume, 1e-4f);
        EXPECT_NEAR(Buffer().Pan3D, e.Pan, 1e-4f);
    }
    // A listener move alone reaches the playing sound.
    ASSERT_EQ(SetSoundListenerPositionAndTarget(VEC3{25, 0, 0}, VEC3{25, 0, 5}), 0);
    // Position (30, 0, 0), radius 14 and the up vector remain from the last row. The sound was out
    // of range there and is now 5 away, so the distance factor rises from 0 to 9/14.
    EXPECTED_3D e = Expect3D(VEC3{25, 0, 0}, VEC3{25, 0, 5}, VEC3{0, 1, 0}, VEC3{30, 0, 0}, 14.0f);
    EXPECT_NEAR(Buffer().Volume3D, e.Volume, 1e-4f);
    EXPECT_NEAR(Buffer().Pan3D, e.Pan, 1e-4f);
    // A stopped sound gets the change when it plays again.
    ASSERT_EQ(StopSoundHandle(Handle, 0), 0);
    ASSERT_EQ(SetSoundListenerPositionAndTarget(VEC3{30, 0, 3}, VEC3{30, 0, 10}), 0);
    // The expected values are still those from before the stop. The new listener is 3 away from
    // the sound, so an update would show.
    EXPECT_NEAR(Buffer().Volume3D, e.Volume, 1e-4f) << "unchanged while stopped";
    ASSERT_EQ(PlaySoundHandle(Handle, SOUND_PLAY_LOOP, 1), 0);
    // The listener now looks away from the sound, which lies straight behind it: the pan is 0 and
    // the distance factor 1 - 3 / 14.
    e = Expect3D(VEC3{30, 0, 3}, VEC3{30, 0, 10}, VEC3{0, 1, 0}, VEC3{30, 0, 0}, 14.0f);
    EXPECT_NEAR(Buffer().Volume3D, e.Volume, 1e-4f);
    EXPECT_NEAR(Buffer().Pan3D, e.Pan, 1e-4f);
    StopSoundHandle(Handle, 0);
}

// A sound straight ahead, where rounding can carry the facing product of two
// unit vectors past 1, and a sound on the edge of a cone of no width get the
// cone volume of their side, not a NaN that plays at full volume.
TEST_P(Sound3D, StraightAheadAndConeEdgesGetTheirConeVolume)
{
    // The two volumes differ from each other and from 1, so the result shows which side of the
    // cone was used and whether the cone was applied at all.
    ASSERT_EQ(SetSoundListenerConeVolumes(0.25f, 0.75f), 0);
    ASSERT_EQ(SetSoundHandle3DRadius(14.0f, Handle), 0);
    ASSERT_EQ(PlaySoundHandle(Handle, SOUND_PLAY_LOOP, 1), 0);
    const SOUND_LISTENER& l = SoundState.Listener;
    VEC3 ahead{};
    bool past = false;
    // Searches for a direction whose rounding passes 1, as not every direction does. The y and z
    // parts stay within 1 to 7 and 2 to 6, so no target lies along the up vector, which the
    // listener call would refuse.
    for (int i = 1; i <= 300 && !past; i++) {
        VEC3 target{static_cast<float>(i), static_cast<float>(i % 7 + 1), static_cast<float>(i % 5 + 2)};
        ASSERT_EQ(SetSoundListenerPose(VEC3{0, 0, 0}, target, VEC3{0, 1, 0}), 0);
        for (float distance : {0.7f, 1.5f, 3.0f, 6.5f}) {
            VEC3 position = Vec3Scale(target, distance / Vec3GetLength(target));
            // Uses the position and front that the listener itself stores, since the last bits of
            // those floats decide whether the product passes 1.
            VEC3 d = Vec3Sub(position, l.Position);
            d = Vec3Scale(d, 1.0f / Vec3GetLength(d));
            // Above 1 the arc cosine has no value and gives NaN, which is the case wanted here.
            if (Vec3Dot(l.Front, d) > 1.0f) {
                ahead = position;
                // The break leaves only the inner loop; this flag stops the outer one before it
                // turns the listener again. The position found therefore still matches the
                // listener's direction.
                past = true;
                break;
            }
        }
    }
    // Without such a direction the checks below would pass without trying the rounding case.
    ASSERT_TRUE(past) << "no direction here rounds past 1";
    ASSERT_EQ(SetSoundHandle3DPosition(ahead, Handle), 0);
    float factor = 1.0f - Vec3GetLength(ahead) / 14.0f;
    EXPECT_NEAR(Buffer().Volume3D, factor * 0.25f, 1e-4f) << "inside the inner cone";
    EXPECT_NEAR(Buffer().Pan3D, 0.0f, 1e-4f);

    // A cone of no width: on its edge the inner volume, beside it the outer one.
    ASSERT_EQ(SetSoundListenerPose(VEC3{0, 0, 0}, VEC3{0, 0, 1}, VEC3{0, 1, 0}), 0);
    ASSERT_EQ(SetSoundListenerConeAngles(0.0f, 0.0f), 0);
    ASSERT_EQ(SetSoundHandle3DPosition(VEC3{0, 0, 4}, Handle), 0);
    // Straight ahead the angle is 0 and equals both limits, which must count as inside: 10/14 *
    // 0.25, about 0.179.
    EXPECT_NEAR(Buffer().Volume3D, (1.0f - 4.0f / 14.0f) * 0.25f, 1e-4f);
    ASSERT_EQ(SetSoundHandle3DPosition(VEC3{3, 0, 4}, Handle), 0);
    // Now 5 away and off the front, so the outer volume applies: 9/14 * 0.75, about 0.482.
    EXPECT_NEAR(Buffer().Volume3D, (1.0f - 5.0f / 14.0f) * 0.75f, 1e-4f);
    StopSoundHandle(Handle, 0);
}

// Degenerate vectors and radii are refused and leave no NaN behind; handles without 3D refuse every setter.
TEST_P(Sound3D, RefusedValuesAndPlainHandles)
{
    ASSERT_EQ(PlaySoundHandle(Handle, SOUND_PLAY_LOOP, 1), 0);
    ASSERT_EQ(SetSoundHandle3DPosition(VEC3{1, 0, 1}, Handle), 0);
    // Kept as the reference: none of the refused calls below may change the playing buffer.
    float volume = Buffer().Volume3D;
    EXPECT_EQ(SetSoundListenerPose(VEC3{1, 1, 1}, VEC3{1, 1, 1}, VEC3{0, 1, 0}), -1) << "target on the position";
    EXPECT_EQ(SetSoundListenerPose(VEC3{0, 0, 0}, VEC3{0, 5, 0}, VEC3{0, 1, 0}), -1) << "up along the front";
    EXPECT_EQ(SetSoundListenerPose(VEC3{0, 0, 0}, VEC3{0, 0, 1}, VEC3{0, 0, 0}), -1) << "no up";
    EXPECT_EQ(SetSoundHandle3DRadius(0.0f, Handle), -1);
    EXPECT_EQ(SetSoundHandle3DRadius(-3.0f, Handle), -1);
    EXPECT_EQ(SetSoundHandle3DInnerRadius(0.0f, Handle), -1);
    EXPECT_EQ(SetNextPlaySoundHandle3DRadius(0.0f, Handle), -1);
    // The sound was placed at (1, 0, 1) above, so this target leaves no direction to face.
    EXPECT_EQ(SetSoundHandle3DOrientation(VEC3{1, 0, 1}, VEC3{0, 1, 0}, Handle), -1) << "target on the sound";
    EXPECT_EQ(SetSoundHandle3DPosition(VEC3{std::nanf(""), 0, 0}, Handle), -1);
    EXPECT_FLOAT_EQ(Buffer().Volume3D, volume);
    // NaN is the one value that does not equal itself, so the comparison fails only for it.
    EXPECT_EQ(Buffer().Volume3D, Buffer().Volume3D) << "no NaN";
    StopSoundHandle(Handle, 0);
    SOUND_REVERB_PARAM param{};
    // Wrapping each call as a function of the handle lets one loop try them all. The values passed
    // are ordinary ones, so the refusal has to come from the handle.
    const std::function<int(int)> calls[] = {
        [](int h) { return SetSoundHandle3DPosition(VEC3{1, 2, 3}, h); },
        [](int h) { return SetSoundHandle3DRadius(5.0f, h); },
        [](int h) { return SetSoundHandle3DVelocity(VEC3{1, 0, 0}, h); },
        [](int h) { return SetSoundHandle3DInnerRadius(1.0f, h); },
        [](int h) { return SetSoundHandle3DConeAngles(1.0f, 2.0f, h); },
        [](int h) { return SetSoundHandle3DConeVolumes(0.5f, 1.0f, h); },
        [](int h) { return SetSoundHandle3DFacing(VEC3{0, 0, 9}, h); },
        [](int h) { return SetSoundHandle3DReverbPreset(3, h); },
        [&](int h) { return SetSoundHandle3DReverbParam(&param, h); },
        [](int h) { return SetNextPlaySoundHandle3DPosition(VEC3{1, 2, 3}, h); },
        [](int h) { return SetNextPlaySoundHandle3DVelocity(VEC3{1, 2, 3}, h); },
        [&](int h) { return GetSoundHandleReverbParam(&param, h); },
    };
    for (const auto& call : calls) EXPECT_EQ(call(Plain), -1);
}

TEST_P(Sound3D, ConesReverbAndNextPlayValues)
{
    // The angles are given in the wrong order and must come out sorted, the smaller as the inner
    // one.
    ASSERT_EQ(SetSoundHandle3DConeAngles(4.0f, 2.0f, Handle), 0);
    EXPECT_FLOAT_EQ(Buffer().ConeInnerAngle, 2.0f);
    EXPECT_FLOAT_EQ(Buffer().ConeOuterAngle, 4.0f);
    // The pair is sorted and also limited to a full turn, so 7 becomes 2 pi.
    ASSERT_EQ(SetSoundListenerConeAngles(7.0f, 1.0f), 0);
    EXPECT_FLOAT_EQ(SoundState.Listener.ConeInnerAngle, 1.0f);
    EXPECT_FLOAT_EQ(SoundState.Listener.ConeOuterAngle, 6.2831855f);
    // Unlike the angles, the volumes are not sorted: the inner one may be the louder.
    ASSERT_EQ(SetSoundListenerConeVolumes(0.9f, 0.2f), 0);
    EXPECT_FLOAT_EQ(SoundState.Listener.ConeOuterVolume, 0.2f);
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(Handle, 0);
    SOUND_REVERB_PARAM param{};
    param.DecayTime = 2.5f;
    param.LowEQGain = 9;
    EXPECT_EQ(SetSoundHandle3DReverbPreset(30, Handle), -1);
    ASSERT_EQ(SetSoundHandle3DReverbParam(&param, Handle), 0);
    // Setting parameters directly marks the handle as having no preset, shown by -1. A later
    // preset replaces this mark but not the parameters.
    EXPECT_EQ(r->ReverbPreset, -1);
    ASSERT_EQ(SetSoundHandle3DReverbPreset(5, Handle), 0);
    EXPECT_EQ(r->ReverbPreset, 5);
    SOUND_REVERB_PARAM back{};
    ASSERT_EQ(GetSoundHandleReverbParam(&back, Handle), 0);
    EXPECT_EQ(back.LowEQGain, 9) << "a preset leaves the parameters";
    EXPECT_FLOAT_EQ(back.DecayTime, 2.5f);
    // Only the playing 3D handles take the playing-only form.
    SetSoundCreate3D(1);
    int other = CreateSoundHandleFromMemImage(Image.data(), Image.size(), 1);
    SetSoundCreate3D(0);
    ASSERT_EQ(PlaySoundHandle(other, SOUND_PLAY_LOOP, 1), 0);
    // The last argument 1 limits the call to playing handles. Only the new handle is playing, so
    // Handle keeps preset 5; with 0 below it changes as well.
    ASSERT_EQ(SetAllSoundHandles3DReverbPreset(7, 1), 0);
    EXPECT_EQ(Sound_GetHandleRecord(other, 0)->ReverbPreset, 7);
    EXPECT_EQ(r->ReverbPreset, 5);
    ASSERT_EQ(SetAllSoundHandles3DReverbPreset(8, 0), 0);
    EXPECT_EQ(r->ReverbPreset, 8);
    // The -1 that a record holds for no preset cannot be passed in as one.
    EXPECT_EQ(SetAllSoundHandles3DReverbPreset(-1, 0), -1);
    SOUND_REVERB_PARAM untouched{};
    // A marker value, to show that the failed call does not write to the structure.
    untouched.RoomSize = 42.0f;
    EXPECT_EQ(GetSoundReverbPresetParam(&untouched, 3), -1) << "no presets on this output";
    EXPECT_FLOAT_EQ(untouched.RoomSize, 42.0f);
    StopSoundHandle(other, 0);
    // Next-play values reach only the next play.
    ASSERT_EQ(SetSoundHandle3DPosition(VEC3{1, 0, 0}, Handle), 0);
    ASSERT_EQ(SetNextPlaySoundHandle3DPosition(VEC3{0, 0, 2}, Handle), 0);
    ASSERT_EQ(PlaySoundHandle(Handle, SOUND_PLAY_BACKGROUND, 1), 0);
    // The next-play position (0, 0, 2) is used for this play instead of the handle's own (1, 0,
    // 0).
    EXPECT_FLOAT_EQ(Buffer().Position3D.z, 2.0f);
    StopSoundHandle(Handle, 0);
    ASSERT_EQ(PlaySoundHandle(Handle, SOUND_PLAY_BACKGROUND, 1), 0);
    // The second play finds no next-play value left and returns to the handle's own position.
    EXPECT_FLOAT_EQ(Buffer().Position3D.x, 1.0f);
    EXPECT_FLOAT_EQ(Buffer().Position3D.z, 0.0f);
    StopSoundHandle(Handle, 0);
}

// Runs each Sound3D test once per output, with the row's name at the end of the test name.
INSTANTIATE_TEST_SUITE_P(Outputs, Sound3D,
                         testing::Values(OUTPUT_ROW{"Wasapi", 1, SOUND_OUTPUT_WASAPI},
                                         OUTPUT_ROW{"DirectSound", 0, SOUND_OUTPUT_DIRECTSOUND}),
                         [](const testing::TestParamInfo<OUTPUT_ROW>& info) { return info.param.Name; });

// Positions and radii are kept in metres; the scale is fixed once the output runs.
TEST(Sound3DScale, MetreScaleDividesBeforeStartUpOnly)
{
    // Set before StartLibrary, as a running output refuses it; 100 units then count as one metre.
    ASSERT_EQ(SetSound3DMetreScale(100.0f), 0);
    HarvoTest::UseWindowModeInBackground();
    ASSERT_EQ(StartLibrary(), 0);
    // The refused call must also leave the earlier scale of 100 in force.
    EXPECT_EQ(SetSound3DMetreScale(5.0f), -1);
    EXPECT_FLOAT_EQ(SoundState.MetreScale, 100.0f);
    std::vector<uint8_t> image = HarvoTest::Stereo16Wave(std::vector<int16_t>(2000, 0));
    SetSoundCreate3D(1);
    int h = CreateSoundHandleFromMemImage(image.data(), image.size(), 1);
    SetSoundCreate3D(0);
    ASSERT_EQ(SetSoundHandle3DPosition(VEC3{100, 0, 0}, h), 0);
    ASSERT_EQ(SetSoundHandle3DRadius(1400.0f, h), 0);
    SOUND_HANDLE_RECORD* r = Sound_GetHandleRecord(h, 0);
    // Stored values are already divided: 100 / 100 = 1 for the position and 1400 / 100 = 14 for
    // the radius.
    EXPECT_FLOAT_EQ(r->Position3D.x, 1.0f);
    EXPECT_FLOAT_EQ(r->Radius3D, 14.0f);
    // The buffer holds the radius in metres too, although the sound has not been played.
    EXPECT_FLOAT_EQ(r->Buffers[0].Radius3D, 14.0f);
    // The output has to be closed before the loop below, or each change of scale would be refused.
    EndLibrary();
    // Zero and negative scales are accepted but mean no scale: the factor becomes 1 and the set
    // flag is cleared. The fixture's TearDown uses 0 in this way.
    for (float scale : {0.0f, -2.0f}) {
        ASSERT_EQ(SetSound3DMetreScale(scale), 0);
        EXPECT_FLOAT_EQ(SoundState.MetreScale, 1.0f);
        EXPECT_EQ(SoundState.MetreScaleSet, 0);
    }
}
