// Touch points and their three rings, fed directly and through WM_TOUCH.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvInput.h"
#include "HvTestInputFakes.h"
#include "HvTestLibrary.h"
#include "HvWindow.h"

#include <cstring>

using namespace Harvo;
using HarvoTest::StartedLibrary;

namespace {

// Positions are worked out from the id, so a value read back tells which point it came from: id 7
// lies at (70, 140), id 9 at (90, 180).
TOUCH_RECORD Record(std::initializer_list<int> ids)
{
    TOUCH_RECORD record = {};
    record.Time = 1000;
    for (int id : ids) {
        TOUCH_POINT& point = record.Points[record.Count++];
        point.Id = id;
        point.X = id * 10;
        point.Y = id * 20;
    }
    return record;
}

class Touch : public testing::Test {
protected:
    void SetUp() override
    {
        // These tests work on the touch state without a started library; zeroing it leaves no
        // point down and every ring empty.
        memset(&InputState.Touch, 0, sizeof(InputState.Touch));
    }
};

} // namespace

TEST_F(Touch, DownsAndUpsFollowTheIdsWhileRecordsWait)
{
    TOUCH_RECORD first = Record({7});
    Input_UpdateTouchState(&first);
    EXPECT_EQ(GetTouchPointCount(), 1);
    EXPECT_EQ(GetTouchDownEventCount(), 1);
    EXPECT_EQ(GetTouchUpEventCount(), 0);
    EXPECT_EQ(GetTouchRecordCount(), 1);
    TOUCH_RECORD moved = Record({7, 9});
    Input_UpdateTouchState(&moved);
    EXPECT_EQ(GetTouchDownEventCount(), 2) << "a contact that moves logs no second down";
    TOUCH_RECORD lifted = Record({9});
    Input_UpdateTouchState(&lifted);
    ASSERT_EQ(GetTouchUpEventCount(), 1);
    // The lift is found by comparison: id 7 is in the record before and missing from {9}. The up
    // event carries the position the point last had, X 70.
    TOUCH_POINT up = ReadTouchUpEvent(0);
    EXPECT_EQ(up.Id, 7);
    EXPECT_EQ(up.X, 70);
    int x = 0, y = 0, id = 0, device = -1;
    // The index counts within the latest record, where id 9 now comes first; index 1 is past its
    // end.
    ASSERT_EQ(GetTouchPoint(0, &x, &y, &id, &device, nullptr), 0);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(y, 180);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(GetTouchPoint(1, &x, &y, &id, &device, nullptr), -1);

    TOUCH_RECORD records[8];
    EXPECT_EQ(ReadTouchRecords(records, 8, 1), 3) << "n beyond the count copies the count";
    EXPECT_EQ(GetTouchRecordCount(), 3) << "peeking keeps them";
    EXPECT_EQ(ReadTouchRecords(records, 8, 0), 3);
    EXPECT_EQ(records[1].Count, 2);
    TOUCH_RECORD again = Record({9, 11});
    Input_UpdateTouchState(&again);
    // New points are told by comparing with the records still waiting, and none wait after the
    // drain: 9 and 11 both log a down although 9 never lifted, so 2 + 2 = 4.
    EXPECT_EQ(GetTouchDownEventCount(), 4) << "after draining every point is new";
    EXPECT_EQ(GetTouchUpEventCount(), 0);
    TOUCH_RECORD none = Record({});
    Input_UpdateTouchState(&none);
    EXPECT_EQ(GetTouchPointCount(), 0);
    EXPECT_EQ(GetTouchUpEventCount(), 2);
}

TEST_F(Touch, FullRingsLoseTheOldestAndEmptyReadsAreZero)
{
    TOUCH_POINT empty = ReadTouchDownEvent(0);
    EXPECT_EQ(empty.Id, 0);
    EXPECT_EQ(ReadTouchRecord(0).Count, 0);
    // Each record holds one new id, which logs a down and, from the second record on, an up for
    // the id before. That makes 121 records, 121 downs and 120 ups: the record and down rings lose
    // id 1, while the up ring just fits.
    for (int i = 0; i < 121; i++) {
        TOUCH_RECORD record = Record({i + 1});
        Input_UpdateTouchState(&record);
    }
    EXPECT_EQ(GetTouchRecordCount(), 120);
    EXPECT_EQ(ReadTouchRecord(1).Points[0].Id, 2) << "the 121st replaced the oldest";
    EXPECT_EQ(GetTouchDownEventCount(), 120);
    EXPECT_EQ(GetTouchUpEventCount(), 120);
    EXPECT_EQ(ReadTouchUpEvent(0).Id, 1);
    TOUCH_POINT points[200];
    EXPECT_EQ(ReadTouchDownEvents(points, 200, 0), 120);
    EXPECT_EQ(points[0].Id, 2);
    EXPECT_EQ(points[119].Id, 121);
    EXPECT_EQ(ReadTouchDownEvents(points, 200, 0), 0);
    ClearTouchRecordLog();
    ClearTouchUpLog();
    EXPECT_EQ(GetTouchRecordCount(), 0);
    EXPECT_EQ(GetTouchUpEventCount(), 0);
}

// The window procedure fetches the inputs, drops lifted ones and converts hundredths of pixels.
TEST_F(StartedLibrary, TouchMessagesBecomeRecords)
{
    HarvoTest::InstallFakeInputDevices(1);
    POINT origin = {0, 0};
    ClientToScreen(WindowState.MainWindow, &origin);
    TOUCHINPUT inputs[3] = {};
    inputs[0].dwID = 5;
    // Touch input comes in hundredths of a screen pixel, so the window's origin is added here and
    // taken off again by the library. The 1000 added below moves the third point 10 pixels, from
    // 30 to 40.
    inputs[0].x = (origin.x + 30) * 100;
    inputs[0].y = (origin.y + 40) * 100;
    inputs[0].dwTime = 77;
    inputs[0].dwFlags = TOUCHEVENTF_DOWN;
    inputs[1] = inputs[0];
    inputs[1].dwID = 6;
    inputs[1].dwFlags = TOUCHEVENTF_UP;
    inputs[2] = inputs[0];
    inputs[2].dwID = 8;
    inputs[2].x += 1000;
    HarvoTest::PostFakeTouch(inputs, 3);
    DispatchWindowMessages();
    EXPECT_EQ(HarvoTest::FakeInput.TouchHandlesClosed, 1);
    ASSERT_EQ(GetTouchPointCount(), 2);
    int x = 0, y = 0, id = 0;
    GetTouchPoint(1, &x, &y, &id, nullptr, nullptr);
    EXPECT_EQ(id, 8);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 40);
    // dwTime is in milliseconds and the record keeps a thousand times that, so 77 becomes 77000.
    EXPECT_EQ(ReadTouchRecord(0).Time, 77000);
    HarvoTest::RemoveFakeInputDevices();
}

// Input start-up begins with no point down and all three rings empty.
TEST_F(StartedLibrary, RestartingInputEmptiesTheTouchState)
{
    TOUCH_RECORD both = Record({4, 6});
    TOUCH_RECORD one = Record({6});
    Input_UpdateTouchState(&both);
    // After these two records each ring holds something and id 6 is still down, so the restart has
    // something to empty.
    Input_UpdateTouchState(&one);
    ASSERT_EQ(GetTouchUpEventCount(), 1);
    ASSERT_EQ(RestartInputDevices(), 0);
    EXPECT_EQ(GetTouchPointCount(), 0);
    EXPECT_EQ(GetTouchRecordCount(), 0);
    EXPECT_EQ(GetTouchDownEventCount(), 0);
    EXPECT_EQ(GetTouchUpEventCount(), 0);
    Input_UpdateTouchState(&one);
    EXPECT_EQ(GetTouchDownEventCount(), 1) << "the first message after start-up logs its points as downs";
    EXPECT_EQ(GetTouchUpEventCount(), 0);
}
