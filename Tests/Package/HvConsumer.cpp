// Starts the library, draws a box, reads it back from the screen and ends;
// the exit code says whether the box was there (0) or what failed.
#include <Harvo.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Harvo::SetLogFileOutput(0);
    Harvo::ChangeWindowMode(1);
    Harvo::SetKeepRunningWhileInactive(1);
    if (Harvo::StartLibrary() == -1) return 1;
    Harvo::SetDrawTargetScreen(-2);
    Harvo::RenderBox(10, 10, 200, 200, Harvo::MakeColorCode(0, 128, 255), 1);
    int r = 0, g = 0, b = 0;
    Harvo::SplitColorCode(static_cast<unsigned int>(Harvo::GetScreenPixel(100, 100)), &r, &g, &b);
    int result = r == 0 && g == 128 && b == 255 ? 0 : 2;
    Harvo::PresentScreen();
    Harvo::DispatchWindowMessages();
    Harvo::EndLibrary();
    return result;
}
