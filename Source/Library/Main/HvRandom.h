// Random numbers: MT19937 with the 69069 seeding, one process-wide generator
// and caller-owned state records behind the random-number handles.
#pragma once

#include "HvCommon.h"

namespace Harvo {

constexpr int MT_STATE_WORDS = 624;

struct MT_RANDOM_STATE {
    int Position;
    uint32_t State[MT_STATE_WORDS];
    uint32_t Wrap;
    uint32_t Output[MT_STATE_WORDS];
};

void Random_MTSeed(int seed);
uint32_t Random_MTNext();
void Random_MTGenerate();
void Random_MTSeedState(MT_RANDOM_STATE* state, int seed);
uint32_t Random_MTNextState(MT_RANDOM_STATE* state);
void Random_MTGenerateState(MT_RANDOM_STATE* state);

} // namespace Harvo
