// Live2D framework: motions (motion3 JSON: curves of linear, bezier and
// stepped segments, fades, events), expressions (exp3 JSON) and the motion
// manager that plays them with priorities and cross-fades.
// Calls: HvJson, HvLive2DFrameworkJson, HvLive2DFrameworkModel,
// HvUseCLibLive2DCubism4.
#include "HvLive2DFrameworkMotion.h"
#include "HvMath.h"

#include <cmath>

namespace Harvo {

namespace {

// Plays motions and expressions on a model. A motion file is flattened into shared lists, in which
// a curve names a range of segments and a segment names its first point. The manager keeps a queue
// of entries that hold the state of each playback, and on every update it advances its clock, lets
// the entries blend into the model in start order, fires events and then drops finished entries.
// Starting a motion gives the ones already playing an end time, and the overlap of their fade-out
// with the new fade-in makes the cross-fade.
const int CURVE_MODEL = 0;
const int CURVE_PARAMETER = 1;
const int CURVE_PART_OPACITY = 2;
// These are the type codes stored in a file's Segments array, so they cannot be renumbered;
// SegmentPoints also relies on their being consecutive.
const int SEGMENT_LINEAR = 0;
const int SEGMENT_BEZIER = 1;
const int SEGMENT_STEPPED = 2;
const int SEGMENT_INVERSE_STEPPED = 3;
const int BLEND_ADD = 0;
const int BLEND_MULTIPLY = 1;
const int BLEND_OVERWRITE = 2;

float Bezier(float a, float b, float c, float d, float s)
{
    // With s = 0 only a remains and with s = 1 only d, so neighbouring segments meet exactly at
    // their shared point.
    float r = 1.0f - s;
    return r * r * r * a + 3 * r * r * s * b + 3 * r * s * s * c + s * s * s * d;
}

// The s in [0, 1] whose bezier time is t (times of a sane segment rise with s).
float SolveBezierTime(const K_CubismMotionPoint* p, float t)
{
    // Bisection needs no division or starting guess and has a fixed cost; 40 halvings shrink the
    // interval beyond what a float can tell apart.
    float low = 0, high = 1;
    for (int i = 0; i < 40; i++) {
        float mid = (low + high) * 0.5f;
        if (Bezier(p[0].Time, p[1].Time, p[2].Time, p[3].Time, mid) < t) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return (low + high) * 0.5f;
}

float Clamp01(float x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

bool ListHas(const K_csmVector<K_CubismIdHandle>& ids, K_CubismIdHandle id)
{
    for (int i = 0; i < ids.GetSize(); i++) {
        if (ids[i] == id) return true;
    }
    return false;
}

int CurveTarget(const char* text)
{
    if (std::strcmp(text, "Model") == 0) return CURVE_MODEL;
    if (std::strcmp(text, "Parameter") == 0) return CURVE_PARAMETER;
    if (std::strcmp(text, "PartOpacity") == 0) return CURVE_PART_OPACITY;
    // Parse takes -1 as a reason to refuse the whole motion.
    return -1;
}

// Points a segment of that type adds after the shared start point; 0 for an unknown type.
int SegmentPoints(int type)
{
    // Two control points and the end point; the other types add just their end.
    if (type == SEGMENT_BEZIER) return 3;
    return type >= SEGMENT_LINEAR && type <= SEGMENT_INVERSE_STEPPED ? 1 : 0;
}

} // namespace

float Live2DFramework_Ease(float x)
{
    // Half a cosine wave, flat at both ends: 0 gives 0, 0.25 about 0.146, 0.5 gives 0.5 and 1
    // gives 1. The input is clamped, so times before or after a fade yield 0 or 1.
    return 0.5f - 0.5f * std::cos(MATH_PI * Clamp01(x));
}

// K_ACubismMotion -----------------------------------------------------------

namespace {

// The eased fade-in from the entry's fade start times the eased fade-out to its end; a time of 0 or less is no fade.
float FadeProduct(const K_CubismMotionQueueEntry* entry, float userTime, float fadeInSeconds, float fadeOutSeconds)
{
    float fadeIn = fadeInSeconds <= 0 ? 1.0f : Live2DFramework_Ease((userTime - entry->FadeInStartTime) / fadeInSeconds);
    float fadeOut = 1.0f;
    // A negative EndTime means that no end is known yet, so there is nothing to fade toward. With
    // an end at 10 and a fade of 1 second, time 9.5 gives 0.5.
    if (fadeOutSeconds > 0 && entry->EndTime >= 0) {
        fadeOut = Live2DFramework_Ease((entry->EndTime - userTime) / fadeOutSeconds);
    }
    return fadeIn * fadeOut;
}

} // namespace

float K_ACubismMotion::FadeWeight(const K_CubismMotionQueueEntry* entry, float userTime) const
{
    return FadeProduct(entry, userTime, FadeInSeconds, FadeOutSeconds);
}

void K_ACubismMotion::UpdateParameters(K_CubismModel* model, K_CubismMotionQueueEntry* entry, float userTime)
{
    // The times are taken at the first update and not when the motion is queued, so its first
    // applied frame is at local time 0.
    if (!entry->Started) {
        entry->Started = true;
        entry->StartTime = userTime;
        entry->FadeInStartTime = userTime;
        entry->LastEventCheckTime = 0;
        float duration = GetDuration();
        // An end already set is kept: another motion may have been started before this one's first
        // update. A negative duration leaves the entry open, and it plays until another motion
        // replaces it or all are stopped.
        if (entry->EndTime < 0 && duration >= 0) entry->EndTime = userTime + duration;
    }
    DoUpdateParameters(model, userTime, Weight * FadeWeight(entry, userTime), entry);
    // Tested after applying, so the frame that reaches the end is still written; with a fade-out
    // its weight is 0 by then.
    if (entry->EndTime >= 0 && entry->EndTime <= userTime) entry->Finished = true;
}

void K_ACubismMotion::FireEvents(float, float, K_CubismMotionManager*) const {}

// K_CubismMotion ------------------------------------------------------------

K_CubismMotion* K_CubismMotion::Create(const uint8_t* bytes, uint64_t size)
{
    return Live2DFramework_NewParsed<K_CubismMotion>(bytes, size);
}

// Counts come from the arrays themselves; the Meta counts are only hints.
bool K_CubismMotion::Parse(const JSON_ELEMENT* root)
{
    const JSON_ELEMENT* meta = Live2DJson_Member(root, "Meta");
    Duration = Live2DJson_Float(Live2DJson_Member(meta, "Duration"), 0);
    // Written as a negation so that a duration that is not a number is refused too.
    if (!(Duration >= 0)) return false;
    BeziersRestricted = Live2DJson_Bool(Live2DJson_Member(meta, "AreBeziersRestricted"), false);
    ReadFadeTimes(meta);
    const JSON_ELEMENT* curves = Live2DJson_Member(root, "Curves");
    for (int c = 0; c < Live2DJson_Count(curves); c++) {
        const JSON_ELEMENT* curve = Live2DJson_At(curves, c);
        const JSON_ELEMENT* segments = Live2DJson_Member(curve, "Segments");
        // The array is flat: the start time and value, then for each segment its type followed by
        // its points. For 0, 0, 0, 1, 5, 1, 1.2, 5, 1.8, 2, 2, 0 the start is (0, 0), a linear
        // segment runs to (1, 5), and a bezier goes over (1.2, 5) and (1.8, 2) to (2, 0).
        int numbers = Live2DJson_Count(segments);
        K_CubismMotionCurve record = {CurveTarget(Live2DJson_String(Live2DJson_Member(curve, "Target"))),
                                      Live2DJson_Id(Live2DJson_Member(curve, "Id")),
                                      Live2DJson_Float(Live2DJson_Member(curve, "FadeInTime"), -1),
                                      Live2DJson_Float(Live2DJson_Member(curve, "FadeOutTime"), -1),
                                      Segments.GetSize(), 0};
        // One bad curve refuses the whole motion. DoUpdateParameters relies on this when it reads
        // a curve's Id without a null test.
        if (record.Target < 0 || record.Id == nullptr || numbers < 2) return false;
        Points.PushBack({Live2DJson_Float(Live2DJson_At(segments, 0), 0), Live2DJson_Float(Live2DJson_At(segments, 1), 0)});
        for (int at = 2; at < numbers;) {
            int type = Live2DJson_Int(Live2DJson_At(segments, at), -1);
            int count = SegmentPoints(type);
            // An unknown type has no known length, so the rest of the array could not be read; a
            // segment cut short would take its missing numbers as 0.
            if (count == 0 || at + 1 + count * 2 > numbers) return false;
            // Has to come before the points are added: the last point so far is the end of the
            // previous segment and the start of this one.
            Segments.PushBack({type, Points.GetSize() - 1});
            for (int p = 0; p < count; p++) {
                Points.PushBack({Live2DJson_Float(Live2DJson_At(segments, at + 1 + p * 2), 0),
                                 Live2DJson_Float(Live2DJson_At(segments, at + 2 + p * 2), 0)});
            }
            at += 1 + count * 2;
            record.SegmentCount++;
        }
        // EvaluateCurve reads the last segment of a curve unconditionally, so each curve needs at
        // least one.
        if (record.SegmentCount == 0) return false;
        Curves.PushBack(record);
    }
    const JSON_ELEMENT* events = Live2DJson_Member(root, "UserData");
    for (int e = 0; e < Live2DJson_Count(events); e++) {
        const JSON_ELEMENT* event = Live2DJson_At(events, e);
        Events.PushBack({Live2DJson_Float(Live2DJson_Member(event, "Time"), 0),
                         K_csmString(Live2DJson_String(Live2DJson_Member(event, "Value")))});
    }
    return true;
}

void K_CubismMotion::SetEffectIds(const K_csmVector<K_CubismIdHandle>& eyeBlink,
                                  const K_csmVector<K_CubismIdHandle>& lipSync)
{
    EyeBlinkIds = eyeBlink;
    LipSyncIds = lipSync;
}

// The first segment whose end lies after t; past the last point its value holds.
float K_CubismMotion::EvaluateCurve(int index, float t) const
{
    const K_CubismMotionCurve& curve = Curves[index];
    for (int s = curve.FirstSegment; s < curve.FirstSegment + curve.SegmentCount; s++) {
        const K_CubismMotionSegment& segment = Segments[s];
        // p[0] is the start shared with the previous segment and p[last] the end.
        const K_CubismMotionPoint* p = &Points[segment.FirstPoint];
        int last = segment.Type == SEGMENT_BEZIER ? 3 : 1;
        // At exactly the end time the next segment takes over. A time before the first point falls
        // into the first segment.
        if (!(p[last].Time > t)) continue;
        switch (segment.Type) {
        case SEGMENT_LINEAR: {
            float span = p[1].Time - p[0].Time;
            // A segment whose points do not advance in time gives u = 0, which avoids a division
            // by zero.
            float u = span > 0 ? Clamp01((t - p[0].Time) / span) : 0;
            return p[0].Value + u * (p[1].Value - p[0].Value);
        }
        case SEGMENT_BEZIER: {
            float span = p[3].Time - p[0].Time;
            // With restricted beziers the fraction of elapsed time serves directly as the curve
            // parameter; otherwise the parameter has to be searched for, since time does not run
            // evenly along the curve.
            float s01 = BeziersRestricted ? (span > 0 ? Clamp01((t - p[0].Time) / span) : 0)
                                          : (t <= p[0].Time ? 0 : SolveBezierTime(p, t));
            return Bezier(p[0].Value, p[1].Value, p[2].Value, p[3].Value, s01);
        }
        case SEGMENT_STEPPED:
            // Holds the start value up to the end time, while the inverse kind below takes the end
            // value at once: from 2 to 5, this gives 2 and the other 5.
            return p[0].Value;
        default:
            return p[1].Value;
        }
    }
    const K_CubismMotionSegment& end = Segments[curve.FirstSegment + curve.SegmentCount - 1];
    return Points[end.FirstPoint + (end.Type == SEGMENT_BEZIER ? 3 : 1)].Value;
}

void K_CubismMotion::DoUpdateParameters(K_CubismModel* model, float userTime, float fadeWeight,
                                        K_CubismMotionQueueEntry* entry)
{
    float t = userTime - entry->StartTime;
    if (t < 0) t = 0;
    float eyeBlink = 1, lipSync = 0;
    bool hasEyeBlink = false, hasLipSync = false;
    // The model-wide curves go first, because the parameter curves below need their eye-blink and
    // lip-sync values wherever these stand in the file.
    for (int c = 0; c < Curves.GetSize(); c++) {
        if (Curves[c].Target != CURVE_MODEL) continue;
        const char* name = Curves[c].Id->GetString().GetRawString();
        float value = EvaluateCurve(c, t);
        if (std::strcmp(name, "EyeBlink") == 0) {
            eyeBlink = value;
            hasEyeBlink = true;
        } else if (std::strcmp(name, "LipSync") == 0) {
            lipSync = value;
            hasLipSync = true;
        } else if (std::strcmp(name, "Opacity") == 0) {
            model->SetModelOpacity(value);
        }
    }
    // Ids whose own curve has already taken in the eye-blink or lip-sync value, so that the last
    // loop does not apply it again.
    K_csmVector<K_CubismIdHandle> driven;
    for (int c = 0; c < Curves.GetSize(); c++) {
        const K_CubismMotionCurve& curve = Curves[c];
        if (curve.Target == CURVE_PART_OPACITY) {
            // Without fades: the pose, when there is one, reads and overrides it.
            model->SetPartOpacity(curve.Id, EvaluateCurve(c, t));
            continue;
        }
        if (curve.Target != CURVE_PARAMETER) continue;
        int index = model->GetParameterIndex(curve.Id);
        // A motion may name parameters that this model lacks; they are skipped.
        if (index < 0) continue;
        float value = EvaluateCurve(c, t);
        if (hasEyeBlink && ListHas(EyeBlinkIds, curve.Id)) {
            // Eye blink scales the curve and lip sync adds to it: 0.8 with a blink of 0.5 gives
            // 0.4, and 0.3 with a lip sync of 0.4 gives 0.7.
            value *= eyeBlink;
            driven.PushBack(curve.Id);
        }
        if (hasLipSync && ListHas(LipSyncIds, curve.Id)) {
            value += lipSync;
            driven.PushBack(curve.Id);
        }
        float weight = fadeWeight;
        // A curve with fade times of its own fades by them (the motion's where it has none).
        if (curve.FadeInTime >= 0 || curve.FadeOutTime >= 0) {
            float in = curve.FadeInTime < 0 ? GetFadeInTime() : curve.FadeInTime;
            float out = curve.FadeOutTime < 0 ? GetFadeOutTime() : curve.FadeOutTime;
            // Replaces the motion's fade instead of multiplying with it, so the motion's overall
            // weight has to be applied again here.
            weight = GetWeight() * FadeProduct(entry, userTime, in, out);
        }
        // Blends from what is in the model now, including what earlier entries wrote this frame:
        // if an older motion left 20, a new one aiming at 0 with weight 0.25 gives 15.
        float current = model->GetParameterValue(index);
        model->SetParameterValue(index, current + (value - current) * weight);
    }
    // Blink and lip-sync parameters without a curve of their own follow the model curves.
    for (int pass = 0; pass < 2; pass++) {
        const K_csmVector<K_CubismIdHandle>& ids = pass == 0 ? EyeBlinkIds : LipSyncIds;
        // Without a model curve there is no value to spread, so the listed parameters are left
        // alone.
        if (pass == 0 ? !hasEyeBlink : !hasLipSync) continue;
        float value = pass == 0 ? eyeBlink : lipSync;
        for (int i = 0; i < ids.GetSize(); i++) {
            if (ListHas(driven, ids[i])) continue;
            int index = model->GetParameterIndex(ids[i]);
            if (index < 0) continue;
            float current = model->GetParameterValue(index);
            model->SetParameterValue(index, current + (value - current) * fadeWeight);
        }
    }
}

void K_CubismMotion::FireEvents(float before, float now, K_CubismMotionManager* manager) const
{
    for (int i = 0; i < Events.GetSize(); i++) {
        // The start is excluded and the end included, so successive updates do not fire an event
        // twice: one at 1.0 fires in the step from 0.9 to 1.0 and not in the next.
        if (before < Events[i].Time && Events[i].Time <= now) manager->FireEvent(Events[i].Value);
    }
}

// K_CubismExpressionMotion --------------------------------------------------

K_CubismExpressionMotion* K_CubismExpressionMotion::Create(const uint8_t* bytes, uint64_t size)
{
    return Live2DFramework_NewParsed<K_CubismExpressionMotion>(bytes, size);
}

bool K_CubismExpressionMotion::Parse(const JSON_ELEMENT* root)
{
    // An expression has its fade times at the root, not under Meta as a motion does.
    ReadFadeTimes(root);
    const JSON_ELEMENT* parameters = Live2DJson_Member(root, "Parameters");
    for (int i = 0; i < Live2DJson_Count(parameters); i++) {
        const JSON_ELEMENT* parameter = Live2DJson_At(parameters, i);
        K_CubismIdHandle id = Live2DJson_Id(Live2DJson_Member(parameter, "Id"));
        // An entry without a usable id is skipped and the others still load, whereas a motion is
        // refused for it.
        if (id == nullptr) continue;
        const char* blend = Live2DJson_String(Live2DJson_Member(parameter, "Blend"));
        // A missing or unknown blend name counts as adding.
        int mode = std::strcmp(blend, "Multiply") == 0    ? BLEND_MULTIPLY
                   : std::strcmp(blend, "Overwrite") == 0 ? BLEND_OVERWRITE
                                                           : BLEND_ADD;
        Parameters.PushBack({id, mode, Live2DJson_Float(Live2DJson_Member(parameter, "Value"), 0)});
    }
    return true;
}

// Each listed parameter in turn: c + a w, c (1 + (m - 1) w), c + (o - c) w.
void K_CubismExpressionMotion::DoUpdateParameters(K_CubismModel* model, float, float fadeWeight,
                                                  K_CubismMotionQueueEntry*)
{
    for (int i = 0; i < Parameters.GetSize(); i++) {
        const K_CubismExpressionParameter& parameter = Parameters[i];
        // From 10 at weight 0.5, adding 4 gives 12, multiplying by 1.2 gives 11 and overwriting
        // with 20 gives 15, before limiting. Since each starts from the model's current value, the
        // parameters have to be reset between frames, or an added amount would pile up.
        switch (parameter.Blend) {
        case BLEND_ADD:
            model->AddParameterValue(parameter.Id, parameter.Value, fadeWeight);
            break;
        case BLEND_MULTIPLY:
            model->MultiplyParameterValue(parameter.Id, parameter.Value, fadeWeight);
            break;
        default:
            model->SetParameterValue(parameter.Id, parameter.Value, fadeWeight);
            break;
        }
    }
}

// K_CubismMotionManager -----------------------------------------------------

K_CubismMotionManager::~K_CubismMotionManager()
{
    while (Entries.GetSize() > 0) DeleteEntry(Entries.GetSize() - 1);
}

void K_CubismMotionManager::DeleteEntry(int index)
{
    // The queue owns only motions started with autoDelete; any other has to be kept alive by its
    // owner while its entry exists.
    if (Entries[index].AutoDelete) Live2DFramework_Delete(Entries[index].Motion);
    Entries.Remove(index);
}

// Playing entries fade out from now (or keep an earlier end).
int K_CubismMotionManager::StartMotion(K_ACubismMotion* motion, bool autoDelete)
{
    if (motion == nullptr) return -1;
    for (int i = 0; i < Entries.GetSize(); i++) {
        K_CubismMotionQueueEntry& entry = Entries[i];
        // At time 5 with a fade-out of 0.5 the entry ends at 5.5, but one already due to end at
        // 5.2 keeps that, so a new start never prolongs an old motion.
        float end = UserTime + entry.Motion->GetFadeOutTime();
        if (entry.EndTime < 0 || end < entry.EndTime) entry.EndTime = end;
    }
    // The -1 leaves the end time unset until the first update or the next start.
    K_CubismMotionQueueEntry entry = {motion, NextHandle, autoDelete, false, false, 0, 0, -1, 0};
    if (!Entries.PushBack(entry)) {
        // With autoDelete the motion is taken over even when queuing fails, so the caller must not
        // delete it after a -1.
        if (autoDelete) Live2DFramework_Delete(motion);
        return -1;
    }
    return NextHandle++;
}

int K_CubismMotionManager::StartMotionPriority(K_ACubismMotion* motion, bool autoDelete, int priority)
{
    // Starting at the reserved priority uses up the reservation. Priorities are not compared here;
    // a caller that wants lower ones refused asks ReserveMotion first.
    if (priority == ReservePriority) ReservePriority = 0;
    CurrentPriority = priority;
    return StartMotion(motion, autoDelete);
}

bool K_CubismMotionManager::UpdateMotion(K_CubismModel* model, float deltaSeconds)
{
    UserTime += deltaSeconds;
    bool updated = false;
    for (int i = 0; i < Entries.GetSize(); i++) {
        K_CubismMotionQueueEntry& entry = Entries[i];
        // The newest entry comes last and therefore blends over the older ones.
        entry.Motion->UpdateParameters(model, &entry, UserTime);
        updated = true;
        // Has to follow UpdateParameters, which sets StartTime on an entry's first update.
        float local = UserTime - entry.StartTime;
        entry.Motion->FireEvents(entry.LastEventCheckTime, local, this);
        entry.LastEventCheckTime = local;
    }
    // Runs backwards so that a removal does not shift entries still to be looked at.
    for (int i = Entries.GetSize() - 1; i >= 0; i--) {
        if (Entries[i].Finished) DeleteEntry(i);
    }
    // An empty queue gives up its priority, so that a motion of lower priority can be reserved
    // again.
    if (IsFinished()) CurrentPriority = 0;
    return updated;
}

bool K_CubismMotionManager::ReserveMotion(int priority)
{
    // The new priority has to beat both; with 2 playing, another 2 is refused and 3 accepted.
    if (priority <= ReservePriority || priority <= CurrentPriority) return false;
    ReservePriority = priority;
    return true;
}

bool K_CubismMotionManager::IsFinished() const
{
    return Entries.GetSize() == 0;
}

bool K_CubismMotionManager::IsFinished(int handle) const
{
    for (int i = 0; i < Entries.GetSize(); i++) {
        if (Entries[i].Handle == handle) return false;
    }
    // A handle whose entry has been removed, or that never had one, counts as finished.
    return true;
}

// Drops the entries at once, without a fade; the parameters stay as the last update left them.
void K_CubismMotionManager::StopAllMotions()
{
    while (Entries.GetSize() > 0) DeleteEntry(Entries.GetSize() - 1);
    CurrentPriority = 0;
}

void K_CubismMotionManager::SetEventCallback(K_CubismMotionEventFunction callback, void* data)
{
    // The data pointer is handed back unchanged with each event, so it has to stay valid while the
    // callback is set.
    EventCallback = callback;
    EventData = data;
}

void K_CubismMotionManager::FireEvent(const K_csmString& event)
{
    if (EventCallback != nullptr) EventCallback(this, event, EventData);
}

} // namespace Harvo
