// X model building: the parsed object tree turned into an intermediate model
// in five passes over the objects in file order: links between the records,
// animation set lengths, materials, frames, then meshes and animation sets.
// Values keep the file's axes, winding and colour scale. Every index a file
// gives is checked against what it indexes before it reaches the model.
// No state.
// Calls: HvMathMatrix, HvModelLoader0, HvModelMemChain, HvModelReadBuild.
#include "HvModelLoaderX.h"

#include "HvLog.h"
#include "HvMemory.h"
#include "HvUseCLib.h"

#include <cstring>

namespace Harvo {

namespace {

// Alphas from here up count as opaque, so a value that rounding left a hair under 1 does not turn
// a solid material into a blended one in MaterialPass.
const float OPAQUE_ALPHA = 0.9999999f;

// Logs and returns false, so a caller can report and give up in one return statement or at the end
// of an || chain.
bool Fail(const wchar_t* message)
{
    Log_AddFormatW(message);
    return false;
}

// The array belongs to the tree's memory chain, so nothing in this file frees it singly. A count
// of 0 still asks for one element, which lets callers read a null result as a failed allocation
// and nothing else.
template <typename T> T* TreeArray(X_MODEL* model, uint32_t count, const wchar_t* message)
{
    T* array = static_cast<T*>(MV1_MemChainAlloc(sizeof(T) * (count > 0 ? count : 1), &model->Mem, HV_HERE));
    if (array == nullptr) Log_AddFormatW(message);
    return array;
}

// Same contract as TreeArray, but the memory hangs on the read model's chain. Whatever the
// finished model points to must come from here, not from the parsed tree.
template <typename T> T* ModelArray(MV1_READ_MODEL* read, size_t count, const wchar_t* message)
{
    T* array = static_cast<T*>(MV1_MemChainAlloc(sizeof(T) * (count > 0 ? count : 1), &read->MemChain, HV_HERE));
    if (array == nullptr) Log_AddFormatW(message);
    return array;
}

// The records of a type reachable from an object, in an array from the tree's chain.
template <typename T> bool Collect(X_MODEL* model, int type, const X_OBJECT* o, uint32_t* count, T*** array,
                                   const wchar_t* message)
{
    // Two calls do the work: the first only counts, the second only fills. Both must walk the same
    // unchanged tree, or the array would not have the size the second walk needs.
    MV1_X_CollectObjects(type, count, nullptr, o);
    *array = nullptr;
    // Finding none is a success with a null array. A frame without meshes ends with count 0, so
    // callers must loop by the count and never test the pointer.
    if (*count == 0) return true;
    *array = TreeArray<T*>(model, *count, message);
    if (*array == nullptr) return false;
    MV1_X_CollectObjects(type, nullptr, reinterpret_cast<void**>(*array), o);
    return true;
}

// ---- Pass 1: links.

bool LinkMaterialList(X_MODEL* model, X_OBJECT* o)
{
    X_MESH_MATERIAL_LIST* l = static_cast<X_MESH_MATERIAL_LIST*>(o->Data);
    uint32_t count = 0;
    MV1_X_CollectObjects(X_TYPE_MATERIAL, &count, nullptr, o);
    // MeshMaterials later walks Materials up to MaterialNum, the number the file declares, so it
    // has to equal the number of records found. A list that declares 3 materials and holds 2 stops
    // the load here.
    if (count != l->MaterialNum) {
        Log_AddFormatW(L"Load XFile : マテリアルリストのマテリアル数( %d )と実際のマテリアルの数( %d )が違いました\n",
                       l->MaterialNum, count);
        return false;
    }
    // MeshMaterials writes one entry of mesh->Materials per material without a check of its own,
    // so the limit is enforced here.
    if (count > MV1_READ_MAX_MESH_MATERIAL_NUM) {
        Log_AddFormatW(L"Load XFile : メッシュのマテリアルの数( %d )が多すぎます\n", count);
        return false;
    }
    return Collect(model, X_TYPE_MATERIAL, o, &count, &l->Materials,
                   L"Load XFile : メッシュに関連付けられているマテリアルを格納するメモリ領域の確保に失敗しました\n");
}

// Finds the mesh's optional parts, each left null when absent, and rejects those whose counts do
// not match the mesh. The later mesh steps index across these records and rely on that agreement.
bool LinkMesh(X_MODEL* model, X_OBJECT* o)
{
    X_MESH* m = static_cast<X_MESH*>(o->Data);
    m->VertexColors = static_cast<X_MESH_VERTEX_COLORS*>(MV1_X_FindObject(X_TYPE_MESHVERTEXCOLORS, o));
    m->TextureCoords = static_cast<X_MESH_TEXTURE_COORDS*>(MV1_X_FindObject(X_TYPE_MESHTEXTURECOORDS, o));
    m->Normals = static_cast<X_MESH_NORMALS*>(MV1_X_FindObject(X_TYPE_MESHNORMALS, o));
    m->MaterialList = static_cast<X_MESH_MATERIAL_LIST*>(MV1_X_FindObject(X_TYPE_MESHMATERIALLIST, o));
    // MeshFaces uses a corner's vertex index as its UV index too, so there must be exactly one
    // coordinate pair per vertex.
    if (m->TextureCoords != nullptr && m->TextureCoords->CoordNum != m->VertexNum) {
        Log_AddFormatW(L"Load XFile : テクスチャ座標の数( %d )と頂点座標の数( %d )が違いました\n", m->TextureCoords->CoordNum,
                       m->VertexNum);
        return false;
    }
    // Normal faces are looked up by mesh face number, so face i needs its partner i. The number of
    // normals themselves may differ from the number of vertices.
    if (m->Normals != nullptr && m->Normals->FaceNormalNum != m->FaceNum) {
        Log_AddFormatW(L"Load XFile : メッシュリストの面の数( %d )と法線の面の数( %d )が違いました\n", m->FaceNum,
                       m->Normals->FaceNormalNum);
        return false;
    }
    uint32_t count = 0;
    if (!Collect(model, X_TYPE_SKINWEIGHTS, o, &count, &m->SkinWeights,
                 L"Load XFile : スキンウエイトデータを格納するメモリの確保に失敗しました\n")) {
        return false;
    }
    // MeshSkinWeights fills mesh->SkinWeights by position with no further test, so this check
    // keeps that loop within the limit.
    if (count > MV1_READ_MAX_MESH_SKINWEIGHT_NUM) {
        Log_AddFormatW(L"Load XFile : メッシュのスキンウエイトの数( %d )が多すぎます\n", count);
        return false;
    }
    m->SkinWeightNum = count;
    return true;
}

// Gathers the keys of one animation and takes the longest of them as its length. The target frame
// may stay null, and SetPass and BuildAnimSet then pass the animation over.
bool LinkAnimation(X_MODEL* model, X_OBJECT* o)
{
    X_ANIMATION* a = static_cast<X_ANIMATION*>(o->Data);
    if (!Collect(model, X_TYPE_ANIMATIONKEY, o, &a->KeyNum, &a->Keys,
                 L"Load XFile : アニメーションキーアドレス配列を格納するメモリの確保に失敗しました\n")) {
        return false;
    }
    a->Length = 0;
    for (uint32_t i = 0; i < a->KeyNum; i++) {
        X_ANIMATION_KEY* k = a->Keys[i];
        // The last key's time stands for the whole track, which relies on keys being in rising
        // time order. Keys at 0, 10 and 30 give 30, and a track without keys gives 0. With a
        // second track ending at 45 the animation's length becomes 45.
        k->Length = k->KeyNum > 0 ? k->Keys[k->KeyNum - 1].Time : 0;
        if (k->Length > a->Length) a->Length = k->Length;
    }
    a->Frame = static_cast<X_FRAME*>(MV1_X_FindObject(X_TYPE_FRAME, o));
    return true;
}

// Turns parent and child relations of the tree into direct pointers between records. All later
// passes read those pointers, so this one must finish for every object before the next starts.
bool LinkPass(X_MODEL* model)
{
    for (X_OBJECT* o = model->FirstObject; o != nullptr; o = o->NextObject) {
        bool ok = true;
        switch (o->Type) {
        case X_TYPE_MATERIAL: {
            X_MATERIAL* m = static_cast<X_MATERIAL*>(o->Data);
            m->Texture = static_cast<X_TEXTURE_FILENAME*>(MV1_X_FindObject(X_TYPE_TEXTUREFILENAME, o));
            // An empty file name is treated as no texture, so MaterialPass needs only a null test
            // before it uses the name.
            if (m->Texture != nullptr && (m->Texture->FileName == nullptr || m->Texture->FileName[0] == 0)) m->Texture = nullptr;
            break;
        }
        case X_TYPE_MESHMATERIALLIST: ok = LinkMaterialList(model, o); break;
        case X_TYPE_MESH: ok = LinkMesh(model, o); break;
        case X_TYPE_FRAME: {
            X_FRAME* f = static_cast<X_FRAME*>(o->Data);
            f->TransformMatrix = static_cast<X_FRAME_TRANSFORM_MATRIX*>(MV1_X_FindObject(X_TYPE_FRAMETRANSFORMMATRIX, o));
            ok = Collect(model, X_TYPE_MESH, o, &f->MeshNum, &f->Meshes,
                         L"Load XFile : メッシュアドレス配列を格納するメモリの確保に失敗しました\n");
            break;
        }
        case X_TYPE_ANIMATION: ok = LinkAnimation(model, o); break;
        case X_TYPE_SKINWEIGHTS: {
            X_SKIN_WEIGHTS* s = static_cast<X_SKIN_WEIGHTS*>(o->Data);
            // A bone is given by name and can be anywhere in the file, so the whole model is
            // searched and not just this object's children. A missing bone leaves null here and is
            // reported by MeshSkinWeights.
            s->Frame = static_cast<X_FRAME*>(MV1_X_FindObjectByName(X_TYPE_FRAME, s->TransformNodeName, model));
            break;
        }
        default: break;
        }
        if (!ok) return false;
    }
    return true;
}

// ---- Pass 2: animation set lengths.

bool SetPass(X_MODEL* model)
{
    // Kept apart from LinkPass because a set needs the finished Length and Frame of its
    // animations, and these may be linked after the set itself in object order.
    for (X_OBJECT* o = model->FirstObject; o != nullptr; o = o->NextObject) {
        if (o->Type != X_TYPE_ANIMATIONSET) continue;
        X_ANIMATION_SET* s = static_cast<X_ANIMATION_SET*>(o->Data);
        if (!Collect(model, X_TYPE_ANIMATION, o, &s->AnimNum, &s->Anims,
                     L"Load XFile : アニメーションアドレス配列を格納するメモリの確保に失敗しました\n")) {
            return false;
        }
        s->Length = 0;
        for (uint32_t i = 0; i < s->AnimNum; i++) {
            int32_t length = static_cast<int32_t>(s->Anims[i]->Length);
            // Animations without a target frame do not stretch the set. With lengths 30 on a frame
            // and 90 on none, the set lasts 30.
            if (s->Anims[i]->Frame != nullptr && length > s->Length) s->Length = length;
        }
    }
    return true;
}

// ---- Pass 3: materials.

bool MaterialPass(X_MODEL* model, MV1_READ_MODEL* read)
{
    for (X_OBJECT* o = model->FirstObject; o != nullptr; o = o->NextObject) {
        if (o->Type != X_TYPE_MATERIAL) continue;
        X_MATERIAL* x = static_cast<X_MATERIAL*>(o->Data);
        // Runs before the mesh pass, since MeshMaterials copies the ReadMaterial pointer stored at
        // the end of this loop.
        MV1_READ_MATERIAL* m = MV1_ReadModel_AddMaterial(read, o->Name);
        if (m == nullptr) return Fail(L"Load XFile : マテリアルオブジェクトの追加に失敗しました\n");
        if (x->Texture != nullptr) {
            const char* file = x->Texture->FileName;
            MV1_READ_TEXTURE* t = MV1_ReadModel_AddTexture(read, file, file, nullptr, 0, 0.1f, true, false, true, false);
            if (t == nullptr) return Fail(L"Load XFile : テクスチャオブジェクトの追加に失敗しました\n");
            m->DiffuseTextureNum = 1;
            m->DiffuseTextures[0] = t;
        }
        // The X material record has no ambient colour, so it is set to black.
        m->Ambient = VEC4{0.0f, 0.0f, 0.0f, 0.0f};
        // Diffuse alpha stays 1 whatever the file says. Transparency travels in BlendParam
        // instead.
        m->Diffuse = VEC4{x->FaceColor[0], x->FaceColor[1], x->FaceColor[2], 1.0f};
        m->Specular = VEC4{x->SpecularColor[0], x->SpecularColor[1], x->SpecularColor[2], 0.0f};
        m->Emissive = VEC4{x->EmissiveColor[0], x->EmissiveColor[1], x->EmissiveColor[2], 0.0f};
        m->SpecularPower = x->Power;
        // Only a translucent material gets its BlendParam set here. An alpha of 0.2 gives 0.2 *
        // 255 = 51, and values outside 0 to 255 are clamped because the file's alpha is not
        // limited to 0 to 1.
        if (x->FaceColor[3] < OPAQUE_ALPHA) {
            int param = Math_FloatToInt(x->FaceColor[3] * 255.0f);
            m->BlendParam = param < 0 ? 0 : param > 255 ? 255 : param;
        }
        x->ReadMaterial = m;
    }
    return true;
}

// ---- Pass 4: frames.

bool FramePass(X_MODEL* model, MV1_READ_MODEL* read)
{
    const X_OBJECT* root = model->FirstObject;
    for (X_OBJECT* o = model->FirstObject; o != nullptr; o = o->NextObject) {
        // An object without a parent is the root of the tree, which does not become a frame of the
        // model. Its ReadFrame stays unset, and later steps test for that.
        if (o->Type != X_TYPE_FRAME || o->Parent == nullptr) continue;
        X_FRAME* f = static_cast<X_FRAME*>(o->Data);
        MV1_READ_FRAME* parent = nullptr;
        // Frames directly under the root become top-level frames with a null parent. For deeper
        // ones the parent's ReadFrame is already there, because a parent comes before its children
        // in file order.
        if (o->Parent->Type == X_TYPE_FRAME && o->Parent != root) parent = static_cast<X_FRAME*>(o->Parent->Data)->ReadFrame;
        f->ReadFrame = MV1_ReadModel_AddFrame(read, o->Name, parent);
        if (f->ReadFrame == nullptr) return Fail(L"Load XFile : フレームオブジェクトの追加に失敗しました\n");
        // A frame without a transform record gets the identity, so it sits exactly where its
        // parent does.
        if (f->TransformMatrix != nullptr) std::memcpy(f->ReadFrame->Matrix.m, f->TransformMatrix->Matrix, sizeof(MAT4));
        else Mat4IdentityOut(&f->ReadFrame->Matrix);
        for (uint32_t i = 0; i < f->MeshNum; i++) {
            const X_OBJECT* mesh = MV1_X_ObjectOf(f->Meshes[i]);
            // A named mesh gets a frame of its own below the one that holds it, while an unnamed
            // mesh is put straight into the holding frame by BuildMesh. Frame "Body" with mesh
            // "Skin" thus yields two frames, Skin under Body.
            if (mesh->Name[0] == 0) continue;
            f->Meshes[i]->ReadFrame = MV1_ReadModel_AddFrame(read, mesh->Name, f->ReadFrame);
            if (f->Meshes[i]->ReadFrame == nullptr) return Fail(L"Load XFile : フレームオブジェクトの追加に失敗しました\n");
        }
    }
    return true;
}

// ---- Pass 5: meshes.

bool CheckIndices(const uint32_t* indices, uint32_t count, uint32_t limit, const wchar_t* what)
{
    for (uint32_t i = 0; i < count; i++) {
        if (indices[i] < limit) continue;
        Log_AddFormatW(L"Load XFile : %s のインデックス %u が範囲外です( %u 個 )\n", what, indices[i], limit);
        return false;
    }
    return true;
}

// Fills the material table that each face's MaterialIndex points into.
bool MeshMaterials(X_MESH* x, MV1_READ_MODEL* read, MV1_READ_MESH* mesh)
{
    if (x->MaterialList == nullptr) {
        mesh->MaterialNum = 1;
        // A mesh without a material list still needs entry 0, because MeshFaces gives all its
        // faces index 0.
        mesh->Materials[0] = MV1_ReadModel_AddMaterial(read, "Normal");
        return mesh->Materials[0] != nullptr || Fail(L"Load XFile : マテリアルオブジェクトの追加に失敗しました\n");
    }
    mesh->MaterialNum = static_cast<int>(x->MaterialList->MaterialNum);
    // The order of the file's list is kept, so its face indices stay valid as they are.
    for (uint32_t i = 0; i < x->MaterialList->MaterialNum; i++) mesh->Materials[i] = x->MaterialList->Materials[i]->ReadMaterial;
    return true;
}

// Makes one weight record per bone, pairing each vertex index with its weight. FramePass must have
// created all frames first, as a bone can be declared later in the file than the mesh it moves.
bool MeshSkinWeights(X_MESH* x, MV1_READ_MODEL* read, MV1_READ_MESH* mesh)
{
    mesh->SkinWeightNum = static_cast<int>(x->SkinWeightNum);
    for (uint32_t i = 0; i < x->SkinWeightNum; i++) {
        const X_SKIN_WEIGHTS* w = x->SkinWeights[i];
        // A bone that was not found, or that is the root and so has no model frame, fails the
        // load. Animations with the same lack are merely skipped in BuildAnimSet.
        if (w->Frame == nullptr || w->Frame->ReadFrame == nullptr) {
            return Fail(L"Load XFile : スキンウエイトの対象フレームが見つかりませんでした\n");
        }
        if (!CheckIndices(w->VertexIndices, w->WeightNum, x->VertexNum, L"SkinWeights")) return false;
        MV1_READ_SKIN_WEIGHT* s = MV1_ReadModel_AddSkinWeight(read);
        if (s == nullptr) return Fail(L"Load XFile : スキニングメッシュウエイト情報を格納するメモリ領域の確保に失敗しました\n");
        mesh->SkinWeights[i] = s;
        std::memcpy(s->ModelLocalMatrix.m, w->MatrixOffset, sizeof(MAT4));
        // The target is stored as the frame's index in the model, not as a pointer.
        s->TargetFrame = w->Frame->ReadFrame->Index;
        s->DataNum = static_cast<int>(w->WeightNum);
        s->Data = ModelArray<MV1_READ_SKIN_WEIGHT_ONE>(read, w->WeightNum,
                                                      L"Load XFile : スキニングメッシュウエイト値を格納するメモリ領域の確保に失敗しました\n");
        if (s->Data == nullptr) return false;
        for (uint32_t j = 0; j < w->WeightNum; j++) s->Data[j] = MV1_READ_SKIN_WEIGHT_ONE{static_cast<int>(w->VertexIndices[j]), w->Weights[j]};
    }
    return true;
}

// Copies positions, normals and texture coordinates unchanged and in file order, so the file's
// indices keep their meaning in the model.
bool MeshArrays(X_MESH* x, MV1_READ_MODEL* read, MV1_READ_MESH* mesh)
{
    mesh->PositionNum = static_cast<int>(x->VertexNum);
    mesh->Positions = ModelArray<VEC3>(read, x->VertexNum, L"Load XFile : 頂点座標を格納するメモリの確保に失敗しました\n");
    if (mesh->Positions == nullptr) return false;
    // A plain block copy works because VEC3 is laid out as the three consecutive floats the reader
    // stored per vertex.
    std::memcpy(mesh->Positions, x->Vertices, sizeof(VEC3) * x->VertexNum);
    if (x->Normals != nullptr) {
        mesh->NormalNum = static_cast<int>(x->Normals->NormalNum);
        mesh->Normals = ModelArray<VEC3>(read, x->Normals->NormalNum, L"Load XFile : 法線を格納するメモリの確保に失敗しました\n");
        if (mesh->Normals == nullptr) return false;
        std::memcpy(mesh->Normals, x->Normals->Normals, sizeof(VEC3) * x->Normals->NormalNum);
    }
    if (x->TextureCoords != nullptr) {
        uint32_t n = x->TextureCoords->CoordNum;
        mesh->UVNum[0] = static_cast<int>(n);
        mesh->UVs[0] = ModelArray<VEC4>(read, n, L"Load XFile : ＵＶ座標を格納するメモリの確保に失敗しました\n");
        if (mesh->UVs[0] == nullptr) return false;
        for (uint32_t i = 0; i < n; i++) {
            // A file pair is widened to four components: (0.25, 0.5) becomes (0.25, 0.5, 0, 0).
            mesh->UVs[0][i] = VEC4{x->TextureCoords->Coords[i * 2], x->TextureCoords->Coords[i * 2 + 1], 0.0f, 0.0f};
        }
    }
    return true;
}

// Works in two rounds. The first checks every face and finds the widest one, the second writes
// without further checks on vertex and normal indices.
bool MeshFaces(X_MESH* x, MV1_READ_MODEL* read, MV1_READ_MESH* mesh)
{
    // Four corners per face is the minimum width. Faces with 3, 4 and 6 corners raise it to 6 for
    // the whole mesh.
    uint32_t capacity = 4;
    for (uint32_t i = 0; i < x->FaceNum; i++) {
        const X_MESH_FACE* f = &x->Faces[i];
        if (!CheckIndices(MV1_X_FaceIndices(f), f->IndexNum, x->VertexNum, L"Mesh")) return false;
        if (x->Normals != nullptr) {
            const X_MESH_FACE* n = &x->Normals->FaceNormals[i];
            // Corner j of the normal face belongs to corner j of the mesh face, and the second
            // round reads both with the same j, so their corner counts must agree.
            if (n->IndexNum != f->IndexNum) return Fail(L"Load XFile : 法線の面の頂点数がメッシュの面と違いました\n");
            if (!CheckIndices(MV1_X_FaceIndices(n), n->IndexNum, x->Normals->NormalNum, L"MeshNormals")) return false;
        }
        if (f->IndexNum > capacity) capacity = f->IndexNum;
    }
    if (MV1_ReadModel_SetupMeshFaces(read, mesh, static_cast<int>(x->FaceNum), 4) < 0) {
        return Fail(L"Load XFile : 面情報を格納するメモリ領域の確保に失敗しました\n");
    }
    // A wider face widens every face's index lists; one enlargement to the widest gives the same lists.
    if (capacity > 4 && MV1_ReadModel_SetupMeshFaces(read, mesh, static_cast<int>(x->FaceNum), static_cast<int>(capacity)) < 0) {
        return Fail(L"Load XFile : 面情報を格納するメモリ領域の再確保に失敗しました\n");
    }
    const X_MESH_MATERIAL_LIST* list = x->MaterialList;
    // The per-face table is used only when it has exactly one entry per face. With 12 faces and a
    // table of 1 entry, all faces take material 0.
    bool perFace = list != nullptr && list->FaceIndexNum == x->FaceNum;
    for (uint32_t i = 0; i < x->FaceNum; i++) {
        const X_MESH_FACE* f = &x->Faces[i];
        MV1_READ_FACE* face = &mesh->Faces[i];
        face->IndexNum = static_cast<int>(f->IndexNum);
        face->MaterialIndex = perFace ? static_cast<int>(list->FaceIndices[i]) : 0;
        const uint32_t* indices = MV1_X_FaceIndices(f);
        const uint32_t* normals = x->Normals != nullptr ? MV1_X_FaceIndices(&x->Normals->FaceNormals[i]) : nullptr;
        for (uint32_t j = 0; j < f->IndexNum; j++) {
            face->VertexIndex[j] = static_cast<int>(indices[j]);
            // Texture coordinates are stored per vertex in an X file, so the vertex index serves
            // for both. It is written even when the mesh has no coordinates.
            face->UVIndex[0][j] = static_cast<int>(indices[j]);
            if (normals != nullptr) face->NormalIndex[j] = static_cast<int>(normals[j]);
        }
    }
    return true;
}

// The file assigns colours to vertices, while the model wants a colour index per face corner. A
// map from each vertex to the corners using it is built by counting, so each colour reaches its
// corners without a search over all faces. It writes into mesh->Faces and trusts the vertex
// indices, so it must follow MeshFaces.
bool MeshColours(X_MESH* x, MV1_READ_MODEL* read, MV1_READ_MESH* mesh)
{
    const X_MESH_VERTEX_COLORS* colours = x->VertexColors;
    if (colours == nullptr) return true;
    // Checked before the map is allocated, so a bad index needs no clean-up, and the map can later
    // be addressed by colour index directly.
    for (uint32_t k = 0; k < colours->ColorNum; k++) {
        if (!CheckIndices(&colours->Colors[k].Index, 1, x->VertexNum, L"MeshVertexColors")) return false;
    }
    // The extra white for corners without a colour of their own counts as a colour of the mesh.
    mesh->VertexColorNum = static_cast<int>(colours->ColorNum) + 1;
    mesh->VertexColors = ModelArray<VEC4>(read, static_cast<size_t>(colours->ColorNum) + 1,
                                          L"Load XFile : 頂点カラーを格納するメモリの確保に失敗しました\n");
    if (mesh->VertexColors == nullptr) return false;
    // The white entry sits behind the file's colours, at index ColorNum.
    mesh->VertexColors[colours->ColorNum] = VEC4{1.0f, 1.0f, 1.0f, 1.0f};
    size_t corners = 0;
    for (uint32_t i = 0; i < x->FaceNum; i++) corners += x->Faces[i].IndexNum;
    // Per vertex (corner count, first slot), then per corner (face, corner).
    int* map = static_cast<int*>(Memory_AllocZero(sizeof(int) * (2 * static_cast<size_t>(x->VertexNum) + 2 * corners + 1), HV_HERE));
    if (map == nullptr) return Fail(L"Load XFile : メッシュが使用している頂点のマップを格納するメモリ領域の確保に失敗しました\n");
    // The corner pairs start right after the two ints kept for each vertex.
    int* slots = map + 2 * static_cast<size_t>(x->VertexNum);
    for (uint32_t i = 0; i < x->FaceNum; i++) {
        const uint32_t* indices = MV1_X_FaceIndices(&x->Faces[i]);
        for (uint32_t j = 0; j < x->Faces[i].IndexNum; j++) {
            // First sweep: count the corners of each vertex and point every corner at the white
            // entry until a colour claims it.
            map[indices[j] * 2]++;
            mesh->Faces[i].VertexColorIndex[j] = static_cast<int>(colours->ColorNum);
        }
    }
    // Running sum that gives each vertex its own stretch of slots. Faces (0,1,2) and (0,2,3) give
    // counts 2, 1, 2, 1 and first slots 0, 2, 3, 5. The count goes back to 0 so that the next
    // sweep can use it as a fill position.
    int first = 0;
    for (uint32_t v = 0; v < x->VertexNum; v++) {
        map[v * 2 + 1] = first;
        first += map[v * 2];
        map[v * 2] = 0;
    }
    for (uint32_t i = 0; i < x->FaceNum; i++) {
        const uint32_t* indices = MV1_X_FaceIndices(&x->Faces[i]);
        for (uint32_t j = 0; j < x->Faces[i].IndexNum; j++) {
            int* entry = map + indices[j] * 2;
            // Takes the vertex's next free slot and advances its count, which ends at the full
            // corner count again. In the example vertex 2 fills slots 3 and 4 with (0,2) and
            // (1,1).
            int* slot = slots + 2 * static_cast<size_t>(entry[1] + entry[0]++);
            slot[0] = static_cast<int>(i);
            slot[1] = static_cast<int>(j);
        }
    }
    for (uint32_t k = 0; k < colours->ColorNum; k++) {
        const X_INDEXED_COLOR* c = &colours->Colors[k];
        mesh->VertexColors[k] = VEC4{c->Color[0], c->Color[1], c->Color[2], c->Color[3]};
        const int* entry = map + c->Index * 2;
        // A vertex no face uses has count 0 and is passed over. If two colours name the same
        // vertex, the later one in the file wins, as it overwrites the index.
        for (int s = 0; s < entry[0]; s++) {
            const int* slot = slots + 2 * static_cast<size_t>(entry[1] + s);
            mesh->Faces[slot[0]].VertexColorIndex[slot[1]] = static_cast<int>(k);
        }
    }
    Memory_Free(map);
    return true;
}

// Adds one mesh to the model under the right frame and fills it step by step.
bool BuildMesh(X_MESH* x, MV1_READ_FRAME* frameOfFrame, MV1_READ_MODEL* read)
{
    if (x->Built) return true;
    // Marked before the work starts, which is enough because any failure below ends the whole
    // load.
    x->Built = 1;
    MV1_READ_FRAME* frame = x->ReadFrame != nullptr ? x->ReadFrame : frameOfFrame;
    // Happens for meshes held directly by the root, which has no model frame and gives its meshes
    // none in FramePass. Such a mesh gets a top-level frame under its own name, or "Mesh" if it
    // has none.
    if (frame == nullptr) {
        const X_OBJECT* o = MV1_X_ObjectOf(x);
        frame = MV1_ReadModel_AddFrame(read, o->Name[0] != 0 ? o->Name : "Mesh", nullptr);
        if (frame == nullptr) return Fail(L"Load XFile : フレームオブジェクトの追加に失敗しました\n");
        x->ReadFrame = frame;
    }
    MV1_READ_MESH* mesh = MV1_ReadModel_AddMesh(read, frame);
    if (mesh == nullptr) return Fail(L"Load XFile : メッシュオブジェクトの追加に失敗しました\n");
    // The chain stops at the first step that fails. MeshColours comes last because it needs the
    // faces set up by MeshFaces.
    return MeshMaterials(x, read, mesh) && MeshSkinWeights(x, read, mesh) && MeshArrays(x, read, mesh) &&
           MeshFaces(x, read, mesh) && MeshColours(x, read, mesh);
}

// ---- Pass 5: animation sets.

struct X_KEY_KIND {
    uint8_t Type;
    uint8_t DataType;
    uint32_t Values; // floats read from each file key
    uint32_t Floats; // floats of one key value
};

// Maps the file's key type number to the model's key format. Matrix keys have 16 floats in the
// file and 12 in the model, and all numbers other than 1 to 4 are read as rotations.
X_KEY_KIND KeyKind(uint32_t keyType)
{
    switch (keyType) {
    case 1: return {MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_SCALE, 3, 3};
    case 2: return {MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, 3, 3};
    case 3:
    case 4: return {MV1_ANIMKEY_TYPE_MATRIX4X4C, MV1_ANIMKEY_DATATYPE_MATRIX4X4C, 16, 12};
    default: return {MV1_ANIMKEY_TYPE_QUATERNION_X, MV1_ANIMKEY_DATATYPE_ROTATE, 4, 4};
    }
}

bool BuildKeySet(const X_ANIMATION_KEY* k, MV1_READ_ANIM* anim, MV1_READ_MODEL* read)
{
    MV1_READ_KEYSET* keys = MV1_ReadModel_AddKeySet(read, anim);
    if (keys == nullptr) return Fail(L"Load XFile : アニメーションキーセットオブジェクトの追加に失敗しました\n");
    X_KEY_KIND kind = KeyKind(k->KeyType);
    keys->Type = kind.Type;
    keys->DataType = kind.DataType;
    keys->TotalTime = static_cast<float>(k->Length);
    keys->Num = static_cast<int>(k->KeyNum);
    // One block holds all values followed by all times. Ten rotation keys take 16 bytes each plus
    // 4 for the time, 200 bytes in total, with the times starting at byte 160.
    size_t valueBytes = sizeof(float) * kind.Floats;
    size_t blockBytes = (valueBytes + sizeof(float)) * k->KeyNum;
    uint8_t* block = ModelArray<uint8_t>(read, blockBytes, L"Load XFile : アニメーションキーを格納するメモリ領域の確保に失敗しました\n");
    if (block == nullptr) return false;
    // Running total of key bytes over all key sets of the model.
    read->KeyDataSize += static_cast<int>(blockBytes);
    float* values = reinterpret_cast<float*>(block);
    keys->KeyData = values;
    keys->KeyTime = reinterpret_cast<float*>(block + valueBytes * k->KeyNum);
    for (uint32_t n = 0; n < k->KeyNum; n++) {
        const X_FLOAT_KEYS* v = &k->Keys[n].KeyValues;
        // The copies below read a fixed number of floats, so a shorter key would be read past its
        // end. Surplus values are ignored.
        if (v->ValueNum < kind.Values) {
            Log_AddFormatW(L"Load XFile : アニメーションキーの値の数( %d )が足りません\n", v->ValueNum);
            return false;
        }
        keys->KeyTime[n] = static_cast<float>(k->Keys[n].Time);
        float* out = values + static_cast<size_t>(n) * kind.Floats;
        const float* in = v->Values;
        if (kind.Type == MV1_ANIMKEY_TYPE_QUATERNION_X) {
            // The file stores w first.
            out[0] = in[1];
            out[1] = in[2];
            out[2] = in[3];
            out[3] = in[0];
        } else if (kind.Type == MV1_ANIMKEY_TYPE_VECTOR) {
            std::memcpy(out, in, sizeof(float) * 3);
        } else {
            // Keeps the first three floats of each row and drops the fourth: inputs 0 to 2 go to
            // outputs 0 to 2, inputs 4 to 6 to 3 to 5, and inputs 12 to 14 to 9 to 11.
            for (int row = 0; row < 4; row++) std::memcpy(out + row * 3, in + row * 4, sizeof(float) * 3);
        }
    }
    return true;
}

// Needs the set length from SetPass and the frame indices from FramePass.
bool BuildAnimSet(X_OBJECT* o, MV1_READ_MODEL* read)
{
    X_ANIMATION_SET* s = static_cast<X_ANIMATION_SET*>(o->Data);
    MV1_READ_ANIMSET* set = MV1_ReadModel_AddAnimSet(read, o->Name);
    if (set == nullptr) return Fail(L"Load XFile : アニメーションセットオブジェクトの追加に失敗しました\n");
    set->StartTime = 0.0f;
    set->MaxTime = static_cast<float>(s->Length);
    for (uint32_t i = 0; i < s->AnimNum; i++) {
        const X_ANIMATION* a = s->Anims[i];
        // The file's root is no frame of the model: an animation of it has nothing to move.
        if (a->Frame == nullptr || a->Frame->ReadFrame == nullptr) continue;
        MV1_READ_ANIM* anim = MV1_ReadModel_AddAnim(read, set);
        if (anim == nullptr) return Fail(L"Load XFile : アニメーションオブジェクトの追加に失敗しました\n");
        anim->TargetFrameIndex = a->Frame->ReadFrame->Index;
        anim->MaxTime = static_cast<float>(a->Length);
        for (uint32_t k = 0; k < a->KeyNum; k++) {
            if (!BuildKeySet(a->Keys[k], anim, read)) return false;
        }
    }
    return true;
}

bool MeshAndAnimPass(X_MODEL* model, MV1_READ_MODEL* read)
{
    // Frames and materials are complete by now, so meshes and animation sets can refer to any of
    // them whatever their place in the file.
    for (X_OBJECT* o = model->FirstObject; o != nullptr; o = o->NextObject) {
        if (o->Type == X_TYPE_ANIMATIONSET && !BuildAnimSet(o, read)) return false;
        if (o->Type != X_TYPE_FRAME) continue;
        // The root is visited here as well, with a null ReadFrame, so meshes placed outside any
        // frame still reach BuildMesh.
        X_FRAME* f = static_cast<X_FRAME*>(o->Data);
        for (uint32_t i = 0; i < f->MeshNum; i++) {
            if (!BuildMesh(f->Meshes[i], f->ReadFrame, read)) return false;
        }
    }
    return true;
}

} // namespace

int MV1_X_BuildReadModel(X_MODEL* model, MV1_READ_MODEL* read)
{
    // A tree without objects is a failure, not an empty model.
    if (model == nullptr || model->FirstObject == nullptr) return -1;
    // The order is fixed, as each pass uses what the earlier ones stored, and the first failure
    // skips the rest. What was already added to the read model is not undone here, so after -1 its
    // content is incomplete.
    bool ok = LinkPass(model) && SetPass(model) && MaterialPass(model, read) && FramePass(model, read) &&
              MeshAndAnimPass(model, read);
    return ok ? 0 : -1;
}

} // namespace Harvo
