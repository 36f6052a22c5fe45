// The 30 reverb presets of the XAudio2 output: the I3DL2 room descriptions
// (the standard listening-room figures) turned into the engine's own reverb
// parameters once a mastering voice exists. Used by HvSoundXAudio2.cpp.
// Calls: no other module.
#include "HvSoundWin.h"

#include <cmath>

namespace Harvo {

namespace {

// One room in I3DL2 terms: levels in millibels, times in seconds, diffusion
// and density in percent, the high-frequency reference in Hz.
struct I3DL2_ROOM {
    int Room;
    int RoomHF;
    float DecayTime;
    float DecayHFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float Diffusion;
    float Density;
};

constexpr float WET_DRY_MIX = 100.0f;
constexpr float HF_REFERENCE = 5000.0f;
constexpr uint32_t MAX_REFLECTIONS_DELAY = 300;
constexpr uint32_t MAX_REVERB_DELAY = 85;
constexpr uint8_t REAR_DELAY = 5, POSITION = 6, POSITION_MATRIX = 27, EQ_CENTRE = 8, LOW_EQ_CUTOFF = 4,
                  HIGH_EQ_CUTOFF = 6;
constexpr float ROOM_SIZE = 100.0f;

// In the order of the preset numbers: Forest first, the preset every new reverb starts with.
const I3DL2_ROOM Rooms[SOUND_REVERB_PRESET_COUNT] = {
    {-1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -613, 0.088f, 79.0f, 100.0f},   // Forest
    {-1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f},    // Default
    {-1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f},    // Generic
    {-1000, -6000, 0.17f, 0.10f, -1204, 0.001f, 207, 0.002f, 100.0f, 100.0f},   // PaddedCell
    {-1000, -454, 0.40f, 0.83f, -1646, 0.002f, 53, 0.003f, 100.0f, 100.0f},     // Room
    {-1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100.0f, 60.0f},    // Bathroom
    {-1000, -6000, 0.50f, 0.10f, -1376, 0.003f, -1104, 0.004f, 100.0f, 100.0f}, // LivingRoom
    {-1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100.0f, 100.0f},      // StoneRoom
    {-1000, -476, 4.32f, 0.59f, -789, 0.020f, -289, 0.030f, 100.0f, 100.0f},    // Auditorium
    {-1000, -500, 3.92f, 0.70f, -1230, 0.020f, -2, 0.029f, 100.0f, 100.0f},     // ConcertHall
    {-1000, 0, 2.91f, 1.30f, -602, 0.015f, -302, 0.022f, 100.0f, 100.0f},       // Cave
    {-1000, -698, 7.24f, 0.33f, -1166, 0.020f, 16, 0.030f, 100.0f, 100.0f},     // Arena
    {-1000, -1000, 10.05f, 0.23f, -602, 0.020f, 198, 0.030f, 100.0f, 100.0f},   // Hangar
    {-1000, -4000, 0.30f, 0.10f, -1831, 0.002f, -1630, 0.030f, 100.0f, 100.0f}, // CarpetedHallway
    {-1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100.0f, 100.0f},    // Hallway
    {-1000, -237, 2.70f, 0.79f, -1214, 0.013f, 395, 0.020f, 100.0f, 100.0f},    // StoneCorridor
    {-1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100.0f, 100.0f},     // Alley
    {-1000, -800, 1.49f, 0.67f, -2273, 0.007f, -2217, 0.011f, 50.0f, 100.0f},   // City
    {-1000, -2500, 1.49f, 0.21f, -2780, 0.300f, -2014, 0.100f, 27.0f, 100.0f},  // Mountains
    {-1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100.0f, 100.0f},  // Quarry
    {-1000, -2000, 1.49f, 0.50f, -2466, 0.179f, -2514, 0.100f, 21.0f, 100.0f},  // Plain
    {-1000, 0, 1.65f, 1.50f, -1363, 0.008f, -1153, 0.012f, 100.0f, 100.0f},     // ParkingLot
    {-1000, -1000, 2.81f, 0.14f, 429, 0.014f, 648, 0.021f, 80.0f, 60.0f},       // SewerPipe
    {-1000, -4000, 1.49f, 0.10f, -449, 0.007f, 1700, 0.011f, 100.0f, 100.0f},   // Underwater
    {-1000, -600, 1.10f, 0.83f, -400, 0.005f, 500, 0.010f, 100.0f, 100.0f},     // SmallRoom
    {-1000, -600, 1.30f, 0.83f, -1000, 0.010f, -200, 0.020f, 100.0f, 100.0f},   // MediumRoom
    {-1000, -600, 1.50f, 0.83f, -1600, 0.020f, -1000, 0.040f, 100.0f, 100.0f},  // LargeRoom
    {-1000, -600, 1.80f, 0.70f, -1300, 0.015f, -800, 0.030f, 100.0f, 100.0f},   // MediumHall
    {-1000, -600, 1.80f, 0.70f, -2000, 0.030f, -1400, 0.060f, 100.0f, 100.0f},  // LargeHall
    {-1000, -200, 1.30f, 0.90f, 0, 0.002f, 0, 0.010f, 100.0f, 75.0f},           // Plate
};

// The engine's equaliser steps: a decay ratio away from 1 lowers the gain on
// the side that decays faster, by quarter decades, down to step 0.
uint8_t EqStep(float ratio)
{
    // The float form of the logarithm, as the published conversion computes it.
    int step = static_cast<int>(4.0f * std::log10(ratio));
    if (step < -8) step = -8;
    return static_cast<uint8_t>(step < 0 ? step + EQ_CENTRE : EQ_CENTRE);
}

SOUND_REVERB_PARAM ToEngine(const I3DL2_ROOM& room)
{
    SOUND_REVERB_PARAM p{};
    p.WetDryMix = WET_DRY_MIX;
    p.RearDelay = REAR_DELAY;
    p.PositionLeft = p.PositionRight = POSITION;
    p.PositionMatrixLeft = p.PositionMatrixRight = POSITION_MATRIX;
    p.LowEQCutoff = LOW_EQ_CUTOFF;
    p.HighEQCutoff = HIGH_EQ_CUTOFF;
    p.RoomSize = ROOM_SIZE;
    p.RoomFilterMain = static_cast<float>(room.Room) / 100.0f;
    p.RoomFilterHF = static_cast<float>(room.RoomHF) / 100.0f;
    // High frequencies that outlast the lows become a longer decay with the lows cut.
    if (room.DecayHFRatio >= 1.0f) {
        p.LowEQGain = EqStep(1.0f / room.DecayHFRatio);
        p.HighEQGain = EQ_CENTRE;
        p.DecayTime = room.DecayTime * room.DecayHFRatio;
    } else {
        p.LowEQGain = EQ_CENTRE;
        p.HighEQGain = EqStep(room.DecayHFRatio);
        p.DecayTime = room.DecayTime;
    }
    float reflections = room.ReflectionsDelay * 1000.0f;
    if (reflections >= static_cast<float>(MAX_REFLECTIONS_DELAY)) reflections = MAX_REFLECTIONS_DELAY - 1;
    if (reflections <= 1.0f) reflections = 1.0f;
    p.ReflectionsDelay = static_cast<uint32_t>(reflections);
    float reverb = room.ReverbDelay * 1000.0f;
    if (reverb >= static_cast<float>(MAX_REVERB_DELAY)) reverb = MAX_REVERB_DELAY - 1;
    p.ReverbDelay = static_cast<uint8_t>(reverb);
    p.ReflectionsGain = static_cast<float>(room.Reflections) / 100.0f;
    p.ReverbGain = static_cast<float>(room.Reverb) / 100.0f;
    p.EarlyDiffusion = p.LateDiffusion = static_cast<uint8_t>(15.0f * room.Diffusion / 100.0f);
    p.Density = room.Density;
    p.RoomFilterFreq = HF_REFERENCE;
    return p;
}

} // namespace

void Sound_Platform_MakeReverbPresets(SOUND_REVERB_PARAM* table)
{
    for (int i = 0; i < SOUND_REVERB_PRESET_COUNT; i++) table[i] = ToEngine(Rooms[i]);
}

} // namespace Harvo
