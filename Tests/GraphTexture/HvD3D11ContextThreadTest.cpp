// The Direct3D 11 device context is the main thread's: work a loading thread
// asks of a graph reaches it from the main thread alone, as a recorder in the
// context's method table shows.
#include "HvGraphTexels.h"

#include "Harvo.h"
#include "HvTestGraphs.h"
#include "HvTestThreadCalls.h"

#include <d3d11_4.h>

#include <atomic>
#include <functional>
#include <vector>

using namespace Harvo;

namespace HarvoTest {

namespace {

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

// The immediate context's calls, by thread.
class CONTEXT_CALL_RECORDER : public THREAD_CALL_RECORDER {
public:
    CONTEXT_CALL_RECORDER()
        : THREAD_CALL_RECORDER(D3D11DeviceState.ImmediateContext, ContextMethodCount(D3D11DeviceState.ImmediateContext))
    {
#define HOOK_ONE(name) HV_HOOK_THREAD_CALL(*this, ID3D11DeviceContext, name);
        HOOKED_CONTEXT_METHODS(HOOK_ONE)
#undef HOOK_ONE
        Start();
    }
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
    const THREAD_CALLS& calls = ThreadCalls();
    {
        CONTEXT_CALL_RECORDER recorder;
        ASSERT_TRUE(QueueOnLoaderThread(&body));
        ASSERT_TRUE(ServeUntil(finished));
        EXPECT_GT(calls.Count.load(), 0);
        EXPECT_EQ(calls.OffMainThread.load(), 0) << "last: " << calls.LastOffMainThread;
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
