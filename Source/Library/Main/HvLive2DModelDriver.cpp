// Live2D model driver: K_CubismUserModel holds the framework objects of one
// model; K_LAppModel loads them from the model setting file, drives them each
// frame and draws.
// Calls: HvGraphicsGraph, HvGraphicsGraphCreate, HvGraphicsGraphFormat,
// HvLive2DFrameworkEffects, HvLive2DFrameworkModel, HvLive2DFrameworkMotion,
// HvLive2DModelSetting, HvLive2DRenderer, HvRandom, HvUseCLibLive2DCubism4.
#include "HvLive2DModelDriver.h"

#include "HvGraphicsGraph.h"
#include "HvString.h"
#include "Public/HarvoSystem.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Harvo {

namespace {

// The manager takes a plain function, so the object travels in data. The constructor registers its
// own this as a K_CubismUserModel pointer, and the cast here must name that same type.
void ForwardMotionEvent(K_CubismMotionManager*, const K_csmString& event, void* data)
{
    static_cast<K_CubismUserModel*>(data)->OnMotionEvent(event);
}

// A motion's name and key: its group and its index in the group.
void MotionName(char (&name)[512], const char* group, int index)
{
    // Group "Idle" with index 2 gives "Idle_2". A longer result is cut to 511 characters and its
    // terminator.
    std::snprintf(name, sizeof(name), "%s_%d", group, index);
}

// Loading and playing both build their map keys here, so a change of format reaches both sides
// together.
K_csmStringW MotionKey(const char* group, int index)
{
    char key[512];
    MotionName(key, group, index);
    return K_csmStringW(key);
}

// Deletes the values through their base type, whose destructor is virtual, then empties the map so
// that no key still leads to a deleted motion.
void DeleteAll(K_csmMap<K_csmStringW, K_ACubismMotion*>& map)
{
    for (int i = 0; i < map.GetSize(); i++) Live2DFramework_Delete(map.PairAt(i).Second);
    map.Clear();
}

} // namespace

// K_CubismUserModel ---------------------------------------------------------

K_CubismUserModel::K_CubismUserModel()
{
    // Two managers keep motions and expressions apart: each has its own entries and priorities, so
    // starting an expression does not fade out the running motion. Events are forwarded from the
    // motion manager alone.
    MotionManager = Live2DFramework_New<K_CubismMotionManager>();
    ExpressionManager = Live2DFramework_New<K_CubismMotionManager>();
    DragManager = Live2DFramework_New<K_CubismTargetPoint>();
    if (MotionManager != nullptr) MotionManager->SetEventCallback(ForwardMotionEvent, this);
}

K_CubismUserModel::~K_CubismUserModel()
{
    DeleteRenderer();
    Live2DFramework_Delete(MotionManager);
    Live2DFramework_Delete(ExpressionManager);
    Live2DFramework_Delete(DragManager);
    Live2DFramework_Delete(EyeBlink);
    Live2DFramework_Delete(Breath);
    Live2DFramework_Delete(ModelMatrix);
    Live2DFramework_Delete(Pose);
    Live2DFramework_Delete(Physics);
    Live2DFramework_Delete(ModelUserData);
    // The model is handed back to the moc that created it, so this has to come before the moc
    // itself is deleted.
    if (Moc != nullptr) Moc->DeleteModel(Model);
    K_CubismMoc::Delete(Moc);
}

void K_CubismUserModel::SetAcceleration(float x, float y, float z)
{
    AccelerationX = x;
    AccelerationY = y;
    AccelerationZ = z;
}

// Reports nothing itself: a failure leaves Model or ModelMatrix null, which BuildFromSetting tests
// afterwards. A moc whose model could not be created stays in Moc until the destructor.
void K_CubismUserModel::LoadModel(const uint8_t* bytes, uint64_t size)
{
    Moc = K_CubismMoc::Create(bytes, size);
    if (Moc == nullptr) return;
    Model = Moc->CreateModel();
    if (Model == nullptr) return;
    // Stores the starting parameter values, the state that a later LoadParameters goes back to.
    Model->SaveParameters();
    ModelMatrix = Live2DFramework_New<K_CubismModelMatrix>(Model->GetCanvasWidth(), Model->GetCanvasHeight());
}

// The caller owns the result and frees the bytes right after the call, so the motion must not keep
// pointers into them. The name is not used.
K_ACubismMotion* K_CubismUserModel::LoadMotion(const uint8_t* bytes, uint64_t size, const char*)
{
    return K_CubismMotion::Create(bytes, size);
}

K_ACubismMotion* K_CubismUserModel::LoadExpression(const uint8_t* bytes, uint64_t size, const char*)
{
    return K_CubismExpressionMotion::Create(bytes, size);
}

// A null result here, as with physics and user data, does not fail the load; UpdateFrame skips a
// pose or physics that is null.
void K_CubismUserModel::LoadPose(const uint8_t* bytes, uint64_t size)
{
    Pose = K_CubismPose::Create(bytes, size);
}

void K_CubismUserModel::LoadPhysics(const uint8_t* bytes, uint64_t size)
{
    Physics = K_CubismPhysics::Create(bytes, size);
}

void K_CubismUserModel::LoadUserData(const uint8_t* bytes, uint64_t size)
{
    ModelUserData = K_CubismModelUserData::Create(bytes, size);
}

// Tests the bounding box of the drawable's current vertices, not its triangles, so a point in a
// hollow of the mesh still counts as a hit. The edges belong to the box.
bool K_CubismUserModel::IsHit(K_CubismIdHandle drawableId, float x, float y)
{
    if (Model == nullptr || ModelMatrix == nullptr) return false;
    int drawable = Model->GetDrawableIndex(drawableId);
    if (drawable < 0) return false;
    int count = Model->GetDrawableVertexCount(drawable);
    const LIVE2D_CORE_VECTOR2* positions = Model->GetDrawableVertexPositions(drawable);
    // The box starts from vertex 0, so a drawable without vertices has to leave before that read.
    if (count <= 0) return false;
    // X values 0.2, -0.1 and 0.4 end as left -0.1 and right 0.4.
    float left = positions[0].X, right = left, bottom = positions[0].Y, top = bottom;
    for (int i = 1; i < count; i++) {
        left = std::fmin(left, positions[i].X);
        right = std::fmax(right, positions[i].X);
        bottom = std::fmin(bottom, positions[i].Y);
        top = std::fmax(top, positions[i].Y);
    }
    // The vertices are in model space, so the point is brought there instead of transforming every
    // vertex. With a scale of 2 and no translation, x = 0.6 becomes 0.3.
    float tx = ModelMatrix->InvertTransformX(x), ty = ModelMatrix->InvertTransformY(y);
    return left <= tx && tx <= right && bottom <= ty && ty <= top;
}

// A new renderer has no textures bound, so callers follow this with LoadTextures. If creation
// fails, Renderer stays null and Render draws nothing.
void K_CubismUserModel::CreateRenderer(int onLoaderThread)
{
    DeleteRenderer();
    Renderer = Live2DRenderer_Create();
    if (Renderer != nullptr) Renderer->SetupForModel(Model, onLoaderThread);
}

void K_CubismUserModel::DeleteRenderer()
{
    Live2DFramework_Delete(Renderer);
    // The null keeps a later CreateRenderer or the destructor from deleting the same renderer
    // again.
    Renderer = nullptr;
}

// K_LAppModel ---------------------------------------------------------------

K_LAppModel::K_LAppModel()
{
    // The ids are looked up once here and used by BuildFromSetting for the breath parameters.
    K_CubismIdRegistry* registry = Live2DFramework_GetIdRegistry();
    if (registry == nullptr) return;
    AngleX = registry->Obtain("ParamAngleX");
    AngleY = registry->Obtain("ParamAngleY");
    AngleZ = registry->Obtain("ParamAngleZ");
    BodyAngleX = registry->Obtain("ParamBodyAngleX");
}

// Runs before the base destructor, so the managers still exist here. Motions held in the two maps
// are started without auto-delete, which leaves their deletion to this place.
K_LAppModel::~K_LAppModel()
{
    DeleteAll(Motions);
    DeleteAll(Expressions);
    Live2DFramework_Delete(Setting);
    DisposeTextures();
}

namespace {

// Names in a model setting file stay below the model's folder: absolute, drive-prefixed and UNC
// names are refused (".." stays allowed). ':' and '\\' are no trail bytes of the narrow codes.
bool AssetNameAllowed(const char* name)
{
    // "tex/a.png" passes; "/a.png" and "C:a.png" do not. An empty name passes too, so callers test
    // for that first.
    return name[0] != '/' && name[0] != '\\' && strchr(name, ':') == nullptr;
}

} // namespace

// The caller releases the buffer with Live2DFramework_FreeFile. A refused name returns null like a
// failed read and leaves size untouched.
uint8_t* K_LAppModel::LoadAsset(const char* name, uint64_t* size)
{
    if (!AssetNameAllowed(name)) return nullptr;
    K_csmStringW path = HomeDirectory + K_csmStringW(name);
    return static_cast<uint8_t*>(Live2DFramework_LoadFile(path.Text(), size));
}

bool K_LAppModel::LoadFromSettingFile(const wchar_t* directory, const wchar_t* fileName, int onLoaderThread)
{
    // Names are appended to this with nothing in between, so the directory must end in a
    // separator: "model/" and "a.moc3" give "model/a.moc3".
    HomeDirectory = directory;
    K_csmStringW path = HomeDirectory + fileName;
    uint64_t size = 0;
    uint8_t* bytes = static_cast<uint8_t*>(Live2DFramework_LoadFile(path.Text(), &size));
    if (bytes == nullptr) return false;
    K_CubismModelSettingJson* setting = K_CubismModelSettingJson::Create(bytes, size);
    Live2DFramework_FreeFile(bytes);
    if (setting == nullptr || !BuildFromSetting(setting)) return false;
    // The order matters: the renderer is set up for the model just built, and LoadTextures binds
    // to the renderer. Neither step changes the result, so true does not mean that every texture
    // loaded.
    CreateRenderer(onLoaderThread);
    LoadTextures(onLoaderThread);
    return true;
}

// Every step reads home directory + the name the setting gives; an empty name skips the step.
bool K_LAppModel::BuildFromSetting(K_ICubismModelSetting* setting)
{
    // Each early return below leaves updating set and initialized clear; only a load that reaches
    // the end reverses both.
    SetUpdating(true);
    SetInitialized(false);
    // Stored before the first early return, so the destructor frees the setting even when the load
    // fails. LoadMotionEntry also reads it from here.
    Setting = setting;
    uint64_t size = 0;
    uint8_t* bytes = nullptr;
    if (setting->GetModelFileName()[0] != 0) {
        if ((bytes = LoadAsset(setting->GetModelFileName(), &size)) == nullptr) return false;
        LoadModel(bytes, size);
        Live2DFramework_FreeFile(bytes);
    }
    // A moc the core refuses fails the load as an unreadable model file does.
    if (Model == nullptr || ModelMatrix == nullptr) return false;
    for (int i = 0; i < setting->GetExpressionCount(); i++) {
        if (setting->GetExpressionFileName(i)[0] == 0) continue;
        if ((bytes = LoadAsset(setting->GetExpressionFileName(i), &size)) == nullptr) return false;
        K_csmStringW name(setting->GetExpressionName(i));
        K_ACubismMotion* expression = LoadExpression(bytes, size, setting->GetExpressionName(i));
        Live2DFramework_FreeFile(bytes);
        // When two expressions share a name, the later one wins and the earlier one is deleted
        // before its pointer is overwritten.
        if (K_ACubismMotion** old = Expressions.Get(name)) Live2DFramework_Delete(*old);
        // The value may be null when the file was read but not understood; ApplyExpression tests
        // for that.
        Expressions[name] = expression;
    }
    const char* files[3] = {setting->GetPhysicsFileName(), setting->GetPoseFileName(), nullptr};
    for (int step = 0; step < 2; step++) {
        if (files[step][0] == 0) continue;
        if ((bytes = LoadAsset(files[step], &size)) == nullptr) return false;
        // Step 0 is physics and step 1 is pose. The loop ends before the null third element of
        // files.
        step == 0 ? LoadPhysics(bytes, size) : LoadPose(bytes, size);
        Live2DFramework_FreeFile(bytes);
    }
    if (setting->GetEyeBlinkParameterCount() > 0) EyeBlink = K_CubismEyeBlink::Create(setting);
    Breath = K_CubismBreath::Create();
    if (Breath != nullptr) {
        K_csmVector<K_CubismBreath::BreathParameterData> breath;
        K_CubismIdRegistry* registry = Live2DFramework_GetIdRegistry();
        // The numbers are offset, peak, cycle in seconds and weight. Here the sine peaks at 15
        // after a quarter cycle, about 1.63 s, and weight 0.5 makes that 7.5 added to the angle.
        // The cycles differ, so the parameters do not sway in step.
        breath.PushBack({AngleX, 0.0f, 15.0f, 6.5345f, 0.5f});
        breath.PushBack({AngleY, 0.0f, 8.0f, 3.5345f, 0.5f});
        breath.PushBack({AngleZ, 0.0f, 10.0f, 5.5345f, 0.5f});
        breath.PushBack({BodyAngleX, 0.0f, 4.0f, 15.5345f, 0.5f});
        // Offset and peak of 0.5 keep this wave between 0 and 1, so with its weight it adds 0 to
        // 0.5.
        breath.PushBack({registry != nullptr ? registry->Obtain("ParamBreath") : nullptr, 0.5f, 0.5f, 3.2345f, 0.5f});
        Breath->SetParameters(breath);
    }
    if (setting->GetUserDataFile()[0] != 0) {
        if ((bytes = LoadAsset(setting->GetUserDataFile(), &size)) == nullptr) return false;
        LoadUserData(bytes, size);
        Live2DFramework_FreeFile(bytes);
    }
    // Both id lists must be filled before the motion groups load, since LoadMotionEntry passes
    // them to each motion.
    for (int i = 0; i < setting->GetEyeBlinkParameterCount(); i++) EyeBlinkIds.PushBack(setting->GetEyeBlinkParameterId(i));
    for (int i = 0; i < setting->GetLipSyncParameterCount(); i++) LipSyncIds.PushBack(setting->GetLipSyncParameterId(i));
    K_csmMap<K_csmString, float> layout;
    if (setting->GetLayoutMap(layout)) ModelMatrix->SetupFromLayout(layout);
    Model->SaveParameters();
    for (int g = 0; g < setting->GetMotionGroupCount(); g++) LoadMotionGroup(setting->GetMotionGroupName(g));
    if (MotionManager != nullptr) MotionManager->StopAllMotions();
    SetUpdating(false);
    SetInitialized(true);
    return true;
}

// The motion with the setting's fades and the model's blink and lip-sync ids; null when unreadable.
K_CubismMotion* K_LAppModel::LoadMotionEntry(const char* group, int index, uint64_t* loaded)
{
    // The loaded flag separates two null results: 0 means the file could not be read, 1 means it
    // was read but gave no motion. LoadMotionGroup stops at the first and stores an empty entry
    // for the second.
    uint64_t size = 0;
    uint8_t* bytes = LoadAsset(Setting->GetMotionFileName(group, index), &size);
    *loaded = bytes != nullptr ? 1 : 0;
    if (bytes == nullptr) return nullptr;
    char name[512];
    MotionName(name, group, index);
    // The cast relies on LoadMotion building a K_CubismMotion.
    K_CubismMotion* motion = static_cast<K_CubismMotion*>(LoadMotion(bytes, size, name));
    Live2DFramework_FreeFile(bytes);
    if (motion == nullptr) return nullptr;
    float fadeIn = Setting->GetMotionFadeInTimeValue(group, index);
    float fadeOut = Setting->GetMotionFadeOutTimeValue(group, index);
    // A negative time counts as not given and leaves the motion's own fade; 0 is a given value and
    // replaces it.
    if (fadeIn >= 0) motion->SetFadeInTime(fadeIn);
    if (fadeOut >= 0) motion->SetFadeOutTime(fadeOut);
    motion->SetEffectIds(EyeBlinkIds, LipSyncIds);
    return motion;
}

// A motion that cannot be read ends its group there; one without a file name is absent.
void K_LAppModel::LoadMotionGroup(const char* group)
{
    if (group == nullptr) return;
    for (int i = 0; i < Setting->GetMotionCount(group); i++) {
        if (Setting->GetMotionFileName(group, i)[0] == 0) continue;
        uint64_t loaded = 0;
        K_CubismMotion* motion = LoadMotionEntry(group, i, &loaded);
        // Later motions of the group then have no entry in Motions, and PlayMotion passes null to
        // the manager for them.
        if (!loaded) return;
        K_csmStringW key = MotionKey(group, i);
        if (K_ACubismMotion** old = Motions.Get(key)) Live2DFramework_Delete(*old);
        // A null motion is stored on purpose: PlayMotion tells an empty entry from a missing one
        // and reads the file again.
        Motions[key] = motion;
    }
}

// Textures keep their decoded format; a texture that fails to load leaves its slot unbound.
void K_LAppModel::LoadTextures(int onLoaderThread)
{
    // This only empties the list and frees no graph, so graphs from an earlier load must go
    // through DisposeTextures first.
    Textures.Clear();
    for (int i = 0; i < Setting->GetTextureCount(); i++) {
        const char* name = Setting->GetTextureFileName(i);
        if (name[0] == 0 || !AssetNameAllowed(name)) continue;
        GRAPH_CREATE_PARAM param;
        // Fills in the defaults, so it has to come before the fields set below.
        Graphics_InitGraphCreateParam(&param);
        // The decoded image is not converted (nor premultiplied: the renderer takes straight alpha),
        // and no colour key: a texture without alpha keeps its black texels.
        param.LoadParam.Premultiply = 0;
        param.SetupParam.UseColorKey = 0;
        // A full chain of mip levels, so that the model does not alias when drawn small.
        param.SetupParam.MipLevels = -1;
        K_csmStringW path = HomeDirectory + K_csmStringW(name);
        int graph = Graphics_LoadGraphFromFileParam(&param, 0, -1, path.Text(), 1, 0, 0, 0, onLoaderThread);
        if (graph < 0) continue;
        // The slot is the setting's index i, not the position in Textures. If texture 0 fails,
        // texture 1 becomes Textures[0] but is still bound to slot 1.
        if (Renderer != nullptr) Renderer->AssignTextureGraph(i, graph);
        // Recorded even without a renderer, so that DisposeTextures can release the graph.
        Textures.PushBack(graph);
    }
    if (Renderer != nullptr) Renderer->SetPremultipliedAlpha(false);
}

void K_LAppModel::DisposeTextures()
{
    for (int i = 0; i < Textures.GetSize(); i++) DisposeGraph(Textures[i], 0);
    // With the list emptied, a second call disposes nothing twice.
    Textures.Clear();
}

// Applies one frame's changes in layers, where each later step works on what the earlier ones
// wrote. The order decides which effect wins and which values last into the next frame.
void K_LAppModel::UpdateFrame(float deltaSeconds)
{
    if (Model == nullptr) return;
    if (DragManager != nullptr) {
        DragManager->Update(deltaSeconds);
        DragX = DragManager->GetX();
        DragY = DragManager->GetY();
    }
    // Returns to the values saved last frame, dropping what expressions, breath, physics and
    // overrides wrote after that save.
    Model->LoadParameters();
    bool motionUpdated = false;
    if (MotionManager != nullptr && !MotionManager->IsFinished()) {
        motionUpdated = MotionManager->UpdateMotion(Model, deltaSeconds);
    }
    // Only the motion's result is kept for the next frame. Saving after the breath instead would
    // let its additions pile up: 7.5, then 15, and so on.
    Model->SaveParameters();
    // Automatic blinking runs only in frames where no motion wrote the model, so it does not fight
    // a motion's own eye curves.
    if (!motionUpdated && EyeBlink != nullptr) EyeBlink->UpdateParameters(Model, deltaSeconds);
    if (ExpressionManager != nullptr) ExpressionManager->UpdateMotion(Model, deltaSeconds);
    if (Breath != nullptr) Breath->UpdateParameters(Model, deltaSeconds);
    // Physics takes its inputs from parameters, so it follows the motion, expression and breath
    // that move them.
    if (Physics != nullptr) Physics->Evaluate(Model, deltaSeconds);
    if (LipSync) {
        for (int i = 0; i < LipSyncIds.GetSize(); i++) Model->AddParameterValue(LipSyncIds[i], 0.0f, 0.8f);
    }
    if (Pose != nullptr) Pose->UpdateParameters(Model, deltaSeconds);
    // Full weight after all other steps makes an override replace whatever they computed for that
    // parameter.
    for (int i = 0; i < Overrides.GetSize(); i++) Model->SetParameterValue(Overrides[i].Index, Overrides[i].Value, 1.0f);
    // Comes last because the drawables are computed from the parameters as they stand at this
    // call.
    Model->Update();
}

int K_LAppModel::PlayMotion(const char* group, int index, int priority)
{
    if (MotionManager == nullptr || Setting == nullptr || group == nullptr) return -1;
    // Priority 3 reserves without asking. Others must beat what plays or is reserved: while a
    // motion of priority 2 runs, another 2 is refused but a 3 goes through.
    if (priority == 3) {
        MotionManager->SetReservePriority(3);
    } else if (!MotionManager->ReserveMotion(priority)) {
        return -1;
    }
    if (index < 0 || index >= Setting->GetMotionCount(group)) return -1;
    // A motion that was never loaded still goes to the manager, which fails it but
    // takes the priority as a start does (clearing the reservation made above).
    K_ACubismMotion** entry = Motions.Get(MotionKey(group, index));
    if (entry == nullptr) return MotionManager->StartMotionPriority(nullptr, false, priority);
    // Motions keeps owning this one, hence no auto-delete; it can be played again later.
    if (*entry != nullptr) return MotionManager->StartMotionPriority(*entry, false, priority);
    // An entry left empty is read now and deleted by the manager when it ends.
    uint64_t loaded = 0;
    K_CubismMotion* motion = LoadMotionEntry(group, index, &loaded);
    if (!loaded) return -1;
    // This motion is not put into Motions, so the manager is its only owner.
    return MotionManager->StartMotionPriority(motion, true, priority);
}

int K_LAppModel::PlayRandomMotion(const char* group, int priority)
{
    int count = Setting != nullptr ? Setting->GetMotionCount(group) : 0;
    // The last index is passed as the random bound, so an empty group has to leave before that
    // bound becomes -1.
    if (count == 0) return -1;
    return PlayMotion(group, System_RandomUpTo(count - 1), priority);
}

// An unknown name, or an expression that could not be read, changes nothing. The map keeps
// ownership, so the same expression can be applied again.
void K_LAppModel::ApplyExpression(const wchar_t* name)
{
    if (name == nullptr || ExpressionManager == nullptr) return;
    K_ACubismMotion** expression = Expressions.Get(K_csmStringW(name));
    if (expression != nullptr && *expression != nullptr) ExpressionManager->StartMotionPriority(*expression, false, 3);
}

void K_LAppModel::ApplyRandomExpression()
{
    if (Expressions.GetSize() == 0) return;
    K_csmStringW name = Expressions.PairAt(System_RandomUpTo(Expressions.GetSize() - 1)).First;
    ApplyExpression(name.Text());
}

// A model that is even slightly transparent is not hit anywhere. The first area with the name
// decides, and further areas of that name are not tried.
bool K_LAppModel::HitTestArea(const char* name, float x, float y)
{
    if (GetOpacity() < 1.0f || Setting == nullptr || name == nullptr) return false;
    for (int i = 0; i < Setting->GetHitAreasCount(); i++) {
        if (CharCode_StrCompare(CHAR_CODE_UTF8, Setting->GetHitAreaName(i), name) == 0) {
            return IsHit(Setting->GetHitAreaId(i), x, y);
        }
    }
    return false;
}

void K_LAppModel::Render(K_CubismMatrix44* matrix, bool multiplyModelMatrix)
{
    if (Model == nullptr || Renderer == nullptr || matrix == nullptr) return;
    // This changes the caller's matrix. Give a fresh one for each draw, or the model matrix is
    // multiplied in again.
    if (multiplyModelMatrix && ModelMatrix != nullptr) matrix->MultiplyByMatrix(*ModelMatrix);
    Renderer->SetMvpMatrix(*matrix);
    Renderer->DrawModel();
}

void K_LAppModel::SetParameterOverride(int index, float value)
{
    // Keeps one entry per index, so setting a parameter again replaces its value. UpdateFrame
    // applies the stored entries each frame.
    for (int i = 0; i < Overrides.GetSize(); i++) {
        if (Overrides[i].Index == index) {
            Overrides[i].Value = value;
            return;
        }
    }
    Overrides.PushBack({index, value});
}

// The old texture graphs go with the old renderer.
void K_LAppModel::RebuildRenderer(int onLoaderThread)
{
    // The new renderer starts without textures, so they are loaded again. Disposal has to come
    // before LoadTextures, which clears the list of old graphs.
    CreateRenderer(onLoaderThread);
    DisposeTextures();
    LoadTextures(onLoaderThread);
}

} // namespace Harvo
