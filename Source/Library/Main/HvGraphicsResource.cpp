// Graphs from the program's own resources: image bytes found by name and type
// (made as graphs from memory; the module keeps the bytes) or bitmap resources
// by identifier (split into blocks this module frees, so their loads never
// queue).
// Calls: HvGraphicsGraphMemory, Windows/HvResource.
#include "HvGraphicsGraph.h"
#include "HvCharName.h"
#include "HvMemory.h"
#include "HvResource.h"
#include "Public/HarvoGraphMemory.h"

#include <climits>
#include <type_traits>

namespace Harvo {

namespace {

// Names in pointer form up to 0xFFFF are integer identifiers, null included.
bool IsIdentifier(const void* name)
{
    // Windows passes integer resource identifiers in the pointer itself, with the high bits zero:
    // identifier 101 arrives as the pointer value 101. Such a value must not be read as text, so
    // each name and type is tested with this before it is converted.
    return reinterpret_cast<uintptr_t>(name) <= 0xFFFF;
}

// Calls with name and type as UTF-16; identifiers pass unconverted.
template <typename CALL>
int WithWideNames(const char* name, const char* type, CALL call)
{
    // The type is handled inside the call that handles the name, so both converted texts still
    // exist when the innermost call uses them. Its result is handed back through each level.
    auto withType = [&](const wchar_t* wideName) {
        // Name and type are tested separately, so an identifier for one may be combined with text
        // for the other.
        if (IsIdentifier(type)) return call(wideName, reinterpret_cast<const wchar_t*>(type));
        return CharCode_CallWithWide(type, [&](const wchar_t* wideType) { return call(wideName, wideType); });
    };
    if (IsIdentifier(name)) return withType(reinterpret_cast<const wchar_t*>(name));
    return CharCode_CallWithWide(name, withType);
}

// Calls with terminated copies of the counted texts (a null text stays null).
template <typename CALL>
int WithCopiedNames(const char* name, size_t nameLength, const char* type, size_t typeLength, CALL call)
{
    // The second copy is made inside the callback of the first, which keeps both copies alive
    // until the call has returned. Neither pointer may be kept after that.
    return CharCode_CallWithCopied(name, nameLength, [&](const char* n) {
        return CharCode_CallWithCopied(type, typeLength, [&](const char* t) { return call(n, t); });
    });
}

// The resource's bytes handed to the creation; -1 when it is missing or too large for it.
template <typename CREATE>
int WithResourceData(const wchar_t* name, const wchar_t* type, CREATE create)
{
    void* data = nullptr;
    size_t size = 0;
    // The creation functions take the size as an int. Without the limit, a size above INT_MAX
    // would turn into a wrong and possibly negative number in the cast below.
    if (Window_LoadResourceData(name, type, &data, &size) < 0 || size > INT_MAX) return -1;
    return create(data, static_cast<int>(size));
}

// Runs the creation between loading the two blocks and freeing them. A failed load returns before
// the creation is called, and nothing is freed then.
template <typename CREATE>
int WithBitmapResource(int id, CREATE create)
{
    BITMAPINFO* info = nullptr;
    void* pixels = nullptr;
    if (Window_LoadBitmapResource(id, &info, &pixels) < 0) return -1;
    // The creation must be finished with both blocks when it returns, since they are freed next,
    // whatever its result. That is why the callers in this file pass the Sync forms: a load that
    // ran later would read freed memory.
    int result = create(info, pixels);
    Memory_Free(info);
    Memory_Free(pixels);
    return result;
}

// The divided-graph forms of both cell-size types run the same way; only the
// creation from memory and the bitmap split's float flag follow the type.
int DivGraphsFromMemory(const void* data, int size, int count, int across, int down, int cellWidth, int cellHeight,
                        int* graphs)
{
    return MakeDivGraphsFromMemory(data, size, count, across, down, cellWidth, cellHeight, graphs);
}

// The two overloads differ only in the type of the cell size. The templates below call them by the
// one name, and the compiler picks this one when CELL is float, which leads to the F form of the
// creation.
int DivGraphsFromMemory(const void* data, int size, int count, int across, int down, float cellWidth,
                        float cellHeight, int* graphs)
{
    return MakeDivGraphsFromMemoryF(data, size, count, across, down, cellWidth, cellHeight, graphs);
}

// Last step of the divided forms that start from a name: it finds the bytes and passes them to the
// overload for CELL. CELL is deduced from both cell sizes, so the two must have the same type; an
// int and a float together do not compile.
template <typename CELL>
int DivGraphsFromResourceW(const wchar_t* name, const wchar_t* type, int count, int across, int down, CELL cellWidth,
                           CELL cellHeight, int* graphs)
{
    return WithResourceData(name, type, [&](const void* data, int size) {
        return DivGraphsFromMemory(data, size, count, across, down, cellWidth, cellHeight, graphs);
    });
}

// Converts the names, then joins the wide form. The lambda can capture by reference because it
// runs before this function returns.
template <typename CELL>
int DivGraphsFromResource(const char* name, const char* type, int count, int across, int down, CELL cellWidth,
                          CELL cellHeight, int* graphs)
{
    return WithWideNames(name, type, [&](const wchar_t* n, const wchar_t* t) {
        return DivGraphsFromResourceW(n, t, count, across, down, cellWidth, cellHeight, graphs);
    });
}

// Start of the longest route: counted texts are copied with terminators, then converted to UTF-16,
// then looked up, and the bytes found are split into graphs. Each step calls the next one and
// returns its result unchanged, so a failure at the lookup reaches the caller as -1.
template <typename CELL>
int DivGraphsFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength, int count,
                             int across, int down, CELL cellWidth, CELL cellHeight, int* graphs)
{
    return WithCopiedNames(name, nameLength, type, typeLength, [&](const char* n, const char* t) {
        return DivGraphsFromResource(n, t, count, across, down, cellWidth, cellHeight, graphs);
    });
}

template <typename CELL>
int DivGraphsFromBitmapResource(int id, int count, int across, int down, CELL cellWidth, CELL cellHeight, int* graphs)
{
    // The bitmap split takes cell sizes as float for both types, so this flag is what tells it
    // which kind the caller used. An int width of 32 goes in as 32.0 with flag 0, and a float
    // width of 32.5 goes in as 32.5 with flag 1.
    const int floatCells = std::is_same<CELL, float>::value ? 1 : 0;
    return WithBitmapResource(id, [&](const BITMAPINFO* info, const void* pixels) {
        return Graphics_MakeDivGraphsFromBitmapSync(info, pixels, count, across, down, floatCells,
                                                    static_cast<float>(cellWidth), static_cast<float>(cellHeight),
                                                    graphs);
    });
}

} // namespace

// ---------------------------------------------------------------------------
// One graph.

int MakeGraphFromResourceW(const wchar_t* name, const wchar_t* type)
{
    // The other single-graph forms that take a name end here, so a missing or oversized resource
    // gives -1 for each of them.
    return WithResourceData(name, type, [](const void* data, int size) { return MakeGraphFromMemory(data, size); });
}

// Accepts integer identifiers as well as text for either argument; only real text is converted.
int MakeGraphFromResource(const char* name, const char* type)
{
    return WithWideNames(name, type, [](const wchar_t* n, const wchar_t* t) { return MakeGraphFromResourceW(n, t); });
}

// For names that are not terminated or are part of a longer text: the lengths say where they end,
// and the terminated copies go to the plain narrow form.
int MakeGraphFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength)
{
    return WithCopiedNames(name, nameLength, type, typeLength,
                           [](const char* n, const char* t) { return MakeGraphFromResource(n, t); });
}

// Second names of the two narrow forms; they only call them.
int MakeGraphFromProgramResource(const char* name, const char* type)
{
    return MakeGraphFromResource(name, type);
}

int MakeGraphFromProgramResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength)
{
    return MakeGraphFromResourceLen(name, nameLength, type, typeLength);
}

// Takes no type, since the identifier alone selects the bitmap. The result is that of the
// creation, or -1 when the bitmap does not load.
int MakeGraphFromBitmapResource(int id)
{
    return WithBitmapResource(id, [](const BITMAPINFO* info, const void* pixels) {
        return Graphics_MakeGraphFromBitmapSync(info, pixels);
    });
}

// ---------------------------------------------------------------------------
// Divided graphs, int cell sizes.

int MakeDivGraphsFromResourceW(const wchar_t* name, const wchar_t* type, int cellCount, int across, int down,
                               int cellWidth, int cellHeight, int* cellGraphs)
{
    // The int cell sizes make CELL int here and in the next five functions, which is all that
    // separates them from the float group further down.
    return DivGraphsFromResourceW(name, type, cellCount, across, down, cellWidth, cellHeight, cellGraphs);
}

int MakeDivGraphsFromResource(const char* name, const char* type, int cellCount, int across, int down, int cellWidth,
                              int cellHeight, int* cellGraphs)
{
    return DivGraphsFromResource(name, type, cellCount, across, down, cellWidth, cellHeight, cellGraphs);
}

int MakeDivGraphsFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                                 int cellCount, int across, int down, int cellWidth, int cellHeight, int* cellGraphs)
{
    return DivGraphsFromResourceLen(name, nameLength, type, typeLength, cellCount, across, down, cellWidth,
                                    cellHeight, cellGraphs);
}

// Goes straight to the shared template and not through MakeDivGraphsFromResource, but with the
// same arguments in the same order, so the two give the same result. A change made in only one of
// them would break that.
int MakeDivGraphsFromProgramResource(const char* name, const char* type, int cellCount, int across, int down,
                                     int cellWidth, int cellHeight, int* cellGraphs)
{
    return DivGraphsFromResource(name, type, cellCount, across, down, cellWidth, cellHeight, cellGraphs);
}

int MakeDivGraphsFromProgramResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                                        int cellCount, int across, int down, int cellWidth, int cellHeight,
                                        int* cellGraphs)
{
    return DivGraphsFromResourceLen(name, nameLength, type, typeLength, cellCount, across, down, cellWidth,
                                    cellHeight, cellGraphs);
}

// The cells are cut from the unpacked bitmap blocks and not from image bytes in memory, so this
// form does not use the DivGraphsFromMemory overloads. Its int sizes give the split flag 0.
int MakeDivGraphsFromBitmapResource(int id, int cellCount, int across, int down, int cellWidth, int cellHeight,
                                    int* cellGraphs)
{
    return DivGraphsFromBitmapResource(id, cellCount, across, down, cellWidth, cellHeight, cellGraphs);
}

// ---------------------------------------------------------------------------
// Divided graphs, float cell sizes.

int MakeDivGraphsFFromResourceW(const wchar_t* name, const wchar_t* type, int cellCount, int across, int down,
                                float cellWidth, float cellHeight, int* cellGraphs)
{
    // Float cell sizes make CELL float, so the same templates now end in MakeDivGraphsFromMemoryF.
    // Whole numbers written as int in a call are converted to float by this signature before the
    // template sees them.
    return DivGraphsFromResourceW(name, type, cellCount, across, down, cellWidth, cellHeight, cellGraphs);
}

int MakeDivGraphsFFromResource(const char* name, const char* type, int cellCount, int across, int down,
                               float cellWidth, float cellHeight, int* cellGraphs)
{
    return DivGraphsFromResource(name, type, cellCount, across, down, cellWidth, cellHeight, cellGraphs);
}

int MakeDivGraphsFFromResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                                  int cellCount, int across, int down, float cellWidth, float cellHeight,
                                  int* cellGraphs)
{
    return DivGraphsFromResourceLen(name, nameLength, type, typeLength, cellCount, across, down, cellWidth,
                                    cellHeight, cellGraphs);
}

// Kept in step with MakeDivGraphsFFromResource in the same way as the int pair: both pass their
// arguments unchanged to one template.
int MakeDivGraphsFFromProgramResource(const char* name, const char* type, int cellCount, int across, int down,
                                      float cellWidth, float cellHeight, int* cellGraphs)
{
    return DivGraphsFromResource(name, type, cellCount, across, down, cellWidth, cellHeight, cellGraphs);
}

int MakeDivGraphsFFromProgramResourceLen(const char* name, size_t nameLength, const char* type, size_t typeLength,
                                         int cellCount, int across, int down, float cellWidth, float cellHeight,
                                         int* cellGraphs)
{
    return DivGraphsFromResourceLen(name, nameLength, type, typeLength, cellCount, across, down, cellWidth,
                                    cellHeight, cellGraphs);
}

// Here the float type does not choose another creation function: the same bitmap split runs as for
// int sizes, with flag 1.
int MakeDivGraphsFFromBitmapResource(int id, int cellCount, int across, int down, float cellWidth, float cellHeight,
                                     int* cellGraphs)
{
    return DivGraphsFromBitmapResource(id, cellCount, across, down, cellWidth, cellHeight, cellGraphs);
}

} // namespace Harvo
