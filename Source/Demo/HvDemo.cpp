// The demonstration application: opens the library's window and runs the
// message loop until the window is closed.
#include <Harvo.h>

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (Harvo::StartLibrary() == -1) return -1;
    while (Harvo::DispatchWindowMessages() == 0) {
    }
    Harvo::EndLibrary();
    return 0;
}
