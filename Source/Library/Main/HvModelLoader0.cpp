// X loader: the entry that turns an X file (text or uncompressed binary form)
// into a model base, the parse driver that checks the header and builds the
// object tree with its references, the tree's queries and its release. The
// template readers fill each object's record; the builder makes the
// intermediate model from the tree. No state.
// Calls: HvModelLoaderXBuild, HvModelLoaderXRead, HvModelLoaderXToken,
// HvModelMemChain, HvModelReadBuild, HvModelReadConvert.
#include "HvModelLoaderX.h"

#include "HvChar.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvModelLoader.h"

#include <cstring>

namespace Harvo {

// The row index is the object type: LookUpTemplate returns it and MV1_X_AddObject takes the record
// size from the same row, so the order of the rows must follow the X_TYPE values. A row without a
// keyword is never matched by a lookup. A row with a keyword but no reader, such as ColorRGBA,
// opens an object with an empty record.
const X_TEMPLATE X_TEMPLATES[X_TYPE_NUM] = {
    {nullptr, 0, nullptr},
    {nullptr, 0, nullptr},
    {"Coords2d", 0, nullptr},
    {"Matrix4x4", 0, nullptr},
    {"ColorRGBA", 0, nullptr},
    {"ColorRGB", 0, nullptr},
    {"Material", sizeof(X_MATERIAL), MV1_X_ReadMaterial},
    {"TextureFilename", sizeof(X_TEXTURE_FILENAME), MV1_X_ReadTextureFilename},
    {"MeshFace", sizeof(X_MESH_FACE), MV1_X_ReadMeshFace},
    {"MeshTextureCoords", sizeof(X_MESH_TEXTURE_COORDS), MV1_X_ReadMeshTextureCoords},
    {"MeshNormals", sizeof(X_MESH_NORMALS), MV1_X_ReadMeshNormals},
    {"MeshMaterialList", sizeof(X_MESH_MATERIAL_LIST), MV1_X_ReadMeshMaterialList},
    {"IndexedColor", sizeof(X_INDEXED_COLOR), MV1_X_ReadIndexedColor},
    {"MeshVertexColors", sizeof(X_MESH_VERTEX_COLORS), MV1_X_ReadMeshVertexColors},
    {"Mesh", sizeof(X_MESH), MV1_X_ReadMesh},
    {"FrameTransformMatrix", sizeof(X_FRAME_TRANSFORM_MATRIX), MV1_X_ReadFrameTransformMatrix},
    {"Frame", sizeof(X_FRAME), MV1_X_ReadFrame},
    {"FloatKeys", sizeof(X_FLOAT_KEYS), MV1_X_ReadFloatKeys},
    {"TimedFloatKeys", sizeof(X_TIMED_FLOAT_KEYS), MV1_X_ReadTimedFloatKeys},
    {"AnimationKey", sizeof(X_ANIMATION_KEY), MV1_X_ReadAnimationKey},
    {"AnimationOption", sizeof(X_ANIMATION_OPTION), MV1_X_ReadAnimationOption},
    {"Animation", sizeof(X_ANIMATION), MV1_X_ReadAnimation},
    {"AnimationSet", sizeof(X_ANIMATION_SET), MV1_X_ReadAnimationSet},
    {"XSkinMeshHeader", sizeof(X_SKIN_MESH_HEADER), MV1_X_ReadXSkinMeshHeader},
    {"SkinWeights", sizeof(X_SKIN_WEIGHTS), MV1_X_ReadSkinWeights},
    {nullptr, 0, nullptr},
    {nullptr, 0, nullptr},
    {nullptr, 0, nullptr},
    {nullptr, 0, nullptr},
};

namespace {

const int KEYWORD_BYTES = 256;
const int NAME_BYTES = 128;
const int ARRAY_STEP = 32;
const int HEADER_BYTES = 16;
// The record starts here in an object's block, aligned for any of its fields.
const size_t DATA_OFFSET = (sizeof(X_OBJECT) + 15) & ~static_cast<size_t>(15);
const wchar_t REF_ARRAY_FAILED[] = L"Load XFile : 間接参照用ポインタを格納するメモリ領域の確保に失敗しました\n";

bool EqualNoCase(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
    }
    // Equal only when both strings end together: "Mesh" against "MeshFace" leaves the loop with 0
    // against 'F', so a prefix is no match.
    return *a == *b;
}

// The type for a keyword, or -1, which makes ParseStep skip the whole block.
int LookUpTemplate(const char* keyword)
{
    for (int i = 0; i < X_TYPE_NUM; i++) {
        if (X_TEMPLATES[i].Keyword != nullptr && EqualNoCase(X_TEMPLATES[i].Keyword, keyword)) return i;
    }
    return -1;
}

// Logs one of the per-object messages with the object's name and the template's keyword; the name is converted
// from the narrow code it was read in, so it stays readable whatever that code is.
void LogObject(const wchar_t* format, const char* name, int type)
{
    wchar_t nameW[NAME_BYTES * 2] = {};
    wchar_t keywordW[64] = {};
    CharCode_ConvertString(name, -1, CharCode_GetCharCode(), nameW, sizeof nameW, CharCode_GetWCharCode());
    const char* keyword = X_TEMPLATES[type].Keyword;
    for (size_t i = 0; keyword[i] != 0 && i + 1 < sizeof keywordW / sizeof keywordW[0]; i++) keywordW[i] = keyword[i];
    Log_AddFormatW(format, nameW, keywordW);
}

// Grows a pointer or entry array by ARRAY_STEP when full; the old one stays in the chain.
template <typename T> bool Reserve(X_MODEL* model, T** array, int* num, int* max)
{
    if (*num < *max) return true;
    // The capacity goes 0, 32, 64 and so on. The array moves when it grows, so a pointer into it
    // must be taken again after each call.
    T* grown = static_cast<T*>(MV1_MemChainAlloc(sizeof(T) * static_cast<size_t>(*max + ARRAY_STEP), &model->Mem, HV_HERE));
    if (grown == nullptr) return false;
    if (*num > 0) std::memcpy(grown, *array, sizeof(T) * static_cast<size_t>(*num));
    *array = grown;
    *max += ARRAY_STEP;
    return true;
}

// Notes a reference by name only. The target may stand later in the file, so ResolveRefs looks the
// names up once the whole tree is there. RefNum goes up last, so a failed allocation leaves no
// half-made entry counted.
bool AddRef(X_MODEL* model, X_OBJECT* object, const char* name)
{
    if (!Reserve(model, &object->Refs, &object->RefNum, &object->RefMax)) {
        Log_AddFormatW(REF_ARRAY_FAILED);
        return false;
    }
    X_OBJECT_REF* ref = &object->Refs[object->RefNum];
    std::memset(ref, 0, sizeof *ref);
    size_t length = std::strlen(name);
    ref->Name = static_cast<char*>(MV1_MemChainAlloc(length + 1, &model->Mem, HV_HERE));
    if (ref->Name == nullptr) {
        Log_AddFormatW(L"Load XFile : 間接参照のオブジェクト名を保存するメモリ領域の確保に失敗しました");
        return false;
    }
    std::memcpy(ref->Name, name, length + 1);
    object->RefNum++;
    return true;
}

// Links the target back to the object that refers to it, so that the queries find the partner from
// either end.
bool AddBackRef(X_MODEL* model, X_OBJECT* target, X_OBJECT* from)
{
    if (!Reserve(model, &target->Refs, &target->RefNum, &target->RefMax)) return false;
    X_OBJECT_REF* back = &target->Refs[target->RefNum];
    std::memset(back, 0, sizeof *back);
    back->Objects = static_cast<X_OBJECT**>(MV1_MemChainAlloc(sizeof(X_OBJECT*), &model->Mem, HV_HERE));
    if (back->Objects == nullptr) return false;
    // The empty name marks an entry that is already resolved: ResolveRefs passes over it when its
    // walk reaches the target later.
    back->Name = const_cast<char*>("");
    back->Objects[0] = from;
    back->ObjectNum = 1;
    back->ObjectMax = 1;
    target->RefNum++;
    return true;
}

// Compares each named reference with the name of each object, case included. All objects of that
// name are linked, not just the first; a name without a match stays an empty reference and is no
// failure.
bool ResolveRefs(X_MODEL* model)
{
    for (X_OBJECT* o = model->FirstObject; o != nullptr; o = o->NextObject) {
        // RefNum is read anew each turn, because back-references can lengthen this list during the
        // walk.
        for (int r = 0; r < o->RefNum; r++) {
            if (o->Refs[r].Name == nullptr || o->Refs[r].Name[0] == 0) continue;
            for (X_OBJECT* t = model->FirstObject; t != nullptr; t = t->NextObject) {
                if (std::strcmp(t->Name, o->Refs[r].Name) != 0) continue;
                X_OBJECT_REF* ref = &o->Refs[r];
                bool ok = Reserve(model, &ref->Objects, &ref->ObjectNum, &ref->ObjectMax);
                if (ok) ref->Objects[ref->ObjectNum++] = t;
                // The back-reference may move o's own entries when t is o.
                if (!ok || !AddBackRef(model, t, o)) {
                    Log_AddFormatW(REF_ARRAY_FAILED);
                    return false;
                }
            }
        }
    }
    return true;
}

// What one parse works on: the reader's position, the open objects from the top frame inwards, and
// the buffers for the token and the object name last looked at.
struct X_PARSE {
    X_PARSE_STATE PS;
    X_OBJECT_STACK Stack;
    X_MODEL* Model;
    char Keyword[KEYWORD_BYTES];
    char Name[NAME_BYTES];
};

// The innermost open object. The stack is not empty here: MV1_X_ParseFile pushes the top frame
// first and CloseObject refuses to pop it.
X_OBJECT* Current(X_PARSE* p)
{
    return p->Stack.Slot[p->Stack.Count - 1];
}

// Takes a block of the form "{ Name }" and adds the name to the innermost open object's
// references.
bool ReadReference(X_PARSE* p)
{
    X_PARSE_STATE* ps = &p->PS;
    p->Name[0] = 0;
    if (ps->Binary) {
        MV1_X_Binary_SkipPastToken(ps, X_TOKEN_OBRACE);
        MV1_X_Binary_ReadName(ps, p->Name, sizeof p->Name);
        MV1_X_Binary_SkipPastToken(ps, X_TOKEN_CBRACE);
    } else {
        MV1_X_SkipPastChar(ps, "{");
        MV1_X_PeekToken(ps, p->Name, sizeof p->Name, nullptr);
        // A name written against the brace is peeked as "Name}"; the second peek, with the brace
        // as a separator, leaves "Name".
        if (std::strchr(p->Name, '}') != nullptr) MV1_X_PeekToken(ps, p->Name, sizeof p->Name, "}");
        MV1_X_SkipPastChar(ps, "}");
    }
    return AddRef(p->Model, Current(p), p->Name);
}

// With one entry left only the top frame is open, and it has no brace in the file, so a '}' here
// has no partner.
bool CloseObject(X_PARSE* p)
{
    if (p->Stack.Count <= 1) {
        Log_AddFormatW(L"Load XFile : 対応する { のない } があります\n");
        return false;
    }
    MV1_X_PopObject(&p->Stack);
    if (p->PS.Binary) MV1_X_Binary_SkipPastToken(&p->PS, X_TOKEN_CBRACE);
    else MV1_X_SkipPastChar(&p->PS, "}");
    return true;
}

// The name of the known object about to open, left unread.
void PeekObjectName(X_PARSE* p)
{
    X_PARSE_STATE* ps = &p->PS;
    p->Name[0] = 0;
    if (ps->Binary) {
        int code = MV1_X_Binary_Code(ps);
        if (code == X_TOKEN_NAME) MV1_X_Binary_GetName(ps, p->Name, sizeof p->Name);
        return;
    }
    MV1_X_PeekToken(ps, p->Name, sizeof p->Name, nullptr);
    // A brace at once means no name; "Body{" is peeked again with the brace as a separator and
    // gives "Body".
    if (p->Name[0] == '{') p->Name[0] = 0;
    else if (std::strchr(p->Name, '{') != nullptr) MV1_X_PeekToken(ps, p->Name, sizeof p->Name, "{");
}

// Adds the object under the innermost open one and pushes it, then lets the template's reader take
// the values after the brace. The object stays open after that: the next steps put nested objects
// under it until CloseObject pops it. On failure it is already in the model's list, so
// MV1_X_FreeObjects releases it.
bool OpenObject(X_PARSE* p, int type)
{
    X_PARSE_STATE* ps = &p->PS;
    PeekObjectName(p);
    X_OBJECT* object = MV1_X_AddObject(type, p->Name, Current(p), p->Model);
    if (object == nullptr) {
        LogObject(L"Load XFile : オブジェクト %s ( %s ) の追加に失敗しました", p->Name, type);
        return false;
    }
    if (MV1_X_PushObject(&p->Stack, object) < 0) {
        LogObject(L"Load XFile : オブジェクト %s ( %s ) のネストが深すぎます", p->Name, type);
        return false;
    }
    if (ps->Binary) MV1_X_Binary_SkipPastToken(ps, X_TOKEN_OBRACE);
    else MV1_X_SkipPastChar(ps, "{");
    if (X_TEMPLATES[type].Reader != nullptr && X_TEMPLATES[type].Reader(ps, p->Model, object->Data) < 0) {
        LogObject(L"Load XFile : オブジェクト %s ( %s ) 解析中にエラーが発生しました", p->Name, type);
        return false;
    }
    return true;
}

// One pass of the parse loop: false on failure; *done at the end of the data.
bool ParseStep(X_PARSE* p, bool* done)
{
    X_PARSE_STATE* ps = &p->PS;
    bool atEnd = ps->Binary ? ps->Position >= ps->Size : MV1_X_PeekToken(ps, p->Keyword, sizeof p->Keyword, nullptr) < 0;
    if (atEnd) {
        *done = true;
        // Only the top frame may still be open at the end; a higher count means a block without
        // its '}'.
        if (p->Stack.Count == 1) return true;
        Log_AddFormatW(L"予期しない EOF です\n");
        return false;
    }
    int code = ps->Binary ? MV1_X_Binary_Code(ps) : 0;
    // An object's own '{' is consumed when it opens, so a brace met here starts a reference. This
    // test comes before the one for '}', or "{Name}" would be taken for a closing brace.
    if (ps->Binary ? code == X_TOKEN_OBRACE : p->Keyword[0] == '{') return ReadReference(p);
    if (ps->Binary ? code == X_TOKEN_CBRACE : std::strchr(p->Keyword, '}') != nullptr) return CloseObject(p);
    bool againstBrace = !ps->Binary && std::strchr(p->Keyword, '{') != nullptr;
    p->Keyword[0] = 0;
    if (ps->Binary) {
        // Any other token at object level (a template declaration's keyword) opens an object to skip.
        if (MV1_X_Binary_ReadName(ps, p->Keyword, sizeof p->Keyword) < 0) MV1_X_Binary_SkipToken(ps);
    } else if (againstBrace) {
        // "Mesh{" must give "Mesh" and leave the brace for the skip in OpenObject or
        // MV1_X_SkipBlock.
        MV1_X_ReadTokenWithSeparators(ps, p->Keyword, sizeof p->Keyword, "{");
    } else {
        MV1_X_ReadToken(ps, p->Keyword, sizeof p->Keyword);
    }
    int type = LookUpTemplate(p->Keyword);
    if (type < 0) {
        // An unknown keyword is no failure; its block goes whole, with any known objects nested in
        // it.
        if (ps->Binary) MV1_X_Binary_SkipBlock(ps);
        else MV1_X_SkipBlock(ps);
        return true;
    }
    return OpenObject(p, type);
}

} // namespace

// One zeroed block holds the X_OBJECT, the record at DATA_OFFSET and the name behind it, so one
// Memory_Free releases all three. The offset is the struct's size rounded up to 16: a size of 100
// would put the record at 112. The object joins two lists, its parent's children and the model's
// list of all objects, both in file order.
X_OBJECT* MV1_X_AddObject(int type, const char* name, X_OBJECT* parent, X_MODEL* model)
{
    if (model == nullptr) return nullptr;
    if (name == nullptr) name = "";
    size_t dataSize = type >= 0 && type < X_TYPE_NUM ? X_TEMPLATES[type].DataSize : 0;
    size_t nameLength = std::strlen(name);
    uint8_t* block = static_cast<uint8_t*>(Memory_AllocZero(DATA_OFFSET + dataSize + nameLength + 1, HV_HERE));
    if (block == nullptr) {
        Log_AddFormatW(L"Load XFile : オブジェクトのメモリ領域の確保に失敗しました");
        return nullptr;
    }
    X_OBJECT* object = reinterpret_cast<X_OBJECT*>(block);
    object->Type = type;
    object->Data = block + DATA_OFFSET;
    object->Name = reinterpret_cast<char*>(block + DATA_OFFSET + dataSize);
    std::memcpy(object->Name, name, nameLength + 1);
    object->Parent = parent;
    if (parent != nullptr) {
        if (parent->LastChild != nullptr) parent->LastChild->Next = object;
        else parent->FirstChild = object;
        parent->LastChild = object;
    }
    if (model->LastObject != nullptr) model->LastObject->NextObject = object;
    else model->FirstObject = object;
    model->LastObject = object;
    return object;
}

int MV1_X_PushObject(X_OBJECT_STACK* stack, X_OBJECT* object)
{
    if (stack->Count >= X_STACK_SLOTS) {
        Log_AddFormatW(L"階層構造の限界数 %d を超えました", X_STACK_SLOTS);
        return -1;
    }
    stack->Slot[stack->Count++] = object;
    return 0;
}

int MV1_X_PopObject(X_OBJECT_STACK* stack)
{
    if (stack->Count > 0) stack->Count--;
    return 0;
}

// Releases the tree in two parts: the chain with the reference arrays and names, then the object
// blocks along NextObject. Record pointers handed out by the queries are no longer valid
// afterwards.
int MV1_X_FreeObjects(X_MODEL* model)
{
    if (model == nullptr) return -1;
    MV1_MemChainFreeAll(&model->Mem);
    X_OBJECT* object = model->FirstObject;
    while (object != nullptr) {
        X_OBJECT* next = object->NextObject;
        Memory_Free(object);
        object = next;
    }
    model->FirstObject = nullptr;
    model->LastObject = nullptr;
    return 0;
}

// The reverse of the Data pointer set in MV1_X_AddObject; it holds only for the Data of an object
// made there.
X_OBJECT* MV1_X_ObjectOf(const void* data)
{
    return reinterpret_cast<X_OBJECT*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(data)) - DATA_OFFSET);
}

// Lists the records of one type among the direct children and then the referenced objects. With a
// null array it only counts, so a caller can count, allocate and call again to fill.
// Back-references take part, and an object that is both child and reference is listed twice.
int MV1_X_CollectObjects(int type, uint32_t* count, void** array, const X_OBJECT* object)
{
    uint32_t n = 0;
    auto hit = [&](const X_OBJECT* o) {
        if (o->Type != type) return;
        if (array != nullptr) array[n] = o->Data;
        n++;
    };
    for (const X_OBJECT* c = object->FirstChild; c != nullptr; c = c->Next) hit(c);
    for (int r = 0; r < object->RefNum; r++) {
        for (int i = 0; i < object->Refs[r].ObjectNum; i++) hit(object->Refs[r].Objects[i]);
    }
    if (count != nullptr) *count = n;
    return 0;
}

// The first record in the order of MV1_X_CollectObjects, so a child is preferred to a referenced
// object; null when there is none.
void* MV1_X_FindObject(int type, const X_OBJECT* object)
{
    for (const X_OBJECT* c = object->FirstChild; c != nullptr; c = c->Next) {
        if (c->Type == type) return c->Data;
    }
    for (int r = 0; r < object->RefNum; r++) {
        for (int i = 0; i < object->Refs[r].ObjectNum; i++) {
            if (object->Refs[r].Objects[i]->Type == type) return object->Refs[r].Objects[i]->Data;
        }
    }
    return nullptr;
}

void* MV1_X_FindObjectByName(int type, const char* name, const X_MODEL* model)
{
    if (model == nullptr || name == nullptr) return nullptr;
    for (X_OBJECT* o = model->FirstObject; o != nullptr; o = o->NextObject) {
        if (o->Type == type && std::strcmp(o->Name, name) == 0) return o->Data;
    }
    return nullptr;
}

// The model must already hold the top frame as its first object, since objects without a parent in
// the file hang under it. References are resolved only after a parse without failure.
int MV1_X_ParseFile(const uint8_t* image, int size, X_MODEL* model)
{
    if (size < HEADER_BYTES || std::memcmp(image, "xof ", 4) != 0) return -1;
    bool binary = std::memcmp(image + 8, "bin ", 4) == 0;
    if (!binary && std::memcmp(image + 8, "txt ", 4) != 0) {
        Log_AddFormatW(L"対応している xファイル形式はテキスト形式と非圧縮バイナリ形式のみです\n");
        return -1;
    }
    if (model == nullptr || model->FirstObject == nullptr) return -1;
    X_PARSE* p = static_cast<X_PARSE*>(Memory_AllocZero(sizeof(X_PARSE), HV_HERE));
    if (p == nullptr) return -1;
    MV1_X_InitParseState(&p->PS, image + HEADER_BYTES, 0, X_STANDARD_SEPARATORS, size - HEADER_BYTES, binary,
                         std::memcmp(image + 12, "0064", 4) == 0);
    p->Model = model;
    MV1_X_PushObject(&p->Stack, model->FirstObject);
    bool done = false;
    bool ok = true;
    while (ok && !done) ok = ParseStep(p, &done);
    Memory_Free(p);
    return ok && ResolveRefs(model) ? 0 : -1;
}

// Runs the load as a chain that stops at the first failure: file names, top frame, parse, build,
// then conversion. The releases after it run in either case.
int MV1_LoadXModel(const MV1_LOAD_PARAM* loadParam, int async)
{
    const uint8_t* image = static_cast<const uint8_t*>(loadParam->FileImage);
    if (image == nullptr || loadParam->FileSize < HEADER_BYTES || std::memcmp(image, "xof ", 4) != 0) return -1;
    MV1_READ_MODEL read;
    MV1_ReadModel_Init(&read);
    read.NameCharCode = CharCode_GetCharCode();
    X_MODEL model = {};
    int handle = -1;
    bool ok = MV1_ReadModel_CopyFileNames(&read, loadParam) == 0 &&
              MV1_X_AddObject(X_TYPE_FRAME, "XTopFrame", nullptr, &model) != nullptr &&
              MV1_X_ParseFile(image, loadParam->FileSize, &model) == 0 && MV1_X_BuildReadModel(&model, &read) == 0;
    // The tree goes before the conversion, so the intermediate model must not point into it.
    MV1_X_FreeObjects(&model);
    if (ok) handle = MV1_ReadModel_ConvertToModelBase(loadParam, &read, loadParam->Directory, loadParam->FileCallbacks, async);
    MV1_ReadModel_Terminate(&read);
    return handle < 0 ? -1 : handle;
}

} // namespace Harvo
