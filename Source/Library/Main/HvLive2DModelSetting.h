// Live2D framework: the model setting (model3 JSON) reader. File names are
// UTF-8 and empty when absent; fades are negative when absent.
#pragma once

#include "HvLive2DFramework.h"

namespace Harvo {

// Puts the model setting behind an abstract reader, with one implementation that works from JSON.
// An object comes from the static Create, which hands one back only after its document has parsed,
// so the queries need no further load step. Indexed queries go together with the matching count,
// and a motion is addressed by its group name and its index within that group. The driver holds
// the setting by interface pointer, which is why the base has a virtual destructor. Strings are
// returned as bare pointers and should be treated as lasting no longer than the setting.
class K_ICubismModelSetting {
public:
    virtual ~K_ICubismModelSetting() {}
    virtual const char* GetModelFileName() = 0;
    virtual int GetTextureCount() = 0;
    virtual const char* GetTextureFileName(int index) = 0;
    virtual int GetHitAreasCount() = 0;
    virtual K_CubismIdHandle GetHitAreaId(int index) = 0;
    virtual const char* GetHitAreaName(int index) = 0;
    virtual const char* GetPhysicsFileName() = 0;
    virtual const char* GetPoseFileName() = 0;
    virtual const char* GetUserDataFile() = 0;
    virtual int GetExpressionCount() = 0;
    virtual const char* GetExpressionName(int index) = 0;
    virtual const char* GetExpressionFileName(int index) = 0;
    virtual int GetMotionGroupCount() = 0;
    // Null when there is no such group.
    virtual const char* GetMotionGroupName(int index) = 0;
    virtual int GetMotionCount(const char* group) = 0;
    virtual const char* GetMotionFileName(const char* group, int index) = 0;
    virtual const char* GetMotionSoundFileName(const char* group, int index) = 0;
    // Seconds come straight from the setting entry; a caller tests the sign before using the
    // value, as 0 is a real fade time.
    virtual float GetMotionFadeInTimeValue(const char* group, int index) = 0;
    virtual float GetMotionFadeOutTimeValue(const char* group, int index) = 0;
    // False when the setting has no layout.
    virtual bool GetLayoutMap(K_csmMap<K_csmString, float>& layout) = 0;
    virtual int GetEyeBlinkParameterCount() = 0;
    virtual K_CubismIdHandle GetEyeBlinkParameterId(int index) = 0;
    virtual int GetLipSyncParameterCount() = 0;
    virtual K_CubismIdHandle GetLipSyncParameterId(int index) = 0;
    // 1 when the setting has a group of that name ("EyeBlink", "LipSync").
    virtual bool HasParameterGroup(const char* name) = 0;
};

// Make objects through Create: one built directly has an empty Document, with no root to query.
class K_CubismModelSettingJson : public K_ICubismModelSetting {
public:
    // Null when the bytes are no JSON object or memory runs out.
    static K_CubismModelSettingJson* Create(const uint8_t* bytes, uint64_t size);
    ~K_CubismModelSettingJson() override;
    const char* GetModelFileName() override;
    int GetTextureCount() override;
    const char* GetTextureFileName(int index) override;
    int GetHitAreasCount() override;
    K_CubismIdHandle GetHitAreaId(int index) override;
    const char* GetHitAreaName(int index) override;
    const char* GetPhysicsFileName() override;
    const char* GetPoseFileName() override;
    const char* GetUserDataFile() override;
    int GetExpressionCount() override;
    const char* GetExpressionName(int index) override;
    const char* GetExpressionFileName(int index) override;
    int GetMotionGroupCount() override;
    const char* GetMotionGroupName(int index) override;
    int GetMotionCount(const char* group) override;
    const char* GetMotionFileName(const char* group, int index) override;
    const char* GetMotionSoundFileName(const char* group, int index) override;
    float GetMotionFadeInTimeValue(const char* group, int index) override;
    float GetMotionFadeOutTimeValue(const char* group, int index) override;
    bool GetLayoutMap(K_csmMap<K_csmString, float>& layout) override;
    int GetEyeBlinkParameterCount() override;
    K_CubismIdHandle GetEyeBlinkParameterId(int index) override;
    int GetLipSyncParameterCount() override;
    K_CubismIdHandle GetLipSyncParameterId(int index) override;
    bool HasParameterGroup(const char* name) override;

private:
    // The three lookups below return elements owned by Document, so nothing they return is to be
    // freed.
    const JSON_ELEMENT* References() const;
    const JSON_ELEMENT* Motion(const char* group, int index) const;
    // Unlike the other lookups, this one gives a plain null when nothing matches.
    const JSON_ELEMENT* Group(const char* name) const;
    // Starts zeroed, so the destructor can hand it to Json_Release even when Create gave up before
    // parsing.
    JSON_DOCUMENT Document = {};
};

} // namespace Harvo
