// X template readers: the data of the mesh, material, frame, animation and
// skin templates read in text or binary form into the object's record. Every
// count is bounded by what is left of the data before anything is allocated
// for it, and binary lists are read only within their own element count.
// Arrays come from the tree's memory chain. No state.
// Calls: HvByteOrder.h, HvModelLoaderXToken, HvModelMemChain.
#include "HvModelLoaderX.h"

#include "HvLog.h"
#include "HvByteOrder.h"

#include <cstring>

namespace Harvo {

namespace {

// Shared by the binary readers when an integer or float list is absent, of another kind, or holds
// fewer elements than the record needs.
const wchar_t LIST_SHORT[] = L"Load XFile : リストの要素数が足りません\n";
const wchar_t COUNT_TOO_LARGE[] = L"Load XFile : 要素数 %u がファイルの残りに収まりません\n";

// Lets a reader log and leave in one statement. The message itself is the format string and gets
// no arguments, so a text with a % conversion must go to Log_AddFormatW directly, with its values.
int Fail(const wchar_t* message)
{
    Log_AddFormatW(message);
    return -1;
}

// A count of 0 still asks for one element, so an empty array has a real pointer and null can only
// mean that the allocation failed. Blocks belong to model->Mem; no reader frees them, not even
// when it fails halfway.
template <typename T> T* ChainAlloc(X_MODEL* model, uint64_t count)
{
    return static_cast<T*>(MV1_MemChainAlloc(static_cast<size_t>(count > 0 ? count : 1) * sizeof(T), &model->Mem, HV_HERE));
}

// Allocates count elements of perElement values for a count read from the file; null with a message when the
// count cannot fit in the data or the block cannot be had.
template <typename T>
T* CountedArray(X_PARSE_STATE* ps, X_MODEL* model, uint32_t count, uint32_t perElement, const wchar_t* allocMessage)
{
    // This is a lower bound on the bytes needed, tested before allocating: with 100 bytes left in
    // a binary file, 10 vectors of 3 values would take at least 120 bytes and are refused. The
    // exact list length is checked later by the reader.
    if (!MV1_X_CountFits(ps, count, perElement)) {
        Log_AddFormatW(COUNT_TOO_LARGE, count);
        return nullptr;
    }
    // perElement scales the block as well as the check, so the array has room for count *
    // perElement items of T: 8 vertices of 3 floats give 24 floats.
    T* array = ChainAlloc<T>(model, static_cast<uint64_t>(count) * perElement);
    if (array == nullptr) Log_AddFormatW(allocMessage);
    return array;
}

// The value starts at 0 because MV1_X_ReadInt leaves its output alone when the binary token holds
// no single integer. A text value of -1 becomes 4294967295, which MV1_X_CountFits then refuses
// wherever the result is used as an array count.
uint32_t ReadCount(X_PARSE_STATE* ps, X_MODEL* model)
{
    int32_t value = 0;
    MV1_X_ReadInt(ps, model, &value);
    return static_cast<uint32_t>(value);
}

// Does no range check: the caller must know that i is below the count MV1_X_Binary_List returned.
// Element 3 starts 12 bytes into the payload.
uint32_t Element(const uint8_t* elements, uint32_t i)
{
    return Bytes_ReadLE32(elements + static_cast<size_t>(i) * 4);
}

// The current binary integer list with at least need elements.
bool IntList(X_PARSE_STATE* ps, uint32_t need, uint32_t* count, const uint8_t** elements)
{
    // The order of the two tests matters, since *count is written only when the list was found.
    return MV1_X_Binary_List(ps, X_TOKEN_INTEGER_LIST, count, elements) && *count >= need;
}

// The binary float list rule: a float list of exactly n values into out, then the token skipped.
int BinaryFloats(X_PARSE_STATE* ps, float* out, uint64_t n, const wchar_t* listMessage, const wchar_t* countMessage)
{
    // The length must match exactly, because out was sized for n values: 8 vertices need a list of
    // 24 floats, and 23 or 25 are both refused. n is 64 bits wide so that three times a large
    // count cannot wrap round to a small one that matches.
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    if (!MV1_X_Binary_List(ps, X_TOKEN_FLOAT_LIST, &count, &elements)) return Fail(listMessage);
    if (count != n) {
        Log_AddFormatW(countMessage, static_cast<unsigned>(n), count);
        return -1;
    }
    for (uint32_t i = 0; i < count; i++) out[i] = MV1_X_Binary_Float(ps, elements, i);
    // The position stays on the list while its elements are read and moves only here, so the next
    // reader starts on the following token. On the failing paths above it does not move.
    MV1_X_Binary_SkipToken(ps);
    return 0;
}

// The text list rule for n elements of the given reader.
template <typename READ> void TextList(X_PARSE_STATE* ps, uint32_t n, READ read)
{
    // Elements are parted by a comma, while the last may also end in a semicolon, as in "0,1,2;".
    // The reader must leave that separator unread: MV1_X_ReadInt stops in front of it, and
    // MV1_X_ReadVector passes the one after its third value but not the one that closes the
    // vector.
    for (uint32_t i = 0; i < n; i++) {
        read(i);
        MV1_X_SkipPastChar(ps, i + 1 < n ? "," : ";,");
    }
}

// Where a face's n indices go: inline, or in an array of their own past 32; null with a message.
uint32_t* FaceIndexArray(X_MODEL* model, X_MESH_FACE* face, uint32_t n)
{
    // IndexNum is what tells the two places apart: a face of 4 indices fills Indices, while one of
    // 40 gets its own block and Indices stays unused. OverflowIndices is written only in the
    // second case.
    face->IndexNum = n;
    if (n <= X_FACE_INLINE_INDICES) return face->Indices;
    face->OverflowIndices = ChainAlloc<uint32_t>(model, n);
    if (face->OverflowIndices == nullptr) {
        Log_AddFormatW(L"Load XFile : フェイスを構成する頂点のインデックスを保存するメモリ領域の確保に失敗しました( %d 個の頂点 )", n);
    }
    return face->OverflowIndices;
}

// One face's indices from a binary integer list starting at element at; false when the list is too short.
bool BinaryFace(X_MODEL* model, X_MESH_FACE* face, const uint8_t* elements, uint32_t count, uint32_t* at)
{
    // at is shared by successive calls and walks through the list. For the elements
    // 3,0,1,2,3,0,2,3 the first face reads its size at 0 and its indices at 1 to 3, leaving at on
    // 4; the second finds size 3 with exactly 3 elements left and ends on 8.
    if (*at >= count) return false;
    uint32_t n = Element(elements, (*at)++);
    // Comparing with what is left, instead of adding n to *at, keeps a huge n from wrapping past
    // the test. The subtraction cannot go below zero, as *at was under count before it moved by
    // one.
    if (n > count - *at) return false;
    uint32_t* indices = FaceIndexArray(model, face, n);
    if (indices == nullptr) return false;
    for (uint32_t i = 0; i < n; i++) indices[i] = Element(elements, (*at)++);
    return true;
}

// The face count of a binary face list: from an integer token (*countToken set), or as the first element of an
// integer list; any other token gives 0.
uint32_t BinaryFaceCount(X_PARSE_STATE* ps, bool* countToken)
{
    // Only looks at the token and never moves the position; BinaryFaces does the skipping, guided
    // by *countToken. Two triangles may come as an integer token 2 followed by a list of 8
    // elements, or as one list of 9 elements that begins with 2.
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    *countToken = false;
    int code = MV1_X_Binary_Code(ps);
    // The token is a two-byte code followed by a four-byte value, hence the 6 bytes required and
    // the offset of 2 in the read below.
    if (code == X_TOKEN_INTEGER && ps->Size - ps->Position >= 6) {
        *countToken = true;
        return Element(ps->Data + ps->Position + 2, 0);
    }
    if (code == X_TOKEN_INTEGER_LIST && MV1_X_Binary_List(ps, code, &count, &elements) && count >= 1) {
        return Element(elements, 0);
    }
    return 0;
}

int BinaryFaces(X_PARSE_STATE* ps, X_MODEL* model, X_MESH_FACE* faces, uint32_t faceNum, bool countToken)
{
    // The position is still on the token BinaryFaceCount looked at, so a separate count has to be
    // passed before the face list can be found.
    if (countToken) MV1_X_Binary_SkipToken(ps);
    // No faces: one token is passed over, the list that would hold them or, when the count came from a token of
    // another kind, that token, so what follows keeps its place.
    if (faceNum == 0) {
        MV1_X_Binary_SkipToken(ps);
        return 0;
    }
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    if (!MV1_X_Binary_List(ps, X_TOKEN_INTEGER_LIST, &count, &elements)) return Fail(LIST_SHORT);
    // When the count came out of the list itself, element 0 has been used and the first face
    // starts at element 1.
    uint32_t at = countToken ? 0 : 1;
    for (uint32_t i = 0; i < faceNum; i++) {
        // Each face checks its own size against the list. Elements left over after the last face
        // are ignored and go with the token.
        if (!BinaryFace(model, &faces[i], elements, count, &at)) return Fail(LIST_SHORT);
    }
    MV1_X_Binary_SkipToken(ps);
    return 0;
}

// MV1_X_ReadMeshFace passes one separator after its last index, so in "3;0,1,2;,3;0,2,3;;" the
// comma between the faces is still ahead when the next one begins. Moving on to a digit first
// makes the number of separators there irrelevant.
int TextFaces(X_PARSE_STATE* ps, X_MODEL* model, X_MESH_FACE* faces, uint32_t faceNum)
{
    for (uint32_t i = 0; i < faceNum; i++) {
        MV1_X_SkipToNumber(ps);
        if (MV1_X_ReadMeshFace(ps, model, &faces[i]) < 0) return -1;
    }
    return 0;
}

// Messages of a reader of a vertex array with a face list (Mesh and MeshNormals).
struct X_FACED_ARRAY_TEXT {
    // ListMessage and the two allocation messages are logged without arguments. CountMessage must
    // take two integers, the number of floats expected and then the number found.
    const wchar_t* ListMessage;
    const wchar_t* CountMessage;
    const wchar_t* ArrayMessage;
    const wchar_t* FaceMessage;
};

// A count, that many float triples, a face count and the faces: the common body of Mesh and MeshNormals.
int ReadFacedArray(X_PARSE_STATE* ps, X_MODEL* model, uint32_t* num, float** values, uint32_t* faceNum,
                   X_MESH_FACE** faces, const X_FACED_ARRAY_TEXT& text)
{
    *num = ReadCount(ps, model);
    // In text the number reader stops in front of its separator, so it is passed here. In binary
    // MV1_X_ReadInt has already moved past the token.
    if (!ps->Binary) MV1_X_SkipPastChar(ps, ";,");
    *values = CountedArray<float>(ps, model, *num, 3, text.ArrayMessage);
    if (*values == nullptr) return -1;
    if (ps->Binary) {
        // The array was made for *num * 3 floats and the same product is demanded of the list, so
        // the copy ends exactly at the end of the block.
        if (BinaryFloats(ps, *values, static_cast<uint64_t>(*num) * 3, text.ListMessage, text.CountMessage) < 0) return -1;
    } else {
        float* v = *values;
        TextList(ps, *num, [&](uint32_t i) { MV1_X_ReadVector(ps, model, v + static_cast<size_t>(i) * 3); });
    }
    // Has a meaning only in binary, where it carries from BinaryFaceCount to BinaryFaces whether
    // the face count is a token of its own.
    bool countToken = false;
    if (ps->Binary) {
        *faceNum = BinaryFaceCount(ps, &countToken);
    } else {
        *faceNum = ReadCount(ps, model);
        MV1_X_SkipPastChar(ps, ";,");
    }
    *faces = CountedArray<X_MESH_FACE>(ps, model, *faceNum, 1, text.FaceMessage);
    // A face takes at least one element, its size, so a per-element value of 1 gave a valid lower
    // bound. A count of 0 passes this point with a one-element block, and the face readers below
    // then store nothing in it.
    if (*faces == nullptr) return -1;
    return ps->Binary ? BinaryFaces(ps, model, *faces, *faceNum, countToken) : TextFaces(ps, model, *faces, *faceNum);
}

// Reads one row of a matrix that is stored as four lists of 4 floats. rowNo counts from 0 and
// serves the messages only.
int ReadFloatRow(X_PARSE_STATE* ps, float* row, int rowNo)
{
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    if (!MV1_X_Binary_List(ps, X_TOKEN_FLOAT_LIST, &count, &elements)) {
        Log_AddFormatW(L"Load XFile : FrameTransformMatrix MatrixLine No.%d FloadList\n", rowNo);
        return -1;
    }
    if (count != 4) {
        Log_AddFormatW(L"Load XFile : FrameTransformMatrix MatrixLine No.%d Not 4 ( %d )\n", rowNo, count);
        return -1;
    }
    for (uint32_t i = 0; i < 4; i++) row[i] = MV1_X_Binary_Float(ps, elements, i);
    MV1_X_Binary_SkipToken(ps);
    return 0;
}

// Key values from the current binary float list (count values), then the token skipped.
int BinaryKeyValues(X_PARSE_STATE* ps, X_MODEL* model, X_FLOAT_KEYS* keys, uint32_t count, const wchar_t* allocMessage)
{
    // Unlike BinaryFloats this accepts a list longer than count and skips the surplus with the
    // token. Because count may not exceed the list's own length, the allocation is bounded by the
    // data even when the caller made no check of its own.
    uint32_t listCount = 0;
    const uint8_t* elements = nullptr;
    if (!MV1_X_Binary_List(ps, X_TOKEN_FLOAT_LIST, &listCount, &elements) || listCount < count) return Fail(LIST_SHORT);
    keys->ValueNum = count;
    keys->Values = ChainAlloc<float>(model, count);
    if (keys->Values == nullptr) return Fail(allocMessage);
    for (uint32_t i = 0; i < count; i++) keys->Values[i] = MV1_X_Binary_Float(ps, elements, i);
    MV1_X_Binary_SkipToken(ps);
    return 0;
}

} // namespace

// ---- Mesh and material templates.

int MV1_X_ReadMaterial(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    // The binary form is one list of 11 floats: 0 to 3 are the face color, 4 the power, 5 to 7 the
    // specular color and 8 to 10 the emissive color.
    X_MATERIAL* m = static_cast<X_MATERIAL*>(data);
    if (ps->Binary) {
        float v[11];
        uint32_t count = 0;
        const uint8_t* elements = nullptr;
        if (!MV1_X_Binary_List(ps, X_TOKEN_FLOAT_LIST, &count, &elements)) return Fail(L"Load XFile : Material FloadList\n");
        if (count != 11) return Fail(L"Load XFile : Material Not 11\n");
        for (uint32_t i = 0; i < 11; i++) v[i] = MV1_X_Binary_Float(ps, elements, i);
        std::memcpy(m->FaceColor, v, sizeof m->FaceColor);
        m->Power = v[4];
        std::memcpy(m->SpecularColor, v + 5, sizeof m->SpecularColor);
        std::memcpy(m->EmissiveColor, v + 8, sizeof m->EmissiveColor);
        MV1_X_Binary_SkipToken(ps);
        return 0;
    }
    MV1_X_ReadColorRGBA(ps, model, m->FaceColor);
    // MV1_X_ReadColorRGBA has already passed one separator after each component, so this takes the
    // second one that closes the color, as in "1;1;1;1;;". After the power below there is only one
    // to pass.
    MV1_X_SkipPastChar(ps, ";,");
    MV1_X_ReadFloat(ps, model, &m->Power);
    MV1_X_SkipPastChar(ps, ";,");
    MV1_X_ReadColorRGB(ps, model, m->SpecularColor);
    MV1_X_SkipPastChar(ps, ";,");
    MV1_X_ReadColorRGB(ps, model, m->EmissiveColor);
    MV1_X_SkipPastChar(ps, ";,");
    return 0;
}

int MV1_X_ReadTextureFilename(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_TEXTURE_FILENAME* t = static_cast<X_TEXTURE_FILENAME*>(data);
    // The stored name is a copy in the model's memory chain, not a pointer into the file data. In
    // text the position is now just behind the closing quote, and the separator that follows is
    // passed next.
    if (MV1_X_ReadString(ps, model, &t->FileName) < 0) return -1;
    if (!ps->Binary) MV1_X_SkipPastChar(ps, ";,");
    return 0;
}

// Serves a face given as a template of its own in either form, and also each face that TextFaces
// reads. data must point to an X_MESH_FACE.
int MV1_X_ReadMeshFace(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_MESH_FACE* face = static_cast<X_MESH_FACE*>(data);
    if (ps->Binary) {
        uint32_t count = 0;
        const uint8_t* elements = nullptr;
        uint32_t at = 0;
        if (!MV1_X_Binary_List(ps, X_TOKEN_INTEGER_LIST, &count, &elements)) return Fail(LIST_SHORT);
        if (!BinaryFace(model, face, elements, count, &at)) return Fail(LIST_SHORT);
        MV1_X_Binary_SkipToken(ps);
        return 0;
    }
    uint32_t n = ReadCount(ps, model);
    MV1_X_SkipPastChar(ps, ";,");
    // An index takes at least one byte of text. The test stands before FaceIndexArray because that
    // helper allocates whatever size it is given.
    if (!MV1_X_CountFits(ps, n, 1)) {
        Log_AddFormatW(COUNT_TOO_LARGE, n);
        return -1;
    }
    uint32_t* indices = FaceIndexArray(model, face, n);
    if (indices == nullptr) return -1;
    for (uint32_t i = 0; i < n; i++) {
        // In "3;0,1,2;" the commas and the closing semicolon are passed alike, one after each
        // index, so the position ends behind the semicolon.
        indices[i] = ReadCount(ps, model);
        MV1_X_SkipPastChar(ps, ";,");
    }
    return 0;
}

int MV1_X_ReadMeshTextureCoords(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_MESH_TEXTURE_COORDS* t = static_cast<X_MESH_TEXTURE_COORDS*>(data);
    t->CoordNum = ReadCount(ps, model);
    if (!ps->Binary) MV1_X_SkipPastChar(ps, ";,");
    t->Coords = CountedArray<float>(ps, model, t->CoordNum, 2, L"Load XFile : UV座標を格納するメモリ領域の確保に失敗しました\n");
    if (t->Coords == nullptr) return -1;
    if (ps->Binary) {
        // Two floats belong to each coordinate pair, so 4 pairs need a list of exactly 8.
        return BinaryFloats(ps, t->Coords, static_cast<uint64_t>(t->CoordNum) * 2,
                            L"Load XFile : MeshTextureCorrds FloadList\n", L"Load XFile : MeshTextureCorrds Not %d ( %d )\n");
    }
    for (uint32_t i = 0; i < t->CoordNum; i++) {
        MV1_X_ReadCoords2d(ps, model, t->Coords + static_cast<size_t>(i) * 2);
        // The last pair looks for different characters: behind it may come the brace that closes
        // the block, which must stay unread, while behind any other pair comes a comma or directly
        // the next number.
        bool last = i + 1 == t->CoordNum;
        if (MV1_X_SkipPastChar(ps, last ? "};," : "0123456789.-+,") < 0) break;
        // Looking one byte back is valid because the skip succeeded and so moved at least one
        // byte. After "0.5;0.5;" a following ",0.1" ends behind the comma, while a following "0.1"
        // has lost its 0 and the step back returns it.
        uint8_t c = ps->Data[ps->Position - 1];
        // The comma between pairs may be missing: a digit or sign found here begins the next pair.
        bool stepBack = last ? c == '}' : (c != ',');
        if (stepBack) ps->Position--;
    }
    return 0;
}

// The normals' faces have the layout of the mesh's own faces, a size and then indices, which is
// why both templates go through ReadFacedArray and differ only in the fields filled and the
// messages.
int MV1_X_ReadMeshNormals(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_MESH_NORMALS* n = static_cast<X_MESH_NORMALS*>(data);
    static const X_FACED_ARRAY_TEXT text = {
        L"Load XFile : MeshNormals FloadList\n", L"Load XFile : MeshNormals Not %d ( %d )\n",
        L"Load XFile : 法線を格納するメモリ領域の確保に失敗しました\n",
        L"Load XFile : 法線面情報を格納するメモリ領域の確保に失敗しました\n"};
    return ReadFacedArray(ps, model, &n->NormalNum, &n->Normals, &n->FaceNormalNum, &n->FaceNormals, text);
}

int MV1_X_ReadMesh(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_MESH* m = static_cast<X_MESH*>(data);
    static const X_FACED_ARRAY_TEXT text = {
        L"Load XFile : Mesh FloadList\n", L"Load XFile : Mesh Not %d ( %d )\n",
        L"Load XFile : 頂点座標を格納するメモリ領域の確保に失敗しました\n",
        L"Load XFile : 頂点面情報を格納するメモリ領域の確保に失敗しました\n"};
    return ReadFacedArray(ps, model, &m->VertexNum, &m->Vertices, &m->FaceNum, &m->Faces, text);
}

// The binary form is a single list: material count, index count, then the indices. Both forms end
// in the same range check on the material indices.
int MV1_X_ReadMeshMaterialList(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_MESH_MATERIAL_LIST* l = static_cast<X_MESH_MATERIAL_LIST*>(data);
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    if (ps->Binary) {
        if (!MV1_X_Binary_List(ps, X_TOKEN_INTEGER_LIST, &count, &elements)) {
            return Fail(L"Load XFile : MeshMaterialList IntergerList\n");
        }
        // Both counts must be present before they are read, and this also keeps count - 2 below
        // from wrapping. The list 2,3,0,1,1 has 5 elements, so its index count of 3 just fits.
        if (count < 2) return Fail(LIST_SHORT);
        l->MaterialNum = Element(elements, 0);
        l->FaceIndexNum = Element(elements, 1);
        if (l->FaceIndexNum > count - 2) return Fail(LIST_SHORT);
    } else {
        l->MaterialNum = ReadCount(ps, model);
        MV1_X_SkipPastChar(ps, ";,");
        l->FaceIndexNum = ReadCount(ps, model);
        MV1_X_SkipPastChar(ps, ";,");
    }
    // A binary list already holds every index; a text count is bounded by the data left.
    if (!ps->Binary && !MV1_X_CountFits(ps, l->FaceIndexNum, 1)) {
        Log_AddFormatW(COUNT_TOO_LARGE, l->FaceIndexNum);
        return -1;
    }
    // A material list without indices is accepted here and gets a one-element block.
    l->FaceIndices = ChainAlloc<uint32_t>(model, l->FaceIndexNum);
    if (l->FaceIndices == nullptr) return Fail(L"Load XFile : マテリアルと面の関係情報を格納するメモリ領域の確保に失敗しました\n");
    // Starting at 0 means that the check at the end asks for at least one material even when there
    // are no indices.
    uint32_t largest = 0;
    if (ps->Binary) {
        for (uint32_t i = 0; i < l->FaceIndexNum; i++) l->FaceIndices[i] = Element(elements, i + 2);
        MV1_X_Binary_SkipToken(ps);
    } else {
        TextList(ps, l->FaceIndexNum, [&](uint32_t i) { l->FaceIndices[i] = ReadCount(ps, model); });
    }
    for (uint32_t i = 0; i < l->FaceIndexNum; i++) largest = l->FaceIndices[i] > largest ? l->FaceIndices[i] : largest;
    // With indices 0,1,1 the largest is 1 and 2 materials are enough; an index of 2 would need 3.
    // The sum is made in 64 bits, as the largest 32-bit index plus one would otherwise become 0
    // and pass.
    if (static_cast<uint64_t>(l->MaterialNum) < static_cast<uint64_t>(largest) + 1) {
        return Fail(L"Load XFile : nMaterials より大きいマテリアルインデックスがありました\n");
    }
    return 0;
}

// In binary the index is an integer token or a one-element list, followed by a float list of which
// the first 4 values are used.
int MV1_X_ReadIndexedColor(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_INDEXED_COLOR* c = static_cast<X_INDEXED_COLOR*>(data);
    c->Index = ReadCount(ps, model);
    if (!ps->Binary) {
        MV1_X_SkipPastChar(ps, ";,");
        // Components stay on the file's scale of 0 to 1.
        MV1_X_ReadColorRGBA(ps, model, c->Color);
        MV1_X_SkipPastChar(ps, ";,");
        return 0;
    }
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    if (!MV1_X_Binary_List(ps, X_TOKEN_FLOAT_LIST, &count, &elements)) return Fail(L"Load XFile : IndexedColor FloadList\n");
    if (count < 4) return Fail(LIST_SHORT);
    for (uint32_t i = 0; i < 4; i++) c->Color[i] = MV1_X_Binary_Float(ps, elements, i);
    MV1_X_Binary_SkipToken(ps);
    return 0;
}

int MV1_X_ReadMeshVertexColors(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_MESH_VERTEX_COLORS* v = static_cast<X_MESH_VERTEX_COLORS*>(data);
    v->ColorNum = ReadCount(ps, model);
    if (!ps->Binary) MV1_X_SkipPastChar(ps, ";,");
    v->Colors = CountedArray<X_INDEXED_COLOR>(ps, model, v->ColorNum, 1,
                                              L"Load XFile : 頂点カラーを格納するメモリ領域の確保に失敗しました\n");
    if (v->Colors == nullptr) return -1;
    for (uint32_t i = 0; i < v->ColorNum; i++) {
        MV1_X_ReadIndexedColor(ps, model, &v->Colors[i]);
        // The separator between colors is optional, so only the current byte is tested. Searching
        // for one instead would run into the next color and swallow its index along with the
        // semicolon behind it.
        if (!ps->Binary && ps->Position < ps->Size && (ps->Data[ps->Position] == ';' || ps->Data[ps->Position] == ',')) {
            MV1_X_SkipPastChar(ps, ";,");
        }
    }
    return 0;
}

int MV1_X_ReadFrameTransformMatrix(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_FRAME_TRANSFORM_MATRIX* f = static_cast<X_FRAME_TRANSFORM_MATRIX*>(data);
    if (!ps->Binary) {
        MV1_X_ReadMatrix4x4(ps, model, f->Matrix);
        // MV1_X_ReadMatrix4x4 has passed one separator already. If a second follows it is passed
        // too, but if the closing brace comes first the position steps back onto it, so that
        // whoever reads the end of the block still finds it.
        if (MV1_X_SkipPastChar(ps, ";,}") == 0 && ps->Data[ps->Position - 1] == '}') ps->Position--;
        return 0;
    }
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    if (!MV1_X_Binary_List(ps, X_TOKEN_FLOAT_LIST, &count, &elements)) {
        return Fail(L"Load XFile : FrameTransformMatrix FloadList\n");
    }
    // Binary files hold the matrix as one list of 16 or as four lists of 4. In the second case
    // this first list has not been skipped, so the loop below reads it again as row 0, and row 2
    // lands at Matrix + 8.
    if (count == 16) {
        for (uint32_t i = 0; i < 16; i++) f->Matrix[i] = MV1_X_Binary_Float(ps, elements, i);
        MV1_X_Binary_SkipToken(ps);
        return 0;
    }
    if (count != 4) {
        Log_AddFormatW(L"Load XFile : FrameTransformMatrix Not 16 ( %d )\n", count);
        return -1;
    }
    for (int row = 0; row < 4; row++) {
        if (ReadFloatRow(ps, f->Matrix + row * 4, row) < 0) return -1;
    }
    return 0;
}

// Succeeds without touching the record or the position, so whatever stands in the block is still
// unread when it returns.
int MV1_X_ReadFrame(X_PARSE_STATE*, X_MODEL*, void*)
{
    return 0;
}

// ---- Animation and skin templates.

int MV1_X_ReadFloatKeys(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_FLOAT_KEYS* k = static_cast<X_FLOAT_KEYS*>(data);
    k->ValueNum = ReadCount(ps, model);
    if (!ps->Binary) MV1_X_SkipPastChar(ps, ";,");
    const wchar_t* allocMessage = L"Load XFile : 浮動小数点リストを格納するメモリ領域の確保に失敗しました\n";
    if (ps->Binary) {
        if (!MV1_X_CountFits(ps, k->ValueNum, 1)) {
            Log_AddFormatW(COUNT_TOO_LARGE, k->ValueNum);
            return -1;
        }
        // The count came as a token of its own, and the values follow in a float list that must
        // hold at least that many.
        return BinaryKeyValues(ps, model, k, k->ValueNum, allocMessage);
    }
    k->Values = CountedArray<float>(ps, model, k->ValueNum, 1, allocMessage);
    if (k->Values == nullptr) return -1;
    for (uint32_t i = 0; i < k->ValueNum; i++) {
        MV1_X_ReadFloat(ps, model, &k->Values[i]);
        // Stops on the separator and does not pass it. The next MV1_X_ReadFloat drops a comma as a
        // leading separator when the state's set includes it, as the standard one does, and the
        // one behind the last value is left to the caller.
        MV1_X_SkipToChar(ps, i + 1 < k->ValueNum ? "," : ";,");
    }
    return 0;
}

// For the text "10;3;0.1,0.2,0.3;;," the time is 10, MV1_X_ReadFloatKeys takes the count and the
// three values and stops on the first semicolon, and the last skip here passes it.
int MV1_X_ReadTimedFloatKeys(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_TIMED_FLOAT_KEYS* t = static_cast<X_TIMED_FLOAT_KEYS*>(data);
    if (!ps->Binary) {
        t->Time = ReadCount(ps, model);
        MV1_X_SkipPastChar(ps, ";,");
        if (MV1_X_ReadFloatKeys(ps, model, &t->KeyValues) < 0) return -1;
        MV1_X_SkipPastChar(ps, ";,");
        return 0;
    }
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    if (!IntList(ps, 2, &count, &elements)) return Fail(LIST_SHORT);
    t->Time = Element(elements, 0);
    uint32_t values = Element(elements, 1);
    // BinaryKeyValues looks for its float list at the current position, so the list with the time
    // and value count has to be passed first.
    MV1_X_Binary_SkipToken(ps);
    return BinaryKeyValues(ps, model, &t->KeyValues, values,
                           L"Load XFile : 浮動小数点キーデータを格納するメモリ領域の確保に失敗しました\n");
}

// In binary the list 4,2,0,16 gives key type 4, 2 keys, and a first key with time 0 and 16 values.
// A float list with those values follows, then an integer list with the second key's time and
// value count, and so on in turn.
int MV1_X_ReadAnimationKey(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_ANIMATION_KEY* k = static_cast<X_ANIMATION_KEY*>(data);
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    if (ps->Binary) {
        if (!IntList(ps, 2, &count, &elements)) return Fail(LIST_SHORT);
        k->KeyType = Element(elements, 0);
        k->KeyNum = Element(elements, 1);
    } else {
        k->KeyType = ReadCount(ps, model);
        MV1_X_SkipToChar(ps, ";,");
        k->KeyNum = ReadCount(ps, model);
        MV1_X_SkipToChar(ps, ";,");
    }
    // A key takes at least its time and value count.
    k->Keys = CountedArray<X_TIMED_FLOAT_KEYS>(ps, model, k->KeyNum, 2,
                                               L"Load XFile : アニメーションキーリストを格納するメモリ領域の確保に失敗しました\n");
    if (k->Keys == nullptr) return -1;
    if (!ps->Binary) {
        for (uint32_t i = 0; i < k->KeyNum; i++) {
            if (MV1_X_ReadTimedFloatKeys(ps, model, &k->Keys[i]) < 0) return -1;
            MV1_X_SkipToChar(ps, ";,");
        }
        return 0;
    }
    // The first key's head follows the key type and count in the same list.
    uint32_t at = 2;
    // MV1_X_ReadTimedFloatKeys cannot serve here, because it expects the time at element 0 of a
    // list and the first key has it at element 2.
    for (uint32_t i = 0; i < k->KeyNum; i++) {
        if (i > 0) {
            if (!IntList(ps, 2, &count, &elements)) return Fail(LIST_SHORT);
            at = 0;
        }
        // This decides for the first key, whose list must have 4 elements. For later keys IntList
        // has already ensured the two that are needed.
        if (count < at + 2) return Fail(LIST_SHORT);
        k->Keys[i].Time = Element(elements, at);
        uint32_t values = Element(elements, at + 1);
        MV1_X_Binary_SkipToken(ps);
        if (BinaryKeyValues(ps, model, &k->Keys[i].KeyValues, values,
                            L"Load XFile : アニメーションキーの浮動小数点値を格納するメモリ領域の確保に失敗しました\n") < 0) {
            return -1;
        }
    }
    // The loop skips the opening list while handling key 0. Without keys it never runs, and the
    // position would stay on a list that has been used up.
    if (k->KeyNum == 0) MV1_X_Binary_SkipToken(ps);
    return 0;
}

int MV1_X_ReadAnimationOption(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_ANIMATION_OPTION* o = static_cast<X_ANIMATION_OPTION*>(data);
    if (ps->Binary) {
        uint32_t count = 0;
        const uint8_t* elements = nullptr;
        if (!IntList(ps, 2, &count, &elements)) return Fail(LIST_SHORT);
        o->OpenClosed = Element(elements, 0);
        o->PositionQuality = Element(elements, 1);
        MV1_X_Binary_SkipToken(ps);
        return 0;
    }
    o->OpenClosed = ReadCount(ps, model);
    MV1_X_SkipToChar(ps, ";,");
    o->PositionQuality = ReadCount(ps, model);
    MV1_X_SkipToChar(ps, ";,");
    return 0;
}

// As with MV1_X_ReadFrame, there is nothing to store, and the position stays where it was.
int MV1_X_ReadAnimation(X_PARSE_STATE*, X_MODEL*, void*)
{
    return 0;
}

int MV1_X_ReadAnimationSet(X_PARSE_STATE*, X_MODEL*, void*)
{
    return 0;
}

int MV1_X_ReadXSkinMeshHeader(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_SKIN_MESH_HEADER* h = static_cast<X_SKIN_MESH_HEADER*>(data);
    // The order of the pointers is the order of the three values in the file, shared by the text
    // and the binary path.
    int16_t* out[3] = {&h->MaxSkinWeightsPerVertex, &h->MaxSkinWeightsPerFace, &h->BoneNum};
    if (!ps->Binary) {
        for (int16_t* value : out) {
            MV1_X_ReadShort(ps, model, value);
            MV1_X_SkipPastChar(ps, ";,");
        }
        return 0;
    }
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    if (!MV1_X_Binary_List(ps, X_TOKEN_INTEGER_LIST, &count, &elements)) {
        return Fail(L"Load XFile : XSkinMeshHeader IntergerList\n");
    }
    if (count != 3) {
        Log_AddFormatW(L"Load XFile : XSkinMeshHeader Not 3 ( %d )\n", count);
        return -1;
    }
    // Binary elements have 32 bits and only the low 16 are kept, so 65540 is stored as 4.
    for (uint32_t i = 0; i < 3; i++) *out[i] = static_cast<int16_t>(Element(elements, i) & 0xFFFF);
    MV1_X_Binary_SkipToken(ps);
    return 0;
}

// In binary the name is followed by an integer list, the weight count and then the vertex indices,
// and by a float list, the weights and then 16 matrix values. For 3 weights the lists have 4 and
// 19 elements.
int MV1_X_ReadSkinWeights(X_PARSE_STATE* ps, X_MODEL* model, void* data)
{
    X_SKIN_WEIGHTS* s = static_cast<X_SKIN_WEIGHTS*>(data);
    if (MV1_X_ReadString(ps, model, &s->TransformNodeName) < 0) return -1;
    uint32_t count = 0;
    const uint8_t* elements = nullptr;
    if (ps->Binary) {
        if (!MV1_X_Binary_List(ps, X_TOKEN_INTEGER_LIST, &count, &elements)) {
            return Fail(L"Load XFile : SkinWeights TargetVertex IntegerList\n");
        }
        // An empty list yields 0 here and is refused by the length check further down, which wants
        // at least the count itself.
        s->WeightNum = count > 0 ? Element(elements, 0) : 0;
    } else {
        MV1_X_SkipPastChar(ps, ";,");
        s->WeightNum = ReadCount(ps, model);
        MV1_X_SkipPastChar(ps, ";,");
    }
    // Each weight takes two values from the file, a vertex index and the weight, so this one check
    // also covers the Weights block allocated next without a check of its own.
    s->VertexIndices = CountedArray<uint32_t>(
        ps, model, s->WeightNum, 2,
        L"Load XFile : スキンメッシュのウエイト値情報のターゲット頂点インデックスを格納するためのメモリ領域の確保に失敗しました\n");
    if (s->VertexIndices == nullptr) return -1;
    s->Weights = ChainAlloc<float>(model, s->WeightNum);
    if (s->Weights == nullptr) {
        return Fail(L"Load XFile : スキンメッシュのウエイト値情報のウエイト値を格納するためのメモリ領域の確保に失敗しました\n");
    }
    if (!ps->Binary) {
        TextList(ps, s->WeightNum, [&](uint32_t i) { s->VertexIndices[i] = ReadCount(ps, model); });
        TextList(ps, s->WeightNum, [&](uint32_t i) { MV1_X_ReadFloat(ps, model, &s->Weights[i]); });
        // The matrix reader passes the first of the two separators that close it, and the line
        // after it passes the second.
        MV1_X_ReadMatrix4x4(ps, model, s->MatrixOffset);
        MV1_X_SkipPastChar(ps, ";,");
        return 0;
    }
    // The sum is made in 64 bits so that the largest 32-bit weight count cannot wrap to 0 and
    // match an empty list.
    if (static_cast<uint64_t>(count) != static_cast<uint64_t>(s->WeightNum) + 1) {
        Log_AddFormatW(L"Load XFile : SkinWeights TargetVertex Not %d ( %d )\n", static_cast<int>(s->WeightNum + 1u),
                       static_cast<int>(count));
        return -1;
    }
    // The indices must be copied before the float list is looked up, because that call replaces
    // both count and elements.
    for (uint32_t i = 0; i < s->WeightNum; i++) s->VertexIndices[i] = Element(elements, i + 1);
    MV1_X_Binary_SkipToken(ps);
    if (!MV1_X_Binary_List(ps, X_TOKEN_FLOAT_LIST, &count, &elements)) {
        return Fail(L"Load XFile : SkinWeights WeightValue FloatList\n");
    }
    if (static_cast<uint64_t>(count) != static_cast<uint64_t>(s->WeightNum) + 16) {
        Log_AddFormatW(L"Load XFile : SkinWeights WeightValue Not %d ( %d )\n", static_cast<int>(s->WeightNum + 16u),
                       static_cast<int>(count));
        return -1;
    }
    for (uint32_t i = 0; i < s->WeightNum; i++) s->Weights[i] = MV1_X_Binary_Float(ps, elements, i);
    // The matrix follows the weights in the same list: with 3 weights it takes elements 3 to 18.
    for (uint32_t i = 0; i < 16; i++) s->MatrixOffset[i] = MV1_X_Binary_Float(ps, elements, s->WeightNum + i);
    MV1_X_Binary_SkipToken(ps);
    return 0;
}

} // namespace Harvo
