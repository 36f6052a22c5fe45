// Path utilities of the file module: absolute and relative paths against the
// current directory of the file-access table, splitting into directory, name,
// base name and extension, path elements, wildcard matching and separators.
// UTF-16 bodies with narrow forms around them; no state.
// Calls: HvFile.
#include "HvFile.h"

#include "HvChar.h"
#include "HvDirectory.h"
#include "HvString.h"
#include "HvMemory.h"

#include <cstring>

namespace Harvo {

namespace {

const size_t ELEMENT_UNITS = 1536;
const size_t WORK_UNITS = 1536;

// Tests one unit, so narrow text must be stepped character by character before a unit is handed
// in.
template <typename Char> bool IsSeparator(Char c)
{
    return c == '\\' || c == '/';
}

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// A high surrogate right before the terminator counts as one unit, so a loop stepping by this
// count cannot jump over the final zero.
int UnitsOf(const wchar_t* p)
{
    return IsHighSurrogate(p[0]) && p[1] != 0 ? 2 : 1;
}

void CopyBounded(char* out, size_t capacity, const char* text)
{
    String_CopyBounded(out, capacity, text);
}

void CopyBounded(wchar_t* out, size_t capacity, const wchar_t* text)
{
    String_CopyBoundedW(out, capacity, text);
}

// Splits a file name at its last dot; without a dot the whole name is the base
// name. The two parts of a split are held in 128 units each (bytes for narrow
// names, UTF-16 units for wide ones). No trail byte or surrogate equals '.',
// so the last dot is found unit by unit in either kind.
template <typename Char>
void SplitNameAtExtension(const Char* name, Char* baseName, size_t baseCapacity, Char* extension,
                          size_t extensionCapacity)
{
    // The last dot wins, so "a.tar.gz" splits into "a.tar" and "gz", and ".rc" into an empty base
    // name and "rc".
    const Char* dot = nullptr;
    for (const Char* c = name; *c != 0; c++) {
        if (*c == '.') dot = c;
    }
    const Char empty[1] = {0};
    Char basePart[128] = {};
    Char extensionPart[128] = {};
    size_t n = dot == nullptr ? 0 : static_cast<size_t>(dot - name);
    // Stopping at 127 units leaves the last entry of the zero-filled array as the terminator.
    if (n > 127) n = 127;
    for (size_t k = 0; k < n; k++) basePart[k] = name[k];
    CopyBounded(extensionPart, sizeof(extensionPart), dot == nullptr ? empty : dot + 1);
    if (baseName != nullptr) CopyBounded(baseName, baseCapacity, dot == nullptr ? name : basePart);
    if (extension != nullptr) CopyBounded(extension, extensionCapacity, extensionPart);
}

// How the absolute-path builder steps through one kind of string: Units takes
// a two-unit character whole in the drive scan and in elements, CharUnits
// walks characters when the result is cut back.
struct WIDE_PATH_RULES {
    using Char = wchar_t;
    static int Units(const wchar_t* p) { return UnitsOf(p); }
    static int CharUnits(const wchar_t* p) { return UnitsOf(p); }
};

// A narrow character's byte count in the application's code.
int NarrowCharBytes(const char* p)
{
    // A byte that does not decode counts as one, so loops stepping by this result keep moving
    // forward.
    int bytes = 0;
    CharCode_DecodeChar(p, GetCharCodeSetting(), &bytes);
    return bytes > 0 ? bytes : 1;
}

// Narrow strings of the direct builder: elements take Shift-JIS lead bytes with
// the byte after them, cuts follow the application's character code.
struct NARROW_PATH_RULES {
    using Char = char;
    static int Units(const char* p)
    {
        uint8_t c = static_cast<uint8_t>(p[0]);
        // The byte after a lead byte may be 0x5C, the code of '\'. For example 0x83 0x5C is one
        // character, and taking its bytes together keeps the second from ending an element. A lead
        // byte just before the terminator stands alone.
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        return lead && p[1] != 0 ? 2 : 1;
    }
    static int CharUnits(const char* p) { return NarrowCharBytes(p); }
};

// A text being built with a fixed capacity in units; overflow is remembered.
template <typename Char> struct PATH_TEXT {
    // Text holds Length units plus a terminating zero, so Length stays below Capacity. Whoever
    // sets up the structure writes the first zero.
    Char* Text;
    size_t Capacity;
    size_t Length;
    bool Overflow;
};

// Adds the whole piece or nothing. With Capacity 1536 and Length 1530, five units fit and six do
// not. After an overflow a shorter piece could still be added, so Overflow must be checked before
// the text is used.
template <typename Char> void Append(PATH_TEXT<Char>* t, const Char* s, size_t n)
{
    if (t->Length + n + 1 > t->Capacity) {
        t->Overflow = true;
        return;
    }
    for (size_t i = 0; i < n; i++) t->Text[t->Length++] = s[i];
    t->Text[t->Length] = 0;
}

template <typename Char> void AppendUnit(PATH_TEXT<Char>* t, char c)
{
    Char unit = static_cast<Char>(c);
    Append(t, &unit, 1);
}

// Start of the last character of the text, or its length when it is empty.
template <typename Rules> size_t LastCharStart(const PATH_TEXT<typename Rules::Char>* t)
{
    // The walk runs from the front, because from the back a trail byte cannot be told from a
    // single-byte character.
    size_t last = t->Length;
    for (size_t i = 0; i < t->Length; i += Rules::CharUnits(t->Text + i)) last = i;
    return last;
}

template <typename Rules> bool EndsWithSeparator(const PATH_TEXT<typename Rules::Char>* t)
{
    size_t last = LastCharStart<Rules>(t);
    return last + 1 == t->Length && IsSeparator(t->Text[last]);
}

// Cuts the text back to its last separator (removed) or to just after its
// last ':' (kept), never before its start.
template <typename Rules> void RemoveLastElement(PATH_TEXT<typename Rules::Char>* t)
{
    // "C:\a\b" becomes "C:\a", that becomes "C:", and "C:" stays as it is because the cut falls
    // after the colon. A text with neither separator nor colon becomes empty.
    size_t cut = 0;
    bool found = false;
    for (size_t i = 0; i < t->Length; i += Rules::CharUnits(t->Text + i)) {
        if (IsSeparator(t->Text[i])) { cut = i; found = true; }
        else if (t->Text[i] == ':') { cut = i + 1; found = true; }
    }
    t->Length = found ? cut : 0;
    t->Text[t->Length] = 0;
}

// Units up to and including the ':' of a leading drive name, or 0. The name may be longer than one
// letter: "C:\x" gives 2, "disk1:x" gives 6, while "a-b:" and ":x" give 0.
template <typename Rules> size_t DrivePrefixLength(const typename Rules::Char* path)
{
    size_t i = 0;
    while (path[i] != 0) {
        int units = Rules::Units(path + i);
        if (units == 2) { i += 2; continue; }
        auto c = path[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) { i++; continue; }
        break;
    }
    return i > 0 && path[i] == ':' ? i + 1 : 0;
}

// Puts a '\' between the pieces where one is lacking: "C:" and "a" give "C:\a", but "\\" and "srv"
// give "\\srv". An empty text gets no leading separator.
template <typename Rules> void AddElement(PATH_TEXT<typename Rules::Char>* result, const typename Rules::Char* element,
                                          size_t length)
{
    if (result->Length > 0 && !EndsWithSeparator<Rules>(result)) AppendUnit(result, '\\');
    Append(result, element, length);
}

template <typename Char> size_t UnitLength(const Char* text)
{
    size_t n = 0;
    while (text[n] != 0) n++;
    return n;
}

// Copies a finished result; -1 (and an empty out) when it does not fit.
template <typename Char> int CopyResult(const Char* text, Char* out, size_t capacity)
{
    if (out == nullptr) return 0;
    size_t length = UnitLength(text);
    // Capacity is in bytes, while length counts units; the 1 is the terminator, which the loop
    // below copies too.
    if ((length + 1) * sizeof(Char) > capacity) {
        if (capacity >= sizeof(Char)) out[0] = 0;
        return -1;
    }
    for (size_t i = 0; i <= length; i++) out[i] = text[i];
    return 0;
}

// The absolute form of path against base (not null); 0, or -1 when the result
// or one of its elements does not fit.
template <typename Rules>
int MakeAbsolute(const typename Rules::Char* path, typename Rules::Char* out, size_t capacity,
                 const typename Rules::Char* base)
{
    using Char = typename Rules::Char;
    // Without a path the answer is base itself, taken as it stands with its dots and separators
    // unresolved.
    if (path == nullptr) return CopyResult(base, out, capacity);

    Char resultText[WORK_UNITS];
    PATH_TEXT<Char> result = {resultText, WORK_UNITS, 0, false};
    resultText[0] = 0;
    size_t i = 0;
    size_t drive = DrivePrefixLength<Rules>(path);
    if (IsSeparator(path[0]) && path[1] == path[0]) {
        AppendUnit(&result, '\\');
        AppendUnit(&result, '\\');
        i = 2;
    } else if (drive > 0) {
        // The current directory of a drive is not consulted: "C:x" and "C:\x" both give "C:\x",
        // since AddElement supplies the separator.
        Append(&result, path, drive);
        i = drive;
        if (IsSeparator(path[i])) i++;
    } else if (IsSeparator(path[0])) {
        // A path from the root borrows the first two units of base, so "\x" against "C:\w" gives
        // "C:\x".
        size_t n = 0;
        while (n < 2 && base[n] != 0) n++;
        Append(&result, base, n);
        i = 1;
    } else {
        Append(&result, base, UnitLength(base));
        // A separator left at the end would make the first '..' remove just that separator instead
        // of the last folder.
        if (EndsWithSeparator<Rules>(&result)) result.Text[--result.Length] = 0;
    }

    Char element[ELEMENT_UNITS];
    size_t length = 0;
    // A pass collects one character of an element or, at a separator or the terminator, finishes
    // the collected element. The terminator leaves the loop after that step, so the last element
    // is not lost.
    for (;;) {
        Char c = path[i];
        if (c != 0 && !IsSeparator(c)) {
            int units = Rules::Units(path + i);
            if (length + units + 1 > ELEMENT_UNITS) {
                result.Overflow = true;
                break;
            }
            for (int k = 0; k < units; k++) element[length++] = path[i + k];
            i += units;
            continue;
        }
        // Nothing collected means a repeated or trailing separator, so "a\\b" gives the same as
        // "a\b".
        if (length > 0) {
            bool last = c == 0;
            bool dot = length == 1 && element[0] == '.';
            bool dotDot = length == 2 && element[0] == '.' && element[1] == '.';
            // Dot elements are resolved when a separator follows; the last element is taken as a
            // name. Against "C:\w", "a\..\b" grows to "C:\w\a", shrinks to "C:\w" and ends as
            // "C:\w\b", while "a\.." ends as "C:\w\a\..".
            if (!last && dotDot) {
                RemoveLastElement<Rules>(&result);
            } else if (last || !dot) {
                AddElement<Rules>(&result, element, length);
            }
            length = 0;
        }
        if (c == 0) break;
        i++;
    }
    // The flag is tested before copying, because a skipped piece leaves resultText a readable but
    // incomplete path.
    if (result.Overflow) {
        if (out != nullptr && capacity >= sizeof(Char)) out[0] = 0;
        return -1;
    }
    return CopyResult(resultText, out, capacity);
}

int CopyOut(const wchar_t* text, wchar_t* out, size_t capacity)
{
    return CopyResult(text, out, capacity);
}

// Narrow to UTF-16; false when the text did not fit.
bool ToWide(const char* text, wchar_t* out, size_t outBytes)
{
    // A null text leaves out empty and counts as success, so callers for which null has its own
    // meaning must test the original pointer.
    out[0] = 0;
    if (text == nullptr) return true;
    int needed = CharCode_ConvertString(text, -1, GetCharCodeSetting(), nullptr, 0, GetWCharCodeSetting());
    if (needed <= 0 || static_cast<size_t>(needed) > outBytes) return false;
    CharCode_ConvertString(text, -1, GetCharCodeSetting(), out, outBytes, GetWCharCodeSetting());
    return true;
}

// On failure out is left as an empty string if it has at least one byte. A null out counts as
// success, which lets callers leave out parts they do not want.
int ToNarrow(const wchar_t* text, char* out, size_t outBytes)
{
    if (out == nullptr) return 0;
    if (outBytes > 0) out[0] = 0;
    int needed = CharCode_ConvertString(text, -1, GetWCharCodeSetting(), nullptr, 0, GetCharCodeSetting());
    if (needed <= 0 || static_cast<size_t>(needed) > outBytes) return -1;
    CharCode_ConvertString(text, -1, GetWCharCodeSetting(), out, outBytes, GetCharCodeSetting());
    return 0;
}

} // namespace

int File_MakeAbsolutePathW(const wchar_t* path, wchar_t* out, size_t capacity, const wchar_t* base)
{
    wchar_t current[WORK_UNITS];
    if (base == nullptr) {
        current[0] = 0;
        File_SourceGetCurrentDir(current, sizeof(current));
        base = current;
    }
    return MakeAbsolute<WIDE_PATH_RULES>(path, out, capacity, base);
}

int File_SplitPathW(const wchar_t* path, wchar_t* name, size_t nameCapacity, wchar_t* directory,
                    size_t directoryCapacity)
{
    size_t last = 0;
    bool found = false;
    for (size_t i = 0; path[i] != 0; i += UnitsOf(path + i)) {
        if (IsSeparator(path[i]) || path[i] == L':') { last = i; found = true; }
    }
    // "C:\a\b.txt" gives the name "b.txt" and the directory "C:\a"; a path with no separator or
    // colon is a name with an empty directory.
    if (name != nullptr) String_CopyBoundedW(name, nameCapacity, found ? path + last + 1 : path);
    // Below two bytes the limit would wrap around, as the division gives 0 before 1 is subtracted.
    if (directory != nullptr && directoryCapacity >= 2) {
        size_t n = found ? last : 0;
        size_t limit = directoryCapacity / sizeof(wchar_t) - 1;
        if (n > limit) n = limit;
        for (size_t k = 0; k < n; k++) directory[k] = path[k];
        directory[n] = 0;
    }
    return 0;
}

int File_AppendBackslashW(wchar_t* folder, size_t capacity)
{
    size_t length = String_LengthW(folder);
    if (length > 0 && folder[length - 1] == L'\\') return 0;
    // Two more units are needed, the '\' and the terminator; without them the folder stays
    // unchanged. An empty folder also receives a '\', and a final '/' does not count as one
    // already there.
    if ((length + 2) * sizeof(wchar_t) > capacity) return -1;
    folder[length] = L'\\';
    folder[length + 1] = 0;
    return 0;
}

int File_SplitExtensionW(const wchar_t* path, wchar_t* baseName, size_t baseCapacity, wchar_t* extension,
                         size_t extensionCapacity)
{
    wchar_t name[256];
    // The directory is taken off first, so a dot in a folder name is not mistaken for an
    // extension: "C:\a.b\c" gives "c" and no extension.
    File_SplitPathW(path, name, sizeof(name), nullptr, 0);
    SplitNameAtExtension(name, baseName, baseCapacity, extension, extensionCapacity);
    return 0;
}

int File_SplitFullPathW(const wchar_t* path, wchar_t* absolute, size_t absoluteCapacity, wchar_t* directory,
                        size_t directoryCapacity, wchar_t* name, size_t nameCapacity, wchar_t* baseName,
                        size_t baseCapacity, wchar_t* extension, size_t extensionCapacity, const wchar_t* base)
{
    // The parts are built in local buffers and copied out at the end, so the outputs stay
    // untouched on failure. An absolute path longer than 255 units fails the call.
    wchar_t full[256], dir[256], file[256], stem[256], ext[128];
    if (File_MakeAbsolutePathW(path, full, sizeof(full), base) < 0) return -1;
    File_SplitPathW(full, file, sizeof(file), dir, sizeof(dir));
    File_SplitExtensionW(file, stem, sizeof(stem), ext, sizeof(ext));
    if (absolute) String_CopyBoundedW(absolute, absoluteCapacity, full);
    if (directory) String_CopyBoundedW(directory, directoryCapacity, dir);
    if (name) String_CopyBoundedW(name, nameCapacity, file);
    if (baseName) String_CopyBoundedW(baseName, baseCapacity, stem);
    if (extension) String_CopyBoundedW(extension, extensionCapacity, ext);
    return 0;
}

// Copies up to the next separator or the end and returns the units copied, by which callers move
// on. At a separator it returns 0, so separators must be skipped beforehand or a loop would stand
// still.
int File_CopyPathElementW(const wchar_t* source, wchar_t* out, size_t capacity)
{
    if (capacity < 2) return 0;
    size_t limit = capacity / sizeof(wchar_t) - 1;
    size_t n = 0;
    while (source[n] != 0 && !IsSeparator(source[n])) {
        int units = UnitsOf(source + n);
        if (n + units > limit) break;
        for (int k = 0; k < units; k++) out[n + k] = source[n + k];
        n += units;
    }
    out[n] = 0;
    return static_cast<int>(n);
}

// The root is a drive such as "C:", or for a network path both leading separators and the server
// name: "\\srv\share" gives "\\srv" and the length 5.
int File_CopyPathRootW(const wchar_t* source, wchar_t* out, size_t capacity)
{
    if (capacity < 2) return 0;
    size_t limit = capacity / sizeof(wchar_t) - 1;
    size_t n = 0;
    if (IsSeparator(source[0]) && limit >= 1) {
        out[n++] = source[0];
        if (source[1] != 0 && limit >= 2) {
            out[n] = source[1];
            n++;
        }
    }
    return static_cast<int>(n) +
           File_CopyPathElementW(source + n, out + n, capacity - n * sizeof(wchar_t));
}

int File_MakeRelativePathW(const wchar_t* path, const wchar_t* base, wchar_t* out, size_t capacity)
{
    wchar_t absolute[1024], directory[1024], name[256], baseDir[1024];
    // Both paths are made absolute against the current directory first. From path the last element
    // is split off as a name, while base is taken as a folder in full.
    if (File_MakeAbsolutePathW(path, absolute, sizeof(absolute), nullptr) < 0) return -1;
    File_SplitPathW(absolute, name, sizeof(name), directory, sizeof(directory));
    if (File_MakeAbsolutePathW(base, baseDir, sizeof(baseDir), nullptr) < 0) return -1;
    size_t baseLength = String_LengthW(baseDir);
    if (baseLength > 0 && IsSeparator(baseDir[baseLength - 1])) baseDir[baseLength - 1] = 0;

    wchar_t rootD[256], rootB[256];
    int lengthD = File_CopyPathRootW(directory, rootD, sizeof(rootD));
    int lengthB = File_CopyPathRootW(baseDir, rootB, sizeof(rootB));
    bool sameRoot = lengthD == lengthB;
    for (int k = 0; sameRoot && k < lengthD; k++) {
        // Roots are compared exactly, letter case included, except that '\' and '/' are equal;
        // "c:" and "C:" count as different roots.
        sameRoot = rootD[k] == rootB[k] || (IsSeparator(rootD[k]) && IsSeparator(rootB[k]));
    }
    // No chain of '..' leads from one drive or server to another, so the absolute path is the
    // answer.
    if (!sameRoot) return CopyOut(absolute, out, capacity);

    const wchar_t* d = directory + lengthD;
    const wchar_t* b = baseDir + lengthB;
    // Strips the leading folders that both paths share. Separators are skipped before the end is
    // tested, so on leaving the loop d and b stand at an element or at the terminator.
    for (;;) {
        while (IsSeparator(*d)) d++;
        while (IsSeparator(*b)) b++;
        if (*d == 0 || *b == 0) break;
        wchar_t ed[256], eb[256];
        int nd = File_CopyPathElementW(d, ed, sizeof(ed));
        int nb = File_CopyPathElementW(b, eb, sizeof(eb));
        if (String_CompareW(ed, eb) != 0) break;
        d += nd;
        b += nb;
    }
    if (*d == 0 && *b == 0) return CopyOut(name, out, capacity);

    wchar_t resultText[1024];
    PATH_TEXT<wchar_t> result = {resultText, CountOf(resultText), 0, false};
    resultText[0] = 0;
    // One "..\" climbs out of each folder left in base. For "C:\p\x\f.txt" against "C:\p\y\z", the
    // shared "p" is gone, "y" and "z" give "..\..\", and "x\" and the name complete
    // "..\..\x\f.txt".
    while (*b != 0) {
        while (IsSeparator(*b)) b++;
        if (*b == 0) break;
        wchar_t eb[256];
        b += File_CopyPathElementW(b, eb, sizeof(eb));
        Append(&result, L"..\\", 3);
    }
    if (*d != 0) {
        Append(&result, d, String_LengthW(d));
        Append(&result, L"\\", 1);
    }
    Append(&result, name, String_LengthW(name));
    if (result.Overflow) return -1;
    return CopyOut(resultText, out, capacity);
}

// Returns 0 for a match and otherwise a negative or positive value, so the result must be compared
// with 0, not used as a truth value.
int File_MatchWildcardW(const wchar_t* string, const wchar_t* pattern)
{
    for (;;) {
        if (*pattern == 0) return *string == 0 ? 0 : 1;
        if (*pattern == L'*') {
            pattern++;
            if (*pattern == 0) return 0;
            // Tries the rest of the pattern at successive positions. "a.txt" against "*.txt" fails
            // at 'a', then matches from ".txt". A nested call starts behind one more '*', so the
            // depth is bounded by the number of stars.
            for (;; string++) {
                if (*string == 0) return -1;
                if (File_MatchWildcardW(string, pattern) == 0) return 0;
            }
        }
        // '?' takes one UTF-16 unit, so a character stored as a surrogate pair needs two of them.
        if (*pattern == L'?') {
            if (*string == 0) return -1;
            string++;
            pattern++;
            continue;
        }
        uint16_t s = static_cast<uint16_t>(*string), p = static_cast<uint16_t>(*pattern);
        if (s != p) return s < p ? -1 : 1;
        string++;
        pattern++;
    }
}

void File_AddTrailingSeparatorW(wchar_t* path, size_t capacity)
{
    size_t length = String_LengthW(path);
    if (length > 0 && path[length - 1] == L'\\') return;
    String_AppendBoundedW(path, capacity, L"\\");
}

void File_BackslashToSlashW(wchar_t* string)
{
    for (; *string != 0; string++) {
        if (*string == L'\\') *string = L'/';
    }
}

int File_MakeAbsolutePath(const char* path, char* out, size_t capacity, const char* base)
{
    wchar_t widePath[WORK_UNITS], wideBase[WORK_UNITS], result[WORK_UNITS];
    if (!ToWide(path, widePath, sizeof(widePath)) || !ToWide(base, wideBase, sizeof(wideBase))) return -1;
    // ToWide turns null into an empty text, so null is passed on by testing the original pointers:
    // a null path yields base, a null base the current directory.
    if (File_MakeAbsolutePathW(path ? widePath : nullptr, result, sizeof(result), base ? wideBase : nullptr) < 0) {
        return -1;
    }
    return ToNarrow(result, out, capacity);
}

// Builds in the narrow code without a round trip through UTF-16; just the current directory is
// converted, when base is null.
int File_MakeAbsolutePathDirect(const char* path, char* out, size_t capacity, const char* base)
{
    char current[WORK_UNITS];
    if (base == nullptr) {
        wchar_t wide[WORK_UNITS];
        wide[0] = 0;
        File_SourceGetCurrentDir(wide, sizeof(wide));
        if (ToNarrow(wide, current, sizeof(current)) < 0) return -1;
        base = current;
    }
    return MakeAbsolute<NARROW_PATH_RULES>(path, out, capacity, base);
}

int File_MakeAbsolutePathUnbounded(const char* path, char* out, const char* base)
{
    return File_MakeAbsolutePath(path, out, 0x7FFFFFFF, base);
}

int File_MakeRelativePath(const char* path, const char* directory, char* out, size_t capacity)
{
    wchar_t widePath[WORK_UNITS], wideBase[WORK_UNITS], result[WORK_UNITS];
    if (!ToWide(path, widePath, sizeof(widePath)) || !ToWide(directory, wideBase, sizeof(wideBase))) return -1;
    if (File_MakeRelativePathW(widePath, wideBase, result, sizeof(result)) < 0) return -1;
    return ToNarrow(result, out, capacity);
}

int File_SplitPath(const char* path, char* name, size_t nameCapacity, char* directory, size_t directoryCapacity)
{
    wchar_t widePath[WORK_UNITS], wideName[WORK_UNITS], wideDirectory[WORK_UNITS];
    if (!ToWide(path, widePath, sizeof(widePath))) return -1;
    File_SplitPathW(widePath, wideName, sizeof(wideName), wideDirectory, sizeof(wideDirectory));
    // A part too long for its buffer comes back empty rather than cut, and the return value stays
    // 0.
    ToNarrow(wideName, name, nameCapacity);
    ToNarrow(wideDirectory, directory, directoryCapacity);
    return 0;
}

int File_MakeAbsolutePathLen(const char* path, size_t pathLength, char* out, const char* base, size_t baseLength)
{
    // For short texts Text points into the object's own Stack, so a COPY must stay where it was
    // built. A length up to 511 fits there with the terminator; a longer text goes to the heap,
    // and the destructor releases it on both ways out.
    struct COPY {
        char Stack[512];
        char* Heap = nullptr;
        const char* Text = nullptr;
        bool Failed = false;
        COPY(const char* text, size_t length)
        {
            if (text == nullptr) return;
            char* target = Stack;
            if (length + 1 > sizeof(Stack)) {
                Heap = static_cast<char*>(Memory_Alloc(length + 16, HV_HERE));
                if (Heap == nullptr) { Failed = true; return; }
                target = Heap;
            }
            CharCode_StrCopyUnits(GetCharCodeSetting(), target, text, length);
            target[length] = 0;
            Text = target;
        }
        ~COPY() { Memory_Free(Heap); }
    } pathCopy(path, pathLength), baseCopy(base, baseLength);
    if (pathCopy.Failed || baseCopy.Failed) return -1;
    return File_MakeAbsolutePath(pathCopy.Text, out, 0x7FFFFFFF, baseCopy.Text);
}

int File_SplitExtension(const char* path, char* baseName, size_t baseCapacity, char* extension,
                        size_t extensionCapacity)
{
    char name[256];
    if (File_SplitPath(path, name, sizeof(name), nullptr, 0) < 0) return -1;
    SplitNameAtExtension(name, baseName, baseCapacity, extension, extensionCapacity);
    return 0;
}

int File_SplitFullPath(const char* path, char* absolute, size_t absoluteCapacity, char* directory,
                       size_t directoryCapacity, char* name, size_t nameCapacity, char* baseName, size_t baseCapacity,
                       char* extension, size_t extensionCapacity, const char* base)
{
    char full[1024], dir[1024], file[256], stem[256], ext[256];
    if (File_MakeAbsolutePath(path, full, sizeof(full), base) < 0) return -1;
    if (File_SplitPath(full, file, sizeof(file), dir, sizeof(dir)) < 0) return -1;
    if (File_SplitExtension(file, stem, sizeof(stem), ext, sizeof(ext)) < 0) return -1;
    if (absolute) String_CopyBounded(absolute, absoluteCapacity, full);
    if (directory) String_CopyBounded(directory, directoryCapacity, dir);
    if (name) String_CopyBounded(name, nameCapacity, file);
    if (baseName) String_CopyBounded(baseName, baseCapacity, stem);
    if (extension) String_CopyBounded(extension, extensionCapacity, ext);
    return 0;
}

void File_AddTrailingSeparator(char* path, size_t capacity)
{
    size_t length = 0;
    const char* last = nullptr;
    // Walks whole characters, because the last byte may be the trail byte of a character and equal
    // '\' without being a separator.
    for (const char* p = path; *p != 0; p += NarrowCharBytes(p)) last = p;
    length = strlen(path);
    if (last != nullptr && *last == '\\' && NarrowCharBytes(last) == 1) return;
    if (length + 2 <= capacity) {
        path[length] = '\\';
        path[length + 1] = 0;
    }
}

void File_BackslashToSlash(char* string)
{
    for (char* p = string; *p != 0; p += NarrowCharBytes(p)) {
        // Trail bytes are not visited, and the new '/' is one byte long like the '\' it replaces,
        // so the next step stays on a character boundary.
        if (*p == '\\' && NarrowCharBytes(p) == 1) *p = '/';
    }
}

int File_MatchWildcard(const char* string, const char* pattern)
{
    wchar_t wideString[1024], widePattern[1024];
    // Matching runs on UTF-16 so that '?' takes a double-byte character as one. A text that does
    // not fit in 1024 units gives -1, which reads as no match.
    if (!ToWide(string, wideString, sizeof(wideString)) || !ToWide(pattern, widePattern, sizeof(widePattern))) {
        return -1;
    }
    return File_MatchWildcardW(wideString, widePattern);
}

} // namespace Harvo
