#include "HvTestLibrary.h"
#include "HvTestIsolated.h"

#include "Harvo.h"
#include "HvWindow.h"

namespace HarvoTest {

void ApplyBackendChoice()
{
    if (TestBackend == BACKEND_D3D9EX) Harvo::SetUseDirect3D11(FALSE);
    if (TestBackend == BACKEND_D3D9) Harvo::SetUseDirect3DVersion(1);
    if (TestBackend != BACKEND_SOFT) return;
    Harvo::SetSoftwareRenderingMode(1);
    // The software screen really has the depth asked for: 32 bits, so that drawn channels keep the 8 bits the
    // devices' back buffers keep.
    int width = 0, height = 0, depth = 0;
    Harvo::GetStoredScreenMode(&width, &height, &depth);
    if (depth != 32) Harvo::SetScreenMode(width > 0 ? width : 640, height > 0 ? height : 480, 32, 60);
}

std::vector<TEST_BACKEND> DeviceBackends()
{
    if (TestBackend != BACKEND_D3D11) return {TestBackend};
    if (D3D9RunsApart) return {BACKEND_D3D11};
    return {BACKEND_D3D11, BACKEND_D3D9};
}

std::vector<TEST_BACKEND> D3D9Backends()
{
    if (IsD3D9Backend(TestBackend)) return {TestBackend};
    if (D3D9RunsApart) return {};
    return {BACKEND_D3D9};
}

std::string BackendName(const testing::TestParamInfo<TEST_BACKEND>& info)
{
    const char* names[] = {"D3D11", "D3D9Ex", "D3D9", "Soft"};
    return names[info.param];
}

void UseWindowModeInBackground()
{
    Harvo::WindowState.Settings.WindowMode = 1;
    Harvo::WindowState.Settings.RunInBackground = 1;
    // The child of an isolated case starts its library beside its parent's.
    if (!IsolatedResultFile.empty()) Harvo::WindowState.Settings.AllowMultipleInstances = 1;
}

void StartedLibrary::SetUp()
{
    UseWindowModeInBackground();
    ApplyBackendChoice();
    ASSERT_EQ(Harvo::StartLibrary(), 0);
}

void StartedLibrary::TearDown()
{
    EXPECT_EQ(Harvo::EndLibrary(), 0);
}

} // namespace HarvoTest
