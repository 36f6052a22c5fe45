// The intermediate-model builder: every record a model file reader adds
// (frames in depth-first order, meshes, materials, textures with their files
// resolved, shapes, physics records, lights, animation sets, animations, key
// sets, skin weights), each from the model's memory chain with its names in
// both character codes, the mesh face arrays, and whole-file reads. No state.
// Calls: HvBaseImage, HvBaseImageLoad, HvBaseImagePixel, HvDirectory, HvFile,
// HvMathMatrix, HvModelMemChain, HvPath.
#include "HvModelRead.h"

#include "HvBaseImage.h"
#include "HvChar.h"
#include "HvDirectory.h"
#include "HvFile.h"
#include "HvMemory.h"
#include "HvString.h"

namespace Harvo {

namespace {

// Sizes here are in bytes for both character forms: 512 bytes leave room for 511 narrow bytes or,
// with a two-byte wchar_t, 255 wide characters, plus the terminator.
const int NAME_BYTES = 512;
const int PATH_BYTES = 2048;

// Takes a record from the model's memory chain, so it lives until MV1_ReadModel_Terminate and is
// not freed singly. The builders below write only some of the links and fields, and Append never
// sets Next, so they depend on the chain handing out zeroed memory. Returns null when the chain
// cannot allocate.
template <typename T> T* NewRecord(MV1_READ_MODEL* model)
{
    return static_cast<T*>(MV1_MemChainAlloc(sizeof(T), &model->MemChain, HV_HERE));
}

// Rounds up to a multiple of 4 for non-negative values: 5 gives 8 / 4 * 4 = 8, while 8 gives 11 /
// 4 * 4 = 8 and stays as it is.
int RoundUp4(int value)
{
    return (value + 3) / 4 * 4;
}

// The two forms of a name: the narrow one in the process's code, the wide one converted where missing.
struct NAME_PAIR {
    // Both arrays have path size even when they carry a name, so one pair takes a little over 4 KB
    // of stack.
    char Narrow[PATH_BYTES];
    wchar_t Wide[PATH_BYTES / sizeof(wchar_t)];
    // True when the caller passed either form. It tells a missing path from an empty one, since
    // both leave the two buffers empty.
    bool Given;
};

// Fills both forms from whichever the caller has. With both given, each is copied from its own
// source and neither is derived from the other; with neither given, both end as empty strings. The
// size is in bytes and applies to each buffer, so it may not exceed PATH_BYTES.
void PrepareNames(const MV1_READ_MODEL* model, const char* name, const wchar_t* nameW, NAME_PAIR* out, int bytes)
{
    out->Narrow[0] = 0;
    out->Wide[0] = 0;
    out->Given = name != nullptr || nameW != nullptr;
    int narrowCode = CharCodeSettings.CharCode;
    if (name != nullptr) {
        // A narrow name arrives in the model's code and leaves in the process's code; a plain copy
        // is enough when the two are the same.
        if (model->NameCharCode != narrowCode) {
            CharCode_ConvertString(name, -1, model->NameCharCode, out->Narrow, bytes, narrowCode);
        } else {
            String_CopyBounded(out->Narrow, static_cast<size_t>(bytes), name);
        }
        if (nameW == nullptr) {
            // Converts from the narrow result, which is already in the process's code, and
            // therefore names that code as the source rather than the model's.
            CharCode_ConvertString(out->Narrow, -1, narrowCode, out->Wide, bytes, CharCode_GetWCharCode());
        }
    }
    if (nameW != nullptr) {
        String_CopyBoundedW(out->Wide, static_cast<size_t>(bytes), nameW);
        if (name == nullptr) CharCode_ConvertString(nameW, -1, CharCode_GetWCharCode(), out->Narrow, bytes, narrowCode);
    }
    // Terminators are forced at the end of the used part, so a name that filled its buffer is
    // still a finite string: for 512 bytes these are Narrow[511] and, with a two-byte wchar_t,
    // Wide[255].
    out->Narrow[bytes - 1] = 0;
    out->Wide[bytes / sizeof(wchar_t) - 1] = 0;
}

// Copies the prepared pair into the model's chain and adds both lengths to the string totals.
// False means that an allocation failed; if the narrow copy is the one that failed, the wide
// pointer is not written at all.
bool StoreNames(MV1_READ_MODEL* model, const NAME_PAIR& names, char** name, wchar_t** nameW)
{
    *name = MV1_ReadModel_AddString(model, names.Narrow);
    if (*name == nullptr) return false;
    *nameW = MV1_ReadModel_AddStringW(model, names.Wide);
    return *nameW != nullptr;
}

// Links a record at the tail of a doubly linked list. The record's own Next is left alone and must
// already be null, otherwise the list would run on past its new tail.
template <typename T> void Append(T** first, T** last, T* record)
{
    record->Prev = *last;
    if (*last != nullptr) (*last)->Next = record;
    else *first = record;
    *last = record;
}

// Ends a list at the record it ended with before (null: the list was empty).
template <typename T> void CutAfter(T** first, T** last, T* end, T* T::*next)
{
    *last = end;
    // The link to cut is passed as a member pointer because key sets are chained through the model
    // by ModelNext, not by Next. Records behind the cut are only unlinked; their memory stays in
    // the chain until the model is terminated.
    if (end != nullptr) end->*next = nullptr;
    else *first = nullptr;
}

// Opens a path through the file-access table just to see that it is there.
bool FileExists(const wchar_t* path)
{
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) return false;
    File_SourceClose(stream);
    return true;
}

// The path relative to the current directory, or its file name alone, whichever opens; false when neither does.
bool ResolvePath(const wchar_t* path, wchar_t* out, size_t outBytes)
{
    // All sizes passed on from here are byte counts, not character counts. With the current
    // directory at C:\work, the path C:\work\tex\a.png is tried first as tex\a.png and then as
    // a.png.
    wchar_t current[PATH_BYTES / sizeof(wchar_t)] = {};
    Directory_GetCurrentW(current, sizeof current);
    // When no relative form can be made, the given path itself is tried.
    if (File_MakeRelativePathW(path, current, out, outBytes) < 0) String_CopyBoundedW(out, outBytes, path);
    if (FileExists(out)) return true;
    wchar_t name[PATH_BYTES / sizeof(wchar_t)] = {};
    File_SplitPathW(out, name, sizeof name, nullptr, 0);
    // On failure the output keeps the first form that was tried, and a caller that tolerates
    // missing files goes on to store it.
    if (!FileExists(name)) return false;
    String_CopyBoundedW(out, outBytes, name);
    return true;
}

// Decides whether the pixels are worth testing for colour. Floating-point images need at least
// three channels, others more than 8 bits per pixel and both a green and a blue part; anything
// else counts as grey without a look at its pixels.
bool IsColourImage(const COLOR_FORMAT_DESC& f)
{
    if (f.FloatTypeFlag) return f.ChannelNum >= 3;
    return f.ColorBitDepth > 8 && f.GreenWidth != 0 && f.BlueWidth != 0;
}

// A bump map survives only as a grey height map.
int BumpFlagAfterTest(const wchar_t* path, int bump)
{
    // Returns the caller's flag unchanged when the file cannot be read or decoded, and 0 as soon
    // as one pixel has unequal red, green and blue. A pixel of 10, 10, 11 is enough to clear the
    // flag, because r differs from b.
    void* file = nullptr;
    int size = 0;
    if (MV1_LoadWholeFileW(path, &file, &size) < 0) return bump;
    BASEIMAGE image;
    if (BaseImage_LoadFromMem(file, size, &image, 0) == 0) {
        if (IsColourImage(image.ColorData)) {
            // The inner break leaves only the current row; the test of bump in this condition is
            // what ends the search over the remaining rows.
            for (int y = 0; y < image.Height && bump != 0; y++) {
                for (int x = 0; x < image.Width; x++) {
                    int r, g, b, a;
                    BaseImage_GetPixelRGBA(&image, x, y, &r, &g, &b, &a);
                    if (r != g || r != b) {
                        bump = 0;
                        break;
                    }
                }
            }
        }
        BaseImage_Free(&image);
    }
    // The file buffer belongs to this function whether or not the decoding worked, so it is freed
    // on both paths.
    Memory_Free(file);
    return bump;
}

// A missing path matches only another missing path; it does not match an empty string.
bool SamePath(const wchar_t* a, const wchar_t* b)
{
    if (a == nullptr || b == nullptr) return a == b;
    return String_CompareW(a, b) == 0;
}

// Stores the wide path as it is and a narrow form in the model's own character code. This differs
// from StoreNames, whose narrow form is in the process's code.
bool StorePath(MV1_READ_MODEL* model, const wchar_t* resolved, char** path, wchar_t** pathW)
{
    char narrow[PATH_BYTES] = {};
    CharCode_ConvertString(resolved, -1, CharCode_GetWCharCode(), narrow, sizeof narrow, model->NameCharCode);
    narrow[PATH_BYTES - 1] = 0;
    *path = MV1_ReadModel_AddString(model, narrow);
    if (*path == nullptr) return false;
    *pathW = MV1_ReadModel_AddStringW(model, resolved);
    return *pathW != nullptr;
}

// Inserts a frame after its parent's deepest last descendant (or at the end), keeping depth-first order.
void InsertFrame(MV1_READ_MODEL* model, MV1_READ_FRAME* frame, MV1_READ_FRAME* parent)
{
    // Suppose the order is A, B, C, D, where B is a child of A, C a child of B, and D a root. A
    // new child E of A follows the last-child links A, B, C and goes in behind C, giving A, B, C,
    // E, D.
    if (model->FrameFirst == nullptr) {
        model->FrameFirst = frame;
        model->FrameLast = frame;
    } else {
        MV1_READ_FRAME* after = model->FrameLast;
        if (parent != nullptr) {
            after = parent;
            while (after->LastChild != nullptr) after = after->LastChild;
        }
        frame->Prev = after;
        frame->Next = after->Next;
        if (after->Next != nullptr) after->Next->Prev = frame;
        after->Next = frame;
        // The tail moves only when the new frame went in behind it. In the middle of the list the
        // old tail remains the last frame.
        if (model->FrameLast == after) model->FrameLast = frame;
    }
    frame->Parent = parent;
    // The sibling links are separate from the depth-first list: the new frame becomes its parent's
    // last child, which is also where the next descent along LastChild begins.
    if (parent != nullptr) {
        if (parent->FirstChild == nullptr) {
            parent->FirstChild = frame;
        } else {
            frame->PrevSibling = parent->LastChild;
            parent->LastChild->NextSibling = frame;
        }
        parent->LastChild = frame;
    }
    // Every insertion renumbers the whole list, because a frame placed in the middle shifts those
    // behind it. An index copied out of a frame is therefore good only until the next insertion;
    // keep the pointer while frames are still being added.
    int index = 0;
    for (MV1_READ_FRAME* f = model->FrameFirst; f != nullptr; f = f->Next) f->Index = index++;
    model->FrameNum++;
}

// Hands one face its index arrays, each with room for capacity entries, and moves the shared
// cursor past them so that the next face continues there. The arrays given out here must agree in
// number with MV1_READ_FACE_INDEX_ARRAYS, by which MV1_ReadModel_SetupMeshFaces sizes the block.
void FaceArrays(MV1_READ_FACE* face, int*& cursor, int capacity)
{
    face->VertexIndex = cursor;
    cursor += capacity;
    face->NormalIndex = cursor;
    cursor += capacity;
    face->VertexColorIndex = cursor;
    cursor += capacity;
    for (int*& uv : face->UVIndex) {
        uv = cursor;
        cursor += capacity;
    }
}

void CopyIndices(int* to, const int* from, int count)
{
    Memory_Copy(to, from, sizeof(int) * static_cast<size_t>(count));
}

} // namespace

// Zeroes everything without releasing anything, so it belongs before the first use or after
// MV1_ReadModel_Terminate. Fields such as NameCharCode have to be set after this call, not before
// it.
int MV1_ReadModel_Init(MV1_READ_MODEL* model)
{
    Memory_Fill(model, 0, sizeof *model);
    return 0;
}

int MV1_ReadModel_Terminate(MV1_READ_MODEL* model)
{
    // This releases the records and strings in one go, so no pointer obtained from an Add function
    // may be used afterwards. The list heads and counts are not reset; the model has to be
    // initialised again before it is reused.
    MV1_MemChainFreeAll(&model->MemChain);
    // The two file names come from Memory_Alloc in MV1_ReadModel_CopyFileNames, not from the
    // chain, and so need their own release.
    Memory_Free(model->FilePathW);
    model->FilePathW = nullptr;
    Memory_Free(model->FileNameW);
    model->FileNameW = nullptr;
    return 0;
}

// ---- Strings.

char* MV1_ReadModel_AddString(MV1_READ_MODEL* model, const char* text)
{
    size_t bytes = String_Length(text) + 1;
    char* copy = static_cast<char*>(MV1_MemChainAlloc(bytes, &model->MemChain, HV_HERE));
    if (copy == nullptr) return nullptr;
    Memory_Copy(copy, text, bytes);
    // The running total is kept at a multiple of 4: after "abc" (4 bytes) it is 4, and "abcd" (5
    // bytes) then makes it RoundUp4(9) = 12. A failed allocation leaves the total unchanged.
    model->StringSize = RoundUp4(model->StringSize + static_cast<int>(bytes));
    return copy;
}

wchar_t* MV1_ReadModel_AddStringW(MV1_READ_MODEL* model, const wchar_t* text)
{
    size_t bytes = (String_LengthW(text) + 1) * sizeof(wchar_t);
    wchar_t* copy = static_cast<wchar_t*>(MV1_MemChainAlloc(bytes, &model->MemChain, HV_HERE));
    if (copy == nullptr) return nullptr;
    Memory_Copy(copy, text, bytes);
    // The wide total counts bytes, not characters: with a two-byte wchar_t, "ab" takes 6 bytes and
    // moves a total of 0 to 8.
    model->StringSizeW = RoundUp4(model->StringSizeW + static_cast<int>(bytes));
    return copy;
}

// Converts from the model's character code through a 1024-byte buffer, terminator included, so
// this suits names and short texts rather than text of unlimited length.
wchar_t* MV1_ReadModel_AddStringAsW(MV1_READ_MODEL* model, const char* text)
{
    wchar_t wide[1024 / sizeof(wchar_t)] = {};
    CharCode_ConvertString(text, -1, model->NameCharCode, wide, sizeof wide, CharCode_GetWCharCode());
    wide[1024 / sizeof(wchar_t) - 1] = 0;
    return MV1_ReadModel_AddStringW(model, wide);
}

// The result is in the model's character code and has at most 511 bytes, whereas the record names
// made by PrepareNames are in the process's code.
char* MV1_ReadModel_AddStringFromW(MV1_READ_MODEL* model, const wchar_t* text)
{
    char narrow[NAME_BYTES] = {};
    CharCode_ConvertString(text, -1, CharCode_GetWCharCode(), narrow, sizeof narrow, model->NameCharCode);
    narrow[NAME_BYTES - 1] = 0;
    return MV1_ReadModel_AddString(model, narrow);
}

// ---- Frames.

MV1_READ_FRAME* MV1_ReadModel_AddFrameBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW,
                                           MV1_READ_FRAME* parent)
{
    // The names are prepared before the record is made, and a frame without any name gets two
    // empty strings rather than null pointers.
    NAME_PAIR names;
    PrepareNames(model, name, nameW, &names, NAME_BYTES);
    MV1_READ_FRAME* frame = NewRecord<MV1_READ_FRAME>(model);
    if (frame == nullptr) return nullptr;
    // The parent must already be in this model's list, or be null for a root frame. The index set
    // here can still change as later frames are inserted.
    InsertFrame(model, frame, parent);
    if (!StoreNames(model, names, &frame->Name, &frame->NameW)) return nullptr;
    // A new frame starts as the identity: unit matrix, scale 1 and a quaternion whose w is 1, so a
    // reader has to write only what its file gives.
    Mat4IdentityOut(&frame->Matrix);
    frame->Scale = VEC3{1, 1, 1};
    frame->Quaternion = VEC4{0, 0, 0, 1};
    frame->Visible = 1;
    frame->SmoothingAngle = MV1_READ_DEFAULT_SMOOTHING_ANGLE;
    return frame;
}

// The name is taken in the model's character code, and its wide form is made from it.
MV1_READ_FRAME* MV1_ReadModel_AddFrame(MV1_READ_MODEL* model, const char* name, MV1_READ_FRAME* parent)
{
    return MV1_ReadModel_AddFrameBase(model, name, nullptr, parent);
}

// Takes a wide name; the narrow form is derived from it in the process's code.
MV1_READ_FRAME* MV1_ReadModel_AddFrameW(MV1_READ_MODEL* model, const wchar_t* name, MV1_READ_FRAME* parent)
{
    return MV1_ReadModel_AddFrameBase(model, nullptr, name, parent);
}

// ---- Meshes.

MV1_READ_MESH* MV1_ReadModel_AddMesh(MV1_READ_MODEL* model, MV1_READ_FRAME* frame)
{
    // A mesh sits in two lists, the model's and its frame's. Without a frame it joins only the
    // model's list, and since the conversion reaches meshes through their frames, such a mesh is
    // not converted.
    MV1_READ_MESH* mesh = NewRecord<MV1_READ_MESH>(model);
    if (mesh == nullptr) return nullptr;
    Append(&model->MeshFirst, &model->MeshLast, mesh);
    mesh->Index = model->MeshNum++;
    if (frame == nullptr) return mesh;
    mesh->Container = frame;
    mesh->PrevInFrame = frame->MeshLast;
    if (frame->MeshLast != nullptr) frame->MeshLast->NextInFrame = mesh;
    else frame->MeshFirst = mesh;
    frame->MeshLast = mesh;
    frame->MeshNum++;
    return mesh;
}

// Unlinks the mesh from both lists without freeing it, and leaves its own links in place, so a
// loop can still step on from it. The frame must be the one the mesh was added to, or null if it
// had none. The indices of the remaining meshes are not renumbered.
int MV1_ReadModel_RemoveMesh(MV1_READ_MODEL* model, MV1_READ_FRAME* frame, MV1_READ_MESH* mesh)
{
    if (mesh->Prev != nullptr) mesh->Prev->Next = mesh->Next;
    else model->MeshFirst = mesh->Next;
    if (mesh->Next != nullptr) mesh->Next->Prev = mesh->Prev;
    else model->MeshLast = mesh->Prev;
    model->MeshNum--;
    if (frame == nullptr) return 0;
    if (mesh->PrevInFrame != nullptr) mesh->PrevInFrame->NextInFrame = mesh->NextInFrame;
    else frame->MeshFirst = mesh->NextInFrame;
    if (mesh->NextInFrame != nullptr) mesh->NextInFrame->PrevInFrame = mesh->PrevInFrame;
    else frame->MeshLast = mesh->PrevInFrame;
    frame->MeshNum--;
    return 0;
}

int MV1_ReadModel_SetupMeshFaces(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, int faceNum, int capacity)
{
    // An existing layout that is large enough in both dimensions is kept together with its
    // contents, which makes repeated calls cheap.
    if (mesh->Faces != nullptr && mesh->FaceIndexBuffer != nullptr && mesh->FaceIndexCapacity >= capacity &&
        mesh->FaceNum >= faceNum)
        return 0;
    MV1_READ_FACE* oldFaces = mesh->Faces;
    int oldNum = mesh->FaceNum, oldCapacity = mesh->FaceIndexCapacity;
    // Neither dimension ever shrinks, whatever a caller asks for.
    if (faceNum < oldNum) faceNum = oldNum;
    // Growing one dimension keeps the other: a mesh with 10 faces of 4 corners that is asked for 6
    // faces of 8 corners ends with 10 faces of 8.
    if (capacity < oldCapacity) capacity = oldCapacity;
    size_t bytes = sizeof(MV1_READ_FACE) * static_cast<size_t>(faceNum) +
                   sizeof(int) * static_cast<size_t>(faceNum) * MV1_READ_FACE_INDEX_ARRAYS * capacity;
    uint8_t* block = static_cast<uint8_t*>(MV1_MemChainAlloc(bytes, &model->MemChain, HV_HERE));
    // On failure the mesh has no face array any more while FaceNum keeps its value, a combination
    // that the check in the conversion refuses.
    if (block == nullptr) {
        mesh->Faces = nullptr;
        return -1;
    }
    mesh->Faces = reinterpret_cast<MV1_READ_FACE*>(block);
    // One block holds the face records first and all their index arrays directly behind them, so
    // freeing the records frees the indices too.
    mesh->FaceIndexBuffer = reinterpret_cast<int*>(mesh->Faces + faceNum);
    mesh->FaceIndexCapacity = capacity;
    // FaceNum counts the faces laid out. The conversion refuses faces with fewer than 3 corners,
    // so faces that are never filled must not remain in the count.
    mesh->FaceNum = faceNum;
    int* cursor = mesh->FaceIndexBuffer;
    for (int i = 0; i < faceNum; i++) FaceArrays(&mesh->Faces[i], cursor, capacity);
    if (oldFaces == nullptr) return 0;
    // The faces are carried over field by field, since copying whole records would overwrite the
    // new array pointers with those into the old block. Each array is copied at its old capacity,
    // because the old block holds no more than that.
    for (int i = 0; i < oldNum; i++) {
        MV1_READ_FACE* to = &mesh->Faces[i];
        const MV1_READ_FACE* from = &oldFaces[i];
        to->IndexNum = from->IndexNum;
        to->PolygonNum = from->PolygonNum;
        CopyIndices(to->VertexIndex, from->VertexIndex, oldCapacity);
        CopyIndices(to->NormalIndex, from->NormalIndex, oldCapacity);
        CopyIndices(to->VertexColorIndex, from->VertexColorIndex, oldCapacity);
        for (int k = 0; k < MV1_READ_MAX_UV_NUM; k++) CopyIndices(to->UVIndex[k], from->UVIndex[k], oldCapacity);
        to->MaterialIndex = from->MaterialIndex;
        to->Normal = from->Normal;
    }
    // The old block can go only now: the copies above read both its records and the index arrays
    // behind them.
    MV1_MemChainFree(&model->MemChain, oldFaces);
    return 0;
}

// ---- Materials and textures.

MV1_READ_MATERIAL* MV1_ReadModel_AddMaterialBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW)
{
    NAME_PAIR names;
    PrepareNames(model, name, nameW, &names, NAME_BYTES);
    MV1_READ_MATERIAL* material = NewRecord<MV1_READ_MATERIAL>(model);
    if (material == nullptr) return nullptr;
    Append(&model->MaterialFirst, &model->MaterialLast, material);
    material->Index = model->MaterialNum++;
    if (!StoreNames(model, names, &material->Name, &material->NameW)) return nullptr;
    // These defaults reach the finished material only when no toon texture record is set; -1 then
    // stands in place of a texture index.
    material->DiffuseToonTextureDefault = -1;
    material->SpecularToonTextureDefault = -1;
    material->DiffuseToonBlendType = 2;
    material->SpecularToonBlendType = 1;
    material->SphereMapBlendType = 2;
    // The diffuse colour starts as opaque white, so a material that the file describes only in
    // part does not come out with alpha 0.
    material->Diffuse = VEC4{1, 1, 1, 1};
    material->BlendMode = 1;
    material->BlendParam = 255;
    return material;
}

MV1_READ_MATERIAL* MV1_ReadModel_AddMaterial(MV1_READ_MODEL* model, const char* name)
{
    return MV1_ReadModel_AddMaterialBase(model, name, nullptr);
}

MV1_READ_MATERIAL* MV1_ReadModel_AddMaterialW(MV1_READ_MODEL* model, const wchar_t* name)
{
    return MV1_ReadModel_AddMaterialBase(model, nullptr, name);
}

MV1_READ_MATERIAL* MV1_ReadModel_GetMaterial(MV1_READ_MODEL* model, int n)
{
    MV1_READ_MATERIAL* material = model->MaterialFirst;
    // Walks the list from its head, so the cost grows with n. Zero or a negative n gives the first
    // material, and an n past the end gives null.
    for (int i = 0; i < n && material != nullptr; i++) material = material->Next;
    return material;
}

MV1_READ_TEXTURE* MV1_ReadModel_AddTextureBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW,
                                               const char* colorPath, const wchar_t* colorPathW,
                                               const char* alphaPath, const wchar_t* alphaPathW, int bump,
                                               float bumpDistance, bool reuse, bool reverse, bool zeroAlphaOpaque,
                                               bool mustExist)
{
    // The three pairs and the two resolved paths below take about 16 KB of stack, and ResolvePath
    // adds two more path buffers during its calls.
    NAME_PAIR names, colour, alpha;
    PrepareNames(model, name, nameW, &names, NAME_BYTES);
    PrepareNames(model, colorPath, colorPathW, &colour, PATH_BYTES);
    PrepareNames(model, alphaPath, alphaPathW, &alpha, PATH_BYTES);
    wchar_t colourResolved[PATH_BYTES / sizeof(wchar_t)] = {};
    wchar_t alphaResolved[PATH_BYTES / sizeof(wchar_t)] = {};
    if (colour.Given) {
        // With mustExist, a colour file that cannot be found ends the call before anything is
        // added to the model. Otherwise the path is kept as it was last tried.
        if (!ResolvePath(colour.Wide, colourResolved, sizeof colourResolved) && mustExist) return nullptr;
        if (bump != 0) bump = BumpFlagAfterTest(colourResolved, bump);
    }
    // The result is not looked at: a missing alpha file does not refuse the texture, even with
    // mustExist.
    if (alpha.Given) ResolvePath(alpha.Wide, alphaResolved, sizeof alphaResolved);
    // Null marks a path that was not given, which both the reuse test and the storing below tell
    // apart from an empty one.
    const wchar_t* colourW = colour.Given ? colourResolved : nullptr;
    const wchar_t* alphaW = alpha.Given ? alphaResolved : nullptr;
    if (reuse) {
        for (MV1_READ_TEXTURE* t = model->TextureFirst; t != nullptr; t = t->Next) {
            // Reuse goes by the two resolved paths alone. The texture found is returned as it is,
            // and the name, bump, reverse and alpha settings of this call are ignored.
            if (SamePath(t->ColorFilePathW, colourW) && SamePath(t->AlphaFilePathW, alphaW)) return t;
        }
    }
    MV1_READ_TEXTURE* texture = NewRecord<MV1_READ_TEXTURE>(model);
    if (texture == nullptr) return nullptr;
    Append(&model->TextureFirst, &model->TextureLast, texture);
    texture->Index = model->TextureNum++;
    if (!StoreNames(model, names, &texture->Name, &texture->NameW)) return nullptr;
    texture->AddressModeU = 1;
    texture->AddressModeV = 1;
    texture->ScaleU = 1.0f;
    texture->ScaleV = 1.0f;
    texture->FilterMode = 2;
    // This is the flag after the pixel test, so it can be 0 although the caller asked for a bump
    // map.
    texture->BumpMapFlag = bump;
    texture->BumpMapPixelDistance = bumpDistance;
    texture->ReverseImage = reverse ? 1 : 0;
    texture->ZeroAlphaBmpOpaque = zeroAlphaOpaque ? 1 : 0;
    if (colourW != nullptr && !StorePath(model, colourW, &texture->ColorFilePath, &texture->ColorFilePathW)) {
        return nullptr;
    }
    if (alphaW != nullptr && !StorePath(model, alphaW, &texture->AlphaFilePath, &texture->AlphaFilePathW)) {
        return nullptr;
    }
    return texture;
}

MV1_READ_TEXTURE* MV1_ReadModel_AddTexture(MV1_READ_MODEL* model, const char* name, const char* colorPath,
                                           const char* alphaPath, int bump, float bumpDistance, bool reuse,
                                           bool reverse, bool zeroAlphaOpaque, bool mustExist)
{
    return MV1_ReadModel_AddTextureBase(model, name, nullptr, colorPath, nullptr, alphaPath, nullptr, bump,
                                        bumpDistance, reuse, reverse, zeroAlphaOpaque, mustExist);
}

MV1_READ_TEXTURE* MV1_ReadModel_AddTextureW(MV1_READ_MODEL* model, const wchar_t* name, const wchar_t* colorPath,
                                            const wchar_t* alphaPath, int bump, float bumpDistance, bool reuse,
                                            bool reverse, bool zeroAlphaOpaque, bool mustExist)
{
    return MV1_ReadModel_AddTextureBase(model, nullptr, name, nullptr, colorPath, nullptr, alphaPath, bump,
                                        bumpDistance, reuse, reverse, zeroAlphaOpaque, mustExist);
}

// ---- Shapes, physics records, lights.

MV1_READ_SHAPE* MV1_ReadModel_AddShapeBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW,
                                           MV1_READ_FRAME* frame)
{
    NAME_PAIR names;
    PrepareNames(model, name, nameW, &names, NAME_BYTES);
    MV1_READ_SHAPE* shape = NewRecord<MV1_READ_SHAPE>(model);
    // The names are stored before the shape is linked, so a failure leaves the shape list and its
    // count as they were.
    if (shape == nullptr || !StoreNames(model, names, &shape->Name, &shape->NameW)) return nullptr;
    Append(&model->ShapeFirst, &model->ShapeLast, shape);
    shape->Index = model->ShapeNum++;
    // Shapes are converted through their frames; one without a frame stays in the model's list
    // only. Its Index counts over the whole model, not within the frame.
    if (frame == nullptr) return shape;
    shape->Container = frame;
    shape->PrevInFrame = frame->ShapeLast;
    if (frame->ShapeLast != nullptr) frame->ShapeLast->NextInFrame = shape;
    else frame->ShapeFirst = shape;
    frame->ShapeLast = shape;
    frame->ShapeNum++;
    return shape;
}

MV1_READ_SHAPE* MV1_ReadModel_AddShape(MV1_READ_MODEL* model, const char* name, MV1_READ_FRAME* frame)
{
    return MV1_ReadModel_AddShapeBase(model, name, nullptr, frame);
}

MV1_READ_SHAPE* MV1_ReadModel_AddShapeW(MV1_READ_MODEL* model, const wchar_t* name, MV1_READ_FRAME* frame)
{
    return MV1_ReadModel_AddShapeBase(model, nullptr, name, frame);
}

MV1_READ_RIGIDBODY* MV1_ReadModel_AddRigidBodyBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW,
                                                   MV1_READ_FRAME* frame)
{
    NAME_PAIR names;
    PrepareNames(model, name, nameW, &names, NAME_BYTES);
    MV1_READ_RIGIDBODY* body = NewRecord<MV1_READ_RIGIDBODY>(model);
    if (body == nullptr || !StoreNames(model, names, &body->Name, &body->NameW)) return nullptr;
    Append(&model->RigidBodyFirst, &model->RigidBodyLast, body);
    body->Index = model->RigidBodyNum++;
    // The frame may be null here, but the conversion refuses a body whose frame is not one of the
    // model's.
    body->Frame = frame;
    return body;
}

MV1_READ_RIGIDBODY* MV1_ReadModel_AddRigidBody(MV1_READ_MODEL* model, const char* name, MV1_READ_FRAME* frame)
{
    return MV1_ReadModel_AddRigidBodyBase(model, name, nullptr, frame);
}

MV1_READ_RIGIDBODY* MV1_ReadModel_AddRigidBodyW(MV1_READ_MODEL* model, const wchar_t* name, MV1_READ_FRAME* frame)
{
    return MV1_ReadModel_AddRigidBodyBase(model, nullptr, name, frame);
}

MV1_READ_JOINT* MV1_ReadModel_AddPhysicsJointBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW)
{
    NAME_PAIR names;
    PrepareNames(model, name, nameW, &names, NAME_BYTES);
    MV1_READ_JOINT* joint = NewRecord<MV1_READ_JOINT>(model);
    if (joint == nullptr || !StoreNames(model, names, &joint->Name, &joint->NameW)) return nullptr;
    Append(&model->JointFirst, &model->JointLast, joint);
    // The two joined bodies are not set here. The reader fills RigidBodyA and RigidBodyB with
    // indices into the rigid body list, and the conversion checks both ranges.
    joint->Index = model->JointNum++;
    return joint;
}

MV1_READ_JOINT* MV1_ReadModel_AddPhysicsJoint(MV1_READ_MODEL* model, const char* name)
{
    return MV1_ReadModel_AddPhysicsJointBase(model, name, nullptr);
}

MV1_READ_JOINT* MV1_ReadModel_AddPhysicsJointW(MV1_READ_MODEL* model, const wchar_t* name)
{
    return MV1_ReadModel_AddPhysicsJointBase(model, nullptr, name);
}

MV1_READ_LIGHT* MV1_ReadModel_AddLightBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW)
{
    NAME_PAIR names;
    PrepareNames(model, name, nameW, &names, NAME_BYTES);
    MV1_READ_LIGHT* light = NewRecord<MV1_READ_LIGHT>(model);
    if (light == nullptr) return nullptr;
    Append(&model->LightFirst, &model->LightLast, light);
    // Being in this list does not bring a light into the converted model: the conversion counts
    // lights through the Light pointer of each frame, which the reader has to set.
    light->Index = model->LightNum++;
    if (!StoreNames(model, names, &light->Name, &light->NameW)) return nullptr;
    return light;
}

MV1_READ_LIGHT* MV1_ReadModel_AddLight(MV1_READ_MODEL* model, const char* name)
{
    return MV1_ReadModel_AddLightBase(model, name, nullptr);
}

MV1_READ_LIGHT* MV1_ReadModel_AddLightW(MV1_READ_MODEL* model, const wchar_t* name)
{
    return MV1_ReadModel_AddLightBase(model, nullptr, name);
}

// ---- Animations.

MV1_READ_ANIMSET* MV1_ReadModel_AddAnimSetBase(MV1_READ_MODEL* model, const char* name, const wchar_t* nameW)
{
    NAME_PAIR names;
    PrepareNames(model, name, nameW, &names, NAME_BYTES);
    MV1_READ_ANIMSET* set = NewRecord<MV1_READ_ANIMSET>(model);
    if (set == nullptr) return nullptr;
    Append(&model->AnimSetFirst, &model->AnimSetLast, set);
    // The index is the position in the list, which the conversion verifies set by set.
    set->Index = model->AnimSetNum++;
    if (!StoreNames(model, names, &set->Name, &set->NameW)) return nullptr;
    return set;
}

MV1_READ_ANIMSET* MV1_ReadModel_AddAnimSet(MV1_READ_MODEL* model, const char* name)
{
    return MV1_ReadModel_AddAnimSetBase(model, name, nullptr);
}

MV1_READ_ANIMSET* MV1_ReadModel_AddAnimSetW(MV1_READ_MODEL* model, const wchar_t* name)
{
    return MV1_ReadModel_AddAnimSetBase(model, nullptr, name);
}

// The set must exist, since the animation is linked into it as well as into the model's list. The
// reader still has to give TargetFrameIndex, which the conversion checks against the number of
// frames.
MV1_READ_ANIM* MV1_ReadModel_AddAnim(MV1_READ_MODEL* model, MV1_READ_ANIMSET* set)
{
    MV1_READ_ANIM* anim = NewRecord<MV1_READ_ANIM>(model);
    if (anim == nullptr) return nullptr;
    Append(&model->AnimFirst, &model->AnimLast, anim);
    anim->Id = model->AnimNum++;
    anim->AnimSet = set;
    anim->PrevInSet = set->AnimLast;
    if (set->AnimLast != nullptr) set->AnimLast->NextInSet = anim;
    else set->AnimFirst = anim;
    set->AnimLast = anim;
    set->AnimNum++;
    return anim;
}

// Here Prev and Next are the links within one animation, while ModelPrev and ModelNext run through
// the key sets of the whole model. Mixing them up would join the keys of unrelated animations.
MV1_READ_KEYSET* MV1_ReadModel_AddKeySet(MV1_READ_MODEL* model, MV1_READ_ANIM* anim)
{
    MV1_READ_KEYSET* keySet = NewRecord<MV1_READ_KEYSET>(model);
    if (keySet == nullptr) return nullptr;
    keySet->ModelPrev = model->KeySetLast;
    if (model->KeySetLast != nullptr) model->KeySetLast->ModelNext = keySet;
    else model->KeySetFirst = keySet;
    model->KeySetLast = keySet;
    keySet->Index = model->KeySetNum++;
    keySet->Prev = anim->KeySetLast;
    if (anim->KeySetLast != nullptr) anim->KeySetLast->Next = keySet;
    else anim->KeySetFirst = keySet;
    anim->KeySetLast = keySet;
    anim->KeySetNum++;
    // Type 1 means that each key has its own time, so KeyTime must be filled when there are keys.
    // A reader with evenly spaced keys sets 0 and gives StartTime and UnitTime instead.
    keySet->TimeType = 1;
    return keySet;
}

MV1_READ_ANIM_MARK MV1_ReadModel_MarkAnimations(const MV1_READ_MODEL* model)
{
    // The values are given by position, so their order here must follow the order of the fields in
    // MV1_READ_ANIM_MARK.
    return MV1_READ_ANIM_MARK{model->FrameNum,    model->AnimSetNum, model->AnimNum,     model->KeySetNum,
                              model->KeyDataSize, model->StringSize, model->StringSizeW, model->FrameLast,
                              model->AnimSetLast, model->AnimLast,   model->KeySetLast};
}

// Takes off what was appended behind the marked tails and restores the counts. Child links of
// frames and the lists inside older sets are not restored, so between mark and roll-back new
// frames must have no older parent, and new animations and key sets must belong to new sets.
void MV1_ReadModel_RollBackAnimations(MV1_READ_MODEL* model, const MV1_READ_ANIM_MARK& mark)
{
    CutAfter(&model->FrameFirst, &model->FrameLast, mark.FrameLast, &MV1_READ_FRAME::Next);
    CutAfter(&model->AnimSetFirst, &model->AnimSetLast, mark.AnimSetLast, &MV1_READ_ANIMSET::Next);
    CutAfter(&model->AnimFirst, &model->AnimLast, mark.AnimLast, &MV1_READ_ANIM::Next);
    CutAfter(&model->KeySetFirst, &model->KeySetLast, mark.KeySetLast, &MV1_READ_KEYSET::ModelNext);
    model->FrameNum = mark.FrameNum;
    model->AnimSetNum = mark.AnimSetNum;
    model->AnimNum = mark.AnimNum;
    model->KeySetNum = mark.KeySetNum;
    model->KeyDataSize = mark.KeyDataSize;
    // The string totals go back as well, although the strings themselves stay in the chain until
    // the model is terminated.
    model->StringSize = mark.StringSize;
    model->StringSizeW = mark.StringSizeW;
}

// The record is counted but put into no list. The caller has to store the pointer in the mesh's
// SkinWeights, where the conversion looks for it.
MV1_READ_SKIN_WEIGHT* MV1_ReadModel_AddSkinWeight(MV1_READ_MODEL* model)
{
    MV1_READ_SKIN_WEIGHT* weight = NewRecord<MV1_READ_SKIN_WEIGHT>(model);
    if (weight == nullptr) return nullptr;
    model->SkinWeightNum++;
    return weight;
}

// ---- Whole files.

int MV1_LoadWholeFileW(const wchar_t* path, void** buffer, int* size)
{
    // On success the caller owns the buffer and releases it with Memory_Free. On failure neither
    // the buffer nor the size is written.
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) {
        wchar_t name[PATH_BYTES / sizeof(wchar_t)] = {};
        // When the full path does not open, the bare file name is tried, which finds a file lying
        // in the current directory.
        File_SplitPathW(path, name, sizeof name, nullptr, 0);
        stream = File_SourceOpen(name, 0, 1, 0);
        if (stream == 0) return -1;
    }
    File_SourceSeek(stream, 0, SEEK_END);
    int64_t length = File_SourceTell(stream);
    File_SourceSeek(stream, 0, SEEK_SET);
    // The size is a 32-bit count: larger files are refused rather than cut.
    if (length < 0 || length > 0x7fffffff) {
        File_SourceClose(stream);
        return -1;
    }
    // An empty file still gets a block of one byte, so it succeeds with size 0 and a non-null
    // buffer.
    void* block = Memory_Alloc(length > 0 ? static_cast<size_t>(length) : 1, HV_HERE);
    if (block == nullptr) {
        File_SourceClose(stream);
        return -1;
    }
    size_t read = length > 0 ? File_SourceRead(block, 1, static_cast<size_t>(length), stream) : 0;
    File_SourceClose(stream);
    // A short read counts as a failure, so a caller never receives a partly filled buffer.
    if (read != static_cast<size_t>(length)) {
        Memory_Free(block);
        return -1;
    }
    // With a null buffer the function only tests that the file can be read and reports its size.
    if (buffer != nullptr) *buffer = block;
    else Memory_Free(block);
    if (size != nullptr) *size = static_cast<int>(length);
    return 0;
}

namespace {

bool CopyFileName(const wchar_t* text, wchar_t** out)
{
    // A null name becomes an empty string, so after success the model has a string to read in
    // either case.
    if (text == nullptr) text = L"";
    size_t bytes = (String_LengthW(text) + 1) * sizeof(wchar_t);
    *out = static_cast<wchar_t*>(Memory_Alloc(bytes, HV_HERE));
    if (*out == nullptr) return false;
    std::memcpy(*out, text, bytes);
    return true;
}

} // namespace

// The copies replace whatever pointers the model holds without freeing them, so call this once per
// initialised model. If the second copy fails, the first remains for MV1_ReadModel_Terminate to
// free.
int MV1_ReadModel_CopyFileNames(MV1_READ_MODEL* model, const MV1_LOAD_PARAM* loadParam)
{
    bool ok = CopyFileName(loadParam->FilePath, &model->FilePathW) && CopyFileName(loadParam->FileName, &model->FileNameW);
    return ok ? 0 : -1;
}

int MV1_LoadWholeFile(const char* path, void** buffer, int* size)
{
    wchar_t wide[PATH_BYTES / sizeof(wchar_t)] = {};
    // The narrow path is read as CP932 whatever code the process or the model uses.
    CharCode_ConvertString(path, -1, CHAR_CODE_CP932, wide, sizeof wide, CharCode_GetWCharCode());
    wide[PATH_BYTES / sizeof(wchar_t) - 1] = 0;
    return MV1_LoadWholeFileW(wide, buffer, size);
}

} // namespace Harvo
