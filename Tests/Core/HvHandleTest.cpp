// Handle manager: bit layout and check values, validation, slot choice, the
// limit, refused allocations, bulk deletion, deletion after pending loads,
// resizing, and deletes and waits that race with the loader threads.
#include "HvCoreTestSupport.h"
#include "HvASyncLoad.h"
#include "HvHandle.h"
#include "HvMemory.h"

#include <atomic>
#include <vector>

using namespace Harvo;
using HarvoTest::LogCapture;

namespace {

// The tests register this type themselves. As a second registration is refused with -1, nothing
// else in the process may hold it when SetUp runs.
constexpr int TEST_TYPE = HANDLE_TYPE_SOUND;

// Header has to stay the first member: the handle functions pass HANDLE_HEADER pointers, and the
// tests cast them straight to TEST_BLOCK.
struct TEST_BLOCK {
    HANDLE_HEADER Header;
    int Owner;
    int Payload[4];
};

std::atomic<int> InitCalls{0};
// How many more times KeepWhileReferenced refuses to let a block go. It is shared by all blocks,
// not held per block, and stays 0 unless a test sets it.
std::atomic<int> KeepCount{0};

void CountInit(HANDLE_HEADER*)
{
    InitCalls++;
}

// Keeps a block while the reference count of the test lasts.
int KeepWhileReferenced(HANDLE_HEADER*)
{
    if (KeepCount > 0) {
        KeepCount--;
        return 1;
    }
    return 0;
}

// Gives each test a freshly registered type with 64 slots and checks at the end that unregistering
// it returned every allocation made since. A test that needs another limit or a terminate callback
// unregisters first and calls Register again.
class HandleTypeFixture : public ::testing::Test {
protected:
    void SetUp() override { Register(64); }

    void TearDown() override
    {
        // Unregistering also frees blocks that a test left alive, so tests need not delete their
        // handles before the count is compared.
        Handle_UnregisterType(TEST_TYPE);
        EXPECT_EQ(BaseCount, Memory_GetAllocCount());
    }

    void Register(int maxCount, HANDLE_TERMINATE_CALLBACK terminate = nullptr)
    {
        // The baseline is taken before the registration because the type's slot table is an
        // allocation too. Calling Register again takes a new baseline, so the type must be
        // unregistered by then.
        BaseCount = Memory_GetAllocCount();
        InitCalls = 0;
        ASSERT_EQ(0, Handle_RegisterType(TEST_TYPE, sizeof(TEST_BLOCK), maxCount, CountInit, terminate, nullptr,
                                         L"Sound"));
    }

    // The slot number sits in the lowest bits of a handle, so it needs no shift, unlike the check
    // value.
    static int Slot(int handle) { return handle & HANDLE_INDEX_BITS; }
    static int Check(int handle) { return (handle & HANDLE_CHECK_BITS) >> HANDLE_CHECK_SHIFT; }

    int BaseCount = 0;
};

} // namespace

// Expects a check value counter that has not moved yet: re-registration carries the counter on, so
// sound handles made earlier in the process would change the expected 1.
TEST_F(HandleTypeFixture, BitLayoutAndCheckValueCycle)
{
    // SetUp has registered the type already, and a second registration is refused rather than
    // replacing the first.
    EXPECT_EQ(-1, Handle_RegisterType(TEST_TYPE, sizeof(TEST_BLOCK), 10, nullptr, nullptr, nullptr, L"Again"));
    int first = Handle_Create(TEST_TYPE, 0, -1);
    EXPECT_EQ(0, Slot(first));
    EXPECT_EQ(1, Check(first));
    EXPECT_EQ(TEST_TYPE, (first & HANDLE_TYPE_BITS) >> HANDLE_TYPE_SHIFT);
    EXPECT_EQ(1, InitCalls.load());
    HANDLE_HEADER* block = Handle_GetDataNoLock(first);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(first, block->Handle);
    EXPECT_EQ(static_cast<int>(sizeof(TEST_BLOCK)), block->BlockSize);
    EXPECT_EQ(-1, block->RequestIndex);
    Handle_Delete(first);
    std::vector<int> checks;
    // One slot is reused 256 times, so the check value alone tells the handles apart. The first
    // handle had 1, so checks[i] is i + 2 up to checks[252] = 254; then 255 is left out, giving
    // checks[253] = 0 and checks[254] = 1.
    for (int i = 0; i < 256; i++) {
        int handle = Handle_Create(TEST_TYPE, 0, -1);
        checks.push_back(Check(handle));
        Handle_Delete(handle);
    }
    EXPECT_EQ(2, checks[0]);
    EXPECT_EQ(254, checks[252]);
    EXPECT_EQ(0, checks[253]);
    EXPECT_EQ(1, checks[254]);
    for (int check : checks) EXPECT_NE(255, check);
}

// A handle kept from before an unregistration must not match a new block in the same slot, which
// is why the counter survives. Run straight after the test above, whose last check value is 2, a
// gets 3, b gets 4 and c gets 5 in a's old slot 0.
TEST_F(HandleTypeFixture, ReRegistrationKeepsCheckValues)
{
    int a = Handle_Create(TEST_TYPE, 0, -1);
    int b = Handle_Create(TEST_TYPE, 0, -1);
    Handle_UnregisterType(TEST_TYPE);
    EXPECT_EQ(nullptr, Handle_GetDataNoLock(a));
    Register(64);
    int c = Handle_Create(TEST_TYPE, 0, -1);
    EXPECT_EQ(Slot(a), Slot(c));
    EXPECT_EQ(Check(b) + 1, Check(c));
    EXPECT_EQ(nullptr, Handle_GetDataNoLock(a));
}

TEST_F(HandleTypeFixture, InvalidHandlesFailEveryOperation)
{
    int handle = Handle_Create(TEST_TYPE, 0, -1);
    int other = HANDLE_TYPE_GRAPH << HANDLE_TYPE_SHIFT;
    // Each entry breaks one part of a good handle: after the plain -1 come a wrong check value,
    // another type, the first slot past the table of 64, the highest slot number the bits can
    // hold, an empty slot within the table, and a set sign bit.
    int invalid[] = {
        -1,
        handle ^ (1 << HANDLE_CHECK_SHIFT),
        (handle & ~HANDLE_TYPE_BITS) | other,
        (handle & ~HANDLE_INDEX_BITS) | 64,
        (handle & ~HANDLE_INDEX_BITS) | HANDLE_INDEX_BITS,
        (handle & ~HANDLE_INDEX_BITS) | 5,
        static_cast<int>(0x80000000u | static_cast<unsigned>(handle)),
    };
    for (int value : invalid) {
        SCOPED_TRACE(value);
        EXPECT_EQ(nullptr, Handle_GetDataNoLock(value));
        EXPECT_EQ(-1, Handle_Delete(value));
        EXPECT_EQ(-1, Handle_IsAsyncLoading(value));
        EXPECT_EQ(-1, Handle_GetAsyncLoadResult(value));
        EXPECT_EQ(-1, Handle_IsDeleteRequested(value));
        EXPECT_EQ(-1, Handle_WaitAsyncLoad(value));
        EXPECT_EQ(-1, Handle_AddPendingAsyncLoad(value, -1));
        EXPECT_EQ(-1, Handle_ResizeData(value, 100));
    }
    // The good handle differs from most of these values in one field, so a count of 1 shows that
    // no delete above reached its block.
    EXPECT_EQ(1, Handle_GetCount(TEST_TYPE));
    EXPECT_EQ(-1, Handle_GetCount(32));
    EXPECT_EQ(64, Handle_GetMaxCount(TEST_TYPE));
    EXPECT_EQ(-1, Handle_GetMaxCount(-1));
}

// Slot choice: after the highest used one, below the lowest, else the first gap.
TEST_F(HandleTypeFixture, SlotChoiceAndUsedRange)
{
    Handle_UnregisterType(TEST_TYPE);
    Register(12);
    std::vector<int> handles;
    for (int i = 0; i < 10; i++) handles.push_back(Handle_Create(TEST_TYPE, 0, -1));
    Handle_Delete(handles[0]);
    int next = Handle_Create(TEST_TYPE, 0, -1);
    EXPECT_EQ(10, Slot(next));
    int last = Handle_Create(TEST_TYPE, 0, -1);
    EXPECT_EQ(11, Slot(last));
    // Slot 0 is empty already, so freeing slots 1 to 4 moves the lowest used slot up to 5. The
    // next four blocks then go downwards from there: 4, 3, 2, 1.
    for (int i = 1; i < 5; i++) Handle_Delete(handles[i]);
    EXPECT_EQ(5, HandleTypes[TEST_TYPE].LowestUsed);
    EXPECT_EQ(4, Slot(Handle_Create(TEST_TYPE, 0, -1)));
    EXPECT_EQ(3, Slot(Handle_Create(TEST_TYPE, 0, -1)));
    EXPECT_EQ(2, Slot(Handle_Create(TEST_TYPE, 0, -1)));
    EXPECT_EQ(1, Slot(Handle_Create(TEST_TYPE, 0, -1)));
    // The lowest is 1 now: slot 0 is found by the scan.
    EXPECT_EQ(0, Slot(Handle_Create(TEST_TYPE, 0, -1)));
    {
        LogCapture log(L"HandleLimit.txt");
        EXPECT_EQ(-1, Handle_Create(TEST_TYPE, 0, -1));
        EXPECT_EQ(HarvoTest::Utf8(L"Soundハンドルの数が限界数( 12 )に達していて新たなハンドルを作成できません\r\n"),
                  log.Text());
    }
    // The two topmost slots, 11 and 10, are freed, so the highest used slot has to fall back to 9.
    Handle_Delete(last);
    Handle_Delete(next);
    EXPECT_EQ(9, HandleTypes[TEST_TYPE].HighestUsed);
    Handle_DeleteAll(TEST_TYPE, nullptr);
    EXPECT_EQ(0, Handle_GetCount(TEST_TYPE));
    // An empty table has 0 for both ends of the range, just as a table with a single block in slot
    // 0 does. The count is what tells the two apart.
    EXPECT_EQ(0, HandleTypes[TEST_TYPE].LowestUsed);
    EXPECT_EQ(0, HandleTypes[TEST_TYPE].HighestUsed);
}

TEST_F(HandleTypeFixture, WantedHandleReusesSlotAndCheckValue)
{
    int a = Handle_Create(TEST_TYPE, 0, -1);
    // The slot bits of a are 0, so OR-ing in 7 yields slot 7, with 77 as the check value and the
    // type bits unchanged.
    int wanted = (a & ~HANDLE_CHECK_BITS) | (77 << HANDLE_CHECK_SHIFT) | 7;
    int next = HandleTypes[TEST_TYPE].NextCheckValue;
    int b = Handle_Create(TEST_TYPE, 0, wanted);
    EXPECT_EQ(wanted, b);
    // A wanted handle brings its own check value and must not use one up from the counter.
    EXPECT_EQ(next, HandleTypes[TEST_TYPE].NextCheckValue);
    // A wanted slot that is taken, or outside the table, is not used.
    int taken = Handle_Create(TEST_TYPE, 0, wanted);
    // The slot falls back to the usual choice, one above the highest used slot 7, while the wanted
    // check value 77 is still taken over.
    EXPECT_EQ(8, Slot(taken));
    EXPECT_EQ(77, Check(taken));
    int outside = Handle_Create(TEST_TYPE, 0, (wanted & ~HANDLE_INDEX_BITS) | 0x3FFFF);
    ASSERT_GE(outside, 0);
    EXPECT_EQ(9, Slot(outside));
    EXPECT_NE(nullptr, Handle_GetDataNoLock(outside));
}

TEST_F(HandleTypeFixture, DeleteAllHonoursPredicateAndReferenceCounts)
{
    Handle_UnregisterType(TEST_TYPE);
    Register(64, KeepWhileReferenced);
    int handles[6];
    for (int i = 0; i < 6; i++) {
        handles[i] = Handle_Create(TEST_TYPE, 0, -1);
        reinterpret_cast<TEST_BLOCK*>(Handle_GetDataNoLock(handles[i]))->Owner = i % 2;
    }
    // The terminate callback refuses once, so the delete reports 0 although the block stays and
    // still counts. A return of 0 therefore doesn't prove that the handle is gone.
    KeepCount = 1;
    EXPECT_EQ(0, Handle_Delete(handles[0]));
    EXPECT_NE(nullptr, Handle_GetDataNoLock(handles[0]));
    EXPECT_EQ(6, Handle_GetCount(TEST_TYPE));
    // A nonzero result from the predicate spares the block. Owner is i % 2, so handles 0, 2 and 4
    // go and 1, 3 and 5 stay.
    Handle_DeleteAll(TEST_TYPE, [](HANDLE_HEADER* block) { return reinterpret_cast<TEST_BLOCK*>(block)->Owner; });
    EXPECT_EQ(3, Handle_GetCount(TEST_TYPE));
    for (int i = 0; i < 6; i++) EXPECT_EQ(i % 2 == 1, Handle_GetDataNoLock(handles[i]) != nullptr) << i;
    // Bulk deletion repeats the delete until the callback lets the block go. Two refusals are used
    // up on the way, and all three remaining blocks are still removed.
    KeepCount = 2;
    Handle_DeleteAll(TEST_TYPE, nullptr);
    EXPECT_EQ(0, Handle_GetCount(TEST_TYPE));
    EXPECT_EQ(0, KeepCount.load());
}

TEST_F(HandleTypeFixture, RequestDeleteWaitsForTheLastLoad)
{
    int flag = 0;
    // Created with 1 as the second argument, the handle starts with one pending load. The call to
    // add another makes two, so the requested deletion is carried out at the second finish, not
    // the first.
    int handle = Handle_Create(TEST_TYPE, 1, -1);
    Handle_SetDeleteFlagPointer(handle, &flag);
    Handle_AddPendingAsyncLoad(handle, -1);
    EXPECT_EQ(1, Handle_IsAsyncLoading(handle));
    EXPECT_EQ(0, Handle_RequestDelete(handle));
    EXPECT_EQ(1, Handle_IsDeleteRequested(handle));
    Handle_FinishPendingAsyncLoad(handle);
    EXPECT_NE(nullptr, Handle_GetDataNoLock(handle));
    EXPECT_EQ(0, flag);
    Handle_FinishPendingAsyncLoad(handle);
    EXPECT_EQ(nullptr, Handle_GetDataNoLock(handle));
    // The registered flag is set to -1 when the block is really deleted, not when the deletion is
    // requested. The variable must therefore outlive the handle.
    EXPECT_EQ(-1, flag);
    int plain = Handle_Create(TEST_TYPE, 0, -1);
    EXPECT_EQ(0, Handle_RequestDelete(plain));
    EXPECT_EQ(nullptr, Handle_GetDataNoLock(plain));
}

TEST_F(HandleTypeFixture, FinishCallbackRunsWhenLoadsAreDone)
{
    // Static variables let the lambda work without captures, which it needs to convert to a plain
    // function pointer. They keep their values between runs in one process, hence the reset of
    // calls.
    static int calls;
    static intptr_t seen;
    calls = 0;
    auto callback = [](int, intptr_t data) {
        calls++;
        seen = data;
    };
    int handle = Handle_Create(TEST_TYPE, 1, -1);
    Handle_SetAsyncLoadFinishCallback(handle, callback, 5);
    EXPECT_EQ(0, calls);
    Handle_FinishPendingAsyncLoad(handle);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(5, seen);
    EXPECT_EQ(0, Handle_IsAsyncLoading(handle));
    // With no load left to wait for, setting a callback runs it at once, inside this call, with
    // the new data value 9.
    Handle_SetAsyncLoadFinishCallback(handle, callback, 9);
    EXPECT_EQ(2, calls);
    EXPECT_EQ(9, seen);
}

TEST_F(HandleTypeFixture, ResizeReallocatesAndRelinks)
{
    int a = Handle_Create(TEST_TYPE, 0, -1);
    int b = Handle_Create(TEST_TYPE, 0, -1);
    // The last payload element lies at the end of the block, so finding it again after the resize
    // shows that the old contents were copied to their full length.
    reinterpret_cast<TEST_BLOCK*>(Handle_GetDataNoLock(a))->Payload[3] = 1234;
    EXPECT_EQ(0, Handle_ResizeData(a, sizeof(TEST_BLOCK)));
    // The allocation id is remembered rather than the address, since a block that is moved away
    // and back could land on its old address.
    int allocId = GetAllocMemTag(Handle_GetDataNoLock(a), 0)->AllocIDLow;
    EXPECT_EQ(0, Handle_ResizeData(a, 100000));
    HANDLE_HEADER* grown = Handle_GetDataNoLock(a);
    EXPECT_EQ(100000, grown->BlockSize);
    EXPECT_EQ(1234, reinterpret_cast<TEST_BLOCK*>(grown)->Payload[3]);
    // The list node is part of the block, so moving the block moves the node. Its data pointer and
    // the links of both neighbours must then be set to the new address, or the list would lead
    // into freed memory.
    EXPECT_EQ(grown, grown->ListNode.Data);
    EXPECT_EQ(&grown->ListNode, grown->ListNode.Prev->Next);
    EXPECT_EQ(&grown->ListNode, grown->ListNode.Next->Prev);
    EXPECT_EQ(0, Handle_ResizeData(a, sizeof(TEST_BLOCK)));
    EXPECT_NE(allocId, GetAllocMemTag(Handle_GetDataNoLock(a), 0)->AllocIDLow);
    // The list still walks from head to tail through both blocks.
    int seen = 0;
    // Head and tail are end markers without a block, so the walk starts behind the head and stops
    // on reaching the tail's address, not on a null pointer.
    for (HANDLE_LIST_NODE* node = HandleTypes[TEST_TYPE].ListHead.Next; node != &HandleTypes[TEST_TYPE].ListTail;
         node = node->Next) {
        EXPECT_TRUE(node->Handle == a || node->Handle == b);
        seen++;
    }
    EXPECT_EQ(2, seen);
}

TEST(HandleLists, PointerListLinksAndMoves)
{
    POINTER_LIST_NODE head, tail, a, b;
    Handle_PointerListInit(&head, &tail);
    int x = 1, y = 2;
    // New nodes go in directly behind the head, so adding a and then b gives the order head, b, a,
    // tail.
    Handle_PointerListAdd(&head, &a, &x);
    Handle_PointerListAdd(&head, &b, &y);
    EXPECT_EQ(&b, head.Next);
    EXPECT_EQ(&a, b.Next);
    EXPECT_EQ(&tail, a.Next);
    // The copy carries b's links, but the neighbours still point at b until the move call
    // redirects them to the copy. From then on b is no longer part of the list.
    POINTER_LIST_NODE moved = b;
    Handle_PointerListMoveNode(&moved, &x);
    EXPECT_EQ(&moved, head.Next);
    EXPECT_EQ(&moved, a.Prev);
    Handle_PointerListRemove(&moved);
    EXPECT_EQ(&a, head.Next);
    EXPECT_EQ(&head, a.Prev);
}

TEST(HandleDump, CallsTheDumpCallbackPerBlockAndLogsTheCount)
{
    static int dumped;
    dumped = 0;
    EXPECT_EQ(-1, Handle_Dump(HANDLE_TYPE_MOVIE));
    ASSERT_EQ(0, Handle_RegisterType(HANDLE_TYPE_MOVIE, sizeof(HANDLE_HEADER), 100, nullptr, nullptr,
                                     [](HANDLE_HEADER*) { dumped++; }, L"Movie"));
    int handles[3];
    for (int& handle : handles) handle = Handle_Create(HANDLE_TYPE_MOVIE, 0, -1);
    // Deleting the middle handle leaves a gap between two used slots. The dump must pass over it
    // and report 2, with one callback for each remaining block.
    Handle_Delete(handles[1]);
    {
        LogCapture log(L"HandleDump.txt");
        EXPECT_EQ(0, Handle_Dump(HANDLE_TYPE_MOVIE));
        EXPECT_EQ("Total Count : 2\r\n", log.Text());
    }
    EXPECT_EQ(2, dumped);
    // Unregistering succeeds although two handles are still alive. The second call finds the type
    // unregistered and returns -1.
    EXPECT_EQ(0, Handle_UnregisterType(HANDLE_TYPE_MOVIE));
    EXPECT_EQ(-1, Handle_UnregisterType(HANDLE_TYPE_MOVIE));
    EXPECT_EQ(-1, Handle_Dump(HANDLE_TYPE_COUNT));
}

// A refused allocation leaves the type as it was: no registration without a
// slot table (and no message), and a refused block takes no slot, no count and
// no check value, so the next block gets exactly what it would have got.
TEST(HandleAllocation, RefusedAllocationsLeaveTheTypeAsItWas)
{
    constexpr int type = HANDLE_TYPE_MASK;
    // Refusals are matched by size, so the slot count and block size are uneven numbers that other
    // allocations are unlikely to share. A common size could make an unrelated allocation fail
    // instead.
    constexpr int maxCount = 37;
    constexpr int blockSize = static_cast<int>(sizeof(HANDLE_HEADER)) + 77;
    int baseCount = Memory_GetAllocCount();
    {
        LogCapture log(L"HandleSlotTable.txt");
        Memory_FailAllocationsOfSize(sizeof(HANDLE_HEADER*) * maxCount);
        EXPECT_EQ(-1, Handle_RegisterType(type, blockSize, maxCount, nullptr, nullptr, nullptr, L"Mask"));
        // Size 0 ends the refusal. It has to end before later steps allocate again, above all the
        // registration below, which asks for a table of the same size.
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ("", log.Text());
    }
    EXPECT_EQ(0, HandleTypes[type].Registered);
    EXPECT_EQ(-1, Handle_Create(type, 0, -1));

    ASSERT_EQ(0, Handle_RegisterType(type, blockSize, maxCount, nullptr, nullptr, nullptr, L"Mask"));
    int first = Handle_Create(type, 0, -1);
    {
        LogCapture log(L"HandleBlock.txt");
        Memory_FailAllocationsOfSize(blockSize);
        EXPECT_EQ(-1, Handle_Create(type, 0, -1));
        Memory_FailAllocationsOfSize(0);
        EXPECT_EQ(HarvoTest::Utf8(L"Maskハンドルのデータを格納するメモリ領域の確保に失敗しました\r\n"), log.Text());
    }
    // Slot 1 would have been next, so it is checked for being empty. The highest used slot is
    // still 0, that of the first block.
    EXPECT_EQ(1, Handle_GetCount(type));
    EXPECT_EQ(nullptr, HandleTypes[type].Slots[1]);
    EXPECT_EQ(0, HandleTypes[type].HighestUsed);
    int second = Handle_Create(type, 0, -1);
    EXPECT_EQ(1, second & HANDLE_INDEX_BITS);
    // The refused attempt in between must not use up a check value: the second block gets the
    // first one's value plus 1, not plus 2.
    EXPECT_EQ(((first & HANDLE_CHECK_BITS) >> HANDLE_CHECK_SHIFT) + 1, (second & HANDLE_CHECK_BITS) >> HANDLE_CHECK_SHIFT);
    EXPECT_EQ(0, Handle_UnregisterType(type));
    EXPECT_EQ(baseCount, Memory_GetAllocCount());
}
