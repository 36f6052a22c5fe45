// Asynchronous loading: a pool of loader threads that runs queued load
// requests, hands the calls that must run on the main thread over to it, and
// the packing of request parameters.
#pragma once

#include "HvThread.h"

namespace Harvo {

constexpr int ASYNC_LOAD_GENERAL_THREADS = 32;
constexpr int ASYNC_LOAD_PRIORITY_SLOT = 32;
constexpr int ASYNC_LOAD_SLOT_COUNT = 33;
constexpr int ASYNC_LOAD_REQUEST_LIMIT = 0x8000;
// Main-thread calls run for at most this many milliseconds per pass.
constexpr int ASYNC_LOAD_MAIN_THREAD_BUDGET = 3;

struct ASYNC_LOAD_REQUEST;
typedef void (*ASYNC_LOAD_CALLBACK)(ASYNC_LOAD_REQUEST* request);

struct ASYNC_LOAD_REQUEST {
    int Index;
    int Running;
    int* DoneFlag;
    int TimeStamp;
    ASYNC_LOAD_CALLBACK Callback;
};

// The packed parameters follow the request header.
inline uint8_t* AsyncLoad_GetParameters(ASYNC_LOAD_REQUEST* request)
{
    return reinterpret_cast<uint8_t*>(request + 1);
}

struct ASYNC_MAIN_THREAD_CALL;
typedef int (*ASYNC_MAIN_THREAD_CALLBACK)(ASYNC_MAIN_THREAD_CALL* call);

struct ASYNC_MAIN_THREAD_CALL {
    ASYNC_MAIN_THREAD_CALLBACK Callback;
    int SlotIndex;
    int Result;
    intptr_t Data[11];
};

struct ASYNC_LOAD_THREAD {
    THREAD_RECORD Thread;
    int Ended;
    int Busy;
    int MainCallPending;
    int WaitingForMainThread;
    int Suspended;
    int IdleTime;
    ASYNC_LOAD_REQUEST* CurrentRequest;
};

struct ASYNC_LOAD_STATE {
    int Initialized;
    uint32_t MainThreadId;
    int EndFlag;
    int ThreadCount;
    int ActiveLimit;
    ASYNC_LOAD_THREAD Slots[ASYNC_LOAD_SLOT_COUNT];
    int AwakeCount;
    LOCK_RECORD Lock;
    ASYNC_MAIN_THREAD_CALL* MainThreadQueue[ASYNC_LOAD_SLOT_COUNT];
    int MainThreadQueueLength;
    ASYNC_LOAD_REQUEST* Requests[ASYNC_LOAD_REQUEST_LIMIT];
    int QueuedCount;
    int UsedEnd;
    int PriorityIndex;
    int PriorityPending;
};

extern ASYNC_LOAD_STATE AsyncLoadState;

int AsyncLoad_Initialize(uint32_t mainThreadId);
// Starts the 32 general threads and the priority thread and returns once they
// are suspended; 0, or -1 with none started.
int AsyncLoad_StartThreads(int processorCount);
// Logs the failed start of the loader threads with its error code.
void AsyncLoad_LogStartFailure();
int AsyncLoad_StopThreads();
int AsyncLoad_Terminate();

ASYNC_LOAD_REQUEST* AsyncLoad_AllocRequest(int parameterSize);
// Frees a request that was never queued.
void AsyncLoad_FreeRequest(ASYNC_LOAD_REQUEST* request);
int AsyncLoad_AddRequest(ASYNC_LOAD_REQUEST* request);
// -1 for an empty entry, -2 when notWhileRunning is set and the request runs.
int AsyncLoad_DeleteRequest(int index, int notWhileRunning);
int AsyncLoad_WaitRequest(int index);
int AsyncLoad_GetRequestCount();
int AsyncLoad_IsMainThread();
int AsyncLoad_RunOnMainThread(ASYNC_MAIN_THREAD_CALL* call);
// Runs callback on the main thread with object in Data[0] and area's left, top,
// right and bottom in Data[1..4]; the callback's result, as above.
int AsyncLoad_RunAreaCallOnMainThread(ASYNC_MAIN_THREAD_CALLBACK callback, const void* object, const RECT& area);
// The area such a call carries.
RECT AsyncLoad_CallArea(const ASYNC_MAIN_THREAD_CALL* call);
int AsyncLoad_ProcessMainThreadRequests();
int AsyncLoad_RunOneRequest(int slot);
void AsyncLoad_WakeThreads(int allowance);
void AsyncLoad_WorkerMain(THREAD_RECORD* thread, void* argument);
// One step of a main-thread wait: serves the loader threads' calls and, once
// the library runs, the message pass; 0 to go on waiting, -1 after a quit.
int AsyncLoad_ServeWait();

// Parameter packing. A null area only advances the cursor; a value that does
// not fit its prefix makes the cursor negative, and every later put fails.
int AsyncLoad_PutByte(uint8_t* area, int* cursor, uint8_t value);
int AsyncLoad_PutInt(uint8_t* area, int* cursor, int value);
int AsyncLoad_PutFloat(uint8_t* area, int* cursor, float value);
int AsyncLoad_PutPointer(uint8_t* area, int* cursor, const void* value);
int AsyncLoad_PutInt64(uint8_t* area, int* cursor, int64_t value);
int AsyncLoad_PutUInt64(uint8_t* area, int* cursor, uint64_t value);
int AsyncLoad_PutSize(uint8_t* area, int* cursor, uint64_t value);
int AsyncLoad_PutStringW(uint8_t* area, int* cursor, const wchar_t* text);
int AsyncLoad_PutBlock(uint8_t* area, int* cursor, const void* data, size_t size);

uint8_t AsyncLoad_GetByte(const uint8_t* area, int* cursor);
int AsyncLoad_GetInt(const uint8_t* area, int* cursor);
float AsyncLoad_GetFloat(const uint8_t* area, int* cursor);
void* AsyncLoad_GetPointer(const uint8_t* area, int* cursor);
int64_t AsyncLoad_GetInt64(const uint8_t* area, int* cursor);
uint64_t AsyncLoad_GetUInt64(const uint8_t* area, int* cursor);
uint64_t AsyncLoad_GetSize(const uint8_t* area, int* cursor);
// Null for a string packed as null; else the text inside the area.
const wchar_t* AsyncLoad_GetStringW(const uint8_t* area, int* cursor);
const void* AsyncLoad_GetBlock(const uint8_t* area, int* cursor, size_t* size);

} // namespace Harvo
