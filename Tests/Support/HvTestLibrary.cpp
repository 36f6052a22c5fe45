#include "HvTestLibrary.h"

#include "Harvo.h"
#include "HvWindow.h"

namespace HarvoTest {

void ApplyBackendChoice()
{
    if (TestBackend == BACKEND_D3D9EX) Harvo::SetUseDirect3D11(FALSE);
    if (TestBackend == BACKEND_D3D9) Harvo::SetUseDirect3DVersion(1);
    if (TestBackend == BACKEND_SOFT) Harvo::SetSoftwareRenderingMode(1);
}

void UseWindowModeInBackground()
{
    Harvo::WindowState.Settings.WindowMode = 1;
    Harvo::WindowState.Settings.RunInBackground = 1;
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
