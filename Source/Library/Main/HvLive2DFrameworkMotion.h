// Live2D framework: what animates a model each frame. Motions (motion3 JSON)
// and expressions (exp3 JSON) played by a motion manager with priorities and
// fades; eye blink, breath, pendulum physics (physics3), part switching
// (pose3), the user data of art meshes (userdata3) and the drag follower.
#pragma once

#include "HvLive2DFramework.h"

namespace Harvo {

class K_ACubismMotion;
class K_CubismMotionManager;

// One playing motion of a manager.
struct K_CubismMotionQueueEntry {
    K_ACubismMotion* Motion;
    int Handle;
    bool AutoDelete;
    bool Started;
    bool Finished;
    float StartTime;
    float FadeInStartTime;
    // -1: no end; else the time the motion's weight reaches 0.
    float EndTime;
    float LastEventCheckTime;
};

// Called for every event a motion fires: (manager, event text, data).
typedef void (*K_CubismMotionEventFunction)(K_CubismMotionManager* manager, const K_csmString& event, void* data);

// A motion's fades and weight; DoUpdateParameters writes the model.
class K_ACubismMotion {
public:
    K_ACubismMotion() : FadeInSeconds(1.0f), FadeOutSeconds(1.0f), Weight(1.0f) {}
    virtual ~K_ACubismMotion() {}
    // Applies the motion at the manager's time with the entry's fade weight.
    void UpdateParameters(K_CubismModel* model, K_CubismMotionQueueEntry* entry, float userTime);
    void SetFadeInTime(float seconds) { FadeInSeconds = seconds; }
    void SetFadeOutTime(float seconds) { FadeOutSeconds = seconds; }
    // "FadeInTime" and "FadeOutTime" of a motion's or expression's object, 1 s when absent or negative.
    void ReadFadeTimes(const JSON_ELEMENT* object)
    {
        SetFadeInTime(Live2DJson_FadeTime(object, "FadeInTime", 1.0f));
        SetFadeOutTime(Live2DJson_FadeTime(object, "FadeOutTime", 1.0f));
    }
    float GetFadeInTime() const { return FadeInSeconds; }
    float GetFadeOutTime() const { return FadeOutSeconds; }
    void SetWeight(float weight) { Weight = weight; }
    float GetWeight() const { return Weight; }
    // Seconds, or -1 for a motion that lasts until it is replaced.
    virtual float GetDuration() const { return -1.0f; }
    // Events whose time lies in (before, now] of the motion's own clock.
    virtual void FireEvents(float before, float now, K_CubismMotionManager* manager) const;
    // The fade-in x fade-out factor of an entry at that time.
    float FadeWeight(const K_CubismMotionQueueEntry* entry, float userTime) const;

protected:
    virtual void DoUpdateParameters(K_CubismModel* model, float userTime, float fadeWeight,
                                    K_CubismMotionQueueEntry* entry) = 0;

private:
    float FadeInSeconds;
    float FadeOutSeconds;
    float Weight;
};

// Easing of fades: 0.5 - 0.5 cos(pi x), x clamped to [0, 1].
float Live2DFramework_Ease(float x);

// One curve of a motion: its target, id, fades and its points and segments.
struct K_CubismMotionCurve {
    int Target; // 0 model, 1 parameter, 2 part opacity
    K_CubismIdHandle Id;
    float FadeInTime;  // -1: the motion's
    float FadeOutTime; // -1: the motion's
    int FirstSegment;
    int SegmentCount;
};

struct K_CubismMotionSegment {
    int Type; // 0 linear, 1 bezier, 2 stepped, 3 inverse stepped
    int FirstPoint;
};

struct K_CubismMotionPoint {
    float Time;
    float Value;
};

struct K_CubismMotionEvent {
    float Time;
    K_csmString Value;
};

class K_CubismMotion : public K_ACubismMotion {
public:
    // Null when the bytes are no motion3 JSON the reader can take.
    static K_CubismMotion* Create(const uint8_t* bytes, uint64_t size);
    float GetDuration() const override { return Duration; }
    void FireEvents(float before, float now, K_CubismMotionManager* manager) const override;
    // The parameters the model's EyeBlink and LipSync curves drive.
    void SetEffectIds(const K_csmVector<K_CubismIdHandle>& eyeBlink, const K_csmVector<K_CubismIdHandle>& lipSync);
    // The value of a curve at that time of the motion's clock.
    float EvaluateCurve(int curve, float time) const;
    int GetCurveCount() const { return Curves.GetSize(); }
    bool Parse(const JSON_ELEMENT* root);

protected:
    void DoUpdateParameters(K_CubismModel* model, float userTime, float fadeWeight,
                            K_CubismMotionQueueEntry* entry) override;

private:
    float Duration = 0;
    bool BeziersRestricted = false;
    K_csmVector<K_CubismMotionCurve> Curves;
    K_csmVector<K_CubismMotionSegment> Segments;
    K_csmVector<K_CubismMotionPoint> Points;
    K_csmVector<K_CubismMotionEvent> Events;
    K_csmVector<K_CubismIdHandle> EyeBlinkIds;
    K_csmVector<K_CubismIdHandle> LipSyncIds;
};

struct K_CubismExpressionParameter {
    K_CubismIdHandle Id;
    int Blend; // 0 add, 1 multiply, 2 overwrite
    float Value;
};

class K_CubismExpressionMotion : public K_ACubismMotion {
public:
    static K_CubismExpressionMotion* Create(const uint8_t* bytes, uint64_t size);
    bool Parse(const JSON_ELEMENT* root);

protected:
    void DoUpdateParameters(K_CubismModel* model, float userTime, float fadeWeight,
                            K_CubismMotionQueueEntry* entry) override;

private:
    K_csmVector<K_CubismExpressionParameter> Parameters;
};

// Plays motions with priorities: a start fades the playing ones out.
class K_CubismMotionManager {
public:
    K_CubismMotionManager() {}
    ~K_CubismMotionManager();
    // The new entry's handle, or -1.
    int StartMotion(K_ACubismMotion* motion, bool autoDelete);
    int StartMotionPriority(K_ACubismMotion* motion, bool autoDelete, int priority);
    // True when any motion wrote the model.
    bool UpdateMotion(K_CubismModel* model, float deltaSeconds);
    // False when an equal or higher priority plays or is reserved.
    bool ReserveMotion(int priority);
    void SetReservePriority(int priority) { ReservePriority = priority; }
    int GetReservePriority() const { return ReservePriority; }
    int GetCurrentPriority() const { return CurrentPriority; }
    bool IsFinished() const;
    bool IsFinished(int handle) const;
    void StopAllMotions();
    void SetEventCallback(K_CubismMotionEventFunction callback, void* data);
    void FireEvent(const K_csmString& event);
    float GetUserTime() const { return UserTime; }
    int GetEntryCount() const { return Entries.GetSize(); }

private:
    void DeleteEntry(int index);
    K_csmVector<K_CubismMotionQueueEntry> Entries;
    float UserTime = 0;
    int NextHandle = 0;
    int CurrentPriority = 0;
    int ReservePriority = 0;
    K_CubismMotionEventFunction EventCallback = nullptr;
    void* EventData = nullptr;
};

class K_ICubismModelSetting;

// Closes and opens the eyes now and then: 0.1 s closing, 0.05 s closed, 0.15 s opening.
class K_CubismEyeBlink {
public:
    static K_CubismEyeBlink* Create(K_ICubismModelSetting* setting);
    void SetParameterIds(const K_csmVector<K_CubismIdHandle>& ids) { Ids = ids; }
    void SetBlinkingInterval(float seconds) { Interval = seconds; }
    void UpdateParameters(K_CubismModel* model, float deltaSeconds);
    float CurrentValue() const { return Value; }

private:
    float NextBlinkTime();
    K_csmVector<K_CubismIdHandle> Ids;
    int State = 0; // 0 first, 1 interval, 2 closing, 3 closed, 4 opening
    float Time = 0;
    float StateStart = 0;
    float NextBlink = 0;
    float Interval = 4.0f;
    float Value = 1.0f;
};

class K_CubismBreath {
public:
    struct BreathParameterData {
        K_CubismIdHandle ParameterId;
        float Offset;
        float Peak;
        float Cycle;
        float Weight;
    };
    static K_CubismBreath* Create() { return Live2DFramework_New<K_CubismBreath>(); }
    void SetParameters(const K_csmVector<BreathParameterData>& parameters) { Parameters = parameters; }
    // Adds offset + peak sin(2 pi t / cycle) with the weight to every parameter.
    void UpdateParameters(K_CubismModel* model, float deltaSeconds);
    float GetTime() const { return Time; }

private:
    K_csmVector<BreathParameterData> Parameters;
    float Time = 0;
};

// Pendulum physics (physics3 JSON): inputs from parameters swing chains of
// points under gravity, and point angles drive output parameters.
class K_CubismPhysics {
public:
    static K_CubismPhysics* Create(const uint8_t* bytes, uint64_t size);
    void Evaluate(K_CubismModel* model, float deltaSeconds);

    struct Input {
        K_CubismIdHandle Id;
        int Type; // 0 x, 1 y, 2 angle
        float Weight;
        bool Reflect;
    };
    struct Output {
        K_CubismIdHandle Id;
        int Type;
        int VertexIndex;
        float Scale;
        float Weight;
        bool Reflect;
    };
    struct Particle {
        float Mobility, Delay, Acceleration, Radius;
        LIVE2D_CORE_VECTOR2 Position, Velocity;
    };
    struct Setting {
        int FirstInput, InputCount, FirstOutput, OutputCount, FirstParticle, ParticleCount;
        float PositionMinimum, PositionDefault, PositionMaximum;
        float AngleMinimum, AngleDefault, AngleMaximum;
    };

    bool Parse(const JSON_ELEMENT* root);

private:
    void Step(K_CubismModel* model, float deltaSeconds);
    K_csmVector<Setting> Settings;
    K_csmVector<Input> Inputs;
    K_csmVector<Output> Outputs;
    K_csmVector<Particle> Particles;
    LIVE2D_CORE_VECTOR2 Gravity = {0, -1};
    LIVE2D_CORE_VECTOR2 Wind = {0, 0};
};

// Part switching (pose3 JSON): in each group one part is shown, the others fade out.
class K_CubismPose {
public:
    static K_CubismPose* Create(const uint8_t* bytes, uint64_t size);
    void UpdateParameters(K_CubismModel* model, float deltaSeconds);
    void Reset(K_CubismModel* model);

    struct PartData {
        K_CubismIdHandle Id;
        int FirstLink;
        int LinkCount;
    };

    bool Parse(const JSON_ELEMENT* root);

private:
    void DoFade(K_CubismModel* model, float deltaSeconds, int first, int count);
    K_csmVector<PartData> Parts;
    K_csmVector<K_CubismIdHandle> Links;
    K_csmVector<int> GroupCounts;
    float FadeInSeconds = 0.5f;
    K_CubismModel* LastModel = nullptr;
};

// The art meshes' user data strings (userdata3 JSON).
class K_CubismModelUserData {
public:
    struct Entry {
        K_CubismIdHandle TargetId;
        K_csmString Value;
    };
    static K_CubismModelUserData* Create(const uint8_t* bytes, uint64_t size);
    bool Parse(const JSON_ELEMENT* root);
    const K_csmVector<Entry>& GetArtMeshUserDatas() const { return ArtMeshes; }

private:
    K_csmVector<Entry> ArtMeshes;
};

// Follows a drag target with bounded speed and acceleration.
class K_CubismTargetPoint {
public:
    void Set(float x, float y)
    {
        TargetX = x;
        TargetY = y;
    }
    void Update(float deltaSeconds);
    float GetX() const { return FaceX; }
    float GetY() const { return FaceY; }

private:
    float FaceX = 0, FaceY = 0, TargetX = 0, TargetY = 0, SpeedX = 0, SpeedY = 0;
};

} // namespace Harvo
