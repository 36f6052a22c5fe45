// X writer: a model saved as a text X file (version 0303, 32-bit floats):
// its materials as the model holds them, the frame tree of its base with
// transforms, each frame's meshes merged into one X mesh with normals, UVs,
// material list and skin weights, and the animation sets of the model or of
// another model sampled into matrix keys through an attachment. The text is
// made in memory and written at the end, also when a later step fails.
// No state.
// Calls: HvFile, HvModel, HvModelAnim, HvModelBase, HvModelFrame.
#include "HvModel.h"

#include "HvChar.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvMemory.h"
#include "HvString.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace Harvo {

namespace {

// Builds the X text in one growing buffer that the step functions pass along, then hands it to the
// file in one write. MV1WriteXFileW runs the steps in order: materials, the frame walk, which
// passes frames with meshes to PutMesh and PutSkin, then the animation sets. Blocks refer to each
// other by name, so materials, frames, bones and animation targets go through FileName and are
// spelled alike on both sides. ForEachVertex and ForEachFace fix one merged order per frame,
// shared by positions, normals, UVs, faces and weights. A failed buffer growth sticks in the text
// and is reported only by WriteText.
const int NAME_BYTES = 1024;
// FileName cuts every name to this many bytes, so a formatted line holding one name stays far
// below LINE_BYTES.
const int NAME_KEEP = 511;
const int LINE_BYTES = 4096;
// The deepest indentation PutFrames lets a frame's blocks reach; Put itself sets no limit on tabs.
const int MAX_TABS = 511;
const int WALK_STACK = 1024;

// The file's text, growing as it is made; Failed once memory ran out.
struct X_TEXT {
    // Owned by the text, null until the first Reserve and released by MV1WriteXFileW. It has no
    // terminating zero, so Size alone tells where the text ends.
    char* Data;
    size_t Size;
    size_t Capacity;
    bool Failed;
};

// Makes room for more bytes, at least doubling the buffer so that many small Puts cost few copies.
// The 17-character header line asks for 34 bytes and gets max(0, 34 + 4096) = 4130. Once an
// allocation fails, later calls return false at once, so no text is added after a gap.
bool Reserve(X_TEXT* t, size_t more)
{
    if (t->Failed) return false;
    if (t->Size + more <= t->Capacity) return true;
    size_t capacity = std::max(t->Capacity * 2, t->Size + more + 4096);
    char* grown = static_cast<char*>(Memory_Alloc(capacity, HV_HERE));
    if (grown == nullptr) {
        t->Failed = true;
        return false;
    }
    // A fresh text has a null Data, so the copy runs only when there is something to keep.
    if (t->Size > 0) std::memcpy(grown, t->Data, t->Size);
    Memory_Free(t->Data);
    t->Data = grown;
    t->Capacity = capacity;
    return true;
}

// Appends tabs, then the formatted text with every line feed written as carriage return and line feed.
void Put(X_TEXT* t, int tabs, const char* format, ...)
{
    char line[LINE_BYTES];
    va_list args;
    va_start(args, format);
    String_FormatBoundedVa(line, sizeof line, format, args);
    va_end(args);
    size_t length = std::strlen(line);
    // Reserves for the worst case, in which every character is a line feed and takes two bytes, so
    // the loops below can store without checks.
    if (!Reserve(t, static_cast<size_t>(tabs) + length * 2)) return;
    for (int i = 0; i < tabs; i++) t->Data[t->Size++] = '\t';
    for (size_t i = 0; i < length; i++) {
        if (line[i] == '\n') t->Data[t->Size++] = '\r';
        t->Data[t->Size++] = line[i];
    }
}

// A name in code page 932 for the file; spaces and colons become underscores unless keep is set.
const char* FileName(const wchar_t* name, char* out, bool keepSpaces = false)
{
    out[0] = 0;
    if (name != nullptr) CharCode_ConvertString(name, -1, CharCode_GetWCharCode(), out, NAME_BYTES, CHAR_CODE_CP932);
    out[NAME_KEEP] = 0;
    for (char* c = out; *c != 0 && !keepSpaces; c++) {
        // Testing single bytes is enough: the second byte of a two-byte character in code page 932
        // is 0x40 or higher, so it never equals a space or a colon.
        if (*c == ' ' || *c == ':') *c = '_';
    }
    return out;
}

// Both the material definitions and the material lists of the meshes take their names here, so the
// references match. An unnamed material is numbered by its place in base->Material, such as
// Material_007 for index 7, hence m must point into that array.
const char* MaterialName(const MV1_BASE_MODEL* base, const MV1_BASE_MATERIAL* m, char* out)
{
    FileName(m->NameW, out);
    if (out[0] == 0) String_FormatBounded(out, NAME_BYTES, "Material_%03d", static_cast<int>(m - base->Material));
    return out;
}

// The matrix for row vectors: the transpose completed by a last column of 0, 0, 0, 1.
void PutMatrix(X_TEXT* t, int tabs, const MATRIX4X4CT_F& m, const char* end)
{
    for (int c = 0; c < 4; c++) {
        double w = c == 3 ? 1.0 : 0.0;
        Put(t, tabs, "%f,%f,%f,%f%s", static_cast<double>(m.m[0][c]), static_cast<double>(m.m[1][c]),
            static_cast<double>(m.m[2][c]), w, c < 3 ? ",\n" : end);
    }
}

void PutMaterials(X_TEXT* t, const MV1_INST_MODEL* model)
{
    const MV1_BASE_MODEL* base = model->Base;
    char name[NAME_BYTES];
    for (int i = 0; i < base->MaterialNum; i++) {
        // Colours and textures come from the instance, so changes made to the loaded model are
        // saved; only the name comes from the base.
        const MV1_INST_MATERIAL* m = &model->Materials[i];
        Put(t, 0, "Material %s {\n", MaterialName(base, &base->Material[i], name));
        // The fourth colour value is the blend parameter scaled from 0..255 to 0..1, so 255 gives
        // 1.0 and 51 gives 0.2.
        Put(t, 0, "\t%f;%f;%f;%f;;\n", static_cast<double>(m->Diffuse.r), static_cast<double>(m->Diffuse.g),
            static_cast<double>(m->Diffuse.b), m->BlendParam / 255.0);
        Put(t, 0, "\t%f;\n", static_cast<double>(m->SpecularPower));
        Put(t, 0, "\t%f;%f;%f;;\n", static_cast<double>(m->Specular.r), static_cast<double>(m->Specular.g),
            static_cast<double>(m->Specular.b));
        Put(t, 0, "\t%f;%f;%f;;\n", static_cast<double>(m->Emissive.r), static_cast<double>(m->Emissive.g),
            static_cast<double>(m->Emissive.b));
        // Only the first diffuse layer is written; a missing layer or an index outside the texture
        // table leaves the TextureFilename block out.
        int texture = m->DiffuseLayerNum > 0 ? m->DiffuseLayer[0].Texture : -1;
        if (texture >= 0 && texture < base->TextureNum) {
            // The path keeps its spaces and colons, since it is a quoted string and must still
            // name the file. Reusing name is fine here because the material's name is already in
            // the text.
            Put(t, 0, "\tTextureFilename {\n\t\t\"%s\";\n\t}\n", FileName(model->Textures[texture].ColorFilePathW, name, true));
        }
        Put(t, 0, "}\n");
    }
}

// ---- Meshes.

int FrameVertexNum(const MV1_BASE_FRAME* f)
{
    int n = 0;
    for (int i = 0; i < f->MeshNum; i++) n += f->Mesh[i].VertexNum;
    return n;
}

int FrameFaceNum(const MV1_BASE_FRAME* f)
{
    int n = 0;
    for (int i = 0; i < f->MeshNum; i++) n += f->Mesh[i].FaceNum;
    return n;
}

// Calls visit(mesh index, vertex, last) for every vertex of the frame's meshes in merged order.
template <typename VISIT> void ForEachVertex(const MV1_BASE_FRAME* f, VISIT visit)
{
    int total = FrameVertexNum(f);
    int n = 0;
    for (int i = 0; i < f->MeshNum; i++) {
        for (int v = 0; v < f->Mesh[i].VertexNum; v++, n++) visit(i, MV1_MeshVertex(&f->Mesh[i], v), n + 1 == total);
    }
}

// Calls visit(mesh index, face, shift, last) for every face, with the shift of its mesh's vertices.
template <typename VISIT> void ForEachFace(const MV1_BASE_FRAME* f, VISIT visit)
{
    int total = FrameFaceNum(f);
    int n = 0, shift = 0;
    for (int i = 0; i < f->MeshNum; i++) {
        for (int k = 0; k < f->Mesh[i].FaceNum; k++, n++) visit(i, &f->Mesh[i].Face[k], shift, n + 1 == total);
        shift += f->Mesh[i].VertexNum;
    }
}

// List items are parted by a comma and the last one is closed by a semicolon.
const char* Separator(bool last)
{
    return last ? ";\n" : ",\n";
}

// PutMesh writes this list twice, for the mesh and for its normals. The same indices fit both
// because normals are written one per merged vertex, in the same order as the positions.
void PutFaces(X_TEXT* t, int tabs, const MV1_BASE_FRAME* f)
{
    Put(t, tabs, "%d;\n", FrameFaceNum(f));
    ForEachFace(f, [&](int, const MV1_MESH_FACE* face, int shift, bool last) {
        Put(t, tabs, "3;%d,%d,%d;%s", static_cast<int>(face->VertexIndex[0]) + shift,
            static_cast<int>(face->VertexIndex[1]) + shift, static_cast<int>(face->VertexIndex[2]) + shift, Separator(last));
    });
}

// A vertex with a bad position index yields the origin instead of being skipped, which would shift
// every later index and break the written count.
VEC3 PositionOf(const MV1_BASE_FRAME* f, const MV1_MESH_VERTEX* v)
{
    if (v->PositionIndex < 0 || v->PositionIndex >= f->PositionNum) return VEC3{0.0f, 0.0f, 0.0f};
    return MV1_FramePosition(f, v->PositionIndex)->Position;
}

// As with positions, a bad index gives a zero normal so that the number of normals stays equal to
// the number of vertices.
VEC3 NormalOf(const MV1_BASE_FRAME* f, const MV1_MESH_VERTEX* v)
{
    if (v->NormalIndex < 0 || v->NormalIndex >= f->NormalNum) return VEC3{0.0f, 0.0f, 0.0f};
    return f->Normal[v->NormalIndex].Normal;
}

void PutVec3(X_TEXT* t, int tabs, const VEC3& v, bool last)
{
    Put(t, tabs, "%f;%f;%f;%s", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z), Separator(last));
}

// The pairs (merged vertex, weight) of skin bone b; returns their count.
int GatherWeights(const MV1_BASE_FRAME* f, int b, int* vertices, float* weights)
{
    int n = 0, merged = 0;
    ForEachVertex(f, [&](int, const MV1_MESH_VERTEX* v, bool) {
        if (v->PositionIndex >= 0 && v->PositionIndex < f->PositionNum) {
            const MV1_SKINBONE_BLEND* blend = MV1_PositionBlend(MV1_FramePosition(f, v->PositionIndex));
            // A blend list ends at bone index -1 or after MaxBoneBlendNum entries, whichever comes
            // first.
            for (int s = 0; s < f->MaxBoneBlendNum && blend[s].BoneIndex != -1; s++) {
                if (blend[s].BoneIndex != b) continue;
                if (blend[s].BoneWeight != 0.0f) {
                    vertices[n] = merged;
                    weights[n++] = blend[s].BoneWeight;
                }
                // Leaves after the first entry for the bone, even one of zero weight, which keeps
                // n within the arrays.
                break;
            }
        }
        // Counted also for vertices without a valid position, since PutMesh writes those too.
        merged++;
    });
    return n;
}

// Writes the skin header and one SkinWeights block per bone, inside the mesh block PutMesh has
// open. False means the work arrays could not be allocated.
bool PutSkin(X_TEXT* t, int d, const MV1_BASE_FRAME* f, const MV1_BASE_MODEL* base)
{
    Put(t, d + 1, "XSkinMeshHeader {\n");
    Put(t, d + 2, "%d;\n", f->MaxBoneBlendNum);
    // A face has three vertices, so it can meet at most three times as many bones as one vertex: 4
    // per vertex gives 12.
    Put(t, d + 2, "%d;\n", 3 * f->MaxBoneBlendNum);
    Put(t, d + 2, "%d;\n", f->SkinBoneNum);
    Put(t, d + 1, "}\n");
    int total = FrameVertexNum(f);
    // The extra element keeps the request above zero bytes for a frame without vertices.
    int* vertices = static_cast<int*>(Memory_Alloc(sizeof(int) * static_cast<size_t>(total + 1), HV_HERE));
    float* weights = static_cast<float*>(Memory_Alloc(sizeof(float) * static_cast<size_t>(total + 1), HV_HERE));
    bool ok = vertices != nullptr && weights != nullptr;
    char name[NAME_BYTES];
    for (int b = 0; ok && b < f->SkinBoneNum; b++) {
        const MV1_BASE_SKIN_BONE* bone = f->SkinBone[b];
        int n = GatherWeights(f, b, vertices, weights);
        bool known = bone->BoneFrame >= 0 && bone->BoneFrame < base->FrameNum;
        Put(t, d + 1, "SkinWeights {\n");
        // The bone is named after its frame by the same conversion PutFrames uses; a frame index
        // out of range gives an empty name.
        Put(t, d + 2, "\"%s\";\n", known ? FileName(base->Frame[bone->BoneFrame].NameW, name) : "");
        Put(t, d + 2, "%d;\n", n);
        // The last number gets no line feed, so the semicolon written next closes the list on the
        // same line. For a bone without weights that semicolon stands alone.
        for (int i = 0; i < n; i++) Put(t, d + 2, "%d%s", vertices[i], i + 1 < n ? ",\n" : "");
        Put(t, 0, ";\n");
        for (int i = 0; i < n; i++) Put(t, d + 2, "%f%s", static_cast<double>(weights[i]), i + 1 < n ? ",\n" : "");
        Put(t, 0, ";\n");
        PutMatrix(t, d + 2, bone->ModelLocalMatrix, ";;\n");
        Put(t, d + 1, "}\n");
    }
    Memory_Free(vertices);
    Memory_Free(weights);
    return ok;
}

// Merges the frame's meshes into one Mesh block at depth d. Every list with one entry per vertex
// has the same total and order, so a merged index means the same vertex in each of them.
bool PutMesh(X_TEXT* t, int d, const MV1_BASE_FRAME* f, const MV1_BASE_MODEL* base)
{
    int total = FrameVertexNum(f);
    Put(t, d, "Mesh {\n");
    Put(t, d + 1, "%d;\n", total);
    ForEachVertex(f, [&](int, const MV1_MESH_VERTEX* v, bool last) { PutVec3(t, d + 1, PositionOf(f, v), last); });
    PutFaces(t, d + 1, f);
    Put(t, d + 1, "MeshNormals {\n");
    Put(t, d + 2, "%d;\n", total);
    ForEachVertex(f, [&](int, const MV1_MESH_VERTEX* v, bool last) { PutVec3(t, d + 2, NormalOf(f, v), last); });
    PutFaces(t, d + 2, f);
    Put(t, d + 1, "}\n");
    Put(t, d + 1, "MeshTextureCoords {\n");
    Put(t, d + 2, "%d;\n", total);
    ForEachVertex(f, [&](int mesh, const MV1_MESH_VERTEX* v, bool last) {
        // Meshes merged into one frame can differ in having UVs; those without any write 0, 0, and
        // their uv pointer is never read.
        bool hasUV = f->Mesh[mesh].UVSetUnitNum > 0;
        const float* uv = MV1_VertexUV(const_cast<MV1_MESH_VERTEX*>(v));
        Put(t, d + 2, "%f;%f;%s", hasUV ? static_cast<double>(uv[0]) : 0.0, hasUV ? static_cast<double>(uv[1]) : 0.0,
            Separator(last));
    });
    Put(t, d + 1, "}\n");
    Put(t, d + 1, "MeshMaterialList {\n");
    // The list has one material entry per source mesh, so a face's material number is simply its
    // mesh index. Meshes that share a material repeat its name.
    Put(t, d + 2, "%d;\n", f->MeshNum);
    Put(t, d + 2, "%d;\n", FrameFaceNum(f));
    ForEachFace(f, [&](int mesh, const MV1_MESH_FACE*, int, bool last) { Put(t, d + 2, "%d%s", mesh, Separator(last)); });
    char name[NAME_BYTES];
    for (int i = 0; i < f->MeshNum; i++) Put(t, d + 2, "{%s}\n", MaterialName(base, f->Mesh[i].Material, name));
    Put(t, d + 1, "}\n");
    if (f->SkinBoneNum > 0 && !PutSkin(t, d, f, base)) return false;
    Put(t, d, "}\n");
    return true;
}

// ---- The frame tree, depth first with an explicit stack.

bool PutFrames(X_TEXT* t, const MV1_INST_MODEL* model, bool meshes)
{
    if (model->TopFrameCount < 1 || model->TopFrames == nullptr) return true;
    struct ENTRY {
        const MV1_BASE_FRAME* Frame;
        bool Opened;
    };
    ENTRY* stack = static_cast<ENTRY*>(Memory_Alloc(sizeof(ENTRY) * WALK_STACK, HV_HERE));
    if (stack == nullptr) return false;
    int count = 0;
    // One start entry is enough, because the other top-level frames are reached through Next.
    stack[count++] = ENTRY{model->TopFrames[0]->BaseFrame, false};
    char name[NAME_BYTES];
    bool ok = true;
    while (ok && count > 0) {
        ENTRY* top = &stack[count - 1];
        // The stack height is also the nesting depth: the frame's own line takes d - 1 tabs and
        // its content d.
        int d = count;
        if (top->Opened) {
            Put(t, d - 1, "}\n");
            // Next is read before the entry is popped, since the sibling is stored in the same
            // slot. Siblings therefore add no depth, however many there are.
            const MV1_BASE_FRAME* next = top->Frame->Next;
            count--;
            if (next != nullptr) stack[count++] = ENTRY{next, false};
            continue;
        }
        // Deeper trees than the tabs and the stack can hold are refused.
        if (d + 2 > MAX_TABS || count >= WALK_STACK) {
            ok = false;
            break;
        }
        const MV1_BASE_FRAME* f = top->Frame;
        Put(t, d - 1, "Frame %s {\n", FileName(f->NameW, name));
        Put(t, d, "FrameTransformMatrix {\n");
        PutMatrix(t, d + 1, f->LocalMatrix, ";;\n");
        Put(t, d, "}\n");
        if (meshes && f->MeshNum > 0) ok = PutMesh(t, d, f, model->Base);
        // Marked before the child is pushed, so that the next visit to this entry closes the frame
        // instead of writing it again.
        top->Opened = true;
        if (f->FirstChild != nullptr) stack[count++] = ENTRY{f->FirstChild, false};
    }
    Memory_Free(stack);
    return ok;
}

// ---- Animation sets, sampled into matrix keys.

// The distinct key times (truncated to integers) of every key set of the set, ascending; their count.
int CollectTimes(const MV1_BASE_ANIMSET* set, int* times)
{
    int n = 0, last = 0;
    for (int a = 0; a < set->AnimNum; a++) {
        for (int k = 0; k < set->Anim[a].KeySetNum; k++) {
            const MV1_BASE_KEYSET* keys = &set->Anim[a].KeySet[k];
            // A key set whose time type is neither 0 nor 1 repeats the time found last, or 0 at
            // the start, so it adds no new time beyond that.
            for (int j = 0; j < keys->Num; j++) {
                if (keys->TimeType == 0) last = static_cast<int>(keys->StartTime + j * keys->UnitTime);
                else if (keys->TimeType == 1) last = static_cast<int>(keys->KeyTime[j]);
                times[n++] = last;
            }
        }
    }
    std::sort(times, times + n);
    return static_cast<int>(std::unique(times, times + n) - times);
}

// Takes the state's matrix as it stands when the flags mark one, and otherwise builds it from
// translation, scale and rotation. Pre- and post-rotation join only when the frame's flag bits 4
// and 8 announce them.
MATRIX4X4CT_F SampledMatrix(const MV1_ANIM_STATE* state)
{
    if (state->Flags & MV1_ANIMVALUE_MATRIX) return state->Matrix;
    const MV1_BASE_FRAME* frame = state->Frame != nullptr ? state->Frame->BaseFrame : nullptr;
    const VEC3* pre = frame != nullptr && (frame->Flag & 4) ? &frame->PreRotate : nullptr;
    const VEC3* post = frame != nullptr && (frame->Flag & 8) ? &frame->PostRotate : nullptr;
    MATRIX4X4CT_F m;
    MV1_BuildLocalMatrix(&m, state->Flags, &state->Translate, &state->Scale, state->RotateOrder, pre, &state->Rotate, post,
                         &state->Quaternion);
    return m;
}

// The name of the written model's frame that animation a of the attachment drives; false when none does.
bool TargetName(const MV1_INST_MODEL* model, int slot, const MV1_BASE_ANIM* anim, bool ownBase, char* name)
{
    // When the model plays its own set, the animation's target already is one of its frames, and a
    // missing target gives an empty name.
    if (ownBase) {
        FileName(anim->TargetFrame != nullptr ? anim->TargetFrame->NameW : nullptr, name);
        return true;
    }
    for (int f = 0; f < model->Base->FrameNum; f++) {
        // The table has one row per frame and one column per attachment slot. With 3 slots, frame
        // 2 in slot 1 is entry 2 * 3 + 1 = 7.
        const MV1_ATTACH_FRAME_SLOT* s = &model->AttachedAnimFrameTable[static_cast<size_t>(f) * model->AttachedAnimSlotCount + slot];
        if (s->Used && s->State != nullptr && s->State->BaseAnim == anim) {
            FileName(model->Base->Frame[f].NameW, name);
            return true;
        }
    }
    return false;
}

struct X_ANIM_WRITE {
    int ModelHandle;
    MV1_INST_MODEL* Model;
    int SourceHandle; // -1: the model's own base
    const MV1_BASE_MODEL* Source;
    int NameCheck;
};

// One animation set; 0, -1, or -2 when an animation finds no frame.
int PutAnimSet(X_TEXT* t, const X_ANIM_WRITE* w, int k, int* times, MATRIX4X4CT_F* samples)
{
    const MV1_BASE_ANIMSET* set = &w->Source->AnimSet[k];
    char name[NAME_BYTES];
    Put(t, 0, "AnimationSet %s {\n", FileName(set->NameW, name));
    // The times are gathered before attaching because they need only the base data.
    int timeNum = CollectTimes(set, times);
    int attach = MV1AttachAnimSet(w->ModelHandle, k, w->SourceHandle >= 0 ? w->SourceHandle : w->ModelHandle, w->NameCheck);
    if (attach < 0) return -1;
    MV1_ATTACHED_ANIM* anim = w->Model->AttachedAnimSlots[attach].Anim;
    for (int i = 0; i < timeNum; i++) {
        MV1_ApplyAttachedAnimTime(w->Model, attach, anim, static_cast<float>(times[i]));
        MV1_EvaluateAllAttachedAnims(w->Model);
        // One evaluation poses all animations at a single time, while the file wants all times of
        // a single animation. The samples are therefore kept by time first: with 5 animations,
        // time 2 of animation 3 is element 13.
        for (int a = 0; a < set->AnimNum; a++) samples[static_cast<size_t>(i) * set->AnimNum + a] = SampledMatrix(&anim->AnimStates[a]);
    }
    for (int a = 0; a < set->AnimNum; a++) {
        if (!TargetName(w->Model, attach, &set->Anim[a], w->SourceHandle < 0, name)) {
            MV1DetachAnimSet(w->ModelHandle, attach);
            return -2;
        }
        Put(t, 0, "\tAnimation {\n\t\t{%s}\n", name);
        Put(t, 0, "\t\tAnimationKey {\n\t\t\t4;\n\t\t\t%d;\n", timeNum);
        for (int i = 0; i < timeNum; i++) {
            Put(t, 3, "%d;16;\n", times[i]);
            // The key's separator follows the matrix: a comma before another key, a semicolon
            // after the last.
            PutMatrix(t, 3, samples[static_cast<size_t>(i) * set->AnimNum + a], i + 1 < timeNum ? ";;,\n" : ";;;\n");
        }
        Put(t, 0, "\t\t}\n\t}\n");
    }
    Put(t, 0, "}\n");
    MV1DetachAnimSet(w->ModelHandle, attach);
    return 0;
}

// Allocates the work arrays once for all sets and stops at the first set that fails, returning its
// code. A source without animation sets is a success.
int PutAnimations(X_TEXT* t, const X_ANIM_WRITE* w)
{
    const MV1_BASE_MODEL* source = w->Source;
    if (source->AnimSetNum <= 0) return 0;
    size_t keys = 0;
    int widest = 1;
    for (int i = 0; i < source->AnimKeySetNum; i++) keys += static_cast<size_t>(source->AnimKeySet[i].Num);
    // Sizing for the widest set and for the key count of the whole base lets every set reuse the
    // same arrays.
    for (int s = 0; s < source->AnimSetNum; s++) widest = std::max(widest, source->AnimSet[s].AnimNum);
    int* times = static_cast<int*>(Memory_Alloc(sizeof(int) * (keys + 1), HV_HERE));
    MATRIX4X4CT_F* samples =
        static_cast<MATRIX4X4CT_F*>(Memory_Alloc(sizeof(MATRIX4X4CT_F) * (keys + 1) * static_cast<size_t>(widest), HV_HERE));
    int result = times != nullptr && samples != nullptr ? 0 : -1;
    for (int k = 0; result == 0 && k < source->AnimSetNum; k++) result = PutAnimSet(t, w, k, times, samples);
    Memory_Free(times);
    Memory_Free(samples);
    return result;
}

// Closes the file on every path. A text that ran out of memory is not written at all, and the
// result is -1.
int WriteText(HANDLE file, const X_TEXT* t)
{
    uint64_t written = 0;
    int result = t->Failed || File_WriteData(file, t->Data, t->Size, &written) != 0 ? -1 : 0;
    File_CloseWriteFile(file);
    return result;
}

} // namespace

// Bit 1 of saveType writes materials and meshes, bit 2 animations, so 3 writes both and 0 only the
// frame tree. Returns 0, -1 on failure, or -2 when an animation of the source model drives no
// frame of this one.
int MV1WriteXFileW(int modelHandle, const wchar_t* fileName, int saveType, int animModelHandle, int animNameCheck)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(modelHandle);
    if (model == nullptr || model->Base == nullptr || fileName == nullptr) return -1;
    // A handle that names no model is not an error: the model's own animation sets are then used.
    MV1_INST_MODEL* source = MV1_CheckModelHandle(animModelHandle);
    // The file is created before any text is made, so a path that cannot be written ends the call
    // early.
    HANDLE file = File_CreateWriteFileW(fileName);
    if (file == nullptr) return -1;
    X_TEXT text = {};
    Put(&text, 0, "xof 0303txt 0032\n");
    int result = 0;
    if (saveType & 1) PutMaterials(&text, model);
    if (!PutFrames(&text, model, (saveType & 1) != 0)) result = -1;
    if (result == 0 && (saveType & 2)) {
        X_ANIM_WRITE w = {modelHandle, model, source != nullptr ? animModelHandle : -1,
                          source != nullptr ? source->Base : model->Base, animNameCheck};
        result = PutAnimations(&text, &w);
    }
    int written = WriteText(file, &text);
    Memory_Free(text.Data);
    // A failure while making the text takes precedence over the result of the write, which keeps
    // the -2 visible.
    return result != 0 ? result : written;
}

// Widens the name and leaves the work to MV1WriteXFileW.
int MV1WriteXFile(int modelHandle, const char* fileName, int saveType, int animModelHandle, int animNameCheck)
{
    return CharCode_CallWithWide(fileName, [&](const wchar_t* wide) {
        return MV1WriteXFileW(modelHandle, wide, saveType, animModelHandle, animNameCheck);
    });
}

// The same for a name given with its length.
int MV1WriteXFileLen(int modelHandle, const char* fileName, size_t fileNameLength, int saveType, int animModelHandle,
                     int animNameCheck)
{
    return CharCode_CallWithWideLen(fileName, fileNameLength, [&](const wchar_t* wide) {
        return MV1WriteXFileW(modelHandle, wide, saveType, animModelHandle, animNameCheck);
    });
}

} // namespace Harvo
