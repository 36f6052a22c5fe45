// Core services benchmark: small-block allocate/free pairs per second through
// the library's allocator against the process heap, with an empty heap and
// with one block resident, on one thread and on eight, in the default settings
// and with the check on every call; batches of allocations; and handle create
// + validate + delete per second. Library and process heap take turns for
// three rounds; each line prints the medians and the ratio.
#include "HvHandle.h"
#include "HvMemory.h"
#include "Public/HarvoCore.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace Harvo;

namespace {

constexpr double RUN_SECONDS = 0.5;
constexpr int ROUNDS = 3;
constexpr int THREADS = 8;

const size_t Sizes[8] = {16, 24, 40, 64, 100, 256, 512, 1000};

volatile uintptr_t Sink = 0;

double Seconds(LARGE_INTEGER start, LARGE_INTEGER end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Runs round() until RUN_SECONDS have passed; operations per second.
double Measure(int perRound, const std::function<void()>& round)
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

// Pairs per second of all threads together, each running round() for RUN_SECONDS.
double MeasureThreads(int threads, int perRound, const std::function<void()>& round)
{
    std::vector<double> rates(threads);
    std::vector<std::thread> workers;
    std::atomic<int> ready{0};
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([&, t] {
            ready++;
            while (ready.load() < threads) {
            }
            rates[t] = Measure(perRound, round);
        });
    }
    for (std::thread& worker : workers) worker.join();
    double total = 0;
    for (double rate : rates) total += rate;
    return total;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Compare(const char* name, const std::function<double()>& library, const std::function<double()>& process)
{
    std::vector<double> ours, theirs;
    for (int round = 0; round < ROUNDS; round++) {
        ours.push_back(library());
        theirs.push_back(process());
    }
    double a = Median(ours), b = Median(theirs);
    std::printf("  %-34s %12.0f  %12.0f  %6.2f\n", name, a, b, a / b);
}

void LibraryPairs()
{
    for (int i = 0; i < 1000; i++) {
        void* block = Memory_Alloc(Sizes[i & 7], HV_HERE);
        Sink = Sink + reinterpret_cast<uintptr_t>(block);
        Memory_Free(block);
    }
}

void ProcessPairs()
{
    HANDLE heap = GetProcessHeap();
    for (int i = 0; i < 1000; i++) {
        void* block = HeapAlloc(heap, 0, Sizes[i & 7]);
        Sink = Sink + reinterpret_cast<uintptr_t>(block);
        HeapFree(heap, 0, block);
    }
}

} // namespace

int main()
{
    HANDLE processHeap = GetProcessHeap();
    Memory_Free(Memory_Alloc(1, HV_HERE));
    std::printf("per second, median of %d rounds     %12s  %12s  %6s\n", ROUNDS, "library", "process heap", "ratio");
    // With no block resident a free can empty the heap, which hands its grown region back.
    std::printf("small-block allocate/free pairs (8 sizes 16-1000 bytes), empty heap\n");
    Compare("one thread", [] { return Measure(1000, LibraryPairs); }, [] { return Measure(1000, ProcessPairs); });
    void* resident = Memory_Alloc(32, HV_HERE);
    std::printf("small-block allocate/free pairs (8 sizes 16-1000 bytes), one block resident\n");
    Compare("one thread", [] { return Measure(1000, LibraryPairs); }, [] { return Measure(1000, ProcessPairs); });
    Compare("8 threads", [] { return MeasureThreads(THREADS, 1000, LibraryPairs); },
            [] { return MeasureThreads(THREADS, 1000, ProcessPairs); });
    SetMemoryCheckEachCall(1);
    Compare("one thread, check on every call", [] { return Measure(1000, LibraryPairs); },
            [] { return Measure(1000, ProcessPairs); });
    SetMemoryCheckEachCall(0);

    std::vector<void*> blocks(1000);
    Compare(
        "batches of 1000, interleaved frees",
        [&] {
            return Measure(1000, [&] {
                for (int i = 0; i < 1000; i++) blocks[i] = Memory_Alloc(Sizes[(i * 5) & 7], HV_HERE);
                for (int i = 0; i < 1000; i += 2) Memory_Free(blocks[i]);
                for (int i = 1; i < 1000; i += 2) Memory_Free(blocks[i]);
            });
        },
        [&] {
            return Measure(1000, [&] {
                for (int i = 0; i < 1000; i++) blocks[i] = HeapAlloc(processHeap, 0, Sizes[(i * 5) & 7]);
                for (int i = 0; i < 1000; i += 2) HeapFree(processHeap, 0, blocks[i]);
                for (int i = 1; i < 1000; i += 2) HeapFree(processHeap, 0, blocks[i]);
            });
        });

    Handle_RegisterType(HANDLE_TYPE_GRAPH, 256, 0x40000, nullptr, nullptr, nullptr, L"Graph");
    double handleCycles = Measure(1000, [&] {
        for (int i = 0; i < 1000; i++) {
            int handle = Handle_Create(HANDLE_TYPE_GRAPH, 0, -1);
            Sink = Sink + reinterpret_cast<uintptr_t>(Handle_IsValid(handle));
            Handle_Delete(handle);
        }
    });
    Handle_UnregisterType(HANDLE_TYPE_GRAPH);
    Memory_Free(resident);

    std::printf("handle create + validate + delete   %12.0f\n", handleCycles);
    std::printf("live blocks at exit : %d\n", Memory_GetAllocCount());
    return Sink == 1 ? 1 : 0;
}
