// Constant buffers and the fixed-function constants written into them: size
// and slot limits, deletion of a bound record, creation from a loader thread,
// fog, material, spot lights, the highest enabled light, light placement in
// the view and the matrix setters' upload marks.
#include "HvDrawTestSupport.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace Harvo;
using HarvoTest::D3D11Device;

namespace {

float CommonFloat(int index)
{
    return Graphics_D3D11_ConstantFloats(D3D11_CB_COMMON)[index];
}

} // namespace

TEST_F(D3D11Device, RecordsAreMadeInSixteenByteStepsAndCounted)
{
    int count = D3D11ConstantBuffers.Count;
    EXPECT_EQ(Graphics_D3D11_ConstantBuffer_Create(100, 0), nullptr);
    EXPECT_EQ(D3D11ConstantBuffers.Count, count);
    D3D11_CONSTANT_BUFFER* record = Graphics_D3D11_ConstantBuffer_Create(96, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Size, 96u);
    EXPECT_EQ(record->Data, reinterpret_cast<uint8_t*>(record + 1));
    EXPECT_EQ(D3D11ConstantBuffers.Head, record);
    EXPECT_EQ(D3D11ConstantBuffers.Count, count + 1);
    EXPECT_EQ(Graphics_D3D11_ConstantBuffer_SetVS(13, 2, &D3D11ConstantBuffers.BuiltIn[0]), -1);
    EXPECT_EQ(Graphics_D3D11_ConstantBuffer_SetPS(13, 1, &record), 0);
    EXPECT_EQ(Graphics_D3D11_ConstantBuffer_SetPS(2, 1, &record), 0);
    EXPECT_EQ(D3D11State.PSConstants[2], record->Buffer);
    EXPECT_EQ(Graphics_D3D11_ConstantBuffer_Delete(record), 0);
    EXPECT_EQ(D3D11State.PSConstants[2], nullptr);
    EXPECT_EQ(D3D11State.PSConstants[13], nullptr);
    EXPECT_EQ(D3D11ConstantBuffers.Count, count);
    EXPECT_NE(D3D11ConstantBuffers.Head, record);
}

// While a loader thread's record waits for the main thread to make its buffer,
// the main thread can still change the list (here: delete another record).
TEST_F(D3D11Device, LoaderThreadCreationHoldsNoListLockWhileWaiting)
{
    D3D11_CONSTANT_BUFFER* other = Graphics_D3D11_ConstantBuffer_Create(16, 0);
    ASSERT_NE(other, nullptr);
    std::atomic<D3D11_CONSTANT_BUFFER*> made{nullptr};
    std::atomic<int> finished{0};
    std::function<void()> body = [&] {
        made = Graphics_D3D11_ConstantBuffer_Create(32, 1);
        finished = 1;
    };
    ASSERT_TRUE(HarvoTest::QueueOnLoaderThread(&body));
    for (int i = 0; i < 5000 && AsyncLoadState.MainThreadQueueLength == 0; i++) Sleep(1);
    ASSERT_GT(AsyncLoadState.MainThreadQueueLength, 0);

    std::atomic<int> deleted{0};
    std::thread deleter([&] {
        Graphics_D3D11_ConstantBuffer_Delete(other);
        deleted = 1;
    });
    for (int i = 0; i < 2000 && !deleted; i++) Sleep(1);
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_TRUE(HarvoTest::ServeUntil(finished));
    deleter.join();
    ASSERT_EQ(finished.load(), 1);
    ASSERT_NE(made.load(), nullptr);
    EXPECT_NE(made.load()->Buffer, nullptr);
    Graphics_D3D11_ConstantBuffer_Delete(made);
}

TEST_F(D3D11Device, FogRangeOfZeroLengthWritesFiniteConstants)
{
    const struct {
        float Start, End, Add, Scale;
    } cases[] = {{0.0f, 1.0f, 1.0f, -1.0f}, {10.0f, 30.0f, 1.5f, -0.05f}, {5.0f, 5.0f, 1.0f, 0.0f},
                 {0.0f, 0.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        ASSERT_EQ(Graphics_D3D11_StateCache_SetFogStartEnd(c.Start, c.End), 0);
        EXPECT_TRUE(std::isfinite(CommonFloat(184)) && std::isfinite(CommonFloat(185)));
        EXPECT_FLOAT_EQ(CommonFloat(184), c.Add) << c.Start << " to " << c.End;
        EXPECT_FLOAT_EQ(CommonFloat(185), c.Scale) << c.Start << " to " << c.End;
    }
}

TEST_F(D3D11Device, MaterialAndSpotLightConstants)
{
    D3D11_MATERIAL material = {{1, 0.5f, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, {0.25f, 0, 0, 0}, 0.0f};
    ASSERT_EQ(Graphics_D3D11_StateCache_SetMaterial(material), 0);
    EXPECT_FLOAT_EQ(CommonFloat(180), 1e-11f);
    EXPECT_FLOAT_EQ(CommonFloat(169), 0.5f);
    D3D11_LIGHT spot = {};
    spot.Type = 2;
    spot.Theta = spot.Phi = 0.5f;
    spot.Range = 3.0f;
    spot.Ambient[0] = 0.5f;
    ASSERT_EQ(Graphics_D3D11_StateCache_SetLight(1, spot), 0);
    EXPECT_FLOAT_EQ(CommonFloat(28 + 19), 100000.0f);
    EXPECT_FLOAT_EQ(CommonFloat(28 + 7), 9.0f);
    ASSERT_EQ(Graphics_D3D11_StateCache_SetLightEnable(1, 1), 0);
    EXPECT_FLOAT_EQ(CommonFloat(28 + 20), 0.25f);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetLight(6, spot), -1);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetLightEnable(6, 1), -1);
    EXPECT_EQ(Graphics_D3D11_StateCache_SetLightEnable(5, 0), 0);
}

TEST_F(D3D11Device, HighestEnabledLightFollowsTheEnables)
{
    for (int i = 0; i < 6; i++) Graphics_D3D11_StateCache_SetLightEnable(i, 0);
    const struct {
        int Index, Enable, Highest;
    } steps[] = {{0, 1, 0}, {2, 1, 2}, {4, 1, 4}, {4, 0, 2}, {2, 0, 0}, {0, 0, 0}, {5, 1, 5}, {5, 0, 0}};
    for (const auto& s : steps) {
        ASSERT_EQ(Graphics_D3D11_StateCache_SetLightEnable(s.Index, s.Enable), 0);
        EXPECT_EQ(D3D11State.Fixed.HighestLight, s.Highest) << s.Index << " -> " << s.Enable;
    }
}

// A light is placed with the view the graphics core holds, even one not yet pushed to the back-end; a view
// pushed later places every light again. Position takes the translation, direction does not.
TEST_F(D3D11Device, LightsArePlacedInTheCoresView)
{
    const MAT4 saved = TransformState.ViewMatrix;
    // A quarter turn about y (x goes to -z, z to x) and a move by (10, 20, 30).
    const float view[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {10, 20, 30, 1}};
    const float moved[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-5, 0, 0, 1}};
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Graphics_D3D11_StateCache_SetViewMatrix(identity);
    std::memcpy(TransformState.ViewMatrix.m, view, sizeof view);
    D3D11_LIGHT light = {};
    light.Type = 1;
    light.Position[0] = 1;
    light.Position[1] = 2;
    light.Position[2] = 3;
    light.Direction[0] = 1;
    const int slot = 2 * 28;
    ASSERT_EQ(Graphics_D3D11_StateCache_SetLight(2, light), 0);
    const struct {
        const char* Name;
        float Position[3], Direction[3];
    } expected[] = {{"core's view", {13, 22, 29}, {0, 0, -1}}, {"pushed view", {-4, 2, 3}, {1, 0, 0}}};
    for (const auto& e : expected) {
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(CommonFloat(slot + 4 + k), e.Position[k]) << e.Name << " position " << k;
            EXPECT_FLOAT_EQ(CommonFloat(slot + 8 + k), e.Direction[k]) << e.Name << " direction " << k;
        }
        Graphics_D3D11_StateCache_SetViewMatrix(moved);
    }
    TransformState.ViewMatrix = saved;
    Graphics_D3D11_StateCache_SetViewMatrix(saved.m);
}

// A matrix sent again unchanged needs no upload, but any changed element must reach the buffer transposed
// and mark it for upload.
TEST_F(D3D11Device, MatrixSettersMarkTheVertexConstantsOnlyWhenAMatrixChanges)
{
    typedef int (*SETTER)(const float[4][4]);
    const struct {
        const char* Name;
        SETTER Set;
        int First, Rows;
    } setters[] = {{"world", Graphics_D3D11_StateCache_SetWorldMatrix, 44, 3},
                   {"projection", Graphics_D3D11_StateCache_SetProjectionMatrix, 16, 4},
                   {"inverse viewport", Graphics_D3D11_StateCache_SetAntiViewportMatrix, 0, 4}};
    D3D11_CONSTANT_BUFFER* record = D3D11ConstantBuffers.BuiltIn[D3D11_CB_VERTEX_BASE];
    ASSERT_NE(record, nullptr);
    const float* floats = Graphics_D3D11_ConstantFloats(D3D11_CB_VERTEX_BASE);
    for (const auto& s : setters) {
        float m[4][4];
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) m[r][c] = static_cast<float>(r * 4 + c + 1);
        }
        ASSERT_EQ(s.Set(m), 0);
        Graphics_D3D11_ConstantBuffer_Upload(record);
        ASSERT_EQ(s.Set(m), 0);
        EXPECT_EQ(record->Changed, 0) << s.Name;
        // The last element the buffer keeps of the matrix: row 2 or 3 of the buffer is column 2 or 3.
        m[3][s.Rows - 1] = 100.0f;
        ASSERT_EQ(s.Set(m), 0);
        EXPECT_EQ(record->Changed, 1) << s.Name;
        EXPECT_FLOAT_EQ(floats[s.First + (s.Rows - 1) * 4 + 3], 100.0f) << s.Name;
        EXPECT_FLOAT_EQ(floats[s.First + 1], m[1][0]) << s.Name;
        Graphics_D3D11_ConstantBuffer_Upload(record);
    }
}
