// Plays the README's first game (HvFirstGame.exe beside this program) as a
// user would: writes the picture it loads into its folder, starts it there,
// waits until its window shows the picture on the cleared screen, presses
// Escape, and expects exit code 0 and an empty leak report at the end of the
// game's log. Plain Windows only: it sees nothing of the library.
#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The picture: 32 x 32, left half orange, right half sky blue, no alpha.
const int PICTURE_SIZE = 32;
const COLORREF LEFT_COLOUR = RGB(255, 160, 0);
const COLORREF RIGHT_COLOUR = RGB(0, 160, 255);
// Where the game puts it (the middle of its 640 x 480 screen) and its clear colour.
const int PICTURE_X = 304;
// Half of what the picture leaves free: (640 - 32) / 2 = 304 across and (480 - 32) / 2 = 224 down.
const int PICTURE_Y = 224;
const COLORREF BACKGROUND = RGB(0, 0, 0);

// Bitwise CRC-32 as PNG chunks carry it. The inversions on entry and exit cancel between calls, so
// passing an earlier result as crc continues it.
uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < count; i++) {
        crc ^= bytes[i];
        // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in without a branch.
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, while the CRC below covers type and data: IEND has length
    // 0 but still a CRC over its four letters.
    PutBigEndian(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBigEndian(png, Crc32(body.data(), body.size()));
}

// An RGB PNG whose image data is one stored (uncompressed) deflate block.
std::vector<uint8_t> PicturePng()
{
    std::vector<uint8_t> rows;
    for (int y = 0; y < PICTURE_SIZE; y++) {
        // Each row starts with filter byte 0 (no filter), which makes 1 + 32 x 3 = 97 bytes a row
        // and 3104 in all.
        rows.push_back(0);
        for (int x = 0; x < PICTURE_SIZE; x++) {
            COLORREF c = x < PICTURE_SIZE / 2 ? LEFT_COLOUR : RIGHT_COLOUR;
            rows.insert(rows.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
        }
    }
    // Adler-32 of the uncompressed rows, which closes the zlib stream.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes. 3104 fits; a PICTURE_SIZE above 147 would need
    // several blocks.
    const uint16_t length = static_cast<uint16_t>(rows.size());
    // The zlib header, the mark of a final stored block, then the length and its complement, low
    // byte first: 3104 = 0x0C20 gives 20 0C DF F3.
    std::vector<uint8_t> zlib = {0x78, 0x01, 0x01, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                 static_cast<uint8_t>(~length), static_cast<uint8_t>(~length >> 8)};
    zlib.insert(zlib.end(), rows.begin(), rows.end());
    PutBigEndian(zlib, (b << 16) | a);

    std::vector<uint8_t> header;
    PutBigEndian(header, PICTURE_SIZE);
    PutBigEndian(header, PICTURE_SIZE);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

// The log's leak report: the blocks after the line "Alloc memory dump", then the totals.
bool LeakReportEmpty(const std::string& logPath)
{
    // Binary mode keeps the carriage returns that the search below expects.
    FILE* file = fopen(logPath.c_str(), "rb");
    if (file == nullptr) return false;
    std::string log;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;) log.append(buffer, n);
    fclose(file);
    // The last report counts when the log holds several. The npos test matters: a search starting
    // at npos finds nothing, so a log without a report would pass the size condition.
    size_t report = log.rfind("Alloc memory dump");
    return report != std::string::npos && log.find("\tsize:", report) == std::string::npos &&
           log.find("Alloc num:0\r\n", report) != std::string::npos;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs first, so the file is closed even after a short write, and a failed flush counts
    // as a failed write.
    return fclose(file) == 0 && written;
}

struct WindowSearch {
    DWORD ProcessId;
    HWND Found;
};

// EnumWindows goes on after TRUE and stops after FALSE. Found thus gets the first visible
// top-level window of the process and stays null while there is none.
BOOL CALLBACK FindProcessWindow(HWND window, LPARAM data)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->ProcessId || !IsWindowVisible(window)) return TRUE;
    search->Found = window;
    return FALSE;
}

// One pixel of the client area as the screen shows it.
COLORREF ClientPixel(HWND window, int x, int y)
{
    POINT point = {x, y};
    ClientToScreen(window, &point);
    HDC screen = GetDC(nullptr);
    // A point off the screen reads as CLR_INVALID, which equals none of the expected colours.
    COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

struct PixelCheck {
    int X, Y;
    COLORREF Expected;
    const char* What;
};

// The picture covers x 304 to 335 and y 224 to 255, orange up to column 319. The points lie on
// both sides of these borders, so a shift by a single pixel is noticed.
const PixelCheck CHECKS[] = {
    {PICTURE_X, PICTURE_Y, LEFT_COLOUR, "the picture's top-left pixel"},
    {PICTURE_X + 15, PICTURE_Y + 31, LEFT_COLOUR, "the picture's left half"},
    {PICTURE_X + 16, PICTURE_Y, RIGHT_COLOUR, "the picture's right half"},
    {PICTURE_X + 31, PICTURE_Y + 31, RIGHT_COLOUR, "the picture's bottom-right pixel"},
    {PICTURE_X - 1, PICTURE_Y + 16, BACKGROUND, "the background left of the picture"},
    {PICTURE_X + 32, PICTURE_Y + 16, BACKGROUND, "the background right of the picture"},
    {PICTURE_X + 16, PICTURE_Y + 32, BACKGROUND, "the background below the picture"},
    {639, 479, BACKGROUND, "the background at the bottom-right corner"},
};

const PixelCheck* FirstWrongPixel(HWND window)
{
    for (const PixelCheck& check : CHECKS) {
        if (ClientPixel(window, check.X, check.Y) != check.Expected) return &check;
    }
    return nullptr;
}

// Ends a run that went wrong: a game still running is terminated, and both handles are closed, so
// the caller must not use them again. The result is main's exit code.
int Fail(PROCESS_INFORMATION& process, const char* message)
{
    fprintf(stderr, "HvGameDriver: %s\n", message);
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

// Holds Escape, with the repeats a held key sends, until the game ends: one
// frame of a busy machine can outlast a short press.
void HoldEscapeUntilExit(HWND window, HANDLE process)
{
    SetForegroundWindow(window);
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // The wait both paces the repeats and notices the exit; 400 rounds of 50 ms hold the key for
    // about 20 seconds at most.
    for (int repeat = 0; repeat < 400 && WaitForSingleObject(process, 50) == WAIT_TIMEOUT; repeat++) {
        SendInput(1, &keys[0], sizeof(INPUT));
    }
    // The release is sent even when the game has gone, or the system would go on treating Escape
    // as held down.
    SendInput(1, &keys[1], sizeof(INPUT));
}

} // namespace

int main()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    folder.resize(folder.find_last_of("\\/"));
    if (!WriteFileBytes(folder + "\\player.png", PicturePng())) {
        fprintf(stderr, "HvGameDriver: cannot write %s\\player.png\n", folder.c_str());
        return 1;
    }
    // The quotes keep a folder name with spaces in one piece, because CreateProcessA gets no
    // separate application name.
    std::string command = "\"" + folder + "\\HvFirstGame.exe\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        fprintf(stderr, "HvGameDriver: cannot start %s\n", command.c_str());
        return 1;
    }
    WindowSearch search = {process.dwProcessId, nullptr};
    for (int i = 0; i < 1200 && search.Found == nullptr; i++) {
        if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) return Fail(process, "the game ended early");
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    }
    if (search.Found == nullptr) return Fail(process, "the game's window did not appear");

    // A window can be visible before its first frame is, so a wrong pixel is looked at again for
    // about a minute.
    const PixelCheck* wrong = FirstWrongPixel(search.Found);
    for (int i = 0; i < 1200 && wrong != nullptr; i++) {
        if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) return Fail(process, "the game ended early");
        wrong = FirstWrongPixel(search.Found);
    }
    if (wrong != nullptr) {
        // COLORREF keeps red in the low byte, so the message prints blue, green, red: the orange
        // appears as 00A0FF.
        COLORREF seen = ClientPixel(search.Found, wrong->X, wrong->Y);
        fprintf(stderr, "HvGameDriver: %s at (%d, %d) is %06lX, not %06lX\n", wrong->What, wrong->X, wrong->Y,
                static_cast<unsigned long>(seen), static_cast<unsigned long>(wrong->Expected));
        return Fail(process, "the game does not show its picture on the cleared screen");
    }
    RECT client = {};
    GetClientRect(search.Found, &client);
    if (client.right != 640 || client.bottom != 480) return Fail(process, "the window's client area is not 640 x 480");

    HoldEscapeUntilExit(search.Found, process.hProcess);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        return Fail(process, "the game did not end on Escape");
    }
    // Starting at 1 makes a failed query count as a failed game.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code != 0) {
        fprintf(stderr, "HvGameDriver: the game ended with exit code %lu\n", static_cast<unsigned long>(code));
        return 1;
    }
    if (!LeakReportEmpty(folder + "\\Log.txt")) {
        fprintf(stderr, "HvGameDriver: %s\\Log.txt ends without an empty leak report\n", folder.c_str());
        return 1;
    }
    printf("HvGameDriver: the first game showed its picture, ended on Escape and left no block\n");
    return 0;
}
