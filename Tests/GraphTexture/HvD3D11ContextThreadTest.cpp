// The Direct3D 11 device context is the main thread's: work a loading thread
// asks of a graph reaches it from the main thread alone. A recorder in the
// context's method table notes the thread of every context call it hooks.
#include "HvGraphTexels.h"

#include "Harvo.h"
#include "HvTestGraphs.h"

#include <d3d11_4.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

using namespace Harvo;

namespace HarvoTest {

namespace {

// The table index of a virtual method, read from its member pointer (1 + the byte offset in this ABI).
template <typename M>
size_t MethodIndex(M method)
{
    uintptr_t raw = 0;
    std::memcpy(&raw, &method, sizeof raw);
    return (raw - 1) / sizeof(void*);
}

// Context calls made while the recorder is in: how many, and the name of the last made off the main thread.
struct CONTEXT_CALLS {
    DWORD MainThread;
    std::atomic<int> Count;
    std::atomic<int> OffMainThread;
    std::atomic<const char*> LastOffMainThread;
    void* const* Original;
};

CONTEXT_CALLS Calls;

void Note(const char* name)
{
    Calls.Count++;
    if (GetCurrentThreadId() == Calls.MainThread) return;
    Calls.OffMainThread++;
    Calls.LastOffMainThread = name;
}

template <typename M, M METHOD>
struct HOOK;

template <typename R, typename... A, R (STDMETHODCALLTYPE ID3D11DeviceContext::*METHOD)(A...)>
struct HOOK<R (STDMETHODCALLTYPE ID3D11DeviceContext::*)(A...), METHOD> {
    typedef R(STDMETHODCALLTYPE* ENTRY)(ID3D11DeviceContext*, A...);
    static const char* Name;

    static R STDMETHODCALLTYPE Call(ID3D11DeviceContext* self, A... args)
    {
        Note(Name);
        return reinterpret_cast<ENTRY>(Calls.Original[MethodIndex(METHOD)])(self, args...);
    }
};

template <typename R, typename... A, R (STDMETHODCALLTYPE ID3D11DeviceContext::*METHOD)(A...)>
const char* HOOK<R (STDMETHODCALLTYPE ID3D11DeviceContext::*)(A...), METHOD>::Name = nullptr;

#define HOOKED_CONTEXT_METHODS(X) \
    X(ClearRenderTargetView) X(ClearDepthStencilView) X(Draw) X(DrawIndexed) X(Map) X(Unmap) \
    X(UpdateSubresource) X(CopyResource) X(CopySubresourceRegion) X(ResolveSubresource) X(OMSetRenderTargets) \
    X(PSSetShaderResources)

// The entries of the context's method table: those of the newest context interface it answers to, since
// any of them may be called through the one table.
size_t ContextMethodCount(ID3D11DeviceContext* context)
{
    const struct {
        const IID* Iid;
        size_t Count;
    } kinds[] = {
        {&__uuidof(ID3D11DeviceContext4), MethodIndex(&ID3D11DeviceContext4::Wait) + 1},
        {&__uuidof(ID3D11DeviceContext3), MethodIndex(&ID3D11DeviceContext3::GetHardwareProtectionState) + 1},
        {&__uuidof(ID3D11DeviceContext2), MethodIndex(&ID3D11DeviceContext2::EndEvent) + 1},
        {&__uuidof(ID3D11DeviceContext1), MethodIndex(&ID3D11DeviceContext1::DiscardView1) + 1},
    };
    for (const auto& kind : kinds) {
        void* answer = nullptr;
        if (SUCCEEDED(context->QueryInterface(*kind.Iid, &answer)) && answer != nullptr) {
            static_cast<IUnknown*>(answer)->Release();
            return kind.Count;
        }
    }
    return MethodIndex(&ID3D11DeviceContext::FinishCommandList) + 1;
}

// The immediate context's own method table swapped for a copy whose hooked entries note the caller's thread.
class CONTEXT_CALL_RECORDER {
public:
    CONTEXT_CALL_RECORDER() : Context(D3D11DeviceState.ImmediateContext)
    {
        Calls.MainThread = GetCurrentThreadId();
        Calls.Count = 0;
        Calls.OffMainThread = 0;
        Calls.LastOffMainThread = "";
        Calls.Original = *reinterpret_cast<void* const**>(Context);
        Table.assign(Calls.Original, Calls.Original + ContextMethodCount(Context));
#define HOOK_ONE(name) \
    HOOK<decltype(&ID3D11DeviceContext::name), &ID3D11DeviceContext::name>::Name = #name; \
    Table[MethodIndex(&ID3D11DeviceContext::name)] = \
        reinterpret_cast<void*>(&HOOK<decltype(&ID3D11DeviceContext::name), &ID3D11DeviceContext::name>::Call);
        HOOKED_CONTEXT_METHODS(HOOK_ONE)
#undef HOOK_ONE
        *reinterpret_cast<void**>(Context) = Table.data();
    }

    ~CONTEXT_CALL_RECORDER() { *reinterpret_cast<void* const**>(Context) = Calls.Original; }

private:
    ID3D11DeviceContext* Context;
    std::vector<void*> Table;
};

class D3D11ContextThread : public DrawDevice {};

} // namespace

// A render-target graph filled on a loading thread (a movie graph's first picture), with a box of the main
// thread still waiting in the batch: both reach the context from the main thread alone, the box first (full
// channels survive the 16-bit formats of the screen and its render targets exactly).
TEST_F(D3D11ContextThread, ARenderTargetFilledOnALoaderThreadIsFilledOnTheMainThread)
{
    const int target = MakeRenderTarget(16, 16);
    ASSERT_GE(target, 0);
    ASSERT_EQ(RenderBox(0, 0, 8, 8, MakeColorCode(255, 0, 0), 1), 0);
    std::atomic<int> filled{-2};
    std::atomic<bool> finished{false};
    std::function<void()> body = [&] {
        filled = Graphics_FillGraph(target, 0, 255, 255, 255, 1);
        finished = true;
    };
    {
        CONTEXT_CALL_RECORDER recorder;
        ASSERT_TRUE(QueueOnLoaderThread(&body));
        ASSERT_TRUE(ServeUntil(finished));
        EXPECT_GT(Calls.Count.load(), 0);
        EXPECT_EQ(Calls.OffMainThread.load(), 0) << "last: " << Calls.LastOffMainThread.load();
    }
    EXPECT_EQ(filled.load(), 0);
    EXPECT_EQ(ReadGraph(target).At(5, 9), Stored(target, RGBA{0, 255, 255, 255}));
    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    ASSERT_GT(width, 8);
    const PIXEL& box = pixels[4 * width + 4];
    EXPECT_EQ(box.R, 255);
    EXPECT_EQ(box.G, 0);
    EXPECT_EQ(box.B, 0);
    DisposeGraph(target);
}

} // namespace HarvoTest
