// Live2D framework: the JSON asset readers' accessors over the library's JSON
// tree, with one shared null element for whatever is absent.
// Calls: HvJson, HvLive2DFrameworkModel, HvUseCLibLive2DCubism4.
#include "HvLive2DFramework.h"

namespace Harvo {

namespace {

// Reads typed values out of a parsed JSON tree so that a chain of lookups needs no checks between
// its steps. A missing or mistyped element becomes one shared null element, which the next lookup
// accepts in turn. The value readers at the end of a chain turn it into the caller's fallback, an
// empty string or a null id.
const JSON_ELEMENT SHARED_NULL = {nullptr, JSON_TYPE_NULL, {nullptr}, nullptr, nullptr, nullptr, nullptr};

} // namespace

const JSON_ELEMENT* Live2DJson_Member(const JSON_ELEMENT* element, const char* name)
{
    if (element == nullptr || element->Type != JSON_TYPE_OBJECT) return &SHARED_NULL;
    const JSON_ELEMENT* member = Json_GetMember(element, name);
    return member != nullptr ? member : &SHARED_NULL;
}

const JSON_ELEMENT* Live2DJson_At(const JSON_ELEMENT* element, int index)
{
    // The count is 0 for null and for a scalar, so this one test also guards the dereference
    // below.
    if (index < 0 || index >= Live2DJson_Count(element)) return &SHARED_NULL;
    return element->Children[index];
}

int Live2DJson_Count(const JSON_ELEMENT* element)
{
    if (element == nullptr || (element->Type != JSON_TYPE_ARRAY && element->Type != JSON_TYPE_OBJECT)) return 0;
    return element->Children != nullptr ? int(element->Value.ChildCount) : 0;
}

float Live2DJson_Float(const JSON_ELEMENT* element, float fallback)
{
    if (element == nullptr) return fallback;
    if (element->Type == JSON_TYPE_INT) return float(element->Value.Int);
    if (element->Type == JSON_TYPE_DOUBLE) return float(element->Value.Double);
    return fallback;
}

int Live2DJson_Int(const JSON_ELEMENT* element, int fallback)
{
    // A fraction is accepted and cut toward zero: 2.7 reads as 2.
    float value = Live2DJson_Float(element, float(fallback));
    // A file's number outside int's range (or not a number) is no type or index: it must not reach the cast.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return fallback;
    return int(value);
}

float Live2DJson_FadeTime(const JSON_ELEMENT* object, const char* name, float fallback)
{
    // The -1 makes absent, non-numeric and negative times all take the fallback, while a stored 0
    // is kept.
    float seconds = Live2DJson_Float(Live2DJson_Member(object, name), -1.0f);
    return seconds >= 0 ? seconds : fallback;
}

bool Live2DJson_Bool(const JSON_ELEMENT* element, bool fallback)
{
    if (element == nullptr || element->Type != JSON_TYPE_BOOL) return fallback;
    return element->Value.Bool != 0;
}

const char* Live2DJson_String(const JSON_ELEMENT* element)
{
    if (element == nullptr || element->Type != JSON_TYPE_STRING || element->Value.String == nullptr) return "";
    return element->Value.String;
}

bool Live2DJson_IsPresent(const JSON_ELEMENT* element)
{
    // Compares the address, not the type: a null element other than the shared one counts as
    // present.
    return element != nullptr && element != &SHARED_NULL;
}

K_CubismIdHandle Live2DJson_Id(const JSON_ELEMENT* element)
{
    K_CubismIdRegistry* registry = Live2DFramework_GetIdRegistry();
    if (registry == nullptr || element == nullptr || element->Type != JSON_TYPE_STRING) return nullptr;
    return registry->Obtain(Live2DJson_String(element));
}

} // namespace Harvo
