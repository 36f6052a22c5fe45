// Touch input: the points currently down and three rings of 120 entries the
// application drains at its own pace (records received, points that went
// down, points that went up). Works on the touch part of INPUT_STATE.
// Calls: no other module; reads the records of HvInput.
#include "HvInput.h"

#include <algorithm>
#include <cstring>

namespace Harvo {

namespace {

// A full ring loses its oldest entry.
template <typename T>
void Append(TOUCH_RING<T>& ring, const T& entry)
{
    if (ring.Count == TOUCH_RING_SIZE) {
        ring.Entries[ring.Start] = entry;
        ring.Start = (ring.Start + 1) % TOUCH_RING_SIZE;
        return;
    }
    ring.Entries[(ring.Start + ring.Count) % TOUCH_RING_SIZE] = entry;
    ring.Count++;
}

template <typename T>
int Read(TOUCH_RING<T>& ring, T* buffer, int count, int peek)
{
    if (ring.Count == 0 || buffer == nullptr || count <= 0) return 0;
    int n = std::min(count, ring.Count);
    for (int k = 0; k < n; k++) buffer[k] = ring.Entries[(ring.Start + k) % TOUCH_RING_SIZE];
    if (!peek) {
        ring.Count -= n;
        ring.Start = (ring.Start + n) % TOUCH_RING_SIZE;
    }
    return n;
}

template <typename T>
T ReadOne(TOUCH_RING<T>& ring, int peek)
{
    T entry;
    memset(&entry, 0, sizeof(entry));
    Read(ring, &entry, 1, peek);
    return entry;
}

template <typename T>
int Clear(TOUCH_RING<T>& ring)
{
    ring.Count = 0;
    ring.Start = 0;
    return 0;
}

int HasId(const TOUCH_RECORD& record, int id)
{
    for (int i = 0; i < record.Count; i++) {
        if (record.Points[i].Id == id) return 1;
    }
    return 0;
}

TOUCH_STATE& Touch()
{
    return InputState.Touch;
}

} // namespace

// Whether records wait in the ring decides how the message is read: after the
// ring was drained every point counts as new and no point as lifted.
int Input_UpdateTouchState(const TOUCH_RECORD* record)
{
    TOUCH_STATE& t = Touch();
    int waiting = t.Records.Count > 0;
    int count = std::clamp(record->Count, 0, TOUCH_POINT_MAX);
    for (int i = 0; i < count; i++) {
        if (!waiting || !HasId(t.Current, record->Points[i].Id)) Append(t.Downs, record->Points[i]);
    }
    if (waiting) {
        for (int i = 0; i < t.Current.Count; i++) {
            if (!HasId(*record, t.Current.Points[i].Id)) Append(t.Ups, t.Current.Points[i]);
        }
    }
    TOUCH_RECORD copy = *record;
    copy.Count = count;
    Append(t.Records, copy);
    t.Current = copy;
    return 0;
}

int GetTouchPointCount()
{
    return Touch().Current.Count;
}

int GetTouchPoint(int index, int* x, int* y, int* id, int* device, float* extra)
{
    const TOUCH_RECORD& current = Touch().Current;
    if (index < 0 || index >= current.Count) return -1;
    const TOUCH_POINT& point = current.Points[index];
    if (x != nullptr) *x = point.X;
    if (y != nullptr) *y = point.Y;
    if (id != nullptr) *id = point.Id;
    if (device != nullptr) *device = point.Device;
    if (extra != nullptr) *extra = point.Extra;
    return 0;
}

int GetTouchRecordCount()
{
    return Touch().Records.Count;
}

TOUCH_RECORD ReadTouchRecord(int peek)
{
    return ReadOne(Touch().Records, peek);
}

int ReadTouchRecords(TOUCH_RECORD* buffer, int count, int peek)
{
    return Read(Touch().Records, buffer, count, peek);
}

int ClearTouchRecordLog()
{
    return Clear(Touch().Records);
}

int GetTouchDownEventCount()
{
    return Touch().Downs.Count;
}

TOUCH_POINT ReadTouchDownEvent(int peek)
{
    return ReadOne(Touch().Downs, peek);
}

int ReadTouchDownEvents(TOUCH_POINT* buffer, int count, int peek)
{
    return Read(Touch().Downs, buffer, count, peek);
}

int ClearTouchDownLog()
{
    return Clear(Touch().Downs);
}

int GetTouchUpEventCount()
{
    return Touch().Ups.Count;
}

TOUCH_POINT ReadTouchUpEvent(int peek)
{
    return ReadOne(Touch().Ups, peek);
}

int ReadTouchUpEvents(TOUCH_POINT* buffer, int count, int peek)
{
    return Read(Touch().Ups, buffer, count, peek);
}

int ClearTouchUpLog()
{
    return Clear(Touch().Ups);
}

} // namespace Harvo
