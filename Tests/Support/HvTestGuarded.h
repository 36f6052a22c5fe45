// Bytes that end exactly at a page that cannot be read, so a test sees any
// read past them fault.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

namespace HarvoTest {

class GuardedBytes {
public:
    explicit GuardedBytes(const std::string& bytes)
    {
        size_t pages = (bytes.size() + PAGE - 1) / PAGE + 1;
        Base = static_cast<char*>(VirtualAlloc(nullptr, pages * PAGE, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(Base + (pages - 1) * PAGE, PAGE, PAGE_NOACCESS, &old);
        Data = Base + (pages - 1) * PAGE - bytes.size();
        memcpy(Data, bytes.data(), bytes.size());
        Size = bytes.size();
    }
    ~GuardedBytes() { VirtualFree(Base, 0, MEM_RELEASE); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    char* Data;
    size_t Size;

private:
    static constexpr size_t PAGE = 4096;
    char* Base;
};

} // namespace HarvoTest
