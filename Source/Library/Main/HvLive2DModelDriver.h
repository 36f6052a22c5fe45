// Live2D model driver: the framework's user-model base and K_LAppModel, the
// object behind every Live2D model handle: loads a model from its setting
// file, advances it each frame, plays motions and expressions, hit-tests
// areas and draws through the library's renderer.
#pragma once

#include "HvLive2DFrameworkMotion.h"
#include "HvLive2DModelSetting.h"
#include "HvLive2DRenderer.h"

namespace Harvo {

// The framework's user-model base: the moc, the model and what animates it.
class K_CubismUserModel {
public:
    K_CubismUserModel();
    virtual ~K_CubismUserModel();
    virtual void SetInitialized(bool value) { Initialized = value; }
    virtual bool IsInitialized() { return Initialized; }
    virtual void SetUpdating(bool value) { Updating = value; }
    virtual bool IsUpdating() { return Updating; }
    virtual void SetDragging(float x, float y) { DragManager->Set(x, y); }
    virtual void SetAcceleration(float x, float y, float z);
    virtual void SetOpacity(float opacity) { Opacity = opacity; }
    virtual float GetOpacity() { return Opacity; }
    virtual void LoadModel(const uint8_t* bytes, uint64_t size);
    virtual K_ACubismMotion* LoadMotion(const uint8_t* bytes, uint64_t size, const char* name);
    virtual K_ACubismMotion* LoadExpression(const uint8_t* bytes, uint64_t size, const char* name);
    virtual void LoadPose(const uint8_t* bytes, uint64_t size);
    virtual void LoadPhysics(const uint8_t* bytes, uint64_t size);
    virtual void LoadUserData(const uint8_t* bytes, uint64_t size);
    // True when the point, through the inverse model matrix, lies in the drawable's vertex box (edges included).
    virtual bool IsHit(K_CubismIdHandle drawableId, float x, float y);
    // Slot 16: a motion's event.
    virtual void OnMotionEvent(const K_csmString& event) { (void)event; }

    K_CubismModel* GetModel() const { return Model; }
    K_CubismModelMatrix* GetModelMatrix() const { return ModelMatrix; }
    K_CubismMotionManager* GetMotionManager() const { return MotionManager; }
    K_CubismMotionManager* GetExpressionManager() const { return ExpressionManager; }
    K_CubismRenderer_Harvo* GetRenderer() const { return Renderer; }
    // A new renderer for the model (the old one deleted).
    void CreateRenderer(int onLoaderThread);
    void DeleteRenderer();

protected:
    K_CubismMoc* Moc = nullptr;
    K_CubismModel* Model = nullptr;
    K_CubismMotionManager* MotionManager = nullptr;
    K_CubismMotionManager* ExpressionManager = nullptr;
    K_CubismEyeBlink* EyeBlink = nullptr;
    K_CubismBreath* Breath = nullptr;
    K_CubismModelMatrix* ModelMatrix = nullptr;
    K_CubismPose* Pose = nullptr;
    K_CubismTargetPoint* DragManager = nullptr;
    float DragX = 0, DragY = 0;
    K_CubismPhysics* Physics = nullptr;
    K_CubismModelUserData* ModelUserData = nullptr;
    bool Initialized = false;
    bool Updating = false;
    float Opacity = 1.0f;
    bool LipSync = true;
    float AccelerationX = 0, AccelerationY = 0, AccelerationZ = 0;
    K_CubismRenderer_Harvo* Renderer = nullptr;
};

struct K_LAppModelParameter {
    int Index;
    float Value;
};

class K_LAppModel : public K_CubismUserModel {
public:
    K_LAppModel();
    ~K_LAppModel() override;
    bool LoadFromSettingFile(const wchar_t* directory, const wchar_t* fileName, int onLoaderThread);
    void UpdateFrame(float deltaSeconds);
    int PlayMotion(const char* group, int index, int priority);
    int PlayRandomMotion(const char* group, int priority);
    void ApplyExpression(const wchar_t* name);
    void ApplyRandomExpression();
    virtual bool HitTestArea(const char* name, float x, float y);
    void Render(K_CubismMatrix44* matrix, bool multiplyModelMatrix);
    void SetParameterOverride(int index, float value);
    void RebuildRenderer(int onLoaderThread);
    K_ICubismModelSetting* GetSetting() const { return Setting; }
    int GetTextureCount() const { return Textures.GetSize(); }
    int GetTexture(int index) const { return Textures[index]; }

private:
    bool BuildFromSetting(K_ICubismModelSetting* setting);
    // The file home directory + name in a framework block, or null; name empty: null without a message.
    uint8_t* LoadAsset(const char* name, uint64_t* size);
    K_CubismMotion* LoadMotionEntry(const char* group, int index, uint64_t* loaded);
    void LoadMotionGroup(const char* group);
    void LoadTextures(int onLoaderThread);
    void DisposeTextures();

    K_ICubismModelSetting* Setting = nullptr;
    K_csmStringW HomeDirectory;
    K_csmVector<K_CubismIdHandle> EyeBlinkIds;
    K_csmVector<K_CubismIdHandle> LipSyncIds;
    K_csmMap<K_csmStringW, K_ACubismMotion*> Motions;
    K_csmMap<K_csmStringW, K_ACubismMotion*> Expressions;
    K_CubismIdHandle AngleX = nullptr, AngleY = nullptr, AngleZ = nullptr, BodyAngleX = nullptr;
    K_csmVector<int> Textures;
    K_csmVector<K_LAppModelParameter> Overrides;
};

} // namespace Harvo
