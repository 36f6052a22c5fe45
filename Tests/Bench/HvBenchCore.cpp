// Core services benchmark: small-block allocate/free pairs per second through
// the library's allocator against the process heap, and handle create +
// validate + delete per second.
#include "HvHandle.h"
#include "HvMemory.h"

#include <windows.h>

#include <cstdio>
#include <vector>

using namespace Harvo;

namespace {

constexpr double RUN_SECONDS = 1.0;

double Seconds(LARGE_INTEGER start, LARGE_INTEGER end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Runs round(iterations) until RUN_SECONDS have passed; operations per second.
template <typename Round>
double Measure(int perRound, Round round)
{
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    long long operations = 0;
    do {
        round();
        operations += perRound;
        QueryPerformanceCounter(&now);
    } while (Seconds(start, now) < RUN_SECONDS);
    return static_cast<double>(operations) / Seconds(start, now);
}

const size_t Sizes[8] = {16, 24, 40, 64, 100, 256, 512, 1000};

} // namespace

int main()
{
    HANDLE processHeap = GetProcessHeap();
    volatile uintptr_t sink = 0;
    Memory_Free(Memory_Alloc(1, HV_HERE));

    double libraryPairs = Measure(1000, [&] {
        for (int i = 0; i < 1000; i++) {
            void* block = Memory_Alloc(Sizes[i & 7], HV_HERE);
            sink = sink + reinterpret_cast<uintptr_t>(block);
            Memory_Free(block);
        }
    });
    // With one block resident the region stays; an empty heap hands its region
    // back at every free and takes a new one at the next allocation.
    void* resident = Memory_Alloc(32, HV_HERE);
    double residentPairs = Measure(1000, [&] {
        for (int i = 0; i < 1000; i++) {
            void* block = Memory_Alloc(Sizes[i & 7], HV_HERE);
            sink = sink + reinterpret_cast<uintptr_t>(block);
            Memory_Free(block);
        }
    });
    double processPairs = Measure(1000, [&] {
        for (int i = 0; i < 1000; i++) {
            void* block = HeapAlloc(processHeap, 0, Sizes[i & 7]);
            sink = sink + reinterpret_cast<uintptr_t>(block);
            HeapFree(processHeap, 0, block);
        }
    });

    std::vector<void*> blocks(1000);
    double libraryBatch = Measure(1000, [&] {
        for (int i = 0; i < 1000; i++) blocks[i] = Memory_Alloc(Sizes[(i * 5) & 7], HV_HERE);
        for (int i = 0; i < 1000; i += 2) Memory_Free(blocks[i]);
        for (int i = 1; i < 1000; i += 2) Memory_Free(blocks[i]);
    });
    double processBatch = Measure(1000, [&] {
        for (int i = 0; i < 1000; i++) blocks[i] = HeapAlloc(processHeap, 0, Sizes[(i * 5) & 7]);
        for (int i = 0; i < 1000; i += 2) HeapFree(processHeap, 0, blocks[i]);
        for (int i = 1; i < 1000; i += 2) HeapFree(processHeap, 0, blocks[i]);
    });

    Handle_RegisterType(HANDLE_TYPE_GRAPH, 256, 0x40000, nullptr, nullptr, nullptr, L"Graph");
    double handleCycles = Measure(1000, [&] {
        for (int i = 0; i < 1000; i++) {
            int handle = Handle_Create(HANDLE_TYPE_GRAPH, 0, -1);
            sink = sink + reinterpret_cast<uintptr_t>(Handle_IsValid(handle));
            Handle_Delete(handle);
        }
    });
    Handle_UnregisterType(HANDLE_TYPE_GRAPH);
    Memory_Free(resident);

    std::printf("small-block allocate/free pairs per second (8 sizes 16-1000 bytes)\n");
    std::printf("  library, empty heap    : %12.0f\n", libraryPairs);
    std::printf("  library, block resident: %12.0f\n", residentPairs);
    std::printf("  process heap           : %12.0f\n", processPairs);
    std::printf("  ratio (resident/process): %11.2f\n", residentPairs / processPairs);
    std::printf("batches of 1000 allocations then interleaved frees, allocations per second\n");
    std::printf("  library allocator : %12.0f\n", libraryBatch);
    std::printf("  process heap      : %12.0f\n", processBatch);
    std::printf("handle create + validate + delete per second\n");
    std::printf("  handles           : %12.0f\n", handleCycles);
    std::printf("live blocks at exit : %d\n", Memory_GetAllocCount());
    return sink == 1 ? 1 : 0;
}
