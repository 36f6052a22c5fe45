// Live2D framework glue: the host side the framework allocates, reads files
// and interns ids through, the object factories of the handle layer, the id
// registry and the UTF-16 string of the model driver. Every block comes from
// the library allocator tagged with this module's source file.
#pragma once

#include "HvThread.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace Harvo {

class K_LAppModel;
class K_CubismMatrix44;
class K_CubismIdRegistry;

void* Live2DFramework_Allocate(uint64_t size, uint8_t tag = 0);
void Live2DFramework_Free(void* block, uint8_t tag = 0);
void* Live2DFramework_AllocateAligned(uint64_t size, unsigned int alignment, uint8_t tag = 0);
void Live2DFramework_FreeAligned(void* block, uint8_t tag = 0);
// The whole file in a library block (and its size), or null after one "Live2D Error" log line.
void* Live2DFramework_LoadFile(const wchar_t* path, uint64_t* size);
void Live2DFramework_FreeFile(void* block, const wchar_t* path = nullptr);
K_LAppModel* Live2DFramework_CreateModel();
void Live2DFramework_DeleteModel(K_LAppModel* model);
K_CubismMatrix44* Live2DFramework_CreateMatrix();
void Live2DFramework_DeleteMatrix(K_CubismMatrix44* matrix);
K_CubismIdRegistry* Live2DFramework_CreateIdRegistry();
void Live2DFramework_DeleteIdRegistry(K_CubismIdRegistry* registry);

// Every framework object: a block of Live2DFramework_Allocate, then the
// constructor; a constructor that throws gives the block back first.
template <typename T, typename... A>
T* Live2DFramework_New(A&&... arguments)
{
    void* block = Live2DFramework_Allocate(sizeof(T));
    if (block == nullptr) return nullptr;
    try {
        return new (block) T(std::forward<A>(arguments)...);
    } catch (...) {
        Live2DFramework_Free(block);
        throw;
    }
}

// Destructor, then the block back; null is ignored.
template <typename T>
void Live2DFramework_Delete(T* object)
{
    if (object == nullptr) return;
    object->~T();
    Live2DFramework_Free(object);
}

// The framework's 8-bit (UTF-8) string: the text in a block of its own.
class K_csmString {
public:
    K_csmString();
    K_csmString(const char* text);
    K_csmString(const char* text, int length);
    K_csmString(const K_csmString& other);
    ~K_csmString();
    K_csmString& operator=(const K_csmString& other);
    K_csmString& operator=(const char* text);
    bool operator==(const K_csmString& other) const;
    bool operator==(const char* text) const;
    const char* GetRawString() const { return Text != nullptr ? Text : ""; }
    int GetLength() const { return Length; }

private:
    void Set(const char* text, int length);
    char* Text;
    int Length;
};

// An interned name; ids compare by address.
class K_CubismId {
public:
    explicit K_CubismId(const char* name) : Name(name) {}
    const K_csmString& GetString() const { return Name; }

private:
    K_csmString Name;
};

const int LIVE2D_ID_REGISTRY_ENTRIES = 65536;

class K_CubismIdRegistry {
public:
    K_CubismIdRegistry();
    ~K_CubismIdRegistry();
    // The id of that name, or null; never adds.
    const K_CubismId* Find(const char* name) const;
    bool Contains(const char* name) const { return Find(name) != nullptr; }
    // The id of that name, added when missing; null when the table is full or memory runs out.
    const K_CubismId* Obtain(const char* name);
    const K_CubismId* Obtain(const K_csmString& name) { return Obtain(name.GetRawString()); }
    void ObtainAll(const char* const* names, int count);
    int Count() const { return __atomic_load_n(&Entries, __ATOMIC_ACQUIRE); }

private:
    const K_CubismId* FindFrom(const char* name, int length, int first) const;
    const K_CubismId* Ids[LIVE2D_ID_REGISTRY_ENTRIES];
    int Entries;
    LOCK_RECORD Lock;
};

// UTF-16 string: up to 62 units inline, longer texts in a library block.
class K_csmStringW {
public:
    static const int INLINE_UNITS = 62;

    K_csmStringW();
    K_csmStringW(const K_csmStringW& other);
    explicit K_csmStringW(const char* utf8);
    K_csmStringW(const wchar_t* text);
    K_csmStringW(const wchar_t* text, int length);
    // With adopt the buffer (length + 1 units, a block of Memory_Alloc) is the string's: its heap text above
    // 62 units, else copied and freed.
    K_csmStringW(wchar_t* buffer, int length, bool adopt);
    virtual ~K_csmStringW();
    K_csmStringW& operator=(const K_csmStringW& other);
    K_csmStringW& operator=(const wchar_t* text);
    K_csmStringW operator+(const K_csmStringW& other) const;
    K_csmStringW operator+(const wchar_t* text) const;
    K_csmStringW& operator+=(const K_csmStringW& other);
    K_csmStringW& operator+=(const wchar_t* text);
    K_csmStringW& Append(const wchar_t* text, int count);
    K_csmStringW& AppendRepeated(int count, wchar_t unit);
    bool operator==(const K_csmStringW& other) const;
    bool operator==(const wchar_t* text) const;
    bool operator<(const K_csmStringW& other) const;
    bool operator<(const wchar_t* text) const;
    bool operator>(const K_csmStringW& other) const;
    bool operator>(const wchar_t* text) const;
    void Clear();
    bool IsEmpty() const { return HeapText == nullptr && InlineText[0] == 0; }
    const wchar_t* Text() const { return HeapText != nullptr ? HeapText : InlineText; }
    int Length() const { return Units; }
    int Hash();
    // 1 while the text lives in a heap block (for the tests of the storage rule).
    bool OnHeap() const { return HeapText != nullptr; }

private:
    void SetCopy(const wchar_t* text, int length);
    void SetAdopted(wchar_t* block, int length);
    wchar_t* JoinUnits(const wchar_t* text, int count, wchar_t repeated, wchar_t* local) const;
    void SetJoined(wchar_t* joined, const wchar_t* local, int length);
    void AppendUnits(const wchar_t* text, int count, wchar_t repeated);
    K_csmStringW Concatenated(const wchar_t* text, int count) const;
    void ComputeHash();
    int CompareWith(const wchar_t* text) const;

    wchar_t* HeapText;
    int Units;
    int HashValue;
    wchar_t InlineText[128];
};

} // namespace Harvo
