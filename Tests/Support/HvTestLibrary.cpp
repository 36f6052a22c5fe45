#include "HvTestLibrary.h"

#include "Harvo.h"
#include "HvWindow.h"

namespace HarvoTest {

void UseWindowModeInBackground()
{
    Harvo::WindowState.Settings.WindowMode = 1;
    Harvo::WindowState.Settings.RunInBackground = 1;
}

void StartedLibrary::SetUp()
{
    UseWindowModeInBackground();
    ASSERT_EQ(Harvo::StartLibrary(), 0);
}

void StartedLibrary::TearDown()
{
    EXPECT_EQ(Harvo::EndLibrary(), 0);
}

} // namespace HarvoTest
