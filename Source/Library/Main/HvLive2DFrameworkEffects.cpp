// Live2D framework: eye blink, breath, pendulum physics (physics3 JSON), part
// switching (pose3 JSON), art-mesh user data (userdata3 JSON) and the drag
// follower.
// Calls: HvJson, HvLive2DFrameworkJson, HvLive2DFrameworkModel, HvSystem,
// HvUseCLibLive2DCubism4.
#include "HvLive2DFrameworkMotion.h"
#include "HvLive2DModelSetting.h"
#include "HvSystem.h"
#include "HvMath.h"

#include <cmath>

namespace Harvo {

namespace {

// Seconds each blink phase lasts. K_CubismEyeBlink::UpdateParameters divides the time spent in a
// phase by these, so they must stay above zero. Together they make 0.3 s, which a real blink
// slightly exceeds because a phase ends on the first update past its limit.
const float BLINK_CLOSING = 0.1f;
const float BLINK_CLOSED = 0.05f;
const float BLINK_OPENING = 0.15f;
// Physics: percent weights, and the sideways drift below which a point counts as hanging straight.
const float MAXIMUM_WEIGHT = 100.0f;
const float MOVEMENT_THRESHOLD = 0.001f;
// Pose: how much of a hidden part may still show through the one fading in.
const float POSE_BACK_OPACITY = 0.15f;

// The modulus leaves 0 to 1000000, so the result can be exactly 0 and exactly 1, both ends
// included.
float Random01()
{
    return float(System_GetRandom32() % 1000001u) / 1000000.0f;
}

// Turns the axis name of an input or output into the code Step branches on: 0 for X, 1 for Y, 2
// for Angle. The match is case-sensitive; another text gives -1, which makes
// K_CubismPhysics::Parse refuse the whole document.
int AxisType(const char* text)
{
    if (std::strcmp(text, "X") == 0) return 0;
    if (std::strcmp(text, "Y") == 0) return 1;
    return std::strcmp(text, "Angle") == 0 ? 2 : -1;
}

// A parameter's value mapped into [minimum, maximum] around the normalisation's default, from the range's middle.
float Normalize(float value, float low, float high, float minimum, float middle, float maximum)
{
    // Clamping first keeps the result between the normalisation's limits even when the parameter
    // lies outside its own range.
    if (value < low) value = low;
    if (value > high) value = high;
    // Each half of the range is scaled on its own, so the middle may sit off-centre between
    // minimum and maximum. Value 15 in -30 to 30, mapped to -10, 0, 10, is 15 / 30 of the upper
    // half and gives 5; -15 gives -5.
    float centre = (low + high) * 0.5f;
    if (value > centre) {
        float span = high - centre;
        // The span test guards the division. A range of zero width ends at the last return, and a
        // reversed one has a negative span here or below; both yield the middle.
        return span > 0 ? middle + (value - centre) / span * (maximum - middle) : middle;
    }
    if (value < centre) {
        float span = centre - low;
        return span > 0 ? middle + (centre - value) / span * (minimum - middle) : middle;
    }
    return middle;
}

// Turns v by angle radians, from the X axis towards the Y axis: (0, -1) becomes (sin angle, -cos
// angle).
LIVE2D_CORE_VECTOR2 Rotate(LIVE2D_CORE_VECTOR2 v, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    return {c * v.X - s * v.Y, s * v.X + c * v.Y};
}

float Length(LIVE2D_CORE_VECTOR2 v)
{
    return std::sqrt(v.X * v.X + v.Y * v.Y);
}

// Signed turn in radians from a to b. The difference of two atan2 results can reach almost a full
// turn, so it is wrapped to the shorter way round: from 170 to -170 degrees the raw -340 becomes
// 20.
float AngleBetween(LIVE2D_CORE_VECTOR2 a, LIVE2D_CORE_VECTOR2 b)
{
    float angle = std::atan2(b.Y, b.X) - std::atan2(a.Y, a.X);
    while (angle < -MATH_PI) angle += 2 * MATH_PI;
    while (angle > MATH_PI) angle -= 2 * MATH_PI;
    return angle;
}

} // namespace

// K_CubismEyeBlink ----------------------------------------------------------

K_CubismEyeBlink* K_CubismEyeBlink::Create(K_ICubismModelSetting* setting)
{
    K_CubismEyeBlink* blink = Live2DFramework_New<K_CubismEyeBlink>();
    // Without a setting the blink is still returned; it has been given no parameter ids here, so
    // the caller can supply them through SetParameterIds.
    if (blink == nullptr || setting == nullptr) return blink;
    K_csmVector<K_CubismIdHandle> ids;
    for (int i = 0; i < setting->GetEyeBlinkParameterCount(); i++) ids.PushBack(setting->GetEyeBlinkParameterId(i));
    blink->SetParameterIds(ids);
    return blink;
}

// Picks a moment between now and 2 * Interval - 1 seconds ahead, which averages Interval - 0.5. An
// Interval of 4 gives a wait of 0 to 7 seconds. The result is on the same clock as Time, so it
// compares directly with it.
float K_CubismEyeBlink::NextBlinkTime()
{
    return Time + Random01() * (2.0f * Interval - 1.0f);
}

// Open (1) between blinks; a blink closes linearly, stays shut, then opens.
void K_CubismEyeBlink::UpdateParameters(K_CubismModel* model, float deltaSeconds)
{
    Time += deltaSeconds;
    float t = 0;
    // State 1 is open, 2 closing, 3 shut and 4 opening. One call makes at most one transition, and
    // the new phase starts at the current Time, so a long frame stretches a blink instead of
    // skipping a phase.
    switch (State) {
    case 2:
        // Halfway through closing, 0.05 s after StateStart, t is 0.5 and the eyes are half open.
        // The cap at 1 keeps a late frame from driving Value below 0.
        t = (Time - StateStart) / BLINK_CLOSING;
        if (t >= 1) {
            t = 1;
            State = 3;
            StateStart = Time;
        }
        Value = 1.0f - t;
        break;
    case 3:
        if ((Time - StateStart) / BLINK_CLOSED >= 1) {
            State = 4;
            StateStart = Time;
        }
        Value = 0;
        break;
    case 4:
        t = (Time - StateStart) / BLINK_OPENING;
        if (t >= 1) {
            t = 1;
            State = 1;
            // The next wait is drawn when the eyes are fully open again, so the blink's own length
            // does not shorten it.
            NextBlink = NextBlinkTime();
        }
        Value = t;
        break;
    case 1:
        if (NextBlink < Time) {
            State = 2;
            StateStart = Time;
        }
        Value = 1.0f;
        break;
    // Any state outside 1 to 4 enters the cycle here, with open eyes and a first blink time drawn.
    default:
        State = 1;
        NextBlink = NextBlinkTime();
        Value = 1.0f;
        break;
    }
    // This sets the value at full weight, replacing what was written to these parameters earlier
    // in the frame. Ids the model lacks are ignored.
    for (int i = 0; i < Ids.GetSize(); i++) model->SetParameterValue(Ids[i], Value);
}

// K_CubismBreath ------------------------------------------------------------

void K_CubismBreath::UpdateParameters(K_CubismModel* model, float deltaSeconds)
{
    Time += deltaSeconds;
    // A full sine turn takes Cycle seconds, since t / Cycle grows by 2 pi in that time. With
    // Offset 0, Peak 15 and Cycle 6, 1.5 seconds reach the crest and add 15 times the weight.
    float t = Time * 2.0f * MATH_PI;
    for (int i = 0; i < Parameters.GetSize(); i++) {
        const BreathParameterData& p = Parameters[i];
        // The wave is added on top of the current value, so motion and breath combine. The caller
        // has to restore the parameters between frames, or the additions pile up.
        model->AddParameterValue(p.ParameterId, p.Offset + p.Peak * std::sin(t / p.Cycle), p.Weight);
    }
}

// K_CubismPhysics -----------------------------------------------------------

K_CubismPhysics* K_CubismPhysics::Create(const uint8_t* bytes, uint64_t size)
{
    return Live2DFramework_NewParsed<K_CubismPhysics>(bytes, size);
}

bool K_CubismPhysics::Parse(const JSON_ELEMENT* root)
{
    // The lookups chain through absent members, so a document without Meta or EffectiveForces
    // falls back to gravity (0, -1) and no wind.
    const JSON_ELEMENT* forces = Live2DJson_Member(Live2DJson_Member(root, "Meta"), "EffectiveForces");
    const JSON_ELEMENT* gravity = Live2DJson_Member(forces, "Gravity");
    const JSON_ELEMENT* wind = Live2DJson_Member(forces, "Wind");
    Gravity = {Live2DJson_Float(Live2DJson_Member(gravity, "X"), 0), Live2DJson_Float(Live2DJson_Member(gravity, "Y"), -1)};
    Wind = {Live2DJson_Float(Live2DJson_Member(wind, "X"), 0), Live2DJson_Float(Live2DJson_Member(wind, "Y"), 0)};
    const JSON_ELEMENT* settings = Live2DJson_Member(root, "PhysicsSettings");
    for (int s = 0; s < Live2DJson_Count(settings); s++) {
        const JSON_ELEMENT* setting = Live2DJson_At(settings, s);
        const JSON_ELEMENT* normalization = Live2DJson_Member(setting, "Normalization");
        const JSON_ELEMENT* position = Live2DJson_Member(normalization, "Position");
        const JSON_ELEMENT* angle = Live2DJson_Member(normalization, "Angle");
        // The inputs, outputs and particles of all settings share three flat arrays. A record
        // holds the index where its own run starts and a count raised as entries are added: if the
        // first setting has 2 inputs, the second starts at input 2. A setting's entries must
        // therefore be stored contiguously.
        Setting record = {Inputs.GetSize(), 0, Outputs.GetSize(), 0, Particles.GetSize(), 0,
                          Live2DJson_Float(Live2DJson_Member(position, "Minimum"), 0),
                          Live2DJson_Float(Live2DJson_Member(position, "Default"), 0),
                          Live2DJson_Float(Live2DJson_Member(position, "Maximum"), 0),
                          Live2DJson_Float(Live2DJson_Member(angle, "Minimum"), 0),
                          Live2DJson_Float(Live2DJson_Member(angle, "Default"), 0),
                          Live2DJson_Float(Live2DJson_Member(angle, "Maximum"), 0)};
        const JSON_ELEMENT* inputs = Live2DJson_Member(setting, "Input");
        for (int i = 0; i < Live2DJson_Count(inputs); i++) {
            const JSON_ELEMENT* input = Live2DJson_At(inputs, i);
            Input entry = {Live2DJson_Id(Live2DJson_Member(Live2DJson_Member(input, "Source"), "Id")),
                           AxisType(Live2DJson_String(Live2DJson_Member(input, "Type"))),
                           Live2DJson_Float(Live2DJson_Member(input, "Weight"), 0) / MAXIMUM_WEIGHT,
                           Live2DJson_Bool(Live2DJson_Member(input, "Reflect"), false)};
            // Returning false discards the whole object, not just this entry, because Create then
            // deletes it and returns null.
            if (entry.Id == nullptr || entry.Type < 0) return false;
            Inputs.PushBack(entry);
            record.InputCount++;
        }
        // The vertices are read before the outputs because the check on VertexIndex below needs
        // the final ParticleCount.
        const JSON_ELEMENT* vertices = Live2DJson_Member(setting, "Vertices");
        for (int v = 0; v < Live2DJson_Count(vertices); v++) {
            const JSON_ELEMENT* vertex = Live2DJson_At(vertices, v);
            Particle particle = {};
            particle.Mobility = Live2DJson_Float(Live2DJson_Member(vertex, "Mobility"), 1);
            particle.Delay = Live2DJson_Float(Live2DJson_Member(vertex, "Delay"), 1);
            particle.Acceleration = Live2DJson_Float(Live2DJson_Member(vertex, "Acceleration"), 1);
            particle.Radius = Live2DJson_Float(Live2DJson_Member(vertex, "Radius"), 0);
            Particles.PushBack(particle);
            record.ParticleCount++;
        }
        const JSON_ELEMENT* outputs = Live2DJson_Member(setting, "Output");
        for (int o = 0; o < Live2DJson_Count(outputs); o++) {
            const JSON_ELEMENT* output = Live2DJson_At(outputs, o);
            // A missing VertexIndex reads as -1 and so fails the check that follows. Weight is
            // stored as a fraction: 50 in the file becomes 0.5.
            Output entry = {Live2DJson_Id(Live2DJson_Member(Live2DJson_Member(output, "Destination"), "Id")),
                            AxisType(Live2DJson_String(Live2DJson_Member(output, "Type"))),
                            Live2DJson_Int(Live2DJson_Member(output, "VertexIndex"), -1),
                            Live2DJson_Float(Live2DJson_Member(output, "Scale"), 1),
                            Live2DJson_Float(Live2DJson_Member(output, "Weight"), 0) / MAXIMUM_WEIGHT,
                            Live2DJson_Bool(Live2DJson_Member(output, "Reflect"), false)};
            // An output reads a point of its own chain other than the root.
            if (entry.Id == nullptr || entry.Type < 0 || entry.VertexIndex < 1 ||
                entry.VertexIndex >= record.ParticleCount) {
                return false;
            }
            Outputs.PushBack(entry);
            record.OutputCount++;
        }
        // The chain hangs straight down from its root at rest.
        for (int p = 0; p < record.ParticleCount; p++) {
            Particle& particle = Particles[record.FirstParticle + p];
            // Each point adds its own radius to the y of the one before: radii 0, 10 and 15 give
            // 0, 10 and 25. The root's radius is not used.
            float y = p == 0 ? 0 : Particles[record.FirstParticle + p - 1].Position.Y + particle.Radius;
            particle.Position = {0, y};
        }
        // The record is copied into the array, so it must be added after its three counts are
        // final.
        Settings.PushBack(record);
    }
    return true;
}

void K_CubismPhysics::Evaluate(K_CubismModel* model, float deltaSeconds)
{
    // Without elapsed time the chains and the output parameters are left as they are.
    if (deltaSeconds <= 0) return;
    Step(model, deltaSeconds);
}

// Inputs move and turn each chain's root; each following point keeps its
// radius from the one before, swinging under gravity; outputs read angles.
void K_CubismPhysics::Step(K_CubismModel* model, float deltaSeconds)
{
    for (int s = 0; s < Settings.GetSize(); s++) {
        // Settings run in file order, and outputs are written to the model at once. A later
        // setting whose input is an earlier one's output sees this step's value, so reordering
        // changes the result.
        const Setting& setting = Settings[s];
        LIVE2D_CORE_VECTOR2 translation = {0, 0};
        float angle = 0;
        for (int i = 0; i < setting.InputCount; i++) {
            const Input& input = Inputs[setting.FirstInput + i];
            int index = model->GetParameterIndex(input.Id);
            // A parameter this model does not have contributes nothing; the other inputs still
            // count.
            if (index < 0) continue;
            float low = model->GetParameterMinimumValue(index), high = model->GetParameterMaximumValue(index);
            float value = model->GetParameterValue(index);
            float normalized = input.Type == 2 ? Normalize(value, low, high, setting.AngleMinimum, setting.AngleDefault,
                                                           setting.AngleMaximum)
                                               : Normalize(value, low, high, setting.PositionMinimum,
                                                           setting.PositionDefault, setting.PositionMaximum);
            // An input without Reflect enters negated: a normalized 5 at weight 0.5 adds -2.5, and
            // with Reflect 2.5. Outputs use the flag the other way round, negating when it is set.
            float contribution = normalized * input.Weight * (input.Reflect ? 1.0f : -1.0f);
            if (input.Type == 0) translation.X += contribution;
            if (input.Type == 1) translation.Y += contribution;
            if (input.Type == 2) angle += contribution;
        }
        // The summed angle is in degrees; here it becomes radians with the sign turned, so 90
        // gives about -1.57. The root's translation is rotated by the same amount.
        float radians = -angle * MATH_PI / 180.0f;
        translation = Rotate(translation, radians);
        Particle* chain = &Particles[setting.FirstParticle];
        if (setting.ParticleCount == 0) continue;
        LIVE2D_CORE_VECTOR2 gravityDirection = Rotate({0, -1}, radians);
        chain[0].Position = translation;
        // One step covers at most 0.2 s, so a long pause does not fling the chain about; the time
        // beyond that is dropped.
        float step = deltaSeconds > 0.2f ? 0.2f : deltaSeconds;
        for (int p = 1; p < setting.ParticleCount; p++) {
            Particle& particle = chain[p];
            // The previous point has already been moved in this step, so the loop must run from
            // the root outwards for each radius to hold against the new position.
            const Particle& previous = chain[p - 1];
            // Time is measured in thirtieths of a second: a Delay of 1 at 1/30 s gives 1, and at
            // 1/60 s gives 0.5.
            float delay = particle.Delay * step * 30.0f;
            LIVE2D_CORE_VECTOR2 force = {(gravityDirection.X * Gravity.Y * -1.0f + Wind.X) * particle.Acceleration,
                                         (gravityDirection.Y * Gravity.Y * -1.0f + Wind.Y) * particle.Acceleration};
            LIVE2D_CORE_VECTOR2 last = particle.Position;
            LIVE2D_CORE_VECTOR2 moved = {particle.Position.X + particle.Velocity.X * delay + force.X * delay * delay,
                                         particle.Position.Y + particle.Velocity.Y * delay + force.Y * delay * delay};
            // The free move above may stretch or shorten the link, so only its direction is kept
            // and the point is put back at its radius from the previous one.
            LIVE2D_CORE_VECTOR2 direction = {moved.X - previous.Position.X, moved.Y - previous.Position.Y};
            float length = Length(direction);
            if (length > 0) {
                direction = {direction.X / length, direction.Y / length};
            } else {
                // A point that lands exactly on its predecessor has no direction; the rest
                // direction is used instead of dividing by zero.
                direction = {0, 1};
            }
            particle.Position = {previous.Position.X + direction.X * particle.Radius,
                                 previous.Position.Y + direction.Y * particle.Radius};
            if (std::fabs(particle.Position.X) < MOVEMENT_THRESHOLD) particle.Position.X = 0;
            // Velocity is taken from the corrected position, not the free move, so it includes the
            // pull of the link. Moving 2 in a delay of 0.5 at Mobility 0.9 leaves 3.6; a Mobility
            // below 1 damps the swing. With no delay the old velocity stays.
            if (delay > 0) {
                particle.Velocity = {(particle.Position.X - last.X) / delay * particle.Mobility,
                                     (particle.Position.Y - last.Y) / delay * particle.Mobility};
            }
        }
        for (int o = 0; o < setting.OutputCount; o++) {
            const Output& output = Outputs[setting.FirstOutput + o];
            int index = model->GetParameterIndex(output.Id);
            if (index < 0) continue;
            // Parse guarantees a VertexIndex from 1 to ParticleCount - 1, so both ends of the
            // segment exist.
            const Particle& end = chain[output.VertexIndex];
            const Particle& start = chain[output.VertexIndex - 1];
            LIVE2D_CORE_VECTOR2 segment = {end.Position.X - start.Position.X, end.Position.Y - start.Position.Y};
            // The first segment has no segment before it, so its angle is measured against the
            // rest direction.
            LIVE2D_CORE_VECTOR2 parent = {0, 1};
            if (output.VertexIndex >= 2) {
                const Particle& before = chain[output.VertexIndex - 2];
                parent = {start.Position.X - before.Position.X, start.Position.Y - before.Position.Y};
            }
            // X and Y outputs take the segment's own offset. An angle output takes the bend
            // against the parent segment in radians times Scale: 0.1 with a Scale of 50 gives 5.
            float value = output.Type == 0 ? segment.X : output.Type == 1 ? segment.Y
                                                                           : AngleBetween(parent, segment) * output.Scale;
            if (output.Reflect) value = -value;
            float low = model->GetParameterMinimumValue(index), high = model->GetParameterMaximumValue(index);
            if (value < low) value = low;
            if (value > high) value = high;
            float current = model->GetParameterValue(index);
            // The clamped value is mixed with the current one by weight: 10 and 20 at weight 0.25
            // give 12.5. A weight of 1 replaces the current value.
            model->SetParameterValue(index, current * (1.0f - output.Weight) + value * output.Weight);
        }
    }
}

// K_CubismPose --------------------------------------------------------------

K_CubismPose* K_CubismPose::Create(const uint8_t* bytes, uint64_t size)
{
    return Live2DFramework_NewParsed<K_CubismPose>(bytes, size);
}

bool K_CubismPose::Parse(const JSON_ELEMENT* root)
{
    // A fade time of 0 is kept and makes DoFade switch at once.
    FadeInSeconds = Live2DJson_FadeTime(root, "FadeInTime", 0.5f);
    const JSON_ELEMENT* groups = Live2DJson_Member(root, "Groups");
    for (int g = 0; g < Live2DJson_Count(groups); g++) {
        const JSON_ELEMENT* group = Live2DJson_At(groups, g);
        int count = 0;
        for (int n = 0; n < Live2DJson_Count(group); n++) {
            const JSON_ELEMENT* node = Live2DJson_At(group, n);
            // Parts and Links are flat arrays as in the physics: a part holds the start and length
            // of its run of links, and GroupCounts cuts Parts into groups in file order.
            PartData part = {Live2DJson_Id(Live2DJson_Member(node, "Id")), Links.GetSize(), 0};
            if (part.Id == nullptr) return false;
            const JSON_ELEMENT* links = Live2DJson_Member(node, "Link");
            for (int l = 0; l < Live2DJson_Count(links); l++) {
                K_CubismIdHandle link = Live2DJson_Id(Live2DJson_At(links, l));
                // A link without a usable id is skipped, while a node without one refuses the
                // whole document.
                if (link == nullptr) continue;
                Links.PushBack(link);
                part.LinkCount++;
            }
            Parts.PushBack(part);
            count++;
        }
        GroupCounts.PushBack(count);
    }
    return true;
}

// The first node of each group shown, the others hidden.
void K_CubismPose::Reset(K_CubismModel* model)
{
    // The running start of the current group within Parts; it must advance by the group's count
    // even when the group is empty or its parts are missing from the model.
    int first = 0;
    for (int g = 0; g < GroupCounts.GetSize(); g++) {
        for (int n = 0; n < GroupCounts[g]; n++) {
            const PartData& part = Parts[first + n];
            float opacity = n == 0 ? 1.0f : 0.0f;
            model->SetPartOpacity(part.Id, opacity);
            for (int l = 0; l < part.LinkCount; l++) model->SetPartOpacity(Links[part.FirstLink + l], opacity);
        }
        first += GroupCounts[g];
    }
}

void K_CubismPose::UpdateParameters(K_CubismModel* model, float deltaSeconds)
{
    // A change of model starts from a defined state, with one visible node per group, before any
    // fading is done on it.
    if (model != LastModel) Reset(model);
    LastModel = model;
    // A negative step would make the shown node fade back out.
    if (deltaSeconds < 0) deltaSeconds = 0;
    int first = 0;
    for (int g = 0; g < GroupCounts.GetSize(); g++) {
        DoFade(model, deltaSeconds, first, GroupCounts[g]);
        first += GroupCounts[g];
    }
    // Linked parts copy their node's opacity after all groups have faded, so they follow this
    // frame's result.
    for (int p = 0; p < Parts.GetSize(); p++) {
        float opacity = model->GetPartOpacity(Parts[p].Id);
        for (int l = 0; l < Parts[p].LinkCount; l++) model->SetPartOpacity(Links[Parts[p].FirstLink + l], opacity);
    }
}

// The shown node is the first a motion drives above 0.001; it fades in and caps the others.
void K_CubismPose::DoFade(K_CubismModel* model, float deltaSeconds, int first, int count)
{
    int shown = -1;
    float opacity = 1.0f;
    for (int n = 0; n < count; n++) {
        if (model->GetPartOpacity(Parts[first + n].Id) > 0.001f) {
            shown = n;
            break;
        }
    }
    // When no node is visible the group's first one is shown at full opacity straight away,
    // without a fade.
    if (shown < 0) {
        shown = 0;
    } else {
        opacity = FadeInSeconds == 0 ? 1.0f : model->GetPartOpacity(Parts[first + shown].Id);
    }
    // The step is the share of the fade time that has passed: 0.05 s of a 0.5 s fade adds 0.1. The
    // test also keeps a zero fade time out of the division.
    if (FadeInSeconds > 0) opacity += deltaSeconds / FadeInSeconds;
    if (opacity > 1) opacity = 1;
    for (int n = 0; n < count; n++) {
        K_CubismIdHandle id = Parts[first + n].Id;
        if (n == shown) {
            model->SetPartOpacity(id, opacity);
            continue;
        }
        // The product below is the share of what lies behind both parts that would show through
        // them. When it exceeds 0.15, the hidden part's ceiling is raised to bring it back to
        // 0.15: at opacity 0.5 the product is 0.25, so back goes from 0.5 to 0.7. At opacity 1 the
        // product is 0 and the division is not reached.
        float back = 1.0f - opacity;
        if ((1.0f - back) * (1.0f - opacity) > POSE_BACK_OPACITY) back = 1.0f - POSE_BACK_OPACITY / (1.0f - opacity);
        float current = model->GetPartOpacity(id);
        // The ceiling can lower a hidden part but not raise it, so a part that is already fainter
        // stays as it is.
        model->SetPartOpacity(id, current < back ? current : back);
    }
}

// K_CubismModelUserData -----------------------------------------------------

K_CubismModelUserData* K_CubismModelUserData::Create(const uint8_t* bytes, uint64_t size)
{
    return Live2DFramework_NewParsed<K_CubismModelUserData>(bytes, size);
}

bool K_CubismModelUserData::Parse(const JSON_ELEMENT* root)
{
    const JSON_ELEMENT* entries = Live2DJson_Member(root, "UserData");
    for (int i = 0; i < Live2DJson_Count(entries); i++) {
        const JSON_ELEMENT* entry = Live2DJson_At(entries, i);
        // Entries aimed at anything but art meshes are passed over, as are those without an id;
        // neither makes the document fail.
        if (std::strcmp(Live2DJson_String(Live2DJson_Member(entry, "Target")), "ArtMesh") != 0) continue;
        K_CubismIdHandle id = Live2DJson_Id(Live2DJson_Member(entry, "Id"));
        if (id != nullptr) ArtMeshes.PushBack({id, K_csmString(Live2DJson_String(Live2DJson_Member(entry, "Value")))});
    }
    return true;
}

// K_CubismTargetPoint -------------------------------------------------------

// Moves toward the target at most 1 unit per 0.15 s, with the speed eased over 0.2 s.
void K_CubismTargetPoint::Update(float deltaSeconds)
{
    // The top speed per thirtieth of a second, about 0.178, or 5.33 units a second.
    const float maxSpeed = 40.0f / 7.5f / 30.0f;
    // The largest change of speed in this call. At 30 updates a second it is about 0.03, so six
    // updates lead from rest to full speed.
    const float maxAcceleration = deltaSeconds * maxSpeed / 0.2f;
    float dx = TargetX - FaceX, dy = TargetY - FaceY;
    // Close enough on both axes counts as arrived. This also keeps distance above zero for the
    // divisions below.
    if (std::fabs(dx) <= 0.01f && std::fabs(dy) <= 0.01f) return;
    float distance = std::sqrt(dx * dx + dy * dy);
    float step = maxSpeed * deltaSeconds * 30.0f;
    // The difference between the full step towards the target and the current speed. SpeedX and
    // SpeedY are distances per update, which is why they are added to the position below without a
    // time factor.
    float wantX = step * dx / distance - SpeedX, wantY = step * dy / distance - SpeedY;
    float change = std::sqrt(wantX * wantX + wantY * wantY);
    // Both axes shrink by the same factor, so the limit shortens the change without turning its
    // direction.
    if (change > maxAcceleration && change > 0) {
        wantX *= maxAcceleration / change;
        wantY *= maxAcceleration / change;
    }
    SpeedX += wantX;
    SpeedY += wantY;
    float speed = std::sqrt(SpeedX * SpeedX + SpeedY * SpeedY);
    // The move is cut to what is left, so it does not overshoot: a speed of 0.2 with 0.05 to go is
    // scaled by 0.25.
    if (speed > distance) {
        SpeedX *= distance / speed;
        SpeedY *= distance / speed;
    }
    FaceX += SpeedX;
    FaceY += SpeedY;
}

} // namespace Harvo
