// The demonstration application: a 1280 x 720 window that shows a box whose
// colour changes every frame and the frames shown in the last second, paced to
// about 60 frames a second, until the window is closed or Escape is pressed.
#include <Harvo.h>

#include <windows.h>

namespace {

const int64_t FRAME_MICROSECONDS = 16666;
const int KEY_ESCAPE = 1;

void ConfigureBeforeStartUp()
{
    Harvo::SetLogFileOutput(0);
    Harvo::SetKeepRunningWhileInactive(1);
    Harvo::AllowWindowResize(1, 1);
    Harvo::SelectFullScreenMode(1);
    Harvo::SetMainWindowText("");
    Harvo::ChangeWindowMode(1);
    Harvo::SetScreenMode(1280, 720, 32, 60);
    Harvo::EnablePresentVSync(0);
    Harvo::SelectWindowStyle(7);
    Harvo::SetClearColor(17, 17, 17, 0);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    ConfigureBeforeStartUp();
    if (Harvo::StartLibrary() == -1) return 0;
    Harvo::SetDrawTargetScreen(-2);

    unsigned int frame = 0;
    int64_t lastFrameTime = Harvo::System_GetMicrosecondClock();
    int secondStart = Harvo::System_GetMillisecondClock();
    int shownLastSecond = 0;
    int framesThisSecond = 0;
    while (Harvo::DispatchWindowMessages() == 0 && Harvo::CheckKeyPressed(KEY_ESCAPE) == 0) {
        int64_t now = Harvo::System_GetMicrosecondClock();
        if (now - lastFrameTime <= FRAME_MICROSECONDS) continue;
        framesThisSecond++;
        int milliseconds = Harvo::System_GetMillisecondClock();
        if (milliseconds - secondStart > 1000) {
            secondStart = milliseconds;
            shownLastSecond = framesThisSecond;
            framesThisSecond = 0;
        }
        lastFrameTime = now;
        Harvo::RenderBox(10, 10, 200, 200, frame++, 1);
        Harvo::RenderFormattedString(0, 0, Harvo::MakeColorCode(255, 255, 255), "%d", shownLastSecond);
        Harvo::PresentScreen();
        Harvo::ClearDrawTarget(nullptr);
    }
    return 0;
}
