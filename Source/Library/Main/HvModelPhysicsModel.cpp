// The physics of a model instance: its world built from the base's rigid
// bodies and joints, the step (on the main thread or queued to a loader
// thread), the reset, gravity and release; and the frame resets, the vertex
// colours from materials of the model core. State: every model's world.
// Calls: HvASyncLoad, HvHandle, HvModel, HvModelChange, HvModelFrame,
// HvModelMatrix, HvModelPhysicsWorld, HvModelRender, HvSystem,
// Windows/HvGraphicsWin, Windows/HvModelWin.
#include "HvModel.h"

#include "HvASyncLoad.h"
#include "HvGraphicsPlatform.h"
#include "HvHandle.h"
#include "HvModelDispatch.h"
#include "HvModelMatrix.h"
#include "HvModelPhysics.h"
#include "HvSystem.h"
#include "HvUseCLib.h"

namespace Harvo {

namespace {

// True for a body whose pose comes from its frame. Type 0 bodies are kinematic; a simulated body
// with AttachedToCenterFrame set also counts, so the step does not write its pose back into the
// frame.
bool FollowsFrame(const MV1_INST_PHYSICS_BODY* body)
{
    return body->BaseRigidBody->BodyType == 0 || body->BaseRigidBody->AttachedToCenterFrame != 0;
}

// Converts the frame's matrix once and keeps the result. Code that writes LocalWorldMatrix must
// clear LocalWorldMatrixMat4Valid, as MV1_Physics_StepModel does, or the old pose is returned
// here.
MAT4 FrameMat4(MV1_INST_FRAME* frame)
{
    if (!frame->LocalWorldMatrixMat4Valid) {
        Matrix4X4CT_ToMat4(&frame->LocalWorldMatrixMat4, &frame->LocalWorldMatrix);
        frame->LocalWorldMatrixMat4Valid = 1;
    }
    return frame->LocalWorldMatrixMat4;
}

// Hands the frames' current poses to the motion states of the bodies that follow them. Bullet
// reads a kinematic body's motion state during the next step, so nothing moves in the world yet.
void RefreshFollowers(MV1_INST_MODEL* model)
{
    for (int i = 0; i < model->Base->PhysicsRigidBodyNum; i++) {
        MV1_INST_PHYSICS_BODY* body = &model->PhysicsBodies[i];
        if (body->Frame == nullptr || !FollowsFrame(body)) continue;
        MAT4 bone = FrameMat4(body->Frame);
        MV1_Physics_FollowBone(&body->Body, &bone);
    }
}

// The two reference polygon bits that go stale when a world matrix changes; the step clears them
// in each frame it moves and in the model.
const uint8_t WORLD_REFPOLY_BITS = static_cast<uint8_t>(MV1_RefPolyBit(1, 0) | MV1_RefPolyBit(1, 1));

int MV1StepPhysicsBase(int handle, float milliseconds, int onLoader);

// Runs a queued step. The reads must keep the order in which MV1_StepPhysics_Dispatch packed the
// values: the handle, then the milliseconds.
void MV1_StepPhysics_ASyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    float milliseconds = AsyncLoad_GetFloat(area, &cursor);
    int result = MV1StepPhysicsBase(handle, milliseconds, 1);
    MV1_INST_MODEL* model = MV1_GetModelNoWait(handle);
    // The caller has long returned by now, so the step's result is left in the model's header, if
    // the model can still be found.
    if (model != nullptr) model->Header.LoadResult = result;
    // Reached on every path, also after a failed step, so that the request does not stay pending
    // on the handle.
    Handle_FinishPendingAsyncLoad(handle);
}

// The step shared by both routes; -1 for an unusable handle, 0 for a model without rigid bodies.
// On the loader the model is fetched without waiting, because the pending request to wait for
// would be this one.
int MV1StepPhysicsBase(int handle, float milliseconds, int onLoader)
{
    if (!ModelState.Started) return -1;
    MV1_INST_MODEL* model = onLoader ? MV1_GetModelNoWait(handle) : MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (model->Base->PhysicsRigidBodyNum == 0) return 0;
    // The bodies that follow a frame take their pose from these matrices, so they have to be
    // current before the step.
    MV1_UpdateFrameMatrices(model, 1);
    MV1_Physics_StepModel(model, milliseconds / 1000.0f);
    // Runs after the step has written the simulated bodies' frames, so that what depends on those
    // frames is derived from the new matrices.
    for (int i = 0; i < model->Base->PhysicsRigidBodyNum; i++) {
        MV1_INST_PHYSICS_BODY* body = &model->PhysicsBodies[i];
        if (body->Frame != nullptr && !FollowsFrame(body)) MV1_RefreshFrameDependants(model, body->Frame);
    }
    return 0;
}

// Resolves a handle and frame index for the frame functions. With 3 frames, 0 to 2 pass and -1 or
// 3 give null. Before the library is started the model pointer is not written, so callers set it
// to null first.
MV1_INST_FRAME* CheckFrame(int handle, int frameIndex, MV1_INST_MODEL** model)
{
    if (!ModelState.Started) return nullptr;
    *model = MV1_CheckModelHandle(handle);
    if (*model == nullptr || frameIndex < 0 || frameIndex >= (*model)->Base->FrameNum) return nullptr;
    return &(*model)->Frames[frameIndex];
}

// Clamps to 0..1 and truncates instead of rounding: 0.5 gives 127.5 and so 127, and only 1.0 or
// more gives 255.
uint8_t ColorByte(float c)
{
    if (c >= 1.0f) return 255;
    if (c < 0.0f) return 0;
    return static_cast<uint8_t>(c * 255.0f);
}

} // namespace

// ---- model physics.

int MV1_Physics_SetupModel(MV1_INST_MODEL* model)
{
    MV1_BASE_MODEL* base = model->Base;
    // PhysicsGravity is a signed y component; a negative value pulls down.
    VEC3 gravity = {0.0f, model->PhysicsGravity, 0.0f};
    if (MV1_Physics_CreateWorld(&model->PhysicsWorld, &gravity) < 0) return 0;
    for (int i = 0; i < base->PhysicsRigidBodyNum; i++) {
        MV1_INST_PHYSICS_BODY* body = &model->PhysicsBodies[i];
        const MV1_BASE_RIGIDBODY* b = body->BaseRigidBody;
        MAT4 bone = {};
        if (body->Frame != nullptr) {
            Matrix4X4CT_ToMat4(&bone, &body->Frame->LocalWorldMatrix);
        } else {
            // Without a frame the bone is the identity, so the body stands at its own Position and
            // Rotation.
            for (int k = 0; k < 4; k++) bone.m[k][k] = 1.0f;
        }
        MV1_RIGIDBODY_SETUP_INFO info = {};
        info.CollisionGroup = b->CollisionGroup;
        info.CollisionMask = static_cast<uint32_t>(b->CollisionMask);
        info.ShapeType = b->ShapeType;
        info.ShapeSize[0] = b->ShapeSize.x;
        info.ShapeSize[1] = b->ShapeSize.y;
        info.ShapeSize[2] = b->ShapeSize.z;
        info.Position = b->Position;
        info.Rotation = b->Rotation;
        info.Mass = b->Mass;
        info.LinearDamping = b->LinearDamping;
        info.AngularDamping = b->AngularDamping;
        info.Restitution = b->Restitution;
        info.Friction = b->Friction;
        info.BodyType = b->BodyType;
        // Points to a local of this pass of the loop, which is enough because
        // MV1_Physics_AddRigidBody uses the matrix before it returns.
        info.BoneMatrix = &bone;
        MV1_Physics_AddRigidBody(&model->PhysicsWorld, &body->Body, &info);
    }
    // Joints come after the bodies because they need the Bullet bodies and their starting poses.
    for (int i = 0; i < base->PhysicsJointNum; i++) {
        MV1_INST_PHYSICS_JOINT* joint = &model->PhysicsJoints[i];
        const MV1_BASE_JOINT* j = joint->BaseJoint;
        if (j->RigidBodyA == nullptr || j->RigidBodyB == nullptr) {
            joint->Joint.Disabled = 1;
            continue;
        }
        MV1_JOINT_SETUP_INFO info = {};
        // The base joint names base bodies; their Index picks the matching body of this instance.
        // The pointer is null for a body left out for want of a shape, and the joint is then
        // disabled too.
        info.RigidBodyA = model->PhysicsBodies[j->RigidBodyA->Index].Body.RigidBody;
        info.RigidBodyB = model->PhysicsBodies[j->RigidBodyB->Index].Body.RigidBody;
        if (info.RigidBodyA == nullptr || info.RigidBodyB == nullptr) {
            joint->Joint.Disabled = 1;
            continue;
        }
        // Copies only the part both types inherit: pose, limits and springs in one assignment.
        static_cast<MV1_JOINT_FRAME&>(info) = *j;
        MV1_Physics_AddJoint(&model->PhysicsWorld, &joint->Joint, &info);
    }
    return 0;
}

int MV1_Physics_StepModel(MV1_INST_MODEL* model, float seconds)
{
    // Followers are normally refreshed after the step, so Bullet works with the pose from the step
    // before. After a reset that pose is out of date, so they are refreshed once beforehand.
    if (model->PhysicsResetPending) {
        model->PhysicsResetPending = 0;
        RefreshFollowers(model);
    }
    const float sixtieth = 0.016666668f;
    // At most one substep of at most 1/60 s is run. 10 ms makes one step of 10 ms; 50 ms still
    // advances the world by only 1/60 s, so at low frame rates the physics slows down instead of
    // taking large steps.
    MV1_Physics_StepWorldFixed(&model->PhysicsWorld, seconds, seconds < sixtieth ? seconds : sixtieth);
    RefreshFollowers(model);
    bool moved = false;
    for (int i = 0; i < model->Base->PhysicsRigidBodyNum; i++) {
        MV1_INST_PHYSICS_BODY* body = &model->PhysicsBodies[i];
        if (body->Frame == nullptr || FollowsFrame(body) || body->Body.Disabled) continue;
        MAT4 bone;
        MV1_Physics_BodyToBone(&body->Body, &bone);
        Matrix4X4CT_FromMat4(&body->Frame->LocalWorldMatrix, &bone);
        // The cached conversion belongs to the pose just overwritten.
        body->Frame->LocalWorldMatrixMat4Valid = 0;
        body->Frame->RefPolyState &= static_cast<uint8_t>(~WORLD_REFPOLY_BITS);
        moved = true;
    }
    if (moved) model->RefPolyState &= static_cast<uint8_t>(~WORLD_REFPOLY_BITS);
    return 0;
}

// Puts the enabled bodies that have a frame back on it and at rest; bodies without a frame keep
// their pose and speed. The frame matrices must be current, which MV1ResetPhysics sees to.
int MV1_Physics_ResetModel(MV1_INST_MODEL* model)
{
    for (int i = 0; i < model->Base->PhysicsRigidBodyNum; i++) {
        MV1_INST_PHYSICS_BODY* body = &model->PhysicsBodies[i];
        if (body->Body.Disabled || body->Frame == nullptr) continue;
        MAT4 bone = FrameMat4(body->Frame);
        MV1_Physics_SetBodyFromBone(&body->Body, &bone);
    }
    model->PhysicsResetPending = 1;
    return 0;
}

int MV1_Physics_SetGravity(MV1_INST_MODEL* model, VEC3 gravity)
{
    MV1_Physics_SetWorldGravity(&model->PhysicsWorld, &gravity);
    return 0;
}

int MV1_Physics_ReleaseModel(MV1_INST_MODEL* model)
{
    // The world pointer is null before setup and after a release, so a repeated call does nothing.
    if (model->PhysicsWorld.DynamicsWorld == nullptr) return 0;
    for (int i = 0; i < model->Base->PhysicsRigidBodyNum; i++) {
        MV1_Physics_ReleaseRigidBody(&model->PhysicsBodies[i].Body);
    }
    for (int i = 0; i < model->Base->PhysicsJointNum; i++) MV1_Physics_ReleaseJoint(&model->PhysicsJoints[i].Joint);
    // The calls above delete only the shapes and drop pointers; the bodies, motion states and
    // constraints themselves are deleted here.
    MV1_Physics_ReleaseWorld(&model->PhysicsWorld);
    return 0;
}

namespace {

int MV1_StepPhysics_Dispatch(int handle, float milliseconds, int async)
{
    // A step of no time would stop Bullet's time accumulator for good.
    if (!(milliseconds > 0.0f)) return -1;
    // The direct route returns the step's own result. The queued route returns only whether
    // queuing worked, and the result follows in the model's header.
    if (!async) return MV1StepPhysicsBase(handle, milliseconds, 0) < 0 ? -1 : 0;
    // Validated first, with the wait for a step still pending: one step per model at a time.
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    return Handle_QueueAsyncRequest(handle, MV1_StepPhysics_ASyncCallback, [&](uint8_t* area, int* cursor) {
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutFloat(area, cursor, milliseconds);
    });
}

} // namespace

int MV1StepPhysics(int handle, float milliseconds)
{
    return MV1_StepPhysics_Dispatch(handle, milliseconds, System_GetAsyncLoadFlag());
}

int MV1ResetPhysics(int handle)
{
    if (!ModelState.Started) return -1;
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (model->Base->PhysicsRigidBodyNum == 0) return 0;
    MV1_UpdateFrameMatrices(model, 0);
    return MV1_Physics_ResetModel(model);
}

int MV1SetModelGravity(int handle, VEC3 gravity)
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    if (model->Base->PhysicsRigidBodyNum == 0) return 0;
    return MV1_Physics_SetGravity(model, gravity);
}

// ---- frame resets and vertex colours.

int MV1ResetFrameTextureTransform(int handle, int frameIndex)
{
    MV1_INST_MODEL* model = nullptr;
    MV1_INST_FRAME* frame = CheckFrame(handle, frameIndex, &model);
    if (frame == nullptr) return -1;
    // Vertices still waiting in a batch were queued under the old transform, so they are drawn
    // before it changes; with no transform in use there is nothing to keep apart.
    if (frame->UseTextureTransform) {
        Graphics_Platform_FlushVertexBatch(0);
        MV1_FlushInstancedDraw();
    }
    frame->UseTextureTransform = 0;
    MAT4 identity = {};
    for (int k = 0; k < 4; k++) identity.m[k][k] = 1.0f;
    frame->TextureTransform = identity;
    return 0;
}

int MV1ResetFrameUserLocalMatrix(int handle, int frameIndex)
{
    MV1_INST_MODEL* model = nullptr;
    MV1_INST_FRAME* frame = CheckFrame(handle, frameIndex, &model);
    if (frame == nullptr) return -1;
    // Only a real change invalidates the matrices, so resetting a frame without an override costs
    // no recalculation.
    if (frame->UseUserLocalMatrix) {
        frame->UseUserLocalMatrix = 0;
        model->MatrixValid = 0;
        MV1_SetChangeFlags(&frame->MatrixChange);
    }
    return 0;
}

int MV1ResetFrameUserWorldMatrix(int handle, int frameIndex)
{
    MV1_INST_MODEL* model = nullptr;
    MV1_INST_FRAME* frame = CheckFrame(handle, frameIndex, &model);
    if (frame == nullptr) return -1;
    if (frame->UseUserWorldMatrix) {
        frame->UseUserWorldMatrix = 0;
        model->MatrixValid = 0;
        MV1_SetChangeFlags(&frame->MatrixChange);
    }
    return 0;
}

int MV1RefreshVertexColorsFromMaterials(int handle)
{
    if (!ModelState.Started) return -1;
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    // The colours are written into the base, not the instance, so whatever else draws this base
    // shows them too.
    MV1_BASE_MODEL* base = model->Base;
    for (int i = 0; i < base->MeshNum; i++) {
        MV1_BASE_MESH* mesh = &base->Mesh[i];
        if (mesh->Vertex == nullptr) continue;
        const MV1_INST_MATERIAL* material = model->Meshes[i].Material;
        if (material == nullptr) continue;
        const FLOAT_COLOR d = material->Diffuse, s = material->Specular;
        // The bytes lie in the order blue, green, red, alpha: red 1, green 0.5, blue 0, alpha 1
        // becomes 0, 127, 255, 255.
        const uint8_t diffuse[4] = {ColorByte(d.b), ColorByte(d.g), ColorByte(d.r), ColorByte(d.a)};
        const uint8_t specular[4] = {ColorByte(s.b), ColorByte(s.g), ColorByte(s.r), ColorByte(s.a)};
        for (int v = 0; v < mesh->VertexNum; v++) {
            MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, v);
            Memory_Copy(vertex->DiffuseColor, diffuse, 4);
            Memory_Copy(vertex->SpecularColor, specular, 4);
        }
    }
    // Each list's own vertex work holds the colours it was built with.
    for (int i = 0; i < base->TriangleListNum; i++) MV1_Platform_ReleaseTriangleListVertexWork(&base->TriangleList[i]);
    // The buffer still holds the old colours, so it is dropped and built anew from the changed
    // vertices.
    MV1_Platform_ReleaseModelBaseVertexBuffer(model->BaseHandle);
    // A base left without its buffers draws nothing on Direct3D 11: that is no success.
    return MV1_Platform_SetupModelBaseVertexBuffer(model->BaseHandle, 1, 0) < 0 ? -1 : 0;
}

} // namespace Harvo
