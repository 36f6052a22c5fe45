// Live2D framework glue: allocation hooks over the library allocator, the
// whole-file reader over the file-access table, the object factories, the id
// registry and K_csmStringW.
// Calls: HvFile, HvLive2DFrameworkModel, HvLive2DModelDriver,
// Windows/HvThreadWin.
#include "HvUseCLibLive2DCubism4.h"

#include "HvChar.h"
#include "HvFile.h"
#include "HvLive2DFramework.h"
#include "HvLive2DModelDriver.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"

#include <cstring>

namespace Harvo {

namespace {

// Passed with a line number on the Memory_Alloc and Memory_AllocCore calls made in this module.
// Objects built by Live2DFramework_New go through Live2DFramework_Allocate, so they all carry the
// line inside that function, not the line of the code that wanted the object.
const char SOURCE_FILE[] = __FILE__;

int WideCode()
{
    // The code pages are filled in on first use, so the set must be checked before either code is
    // read.
    if (CharCodeSettings.CharSet == CHAR_SET_NONE) CharCode_InitSettings();
    return CharCodeSettings.WCharCode;
}

int NarrowCode()
{
    if (CharCodeSettings.CharSet == CHAR_SET_NONE) CharCode_InitSettings();
    return CharCodeSettings.CharCode;
}

// The format needs one %s, which receives the path converted from wide characters to the narrow
// code page. The converted path has to fit in 2048 bytes with its terminator.
void LogFileError(const char* format, const wchar_t* path)
{
    char converted[2048] = {};
    CharCode_ConvertString(path, -1, WideCode(), converted, sizeof(converted), NarrowCode());
    Log_AddFormatShiftJIS(format, converted);
}

// The length excludes the terminator, for which one more unit is added: 10 units take 22 bytes
// with a 2-byte wchar_t. Widening to size_t before the addition keeps the largest int from
// overflowing. The caller passes its own line for the allocation tag.
wchar_t* AllocateUnits(int length, int line)
{
    return static_cast<wchar_t*>(Memory_Alloc((size_t(length) + 1) * sizeof(wchar_t), SOURCE_FILE, line));
}

} // namespace

void* Live2DFramework_Allocate(uint64_t size, uint8_t)
{
    return Memory_Alloc(size, SOURCE_FILE, __LINE__);
}

void Live2DFramework_Free(void* block, uint8_t)
{
    if (block != nullptr) Memory_Free(block);
}

void* Live2DFramework_AllocateAligned(uint64_t size, unsigned int alignment, uint8_t)
{
    // The block comes from the same library allocator as the unaligned ones, which is why
    // FreeAligned can return it through Memory_Free.
    return Memory_AllocCore(size, alignment, SOURCE_FILE, __LINE__, 0);
}

void Live2DFramework_FreeAligned(void* block, uint8_t)
{
    if (block != nullptr) Memory_Free(block);
}

// Measures the file by seeking to its end, then reads it in one call. On success the caller owns
// the block and gives it back with Live2DFramework_FreeFile; on failure *size is left as it was.
// The stream is closed on every path after a successful open.
void* Live2DFramework_LoadFile(const wchar_t* path, uint64_t* size)
{
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) {
        LogFileError("Live2D Error : file open failed : %s", path);
        return nullptr;
    }
    File_SourceSeek(stream, 0, 2);
    int64_t bytes = File_SourceTell(stream);
    // The position is at the end after measuring, so it must go back to the start or the read
    // would find nothing.
    File_SourceSeek(stream, 0, 0);
    // A negative position means the size is unknown. It skips the allocation and ends in the same
    // branch and log line as a failed allocation.
    void* block = bytes >= 0 ? Memory_Alloc(size_t(bytes), SOURCE_FILE, __LINE__) : nullptr;
    if (block == nullptr) {
        File_SourceClose(stream);
        LogFileError("Live2D Error : alloc memory failed : %s", path);
        return nullptr;
    }
    // A short read would hand out uninitialised bytes as the file's contents.
    if (bytes > 0 && File_SourceRead(block, size_t(bytes), 1, stream) != 1) {
        File_SourceClose(stream);
        Memory_Free(block);
        LogFileError("Live2D Error : file read failed : %s", path);
        return nullptr;
    }
    File_SourceClose(stream);
    // The size is optional: a caller that passes null gets only the block.
    if (size != nullptr) *size = uint64_t(bytes);
    return block;
}

void Live2DFramework_FreeFile(void* block, const wchar_t*)
{
    if (block != nullptr) Memory_Free(block);
}

K_LAppModel* Live2DFramework_CreateModel()
{
    return Live2DFramework_New<K_LAppModel>();
}

// The header only forward-declares the model class, so the destructor call must be compiled here,
// where the class is defined.
void Live2DFramework_DeleteModel(K_LAppModel* model)
{
    Live2DFramework_Delete(model);
}

K_CubismMatrix44* Live2DFramework_CreateMatrix()
{
    return Live2DFramework_New<K_CubismMatrix44>();
}

void Live2DFramework_DeleteMatrix(K_CubismMatrix44* matrix)
{
    Live2DFramework_Delete(matrix);
}

// The id table is a member array of 65536 pointers, 512 KiB with 8-byte pointers, so a registry
// belongs in a heap block and not on a thread's stack.
K_CubismIdRegistry* Live2DFramework_CreateIdRegistry()
{
    return Live2DFramework_New<K_CubismIdRegistry>();
}

void Live2DFramework_DeleteIdRegistry(K_CubismIdRegistry* registry)
{
    Live2DFramework_Delete(registry);
}

// K_csmString ---------------------------------------------------------------

K_csmString::K_csmString() : Text(nullptr), Length(0) {}

K_csmString::K_csmString(const char* text) : Text(nullptr), Length(0)
{
    Set(text, text != nullptr ? int(std::strlen(text)) : 0);
}

K_csmString::K_csmString(const char* text, int length) : Text(nullptr), Length(0)
{
    Set(text, length);
}

K_csmString::K_csmString(const K_csmString& other) : Text(nullptr), Length(0)
{
    Set(other.Text, other.Length);
}

K_csmString::~K_csmString()
{
    Live2DFramework_Free(Text);
}

K_csmString& K_csmString::operator=(const K_csmString& other)
{
    // Without the self check the text would be copied into a new block for nothing, and a failed
    // allocation would empty the string.
    if (this != &other) Set(other.Text, other.Length);
    return *this;
}

K_csmString& K_csmString::operator=(const char* text)
{
    // The temporary measures and copies the text first, so the argument may point into this
    // string's own block.
    K_csmString copy(text);
    return *this = copy;
}

bool K_csmString::operator==(const K_csmString& other) const
{
    // The lengths are compared first, so memcmp stays within both texts. GetRawString gives an
    // empty literal for a missing block, so memcmp gets no null pointer.
    return Length == other.Length && std::memcmp(GetRawString(), other.GetRawString(), size_t(Length)) == 0;
}

bool K_csmString::operator==(const char* text) const
{
    // A null pointer equals no string, not even an empty one.
    return text != nullptr && std::strcmp(GetRawString(), text) == 0;
}

// Out of memory leaves the string empty.
void K_csmString::Set(const char* text, int length)
{
    char* block = nullptr;
    if (text != nullptr && length > 0) {
        block = static_cast<char*>(Live2DFramework_Allocate(uint64_t(length) + 1));
        if (block != nullptr) {
            std::memcpy(block, text, size_t(length));
            block[length] = 0;
        }
    }
    // The old block goes only after the copy is made, because text may point into it. The
    // constructors set Text to null first, since this line also runs for them.
    Live2DFramework_Free(Text);
    Text = block;
    Length = block != nullptr ? length : 0;
}

// K_CubismIdRegistry --------------------------------------------------------

K_CubismIdRegistry::K_CubismIdRegistry() : Ids(), Entries(0)
{
    Thread_InitLock(&Lock);
}

K_CubismIdRegistry::~K_CubismIdRegistry()
{
    // No other thread may still be using the registry here. The ids are destroyed with it, so
    // pointers handed out by Find and Obtain end their life at this point.
    Thread_DeleteLock(&Lock);
    for (int i = 0; i < Entries; i++) Live2DFramework_Delete(const_cast<K_CubismId*>(Ids[i]));
    Entries = 0;
}

// Lock-free: an entry is stored before the count that publishes it.
const K_CubismId* K_CubismIdRegistry::Find(const char* name) const
{
    return name != nullptr ? FindFrom(name, CharCode_StrLength(CHAR_CODE_UTF8, name), 0) : nullptr;
}

// Entries from index first on, compared from their last byte.
const K_CubismId* K_CubismIdRegistry::FindFrom(const char* name, int length, int first) const
{
    int count = Count();
    for (int i = first; i < count; i++) {
        const K_csmString& text = Ids[i]->GetString();
        // Names of another length are skipped without reading a byte. With equal lengths, names
        // that share a long prefix and differ at the end, such as ParamAngleX and ParamAngleY, are
        // told apart at the first byte compared.
        if (text.GetLength() != length) continue;
        const char* bytes = text.GetRawString();
        int at = length - 1;
        while (at >= 0 && bytes[at] == name[at]) at--;
        // The index drops to -1 when every byte matched. An empty name starts at -1 and so matches
        // an entry of length 0.
        if (at < 0) return Ids[i];
    }
    return nullptr;
}

// Searches again under the lock, among the entries added since the first
// search, so that two threads adding one new name share one id.
const K_CubismId* K_CubismIdRegistry::Obtain(const char* name)
{
    if (name == nullptr) return nullptr;
    int length = CharCode_StrLength(CHAR_CODE_UTF8, name);
    // Read before the first search, so no entry can fall between the two searches. If it is 5 and
    // another thread then adds the name as entry 5, the second search starts at 5 and finds it.
    int searched = Count();
    const K_CubismId* found = FindFrom(name, length, 0);
    if (found != nullptr) return found;
    Thread_EnterLock(&Lock, SOURCE_FILE, __LINE__);
    found = FindFrom(name, length, searched);
    if (found == nullptr && Entries < LIVE2D_ID_REGISTRY_ENTRIES) {
        K_CubismId* id = Live2DFramework_New<K_CubismId>(name);
        // K_csmString becomes empty when its copy cannot be allocated. The length check rejects
        // such an id, which would otherwise be stored under the wrong name.
        if (id != nullptr && id->GetString().GetLength() == length) {
            Ids[Entries] = id;
            // The release store pairs with the acquire load in Count: a reader that sees the new
            // count also sees the pointer and the finished id. Entries are appended and not moved,
            // so an index below the count stays valid.
            __atomic_store_n(&Entries, Entries + 1, __ATOMIC_RELEASE);
            found = id;
        } else {
            Live2DFramework_Delete(id);
        }
    }
    Thread_LeaveLock(&Lock);
    return found;
}

// Registers names ahead of use. Results are dropped, so a full table goes unreported; null names
// are skipped, and repeated names resolve to the id already there.
void K_CubismIdRegistry::ObtainAll(const char* const* names, int count)
{
    for (int i = 0; i < count; i++) Obtain(names[i]);
}

// K_csmStringW --------------------------------------------------------------

K_csmStringW::K_csmStringW() : HeapText(nullptr), Units(0), HashValue(0)
{
    InlineText[0] = 0;
}

K_csmStringW::K_csmStringW(const K_csmStringW& other) : K_csmStringW()
{
    SetCopy(other.Text(), other.Units);
    HashValue = other.HashValue;
}

K_csmStringW::K_csmStringW(const char* utf8) : K_csmStringW()
{
    if (utf8 == nullptr) return;
    // The first call has no output buffer and only measures. Its byte count includes the
    // terminator: "abc" gives 8 bytes with 2-byte units, and 8 / 2 - 1 is 3 units. A result of 0
    // gives -1, and the string stays empty.
    int bytes = CharCode_ConvertString(utf8, -1, CHAR_CODE_UTF8, nullptr, 0, WideCode());
    int length = bytes / int(sizeof(wchar_t)) - 1;
    if (length <= 0) return;
    if (length <= INLINE_UNITS) {
        CharCode_ConvertString(utf8, -1, CHAR_CODE_UTF8, InlineText, sizeof(InlineText), WideCode());
        Units = length;
    } else {
        wchar_t* block = AllocateUnits(length, __LINE__);
        if (block == nullptr) return;
        CharCode_ConvertString(utf8, -1, CHAR_CODE_UTF8, block, (size_t(length) + 1) * sizeof(wchar_t), WideCode());
        HeapText = block;
        Units = length;
    }
    ComputeHash();
}

K_csmStringW::K_csmStringW(const wchar_t* text) : K_csmStringW()
{
    if (text != nullptr) SetCopy(text, CharCode_StrLength(WideCode(), text));
}

K_csmStringW::K_csmStringW(const wchar_t* text, int length) : K_csmStringW()
{
    if (text != nullptr && length > 0) SetCopy(text, length);
}

// An adopted buffer is the string's also when its text fits inline: copied, then given back.
K_csmStringW::K_csmStringW(wchar_t* buffer, int length, bool adopt) : K_csmStringW()
{
    if (buffer == nullptr) return;
    // A text of 63 units keeps the buffer as its heap block; one of 62 is copied inline and the
    // buffer freed below. An adopted buffer with a length of 0 or less is freed too, so the caller
    // must not touch it afterwards in any case.
    if (adopt && length > INLINE_UNITS) {
        SetAdopted(buffer, length);
        return;
    }
    if (length > 0) SetCopy(buffer, length);
    if (adopt) Memory_Free(buffer);
}

K_csmStringW::~K_csmStringW()
{
    if (HeapText != nullptr) Memory_Free(HeapText);
}

K_csmStringW& K_csmStringW::operator=(const K_csmStringW& other)
{
    // Clear would destroy the source text if both sides were the same string.
    if (this == &other) return *this;
    // SetCopy does not free heap text, and a heap pointer left in place would hide a new inline
    // text from Text().
    Clear();
    SetCopy(other.Text(), other.Units);
    HashValue = other.HashValue;
    return *this;
}

K_csmStringW& K_csmStringW::operator=(const wchar_t* text)
{
    K_csmStringW copy(text);
    return *this = copy;
}

K_csmStringW K_csmStringW::operator+(const K_csmStringW& other) const
{
    return Concatenated(other.Text(), other.Units);
}

K_csmStringW K_csmStringW::operator+(const wchar_t* text) const
{
    // A null text counts as zero units, so the result is a copy of this string.
    return Concatenated(text, text != nullptr ? CharCode_StrLength(WideCode(), text) : 0);
}

K_csmStringW& K_csmStringW::operator+=(const K_csmStringW& other)
{
    K_csmStringW copy(other);
    AppendUnits(copy.Text(), copy.Units, 0);
    return *this;
}

K_csmStringW& K_csmStringW::operator+=(const wchar_t* text)
{
    // The text may point into this string: AppendUnits joins the pieces before it releases the old
    // text.
    if (text != nullptr) AppendUnits(text, CharCode_StrLength(WideCode(), text), 0);
    return *this;
}

K_csmStringW& K_csmStringW::Append(const wchar_t* text, int count)
{
    if (text != nullptr && count > 0) AppendUnits(text, count, 0);
    return *this;
}

K_csmStringW& K_csmStringW::AppendRepeated(int count, wchar_t unit)
{
    // A null text tells JoinUnits to fill with the unit instead of copying.
    if (count > 0) AppendUnits(nullptr, count, unit);
    return *this;
}

bool K_csmStringW::operator==(const K_csmStringW& other) const
{
    // Different lengths or hashes settle the answer without reading the text. Equal hashes do not
    // prove equality, so the units are still compared.
    if (Units != other.Units || HashValue != other.HashValue) return false;
    return CompareWith(other.Text()) == 0;
}

bool K_csmStringW::operator==(const wchar_t* text) const
{
    // The length must match first, because CompareWith reads Units units from the text whatever
    // its real length.
    if (text == nullptr || CharCode_StrLength(WideCode(), text) != Units) return false;
    return CompareWith(text) == 0;
}

bool K_csmStringW::operator<(const K_csmStringW& other) const
{
    return CharCode_StrCompare(WideCode(), Text(), other.Text()) < 0;
}

bool K_csmStringW::operator<(const wchar_t* text) const
{
    // A null text is neither less nor greater than a string, so both operators return false for
    // it.
    return text != nullptr && CharCode_StrCompare(WideCode(), Text(), text) < 0;
}

bool K_csmStringW::operator>(const K_csmStringW& other) const
{
    return CharCode_StrCompare(WideCode(), Text(), other.Text()) > 0;
}

bool K_csmStringW::operator>(const wchar_t* text) const
{
    return text != nullptr && CharCode_StrCompare(WideCode(), Text(), text) > 0;
}

void K_csmStringW::Clear()
{
    if (HeapText != nullptr) Memory_Free(HeapText);
    HeapText = nullptr;
    Units = 0;
    InlineText[0] = 0;
    // Zero is also what ComputeHash gives for no units, so cleared and newly constructed strings
    // compare equal.
    HashValue = 0;
}

int K_csmStringW::Hash()
{
    if (HashValue == -1) ComputeHash();
    return HashValue;
}

// Replaces the text (the caller cleared any heap text); out of memory leaves it empty.
void K_csmStringW::SetCopy(const wchar_t* text, int length)
{
    if (length <= 0) {
        Clear();
        return;
    }
    if (length <= INLINE_UNITS) {
        std::memcpy(InlineText, text, size_t(length) * sizeof(wchar_t));
        InlineText[length] = 0;
        Units = length;
    } else {
        wchar_t* block = AllocateUnits(length, __LINE__);
        if (block == nullptr) {
            Clear();
            return;
        }
        std::memcpy(block, text, size_t(length) * sizeof(wchar_t));
        block[length] = 0;
        HeapText = block;
        // Keeps the inline text empty while the heap block holds the string.
        InlineText[0] = 0;
        Units = length;
    }
    ComputeHash();
}

void K_csmStringW::SetAdopted(wchar_t* block, int length)
{
    // Writes one unit past the text, so the block must have room for length + 1 units.
    block[length] = 0;
    HeapText = block;
    InlineText[0] = 0;
    Units = length;
    ComputeHash();
}

// The current text followed by count units of text (or of the repeated unit),
// put together in local (INLINE_UNITS + 1 units) or in a new heap block; null
// when the block cannot be had.
wchar_t* K_csmStringW::JoinUnits(const wchar_t* text, int count, wchar_t repeated, wchar_t* local) const
{
    int length = Units + count;
    // The limit applies to the joined length: 60 + 2 units go into the local buffer, 60 + 3 into a
    // heap block.
    wchar_t* target = length <= INLINE_UNITS ? local : AllocateUnits(length, __LINE__);
    if (target == nullptr) return nullptr;
    std::memcpy(target, Text(), size_t(Units) * sizeof(wchar_t));
    if (text != nullptr) {
        std::memcpy(target + Units, text, size_t(count) * sizeof(wchar_t));
    } else {
        for (int i = length - 1; i >= Units; i--) target[i] = repeated;
    }
    target[length] = 0;
    return target;
}

// Takes a text from JoinUnits: copied from the local buffer, or the block adopted.
void K_csmStringW::SetJoined(wchar_t* joined, const wchar_t* local, int length)
{
    // The pointer alone tells who owns the text. The local buffer dies with the caller's frame and
    // must be copied; any other pointer is a block that the string now frees.
    if (joined == local) {
        SetCopy(local, length);
    } else {
        SetAdopted(joined, length);
    }
}

// The new text is put together before the old one goes.
void K_csmStringW::AppendUnits(const wchar_t* text, int count, wchar_t repeated)
{
    if (count <= 0) return;
    // Taken before Clear, which resets Units to 0.
    int length = Units + count;
    wchar_t local[INLINE_UNITS + 1];
    wchar_t* joined = JoinUnits(text, count, repeated, local);
    // Out of memory leaves the old text as it was, unlike SetCopy, which empties the string.
    if (joined == nullptr) return;
    Clear();
    SetJoined(joined, local, length);
}

// A new string of this text and count units of text; empty when its block cannot be had.
K_csmStringW K_csmStringW::Concatenated(const wchar_t* text, int count) const
{
    K_csmStringW result;
    if (count < 0) count = 0;
    int length = Units + count;
    if (length == 0) return result;
    wchar_t local[INLINE_UNITS + 1];
    wchar_t* joined = JoinUnits(text, count, 0, local);
    if (joined != nullptr) result.SetJoined(joined, local, length);
    return result;
}

// h = sum of c[i] x 31^i; -1 is kept for "recompute" and stored as -2.
void K_csmStringW::ComputeHash()
{
    const wchar_t* text = Text();
    uint32_t h = 0;
    // Running from the last unit gives the first one the factor 1. For "ab" h is 98, then 98 * 31
    // + 97 = 3135. Unsigned arithmetic lets long texts wrap around without undefined behaviour.
    for (int i = Units - 1; i >= 0; i--) h = h * 31 + uint16_t(text[i]);
    HashValue = h == 0xFFFFFFFFu ? -2 : int(h);
}

// 0 when the first Units units match, compared from the last.
int K_csmStringW::CompareWith(const wchar_t* text) const
{
    const wchar_t* own = Text();
    for (int i = Units - 1; i >= 0; i--) {
        // Tells only equal from different; the sign carries no order, so the ordering operators
        // use CharCode_StrCompare instead.
        if (own[i] != text[i]) return 1;
    }
    return 0;
}

} // namespace Harvo
