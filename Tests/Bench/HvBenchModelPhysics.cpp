// Physics steps per second of a model with 100 rigid bodies (ten chains of a
// kinematic anchor and nine jointed links) stepped through MV1StepPhysics,
// against a plain program that steps the same Bullet world in the same
// process and reads every simulated body's pose back into a MAT4.
#include "Harvo.h"
#include "HvChar.h"
#include "HvModel.h"
#include "HvModelPhysics.h"
#include "HvModelRead.h"
#include "HvWindow.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;

namespace {

using Clock = std::chrono::steady_clock;

const int Chains = 10;
const int Links = 10; // the anchor and nine simulated links
const int Steps = 1000;
// This array is the whole "file": MV1LoadModelFromImage gets these eight bytes and Loader accepts
// an image by comparing its size and contents with them, so nothing is read from disk.
const char TAG[8] = {'H', 'v', 'P', 'h', 'y', 's', 0, 0};

// Both the loader and the plain world place bodies through this function, which keeps their start
// layouts equal. Chains stand 3 apart in x and links hang 1.5 apart in y: chain 2, link 3 is at
// (6, 15.5, 0).
VEC3 BodyAt(int chain, int link)
{
    return VEC3{static_cast<float>(chain) * 3.0f, 20.0f - static_cast<float>(link) * 1.5f, 0.0f};
}

// Both sides take their body settings from here, so a change applies to both. The bone pointer is
// stored, not the matrix, so the matrix must live as long as info is in use.
void Fill(MV1_RIGIDBODY_SETUP_INFO* info, int link, const MAT4* bone)
{
    *info = {};
    info->CollisionGroup = link % 2;
    info->CollisionMask = 0xFFFF;
    // The shape type cycles 0, 1, 2 down the chain, so links 0, 3, 6 and 9 have type 0 and
    // neighbours always differ in shape.
    info->ShapeType = link % 3 == 0 ? 0 : link % 3 == 1 ? 1 : 2;
    info->ShapeSize[0] = 0.5f;
    info->ShapeSize[1] = 0.5f;
    info->ShapeSize[2] = 0.5f;
    info->Mass = 1.0f;
    info->LinearDamping = 0.2f;
    info->AngularDamping = 0.2f;
    info->Friction = 0.5f;
    info->BodyType = link == 0 ? 0 : 1;
    info->BoneMatrix = bone;
}

// Returns -1 for an image that is not TAG; the size is compared first, so memcmp does not read
// past a shorter image.
int Loader(const MV1_LOAD_PARAM* p)
{
    if (p->FileSize != static_cast<int>(sizeof TAG) || std::memcmp(p->FileImage, TAG, sizeof TAG) != 0) return -1;
    MV1_READ_MODEL m;
    MV1_ReadModel_Init(&m);
    m.NameCharCode = CharCodeSettings.CharCode;
    for (int c = 0; c < Chains; c++) {
        for (int l = 0; l < Links; l++) {
            std::string name = "b" + std::to_string(c) + "_" + std::to_string(l);
            MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(&m, name.c_str(), nullptr);
            frame->Translate = BodyAt(c, l);
            MV1_READ_RIGIDBODY* body = MV1_ReadModel_AddRigidBody(&m, name.c_str(), frame);
            // Fill wants a bone matrix, but BoneMatrix is not among the fields copied into the
            // read model below, so a zero matrix will do.
            MAT4 unused = {};
            MV1_RIGIDBODY_SETUP_INFO info;
            Fill(&info, l, &unused);
            body->CollisionGroup = info.CollisionGroup;
            body->CollisionMask = static_cast<int>(info.CollisionMask);
            body->ShapeType = info.ShapeType;
            body->ShapeSize = VEC3{info.ShapeSize[0], info.ShapeSize[1], info.ShapeSize[2]};
            body->Mass = info.Mass;
            body->LinearDamping = info.LinearDamping;
            body->AngularDamping = info.AngularDamping;
            body->Friction = info.Friction;
            body->BodyType = info.BodyType;
        }
    }
    for (int c = 0; c < Chains; c++) {
        for (int l = 1; l < Links; l++) {
            MV1_READ_JOINT* joint = MV1_ReadModel_AddPhysicsJoint(&m, "j");
            // Bodies were added chain by chain, so body l of chain c has index c * Links + l. The
            // first joint of chain 2 ties bodies 20 and 21, halfway between them at y = (20 +
            // 18.5) / 2 = 19.25.
            joint->RigidBodyA = c * Links + l - 1;
            joint->RigidBodyB = c * Links + l;
            VEC3 a = BodyAt(c, l - 1), b = BodyAt(c, l);
            joint->Position = VEC3{a.x, (a.y + b.y) / 2, a.z};
            // PLAIN_WORLD repeats these limits by hand; the two must stay equal for the comparison
            // to hold.
            joint->AngularLimitMin = VEC3{-0.5f, -0.5f, -0.5f};
            joint->AngularLimitMax = VEC3{0.5f, 0.5f, 0.5f};
        }
    }
    int base = MV1_ReadModel_ConvertToModelBase(p, &m, nullptr, p->FileCallbacks, 0);
    MV1_ReadModel_Terminate(&m);
    return base;
}

// ---- The plain program.

struct PLAIN_WORLD {
    MV1_PHYSICS_WORLD World;
    // Sized once and never grown, so the element addresses handed to the physics functions stay
    // valid until the destructor releases them.
    std::vector<MV1_PHYSICS_BODY> Bodies = std::vector<MV1_PHYSICS_BODY>(Chains * Links);
    std::vector<MV1_PHYSICS_JOINT> Joints = std::vector<MV1_PHYSICS_JOINT>(Chains * (Links - 1));
    std::vector<MAT4> Poses = std::vector<MAT4>(Chains * Links);

    // Bodies are made before joints, because each joint's setup takes the RigidBody pointers of
    // two finished bodies.
    PLAIN_WORLD()
    {
        VEC3 gravity = {0, -9.8f, 0};
        MV1_Physics_CreateWorld(&World, &gravity);
        for (int c = 0; c < Chains; c++) {
            for (int l = 0; l < Links; l++) {
                MAT4 bone = {};
                for (int k = 0; k < 4; k++) bone.m[k][k] = 1.0f;
                VEC3 at = BodyAt(c, l);
                bone.m[3][0] = at.x, bone.m[3][1] = at.y, bone.m[3][2] = at.z;
                MV1_RIGIDBODY_SETUP_INFO info;
                Fill(&info, l, &bone);
                MV1_Physics_AddRigidBody(&World, &Bodies[c * Links + l], &info);
            }
        }
        // j runs on across the chains, giving the 10 * 9 = 90 joints consecutive slots.
        int j = 0;
        for (int c = 0; c < Chains; c++) {
            for (int l = 1; l < Links; l++, j++) {
                VEC3 a = BodyAt(c, l - 1), b = BodyAt(c, l);
                MV1_JOINT_SETUP_INFO info = {};
                info.RigidBodyA = Bodies[c * Links + l - 1].RigidBody;
                info.RigidBodyB = Bodies[c * Links + l].RigidBody;
                info.Position = VEC3{a.x, (a.y + b.y) / 2, a.z};
                info.AngularLimitMin = VEC3{-0.5f, -0.5f, -0.5f};
                info.AngularLimitMax = VEC3{0.5f, 0.5f, 0.5f};
                MV1_Physics_AddJoint(&World, &Joints[j], &info);
            }
        }
    }
    // Takes things down in reverse: joints refer to bodies and both belong to the world, so the
    // world goes last.
    ~PLAIN_WORLD()
    {
        for (auto& joint : Joints) MV1_Physics_ReleaseJoint(&joint);
        for (auto& body : Bodies) MV1_Physics_ReleaseRigidBody(&body);
        MV1_Physics_ReleaseWorld(&World);
    }
    void Step()
    {
        // The time step equals the fixed step and at most one substep is allowed, so a call
        // advances Bullet by one step without interpolating over several.
        World.DynamicsWorld->stepSimulation(0.016666668f, 1, 0.016666668f);
        for (int i = 0; i < Chains * Links; i++) {
            // Multiples of Links are the kinematic anchors, which the simulation does not move;
            // their Poses entries are never written.
            if (i % Links != 0) MV1_Physics_BodyToBone(&Bodies[i], &Poses[i]);
        }
    }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Assumes that exactly Steps steps were made since start: 1000 steps in 0.5 s give 2000.
double Rate(Clock::time_point start)
{
    return Steps / std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main()
{
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    if (StartLibrary() < 0) {
        std::printf("the library did not start\n");
        return 1;
    }
    MV1AddModelLoaderFunction(Loader);
    // Matches the gravity vector in PLAIN_WORLD and is set before the first load.
    MV1SetLoadModelPhysicsWorldGravity(-9.8f);
    std::vector<double> model, plain;
    VEC3 modelEnd = {}, plainEnd = {};
    for (int run = 0; run < 3; run++) {
        // The model is loaded anew for each run, as the plain world is built anew, so every run
        // simulates the same 1000 steps from the start layout. Loading stays outside the timed
        // span.
        int handle = MV1LoadModelFromImage(TAG, static_cast<int>(sizeof TAG));
        if (handle < 0) {
            std::printf("the model did not load\n");
            EndLibrary();
            return 1;
        }
        auto start = Clock::now();
        for (int i = 0; i < Steps; i++) MV1StepPhysics(handle, 1000.0f / 60.0f);
        model.push_back(Rate(start));
        MAT4 last;
        // Must be read before the model is deleted. Frame Links - 1 is the last link of chain 0,
        // the same link as Poses[Links - 1] below.
        Matrix4X4CT_ToMat4(&last, &MV1_GetModelNoWait(handle)->Frames[Links - 1].LocalWorldMatrix);
        modelEnd = VEC3{last.m[3][0], last.m[3][1], last.m[3][2]};
        MV1DeleteModelHandle(handle);

        PLAIN_WORLD world;
        start = Clock::now();
        for (int i = 0; i < Steps; i++) world.Step();
        plain.push_back(Rate(start));
        plainEnd = VEC3{world.Poses[Links - 1].m[3][0], world.Poses[Links - 1].m[3][1], world.Poses[Links - 1].m[3][2]};
    }
    double m = Median(model), p = Median(plain);
    // The two end positions let a reader judge whether both simulations did the same work; without
    // that the ratio means little.
    std::printf("last link of chain 0: model (%.4f, %.4f, %.4f), plain (%.4f, %.4f, %.4f)\n", modelEnd.x, modelEnd.y,
                modelEnd.z, plainEnd.x, plainEnd.y, plainEnd.z);
    std::printf("model physics: %.0f steps/s of %d bodies\n", m, Chains * Links);
    std::printf("plain Bullet:  %.0f steps/s of the same world\n", p);
    // Above 1 the model path is the faster one: 2000 against 2500 steps/s prints 0.80.
    std::printf("ratio:         %.2f\n", m / p);
    MV1RemoveModelLoaderFunction(Loader);
    EndLibrary();
    return 0;
}
