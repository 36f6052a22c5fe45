// MT19937 whose state is filled by the 69069 congruential generator; the
// tempered outputs are kept ready in a block. Owns the process-wide generator.
// Calls: only the base modules.
#include "HvRandom.h"

#include "HvLog.h"
#include "HvMemory.h"
#include "Harvo.h"

namespace Harvo {

namespace {

const uint32_t TwistTable[2] = {0, 0x9908b0dfu};

struct GLOBAL_RANDOM {
    MT_RANDOM_STATE State;
    int Seeded;
};

GLOBAL_RANDOM GlobalRandom = {{MT_STATE_WORDS, {}, 0, {}}, 0};

uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t distant)
{
    uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
    return distant ^ (y >> 1) ^ TwistTable[lower & 1];
}

uint32_t Temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

// (max + 1) x value >> 32 on signed 64 bits: 0..max without a modulo.
int ScaleToRange(uint32_t value, int max)
{
    int64_t range = static_cast<int64_t>(max) + 1;
    return static_cast<int>((range * static_cast<int64_t>(value)) >> 32);
}

} // namespace

void Random_MTGenerateState(MT_RANDOM_STATE* state)
{
    uint32_t* mt = state->State;
    for (int i = 0; i < 227; i++) mt[i] = Twist(mt[i], mt[i + 1], mt[i + 397]);
    state->Wrap = mt[0];
    for (int i = 227; i < MT_STATE_WORDS; i++) {
        uint32_t next = i + 1 < MT_STATE_WORDS ? mt[i + 1] : state->Wrap;
        mt[i] = Twist(mt[i], next, mt[i - 227]);
    }
    for (int i = 0; i < MT_STATE_WORDS; i++) state->Output[i] = Temper(mt[i]);
    state->Position = 0;
}

void Random_MTSeedState(MT_RANDOM_STATE* state, int seed)
{
    uint32_t s = static_cast<uint32_t>(seed);
    for (uint32_t& word : state->State) {
        word = s & 0xffff0000u;
        s = s * 69069u + 1;
        word |= s >> 16;
        s = s * 69069u + 1;
    }
    Random_MTGenerateState(state);
}

uint32_t Random_MTNextState(MT_RANDOM_STATE* state)
{
    if (state->Position >= MT_STATE_WORDS) Random_MTGenerateState(state);
    return state->Output[state->Position++];
}

void Random_MTSeed(int seed)
{
    GlobalRandom.Seeded = 1;
    Random_MTSeedState(&GlobalRandom.State, seed);
}

void Random_MTGenerate()
{
    Random_MTGenerateState(&GlobalRandom.State);
}

// A never-seeded generator seeds itself with 4357 and regenerates once more,
// so its first value is the first of that seed's second block.
uint32_t Random_MTNext()
{
    MT_RANDOM_STATE& state = GlobalRandom.State;
    if (state.Position >= MT_STATE_WORDS) {
        if (!GlobalRandom.Seeded) Random_MTSeed(4357);
        Random_MTGenerate();
    }
    return state.Output[state.Position++];
}

int System_RandomUpTo(int max)
{
    return ScaleToRange(Random_MTNext(), max);
}

int SeedRandom(int seed)
{
    Random_MTSeed(seed);
    return 0;
}

RANDOM_HANDLE CreateRandomHandle(int seed)
{
    MT_RANDOM_STATE* state = static_cast<MT_RANDOM_STATE*>(Memory_Alloc(sizeof(MT_RANDOM_STATE), HV_HERE));
    if (state == nullptr) {
        Log_AddFormatW(L"乱数ハンドル用のメモリの確保に失敗しました");
        return nullptr;
    }
    if (seed < 0) seed = System_RandomUpTo(2147483647);
    Random_MTSeedState(state, seed);
    return state;
}

int DeleteRandomHandle(RANDOM_HANDLE handle)
{
    Memory_Free(handle);
    return 0;
}

int SeedRandomHandle(RANDOM_HANDLE handle, int seed)
{
    if (handle == nullptr) return -1;
    Random_MTSeedState(static_cast<MT_RANDOM_STATE*>(handle), seed);
    return 0;
}

int GetRandomWithHandle(RANDOM_HANDLE handle, int max)
{
    if (handle == nullptr) return -1;
    return ScaleToRange(Random_MTNextState(static_cast<MT_RANDOM_STATE*>(handle)), max);
}

} // namespace Harvo
