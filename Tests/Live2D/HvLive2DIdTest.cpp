// Id registry and K_csmStringW: interning, the table limit, two threads
// adding one name; the inline/heap storage bound, appends across it,
// equality against texts and the hash.
#include "HvMemory.h"
#include "HvThread.h"
#include "HvUseCLibLive2DCubism4.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

using namespace Harvo;

TEST(Live2DIdRegistry, ObtainInternsAndFindNeverAdds)
{
    K_CubismIdRegistry* registry = Live2DFramework_CreateIdRegistry();
    ASSERT_NE(registry, nullptr);
    const K_CubismId* a = registry->Obtain("ParamAngleX");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(registry->Obtain("ParamAngleX"), a);
    EXPECT_EQ(registry->Obtain(K_csmString("ParamAngleX")), a);
    EXPECT_STREQ(a->GetString().GetRawString(), "ParamAngleX");
    EXPECT_EQ(registry->Find("ParamAngleY"), nullptr);
    EXPECT_FALSE(registry->Contains("ParamAngleY"));
    // A name that shares the length and all but its first byte is another id.
    EXPECT_NE(registry->Obtain("XaramAngleX"), a);
    EXPECT_EQ(registry->Count(), 2);
    const char* names[] = {"One", "Two", "One"};
    registry->ObtainAll(names, 3);
    EXPECT_EQ(registry->Count(), 4);
    Live2DFramework_DeleteIdRegistry(registry);
    Live2DFramework_DeleteIdRegistry(nullptr);
}

TEST(Live2DIdRegistry, FullTableRefusesNewNamesButFindsOldOnes)
{
    int blocks = Memory_GetAllocCount();
    K_CubismIdRegistry* registry = Live2DFramework_CreateIdRegistry();
    char name[16];
    for (int i = 0; i < LIVE2D_ID_REGISTRY_ENTRIES; i++) {
        snprintf(name, sizeof(name), "p%d", i);
        ASSERT_NE(registry->Obtain(name), nullptr) << i;
    }
    EXPECT_EQ(registry->Obtain("one more"), nullptr);
    EXPECT_EQ(registry->Count(), LIVE2D_ID_REGISTRY_ENTRIES);
    EXPECT_NE(registry->Obtain("p65535"), nullptr);
    EXPECT_EQ(registry->Count(), LIVE2D_ID_REGISTRY_ENTRIES);
    Live2DFramework_DeleteIdRegistry(registry);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

namespace {

struct RACE {
    K_CubismIdRegistry* Registry;
    volatile long Go;
    const K_CubismId* Result[2];
};

void ObtainRacing(RACE* race, int slot)
{
    while (race->Go == 0) {
    }
    char name[16];
    for (int i = 0; i < 2000; i++) {
        snprintf(name, sizeof(name), "race%d", i);
        const K_CubismId* id = race->Registry->Obtain(name);
        if (i == 1999) race->Result[slot] = id;
    }
}

void RaceThread(THREAD_RECORD*, void* argument)
{
    ObtainRacing(static_cast<RACE*>(argument), 1);
}

} // namespace

// Both threads register the same 2000 new names at once: each name ends up once.
TEST(Live2DIdRegistry, TwoThreadsObtainingOneNewNameShareOneId)
{
    RACE race = {Live2DFramework_CreateIdRegistry(), 0, {nullptr, nullptr}};
    THREAD_RECORD thread = {};
    ASSERT_EQ(Thread_Start(&thread, RaceThread, &race), 0);
    // The new thread suspends itself first; wake it once it has.
    bool woken = false;
    for (int i = 0; i < 2000 && !woken; i++) {
        woken = Thread_Wake(&thread) == 1;
        if (!woken) Thread_SleepFor(1);
    }
    ASSERT_TRUE(woken);
    race.Go = 1;
    ObtainRacing(&race, 0);
    Thread_WaitEnd(&thread);
    Thread_Close(&thread);
    EXPECT_EQ(race.Registry->Count(), 2000);
    EXPECT_EQ(race.Result[0], race.Result[1]);
    Live2DFramework_DeleteIdRegistry(race.Registry);
}

TEST(Live2DStringW, StorageBoundIs62UnitsForEveryOperation)
{
    int blocks = Memory_GetAllocCount();
    {
        std::wstring sixtyTwo(62, L'a');
        K_csmStringW s(sixtyTwo.c_str());
        EXPECT_FALSE(s.OnHeap());
        EXPECT_EQ(s.Length(), 62);
        s.AppendRepeated(1, L'b');
        EXPECT_TRUE(s.OnHeap());
        EXPECT_EQ(std::wstring(s.Text()), sixtyTwo + L"b");
        s.Clear();
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_FALSE(s.OnHeap());

        K_csmStringW sixty(std::wstring(60, L'x').c_str());
        sixty += L"0123456789";
        EXPECT_EQ(sixty.Length(), 70);
        EXPECT_TRUE(sixty.OnHeap());
        EXPECT_EQ(std::wstring(sixty.Text()), std::wstring(60, L'x') + L"0123456789");

        K_csmStringW empty;
        EXPECT_TRUE((empty + empty).IsEmpty());
        K_csmStringW hundred(std::wstring(100, L'z').c_str());
        K_csmStringW joined = empty + hundred;
        EXPECT_EQ(std::wstring(joined.Text()), std::wstring(100, L'z'));
        EXPECT_TRUE(joined == hundred);

        // A copy of a heap string owns a block of its own.
        K_csmStringW copy(hundred);
        hundred.Clear();
        EXPECT_EQ(copy.Length(), 100);
        K_csmStringW utf8("\xE3\x81\x82" "bc");
        EXPECT_EQ(std::wstring(utf8.Text()), L"\x3042" L"bc");
        K_csmStringW adopted(static_cast<wchar_t*>(Memory_Alloc(101 * 2, __FILE__, __LINE__)), 100, true);
        EXPECT_TRUE(adopted.OnHeap());
        // A buffer handed over whose text fits inline, or that is empty, is given back at once.
        wchar_t* shortText = static_cast<wchar_t*>(Memory_Alloc(11 * 2, __FILE__, __LINE__));
        wcscpy(shortText, L"0123456789");
        K_csmStringW adoptedShort(shortText, 10, true);
        EXPECT_FALSE(adoptedShort.OnHeap());
        EXPECT_TRUE(adoptedShort == L"0123456789");
        K_csmStringW adoptedEmpty(static_cast<wchar_t*>(Memory_Alloc(2, __FILE__, __LINE__)), 0, true);
        EXPECT_TRUE(adoptedEmpty.IsEmpty());
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

// A concatenation whose block cannot be had gives an empty string, not the
// left text alone; an append in place keeps the text it had.
TEST(Live2DStringW, ConcatenationWithoutMemoryIsEmpty)
{
    int blocks = Memory_GetAllocCount();
    {
        K_csmStringW hundred(std::wstring(100, L'z').c_str());
        K_csmStringW ten(L"0123456789");
        // 110 units and the terminator.
        Memory_FailAllocationsOfSize(111 * sizeof(wchar_t));
        K_csmStringW joined = hundred + ten;
        K_csmStringW joinedText = hundred + L"0123456789";
        K_csmStringW appended(hundred);
        appended += ten;
        Memory_FailAllocationsOfSize(0);
        EXPECT_TRUE(joined.IsEmpty());
        EXPECT_EQ(joined.Length(), 0);
        EXPECT_EQ(joined.Hash(), 0);
        EXPECT_TRUE(joinedText.IsEmpty());
        EXPECT_TRUE(appended == hundred);
        EXPECT_EQ(std::wstring((hundred + ten).Text()), std::wstring(100, L'z') + L"0123456789");
    }
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

TEST(Live2DStringW, EqualityAndHash)
{
    K_csmStringW abc(L"abc");
    EXPECT_TRUE(abc == L"abc");
    EXPECT_FALSE(abc == L"ab");
    const wchar_t high[] = {L'a' | 0x100, L'b' | 0x100, L'c' | 0x100, 0};
    EXPECT_FALSE(abc == high);
    EXPECT_FALSE(abc == K_csmStringW(high));
    EXPECT_TRUE(abc == K_csmStringW(L"abc"));
    EXPECT_TRUE(abc < L"abd");
    EXPECT_TRUE(abc > K_csmStringW(L"ab"));
    K_csmStringW one(L"A");
    EXPECT_EQ(one.Hash(), 65);
    const wchar_t pair[] = {1, 2, 0};
    K_csmStringW two(pair);
    EXPECT_EQ(two.Hash(), 63);
    K_csmStringW empty;
    EXPECT_EQ(empty.Hash(), 0);
    // A text appended in place hashes as if built whole.
    K_csmStringW built(L"ab");
    built.Append(L"cdef", 1);
    EXPECT_EQ(built.Hash(), abc.Hash());
    EXPECT_TRUE(built == abc);
}
