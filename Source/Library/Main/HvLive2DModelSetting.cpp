// Live2D framework: the model setting reader keeps the parsed model3 JSON
// and answers the driver's and the public functions' queries from it.
// Calls: HvJson, HvLive2DFrameworkJson, HvUseCLibLive2DCubism4.
#include "HvLive2DModelSetting.h"

namespace Harvo {

namespace {

// Answers queries about a parsed model3 document by walking its JSON tree anew on each call;
// nothing is cached. Create parses the bytes once into Document, which then stays as it is until
// the destructor releases it. References, Motion and Group find the shared starting points, and
// the public getters step on from there by member name or index. The steps are chained without
// checks in between, so the getters rely on the Live2DJson helpers accepting a missing element and
// still giving a usable result.
const char* Text(const JSON_ELEMENT* element)
{
    return Live2DJson_String(element);
}

} // namespace

K_CubismModelSettingJson* K_CubismModelSettingJson::Create(const uint8_t* bytes, uint64_t size)
{
    K_CubismModelSettingJson* setting = Live2DFramework_New<K_CubismModelSettingJson>();
    if (setting == nullptr) return nullptr;
    // The tests run left to right: null bytes are never parsed, and Root is looked at only after a
    // successful parse. A valid document whose root is an array or a number is refused too, since
    // every query starts from a named member.
    if (bytes == nullptr || Json_Parse(&setting->Document, bytes, size_t(size)) != 0 ||
        setting->Document.Root == nullptr || setting->Document.Root->Type != JSON_TYPE_OBJECT) {
        Live2DFramework_Delete(setting);
        return nullptr;
    }
    return setting;
}

K_CubismModelSettingJson::~K_CubismModelSettingJson()
{
    Json_Release(&Document);
}

const JSON_ELEMENT* K_CubismModelSettingJson::References() const
{
    return Live2DJson_Member(Document.Root, "FileReferences");
}

const JSON_ELEMENT* K_CubismModelSettingJson::Motion(const char* group, int index) const
{
    // A null group takes the helper's answer for a missing element, so the motion getters need no
    // null check of their own.
    if (group == nullptr) return Live2DJson_At(nullptr, 0);
    return Live2DJson_At(Live2DJson_Member(Live2DJson_Member(References(), "Motions"), group), index);
}

const JSON_ELEMENT* K_CubismModelSettingJson::Group(const char* name) const
{
    const JSON_ELEMENT* groups = Live2DJson_Member(Document.Root, "Groups");
    // The first group with a matching name wins; a later duplicate is never reached. Text must
    // give a string even for an entry without a name, because strcmp cannot take null.
    for (int i = 0; i < Live2DJson_Count(groups); i++) {
        const JSON_ELEMENT* group = Live2DJson_At(groups, i);
        if (std::strcmp(Text(Live2DJson_Member(group, "Name")), name) == 0) return group;
    }
    // Null is what HasParameterGroup tests for; the parameter getters pass it on to
    // Live2DJson_Member as a missing element.
    return nullptr;
}

const char* K_CubismModelSettingJson::GetModelFileName()
{
    return Text(Live2DJson_Member(References(), "Moc"));
}

int K_CubismModelSettingJson::GetTextureCount()
{
    return Live2DJson_Count(Live2DJson_Member(References(), "Textures"));
}

const char* K_CubismModelSettingJson::GetTextureFileName(int index)
{
    return Text(Live2DJson_At(Live2DJson_Member(References(), "Textures"), index));
}

int K_CubismModelSettingJson::GetHitAreasCount()
{
    return Live2DJson_Count(Live2DJson_Member(Document.Root, "HitAreas"));
}

K_CubismIdHandle K_CubismModelSettingJson::GetHitAreaId(int index)
{
    return Live2DJson_Id(Live2DJson_Member(Live2DJson_At(Live2DJson_Member(Document.Root, "HitAreas"), index), "Id"));
}

const char* K_CubismModelSettingJson::GetHitAreaName(int index)
{
    return Text(Live2DJson_Member(Live2DJson_At(Live2DJson_Member(Document.Root, "HitAreas"), index), "Name"));
}

const char* K_CubismModelSettingJson::GetPhysicsFileName()
{
    return Text(Live2DJson_Member(References(), "Physics"));
}

const char* K_CubismModelSettingJson::GetPoseFileName()
{
    return Text(Live2DJson_Member(References(), "Pose"));
}

const char* K_CubismModelSettingJson::GetUserDataFile()
{
    return Text(Live2DJson_Member(References(), "UserData"));
}

int K_CubismModelSettingJson::GetExpressionCount()
{
    return Live2DJson_Count(Live2DJson_Member(References(), "Expressions"));
}

const char* K_CubismModelSettingJson::GetExpressionName(int index)
{
    return Text(Live2DJson_Member(Live2DJson_At(Live2DJson_Member(References(), "Expressions"), index), "Name"));
}

const char* K_CubismModelSettingJson::GetExpressionFileName(int index)
{
    return Text(Live2DJson_Member(Live2DJson_At(Live2DJson_Member(References(), "Expressions"), index), "File"));
}

int K_CubismModelSettingJson::GetMotionGroupCount()
{
    const JSON_ELEMENT* motions = Live2DJson_Member(References(), "Motions");
    // Motions must be an object, because its member names are the group names. An array there
    // counts as no groups.
    return motions->Type == JSON_TYPE_OBJECT ? Live2DJson_Count(motions) : 0;
}

const char* K_CubismModelSettingJson::GetMotionGroupName(int index)
{
    const JSON_ELEMENT* motions = Live2DJson_Member(References(), "Motions");
    // Children is indexed directly here, not through Live2DJson_At, so the range has to be checked
    // first. With 2 groups, 0 and 1 pass while -1 and 2 give null.
    if (motions->Type != JSON_TYPE_OBJECT || index < 0 || index >= Live2DJson_Count(motions)) return nullptr;
    // The name belongs to the document element, so it must not be used after the setting is
    // deleted.
    return motions->Children[index]->Name;
}

int K_CubismModelSettingJson::GetMotionCount(const char* group)
{
    if (group == nullptr) return 0;
    return Live2DJson_Count(Live2DJson_Member(Live2DJson_Member(References(), "Motions"), group));
}

const char* K_CubismModelSettingJson::GetMotionFileName(const char* group, int index)
{
    return Text(Live2DJson_Member(Motion(group, index), "File"));
}

const char* K_CubismModelSettingJson::GetMotionSoundFileName(const char* group, int index)
{
    return Text(Live2DJson_Member(Motion(group, index), "Sound"));
}

float K_CubismModelSettingJson::GetMotionFadeInTimeValue(const char* group, int index)
{
    // A value of 0 in the file stays distinct from a missing entry, which gives -1.
    return Live2DJson_Float(Live2DJson_Member(Motion(group, index), "FadeInTime"), -1.0f);
}

float K_CubismModelSettingJson::GetMotionFadeOutTimeValue(const char* group, int index)
{
    return Live2DJson_Float(Live2DJson_Member(Motion(group, index), "FadeOutTime"), -1.0f);
}

bool K_CubismModelSettingJson::GetLayoutMap(K_csmMap<K_csmString, float>& layout)
{
    const JSON_ELEMENT* map = Live2DJson_Member(Document.Root, "Layout");
    if (map->Type != JSON_TYPE_OBJECT) return false;
    for (int i = 0; i < Live2DJson_Count(map); i++) {
        const JSON_ELEMENT* entry = map->Children[i];
        // Entries are written into the caller's map without clearing it first, so keys already
        // there and not named in the layout remain. An empty layout object adds nothing yet still
        // returns true.
        layout[K_csmString(entry->Name)] = Live2DJson_Float(entry, 0);
    }
    return true;
}

int K_CubismModelSettingJson::GetEyeBlinkParameterCount()
{
    return Live2DJson_Count(Live2DJson_Member(Group("EyeBlink"), "Ids"));
}

K_CubismIdHandle K_CubismModelSettingJson::GetEyeBlinkParameterId(int index)
{
    return Live2DJson_Id(Live2DJson_At(Live2DJson_Member(Group("EyeBlink"), "Ids"), index));
}

int K_CubismModelSettingJson::GetLipSyncParameterCount()
{
    return Live2DJson_Count(Live2DJson_Member(Group("LipSync"), "Ids"));
}

K_CubismIdHandle K_CubismModelSettingJson::GetLipSyncParameterId(int index)
{
    return Live2DJson_Id(Live2DJson_At(Live2DJson_Member(Group("LipSync"), "Ids"), index));
}

bool K_CubismModelSettingJson::HasParameterGroup(const char* name)
{
    return Group(name) != nullptr;
}

} // namespace Harvo
