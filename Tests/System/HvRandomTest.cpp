// MT19937 with the 69069 seeding, the bounded draw and random handles.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvRandom.h"
#include "HvSystem.h"
#include "HvTestIsolated.h"

#include <random>
#include <set>
#include <vector>

using namespace Harvo;

namespace {

// A straightforward MT19937 with the same seeding, for reference values.
struct ReferenceTwister {
    uint32_t mt[624];
    // Starting at 624 marks the block as used up, so the first Next() builds a new block before it
    // returns anything.
    int index = 624;

    // Each word joins the high halves of two successive seed values. Seed 1 gives high half 0,
    // then s becomes 69070, whose high half is 1, so mt[0] is 1.
    explicit ReferenceTwister(uint32_t s)
    {
        for (uint32_t& word : mt) {
            word = s & 0xffff0000u;
            s = s * 69069u + 1;
            word |= s >> 16;
            s = s * 69069u + 1;
        }
    }

    uint32_t Next()
    {
        if (index >= 624) {
            // The block is renewed in place, so order matters: from i = 227 on, (i + 397) % 624
            // reaches words already renewed in this pass, and i = 623 takes its low bits from the
            // new mt[0].
            for (int i = 0; i < 624; i++) {
                uint32_t y = (mt[i] & 0x80000000u) | (mt[(i + 1) % 624] & 0x7fffffffu);
                mt[i] = mt[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1) ? 0x9908b0dfu : 0);
            }
            index = 0;
        }
        uint32_t y = mt[index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }
};

} // namespace

TEST(Random, SeedingFollowsThe69069Rule)
{
    for (int seed : {4357, 0, 1, -5, 2147483647}) {
        MT_RANDOM_STATE state;
        Random_MTSeedState(&state, seed);
        ReferenceTwister reference(static_cast<uint32_t>(seed));
        // 1500 draws span three blocks of 624, so regeneration is compared as well as seeding.
        for (int i = 0; i < 1500; i++) ASSERT_EQ(Random_MTNextState(&state), reference.Next()) << seed << " draw " << i;
    }
}

TEST(Random, GlobalGeneratorSeedsItselfAndRestartsOnSeed)
{
    Random_MTSeed(4357);
    ReferenceTwister reference(4357);
    for (int i = 0; i < 700; i++) ASSERT_EQ(Random_MTNext(), reference.Next());
}

// Only a fresh process has a generator nobody seeded: its first draw seeds with 4357 and regenerates once
// more, so the draws start at the second block of that seed's sequence.
TEST(Random, NeverSeededGeneratorStartsAtTheSecondBlockOf4357)
{
    HV_RUN_IN_OWN_PROCESS();
    ReferenceTwister reference(4357);
    for (int i = 0; i < 624; i++) reference.Next();
    for (int i = 0; i < 700; i++) ASSERT_EQ(Random_MTNext(), reference.Next()) << "draw " << i;
}

TEST(Random, HandlesRepeatTheirSequenceAndLeaveOthersAlone)
{
    RANDOM_HANDLE a = CreateRandomHandle(5);
    RANDOM_HANDLE b = CreateRandomHandle(5);
    ASSERT_NE(a, nullptr);
    // Seeding with 77 twice first records the global generator's next draw, then rewinds it. Had
    // the 50 handle draws used that generator, the later draw would differ.
    SeedRandom(77);
    uint32_t globalFirst = Random_MTNext();
    SeedRandom(77);
    std::vector<int> first;
    for (int i = 0; i < 50; i++) first.push_back(GetRandomWithHandle(a, 1000));
    EXPECT_EQ(Random_MTNext(), globalFirst) << "a handle must not draw from the global generator";
    for (int i = 0; i < 50; i++) EXPECT_EQ(GetRandomWithHandle(b, 1000), first[i]);
    DeleteRandomHandle(a);
    DeleteRandomHandle(b);
}

TEST(Random, BoundedDrawsCoverTheirRange)
{
    RANDOM_HANDLE handle = CreateRandomHandle(9);
    std::set<int> seen, seenNegative;
    for (int i = 0; i < 2000; i++) {
        // The bound is inclusive: 9 allows the ten values 0 to 9.
        int value = GetRandomWithHandle(handle, 9);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 9);
        seen.insert(value);
        ASSERT_EQ(GetRandomWithHandle(handle, 0), 0);
        ASSERT_EQ(GetRandomWithHandle(handle, -1), 0);
        // A signed product: a smaller negative bound gives bound + 1 .. 0.
        int negative = GetRandomWithHandle(handle, -10);
        ASSERT_GE(negative, -9);
        ASSERT_LE(negative, 0);
        seenNegative.insert(negative);
    }
    EXPECT_EQ(seen.size(), 10u);
    // Bound -10 allows ten values, -9 to 0, but 0 needs one exact 32-bit output, so 2000 draws can
    // be expected to show just the other nine.
    EXPECT_GE(seenNegative.size(), 9u) << "0 comes only from a zero output";
    EXPECT_EQ(GetRandomWithHandle(nullptr, 5), -1);
    EXPECT_EQ(SeedRandomHandle(nullptr, 5), -1);
    EXPECT_EQ(DeleteRandomHandle(nullptr), 0);
    DeleteRandomHandle(handle);
}

TEST(Random, NegativeSeedComesFromTheGlobalGenerator)
{
    SeedRandom(123);
    RANDOM_HANDLE a = CreateRandomHandle(-1);
    // Without this second seeding, b would take its seed from a later global draw and its sequence
    // would differ from a's.
    SeedRandom(123);
    RANDOM_HANDLE b = CreateRandomHandle(-1);
    for (int i = 0; i < 20; i++) EXPECT_EQ(GetRandomWithHandle(a, 100000), GetRandomWithHandle(b, 100000));
    DeleteRandomHandle(a);
    DeleteRandomHandle(b);
}

// A caller's state record loaded with the standard seeding gives the standard library's MT19937.
TEST(Random, CallerStateGivesTheReferenceSequence)
{
    MT_RANDOM_STATE state = {};
    // 5489 is the default seed of std::mt19937, which the reference below is built with.
    state.State[0] = 5489u;
    for (uint32_t i = 1; i < MT_STATE_WORDS; i++) {
        state.State[i] = 1812433253u * (state.State[i - 1] ^ (state.State[i - 1] >> 30)) + i;
    }
    // A position at the end makes the first draw regenerate the block; the seeded words themselves
    // are not outputs.
    state.Position = MT_STATE_WORDS;
    std::mt19937 reference;
    for (int i = 0; i < 2000; i++) ASSERT_EQ(System_GetRandom32State(&state), reference()) << "draw " << i;
}
