/*
 * Builds small models in memory, sends them through the library's own image loading, and reads
 * back the results. ModelLibrary::Load stores a recipe, wraps its address in a tagged ModelImage
 * and passes that to MV1LoadModelFromImage; TestModelLoader recognises the tag, runs the recipe on
 * a fresh read model and converts it to base data. The Build functions are recipes or bodies for
 * them, put together from AddMesh, AddSkinWeight, AddAnim and AddKeys. Frames are addressed by the
 * order they were added in, so reordering the AddFrame calls changes what weights and animations
 * refer to. The remaining helpers make bitmaps, serve them as texture files, and turn pixels and
 * matrices into values a test can compare.
 */
#include "HvModelTestSupport.h"

#include "HvASyncLoad.h"
#include "HvChar.h"

#include <windows.h>

#include <cstring>
#include <string>

using namespace Harvo;

namespace HarvoTest {

// The name is appended directly because GetTempPathW ends the folder with a backslash.
std::wstring TempPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

// A file that can't be opened, an empty one and a failed read all give an empty vector. The vector
// is first sized to the whole file, then cut to the bytes really read.
std::vector<uint8_t> ReadAll(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    DWORD size = GetFileSize(file, nullptr), read = 0;
    bytes.resize(size);
    if (!ReadFile(file, bytes.data(), size, &read, nullptr)) read = 0;
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

// CREATE_ALWAYS replaces an existing file, so no tail of a longer earlier one remains. The caller
// gets no word of a failure.
void WriteAll(const std::wstring& path, const void* bytes, size_t size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
}

namespace {

const char TAG[8] = {'H', 'v', 'M', 'o', 'd', 'e', 'l', 0};

MAT4 Translation(float x, float y, float z)
{
    MAT4 m;
    Mat4TranslationOut(&m, x, y, z);
    return m;
}

} // namespace

// An image carries only a pointer to its recipe, so it works just within this process and while
// the fixture's Recipes lives. A recipe that returns false gives -1, the same answer as for an
// image that isn't ours.
int TestModelLoader(const MV1_LOAD_PARAM* loadParam)
{
    // The size is compared first, so that the tag is never read from an image shorter than a
    // ModelImage.
    if (loadParam->FileSize != static_cast<int>(sizeof(ModelImage))) return -1;
    const ModelImage* image = static_cast<const ModelImage*>(loadParam->FileImage);
    if (std::memcmp(image->Tag, TAG, sizeof TAG) != 0) return -1;
    MV1_READ_MODEL model;
    MV1_ReadModel_Init(&model);
    // Recipes pass their names in the program's own narrow code.
    model.NameCharCode = CharCodeSettings.CharCode;
    int handle = -1;
    if ((*image->Recipe)(&model)) {
        // The last argument is 0 on the main thread and 1 on any other, as an asynchronous load
        // may run this loader there.
        handle = MV1_ReadModel_ConvertToModelBase(loadParam, &model, loadParam->Directory, loadParam->FileCallbacks,
                                                  AsyncLoad_IsMainThread() ? 0 : 1);
    }
    // Runs whether the recipe succeeded or not, and only after the conversion has read the model.
    MV1_ReadModel_Terminate(&model);
    return handle;
}

void ModelLibrary::SetUp()
{
    StartedLibrary::SetUp();
    ASSERT_EQ(MV1AddModelLoaderFunction(TestModelLoader), 0);
}

// Undoes SetUp in reverse: the loader leaves the table while the library is still running.
void ModelLibrary::TearDown()
{
    MV1RemoveModelLoaderFunction(TestModelLoader);
    StartedLibrary::TearDown();
}

// The physics mode is a library-wide setting, so it goes back to 0 for the tests that follow.
void ModelFileLibrary::TearDown()
{
    MV1SetLoadModelUsePhysicsMode(0);
    ModelLibrary::TearDown();
}

// The size is separate from the vector's own, so a test can offer just the first part of the
// bytes. It must not exceed bytes.size().
int ModelFileLibrary::LoadBytes(const std::vector<uint8_t>& bytes, size_t size)
{
    return MV1LoadModelFromImage(bytes.data(), static_cast<int>(size));
}

// Addresses of elements in both Recipes and Images are handed out, so these containers must keep
// their elements in place as they grow, as a deque or list does and a vector does not.
const ModelImage* ModelLibrary::Image(ModelRecipe recipe)
{
    Recipes.push_back(std::move(recipe));
    ModelImage image;
    std::memcpy(image.Tag, TAG, sizeof TAG);
    image.Recipe = &Recipes.back();
    Images.push_back(image);
    return &Images.back();
}

int ModelLibrary::Load(ModelRecipe recipe)
{
    return MV1LoadModelFromImage(Image(std::move(recipe)), static_cast<int>(sizeof(ModelImage)));
}

// ---- Builder helpers.

MAT4 Identity()
{
    MAT4 m;
    Mat4IdentityOut(&m);
    return m;
}

// Each face is a list of indexes into positions. Returns null if the mesh or its faces can't be
// set up, and sets no material itself.
MV1_READ_MESH* AddMesh(MV1_READ_MODEL* model, MV1_READ_FRAME* frame, const std::vector<VEC3>& positions,
                       const std::vector<std::vector<int>>& faces)
{
    MV1_READ_MESH* mesh = MV1_ReadModel_AddMesh(model, frame);
    if (mesh == nullptr) return nullptr;
    mesh->PositionNum = static_cast<int>(positions.size());
    mesh->Positions = ChainArray<VEC3>(model, positions.size());
    for (size_t i = 0; i < positions.size(); i++) mesh->Positions[i] = positions[i];
    int corners = 3;
    // Room per face follows the largest one, with at least 3 corners: faces of 3 and 4 corners
    // give 4, triangles alone give 3.
    for (const std::vector<int>& face : faces) corners = face.size() > static_cast<size_t>(corners) ? static_cast<int>(face.size()) : corners;
    if (MV1_ReadModel_SetupMeshFaces(model, mesh, static_cast<int>(faces.size()), corners) < 0) return nullptr;
    for (size_t f = 0; f < faces.size(); f++) {
        MV1_READ_FACE* face = &mesh->Faces[f];
        face->IndexNum = static_cast<int>(faces[f].size());
        for (size_t k = 0; k < faces[f].size(); k++) face->VertexIndex[k] = faces[f][k];
        // BuildTexturedQuad puts its material in entry 0 of the mesh to match this index.
        face->MaterialIndex = 0;
    }
    return mesh;
}

// Each pair is a vertex index and its weight. The matrix takes model space to the bone's space in
// the rest pose.
void AddSkinWeight(MV1_READ_MODEL* model, MV1_READ_MESH* mesh, int boneFrame, const MAT4& modelToBone,
                   const std::vector<std::pair<int, float>>& weights)
{
    MV1_READ_SKIN_WEIGHT* skin = MV1_ReadModel_AddSkinWeight(model);
    skin->TargetFrame = boneFrame;
    skin->ModelLocalMatrix = modelToBone;
    skin->DataNum = static_cast<int>(weights.size());
    skin->Data = ChainArray<MV1_READ_SKIN_WEIGHT_ONE>(model, weights.size());
    for (size_t i = 0; i < weights.size(); i++) skin->Data[i] = MV1_READ_SKIN_WEIGHT_ONE{weights[i].first, weights[i].second};
    // Appends to the mesh's list, which must already have room, as nothing here grows it.
    mesh->SkinWeights[mesh->SkinWeightNum++] = skin;
}

MV1_READ_ANIM* AddAnim(MV1_READ_MODEL* model, MV1_READ_ANIMSET* set, int frame, float maxTime)
{
    MV1_READ_ANIM* anim = MV1_ReadModel_AddAnim(model, set);
    anim->TargetFrameIndex = frame;
    anim->MaxTime = maxTime;
    // The set lasts as long as its longest animation: 10 then 20 gives 20, and a later 10 leaves
    // it there.
    if (set->MaxTime < maxTime) set->MaxTime = maxTime;
    return anim;
}

// Values lie flat, three floats per key for vector keys. Times must ascend, since the last one is
// taken as the total time.
MV1_READ_KEYSET* AddKeys(MV1_READ_MODEL* model, MV1_READ_ANIM* anim, int type, int dataType,
                         const std::vector<float>& times, const std::vector<float>& values)
{
    MV1_READ_KEYSET* keys = MV1_ReadModel_AddKeySet(model, anim);
    keys->Type = static_cast<uint8_t>(type);
    keys->DataType = static_cast<uint8_t>(dataType);
    keys->TimeType = 1;
    keys->Num = static_cast<int>(times.size());
    keys->TotalTime = times.empty() ? 0.0f : times.back();
    keys->KeyTime = ChainArray<float>(model, times.size());
    for (size_t i = 0; i < times.size(); i++) keys->KeyTime[i] = times[i];
    float* data = ChainArray<float>(model, values.size());
    for (size_t i = 0; i < values.size(); i++) data[i] = values[i];
    keys->KeyData = data;
    // Counts the bytes of times and values over all key sets of the model: 3 vector keys add 4 *
    // (3 + 9) = 48.
    model->KeyDataSize += static_cast<int>(4 * (times.size() + values.size()));
    return keys;
}

// A bar along x with a square cross-section, made of Segments + 1 rings of four vertices, ring i
// holding indexes 4i to 4i + 3. Segments must be at least 1, as it is a divisor. Frame 0 is the
// root and frame 1 the bone at half the length.
bool BuildSkinnedBar(MV1_READ_MODEL* model, const BarShape& bar)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(model, "root", nullptr);
    MV1_READ_FRAME* bone = MV1_ReadModel_AddFrame(model, "bone", root);
    if (root == nullptr || bone == nullptr) return false;
    const float half = bar.Length / 2;
    bone->Translate = VEC3{half, 0, 0};
    const float ring[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    std::vector<VEC3> positions;
    for (int i = 0; i <= bar.Segments; i++) {
        float x = bar.Length * static_cast<float>(i) / static_cast<float>(bar.Segments);
        for (const auto& c : ring) positions.push_back(VEC3{x, c[0], c[1]});
    }
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < bar.Segments; i++) {
        for (int k = 0; k < 4; k++) {
            int k1 = (k + 1) % 4;
            // Joins one side of ring i to ring i + 1. The wrap in k1 closes the ring: i = 0, k = 3
            // gives 3, 0, 4, 7.
            faces.push_back({4 * i + k, 4 * i + k1, 4 * (i + 1) + k1, 4 * (i + 1) + k});
        }
    }
    const int last = 4 * bar.Segments;
    // The first cap runs the other way round from the last, so that both face outwards like the
    // sides.
    faces.push_back({0, 3, 2, 1});
    faces.push_back({last, last + 1, last + 2, last + 3});
    MV1_READ_MESH* mesh = AddMesh(model, root, positions, faces);
    if (mesh == nullptr) return false;
    std::vector<std::pair<int, float>> toRoot, toBone;
    for (int i = 0; i <= bar.Segments; i++) {
        // The weight moves evenly from root to bone along the bar: with 4 segments, ring 1 has
        // 0.75 on the root and 0.25 on the bone. Zero weights are left out, so the first ring
        // belongs to the root alone and the last to the bone alone.
        float w = static_cast<float>(i) / static_cast<float>(bar.Segments);
        for (int c = 0; c < 4; c++) {
            if (w < 1.0f) toRoot.emplace_back(4 * i + c, 1.0f - w);
            if (w > 0.0f) toBone.emplace_back(4 * i + c, w);
        }
    }
    AddSkinWeight(model, mesh, 0, Translation(0, 0, 0), toRoot);
    // The bone rests at x = half, so moving by -half brings model positions into its space.
    AddSkinWeight(model, mesh, 1, Translation(-half, 0, 0), toBone);
    MV1_READ_SHAPE* shape = MV1_ReadModel_AddShape(model, "lift", root);
    shape->TargetMesh = mesh;
    // Only the last ring is in the shape: with 2 segments, vertices 8 to 11.
    shape->VertexNum = 4;
    shape->Vertex = ChainArray<MV1_READ_SHAPE_VERTEX>(model, 4);
    for (int c = 0; c < 4; c++) shape->Vertex[c] = MV1_READ_SHAPE_VERTEX{last + c, VEC3{0, 1, 0}, VEC3{0, 0, 0}};
    MV1_READ_ANIMSET* set = MV1_ReadModel_AddAnimSet(model, "wave");
    MV1_READ_ANIM* anim = AddAnim(model, set, 1, 20.0f);
    // Every key repeats the bone's resting x, so only y changes: 0, 1 and 0 at times 0, 10 and 20.
    AddKeys(model, anim, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, {0.0f, 10.0f, 20.0f},
            {half, 0, 0, half, 1, 0, half, 0, 0});
    return true;
}

// The "pad" frame takes index 1, so the driven frame is number 2, the one the animation targets.
// It rises from y = 0 to 3 over 10 time units.
bool BuildSwingOf(MV1_READ_MODEL* m, const char* driven)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    MV1_ReadModel_AddFrame(m, "pad", root);
    MV1_ReadModel_AddFrame(m, driven, root);
    MV1_READ_ANIMSET* set = MV1_ReadModel_AddAnimSet(m, "swing");
    AddKeys(m, AddAnim(m, set, 2, 10.0f), MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, {0.0f, 10.0f},
            {0, 0, 0, 0, 3, 0});
    return true;
}

// Each vertex has weight 1 / bones on every bone, adding up to 1. The bones stand at heights 1, 2,
// 3 and so on, yet their matrices are the identity, so linear blending lifts the triangle by the
// mean height: 2.5 for 4 bones. A lost or swapped bone therefore shows in the positions.
bool BuildEvenlyBlendedTriangle(MV1_READ_MODEL* m, int bones)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    for (int k = 1; k <= bones; k++) {
        std::string name = "bone" + std::to_string(k);
        MV1_ReadModel_AddFrame(m, name.c_str(), root)->Translate = VEC3{0, static_cast<float>(k), 0};
    }
    MV1_READ_MESH* mesh = AddMesh(m, root, {{1, 0, 0}, {0, 0, 1}, {0, 0, 0}}, {{0, 1, 2}});
    for (int k = 1; k <= bones; k++) {
        AddSkinWeight(m, mesh, k, Identity(), {{0, 1.0f / bones}, {1, 1.0f / bones}, {2, 1.0f / bones}});
    }
    return true;
}

bool BuildTexturedQuad(MV1_READ_MODEL* m)
{
    MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(m, "painted");
    // The file name must match the one ReadTextureFile answers to.
    MV1_READ_TEXTURE* texture = MV1_ReadModel_AddTexture(m, "paint", "paint.bmp", nullptr, 0, 0, false, false, false, false);
    material->DiffuseTextureNum = 1;
    material->DiffuseTextures[0] = texture;
    MV1_READ_MESH* mesh = AddMesh(m, MV1_ReadModel_AddFrame(m, "quad", nullptr),
                                  {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{1, 1, 0}, VEC3{0, 1, 0}}, {{0, 1, 2, 3}});
    mesh->MaterialNum = 1;
    mesh->Materials[0] = material;
    return true;
}

// Takes 24 or 32 bits per pixel. The pixel function sees y = 0 as the top row and returns blue in
// the lowest byte. Header fields not set here stay zero, which means uncompressed.
std::vector<uint8_t> MakeBmp(int width, int height, int bits, const std::function<uint32_t(int, int)>& pixel)
{
    // Rows are padded to a multiple of 4 bytes: 2 pixels of 24 bits take 6 bytes and are stored in
    // 8, for a 2 by 2 file of 54 + 16 = 70 bytes.
    const int bytes = bits / 8, pitch = (width * bytes + 3) / 4 * 4;
    const uint32_t size = 54 + static_cast<uint32_t>(pitch) * static_cast<uint32_t>(height);
    std::vector<uint8_t> file(size, 0);
    auto put32 = [&file](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = static_cast<uint8_t>(bits);
    for (int y = 0; y < height; y++) {
        // A positive height means the rows are stored bottom up, so the top row is written last in
        // the file.
        uint8_t* row = &file[54 + static_cast<size_t>(height - 1 - y) * pitch];
        for (int x = 0; x < width; x++) {
            uint32_t c = pixel(x, y);
            for (int k = 0; k < bytes; k++) row[x * bytes + k] = static_cast<uint8_t>(c >> (8 * k));
        }
    }
    return file;
}

// At 24 bits the alpha has no effect, since MakeBmp writes only the three low bytes.
std::vector<uint8_t> SmallBmp(int bits, uint8_t alpha)
{
    // Blue and white above red and green.
    const uint32_t colours[2][2] = {{0x0000ff, 0xffffff}, {0xff0000, 0x00ff00}};
    const uint32_t a = static_cast<uint32_t>(alpha) << 24;
    return MakeBmp(2, 2, bits, [&](int x, int y) { return colours[y][x] | a; });
}

// The user pointer is the vector with the file's bytes. The image handed back points into it
// without a copy, so the vector must stay alive and unchanged while the load uses it.
int ReadTextureFile(const char* path, void** image, int* size, void* user)
{
    // Only the colour file exists: a look for a separate alpha file finds nothing.
    const char* name = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // The later of the two separators counts, so a path mixing both, such as a\b/paint.bmp, still
    // yields the bare name.
    if (back != nullptr && (name == nullptr || back > name)) name = back;
    if (std::strcmp(name != nullptr ? name + 1 : path, "paint.bmp") != 0) return -1;
    const std::vector<uint8_t>* file = static_cast<const std::vector<uint8_t>*>(user);
    *image = const_cast<uint8_t*>(file->data());
    *size = static_cast<int>(file->size());
    return 0;
}

// Nothing to free: the bytes belong to the vector behind the user pointer.
int ReleaseTextureFile(void*, void*)
{
    return 0;
}

// Lists red, green, blue and optionally alpha for each pixel, row by row, scaled to 0..255 so that
// graphs of different formats can be compared. An empty result means the graph couldn't be
// measured or locked.
std::vector<int> GraphChannels(int graph, bool withAlpha)
{
    int width = 0, height = 0, pitch = 0;
    void* pixels = nullptr;
    const COLOR_FORMAT_DESC* format = nullptr;
    std::vector<int> channels;
    // The lock is tried only once the size is known, and if either fails there is no lock to undo.
    if (QueryGraphSize(graph, &width, &height) < 0 || LockGraphPixels(graph, &pitch, &pixels, &format, 0) < 0) {
        return channels;
    }
    const uint32_t masks[4] = {format->RedMask, format->GreenMask, format->BlueMask, format->AlphaMask};
    const int shifts[4] = {format->RedShift, format->GreenShift, format->BlueShift, format->AlphaShift};
    const int count = withAlpha ? 4 : 3;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const uint8_t* at = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitch +
                                static_cast<size_t>(x) * format->PixelByte;
            uint32_t v = 0;
            // Gathers the pixel lowest byte first, as the masks expect.
            for (int i = 0; i < format->PixelByte && i < 4; i++) v |= static_cast<uint32_t>(at[i]) << (8 * i);
            for (int c = 0; c < count; c++) {
                uint32_t full = masks[c] >> shifts[c];
                // A format without alpha bits is opaque.
                int none = c == 3 ? 255 : 0;
                // A 5-bit channel has full = 31, so 16 becomes 16 * 255 / 31 = 131; 8-bit values
                // stay as they are. A channel with an empty mask skips the division by zero.
                channels.push_back(full == 0 ? none : static_cast<int>(((v & masks[c]) >> shifts[c]) * 255 / full));
            }
        }
    }
    UnlockGraphPixels(graph);
    return channels;
}

std::vector<int> GraphColours(int graph)
{
    return GraphChannels(graph, false);
}

// ---- Records of loaded models.

MV1_INST_MODEL* Instance(int model)
{
    return MV1_GetModelNoWait(model);
}

// Models copied from one another share this record, so a change made through it reaches them all.
MV1_BASE_MODEL* BaseOf(int model)
{
    return MV1_GetModelBaseNoWait(MV1GetBaseHandleOfModel(model));
}

// Gives the first match, or null if no material has the name. The pointer leads into the base's
// own array and ends with it.
const MV1_BASE_MATERIAL* MaterialNamed(const MV1_BASE_MODEL* base, const char* name)
{
    for (int i = 0; i < base->MaterialNum; i++) {
        if (std::strcmp(base->Material[i].Name, name) == 0) return &base->Material[i];
    }
    return nullptr;
}

// For tests that write to the model's records directly: setting every flag bit and clearing
// MatrixValid first keeps the update from relying on earlier results. MatrixFlagsSize is a count
// of bytes.
void UpdateFrames(MV1_INST_MODEL* model)
{
    Memory_Fill(model->MatrixFlags, 0xFF, static_cast<size_t>(model->MatrixFlagsSize));
    model->MatrixValid = 0;
    MV1_UpdateFrameMatrices(model, 0);
}

MAT4D FromModelMatrix(const MATRIX4X4CT& m)
{
    MAT4D out;
    Matrix4X4CT_ToMat4D(&out, &m);
    return out;
}

// Reads the stored matrix without updating it, so call UpdateFrames first after changing a frame.
MAT4D FrameWorld(MV1_INST_MODEL* model, int frame)
{
    return FromModelMatrix(model->Frames[frame].LocalWorldMatrix);
}

MAT4D ToDouble(const MAT4& m)
{
    MAT4D out;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) out.m[r][c] = m.m[r][c];
    return out;
}

// Uses EXPECT, not ASSERT, so one failed element doesn't hide the others.
void ExpectNearMatrix(const MAT4D& actual, const MAT4D& expected, double tolerance)
{
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "element " << r << "," << c;
        }
    }
}

} // namespace HarvoTest
