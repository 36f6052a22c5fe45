// VMD motions made by the test writer: keys grouped by name and sorted by
// frame, curves and physics marks, camera keys, the key curve and the
// rotation helpers, damaged files refused without a leak, and the motion
// files found beside a model with their name options.
#include "HvModelLoader.h"
#include "HvModelTestSupport.h"
#include "HvTestModelFiles.h"

#include <windows.h>

#include <cmath>
#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class VmdReadTest : public StartedLibrary {
protected:
    // The size travels apart from the vector, so a test can offer the reader a prefix of the bytes
    // without copying them. The result is the reader's own: 0 for a motion taken in, -1 for one
    // refused.
    int Read(VMD_READ_INFO* info, const std::vector<uint8_t>& bytes, size_t size)
    {
        return MV1_VMD_ReadData(info, bytes.data(), static_cast<int>(size));
    }
};

// Gives the key an identity rotation and two telling curve rows. Row 0 has both control points on
// the diagonal, (20, 20) and (107, 107), and must be reported as linear. Row 1 has them in the
// corners, (127, 0) and (0, 127), so it must come back as a real curve whose first value is 127 /
// 127 * 3 = 3.
VmdBoneKey Bone(const char* name, uint32_t frame, float x)
{
    return VmdBoneKey{name, frame, {x, 0, 0}, {0, 0, 0, 1}, {{20, 20, 107, 107}, {127, 0, 0, 127}, {}, {}}, false};
}

std::vector<uint32_t> Frames(const VMD_READ_NODE_INFO& node)
{
    std::vector<uint32_t> frames;
    for (const VMD_READ_KEY_INFO* k = node.FirstKey; k != nullptr; k = k->Next) frames.push_back(k->Frame);
    return frames;
}

} // namespace

TEST_F(VmdReadTest, KeysGroupByNameAndSortByFrame)
{
    VmdFile file;
    // The arm keys arrive at frames 30, 10, 30 and 20 with a leg key between them, so a reader
    // that neither groups nor sorts cannot pass. The x values 1 to 5 number the keys, which shows
    // which of the two at frame 30 came first.
    file.Bones = {Bone("arm", 30, 1), Bone("leg", 5, 2), Bone("arm", 10, 3), Bone("arm", 30, 4), Bone("arm", 20, 5)};
    file.Bones[1].PhysicsOff = true;
    file.Bones[2].Rotation[3] = 0; // a zero rotation
    // Names equal up to their zero but not behind it are two nodes.
    file.Bones.push_back(Bone(std::string("leg\0x", 5).c_str(), 1, 0));
    // The c_str() above ends at the inner zero, so Bone received just "leg". Assigning the name
    // again with its length of 5 brings back the zero and the x behind it.
    file.Bones.back().Name = std::string("leg\0x", 5);
    file.Bones.back().Curve[2][0] = 200;
    file.Bones.push_back(Bone("fifteen_letters", 3, 0)); // fills the name field, no zero
    file.Morphs = {{"smile", 8, 0.5f}, {"smile", 2, 1.0f}};
    VmdCameraKey camera = {10, -30, {1, 2, 3}, {0.1f, 0.2f, 0.3f}, {{20, 107, 20, 107}, {1, 2, 3, 4}}, 45, 1};
    file.Cameras = {camera};
    std::vector<uint8_t> bytes = WriteVmd(file);
    VMD_READ_INFO info;
    ASSERT_EQ(Read(&info, bytes, bytes.size()), 0);
    // Seven bone keys make four nodes, in the order their names first appear: arm, leg, the leg
    // with an x behind its zero, and the fifteen-letter name. The indexes used below depend on
    // that order.
    ASSERT_EQ(info.NodeCount, 4u);
    EXPECT_STREQ(info.Node[3].Name, "fifteen_letters");
    const VMD_READ_NODE_INFO& arm = info.Node[0];
    EXPECT_STREQ(arm.Name, "arm");
    EXPECT_EQ(Frames(arm), (std::vector<uint32_t>{10, 20, 30, 30}));
    // Equal frames keep their file order: x 1 before x 4.
    EXPECT_EQ(arm.FirstKey->Next->Next->Position.x, 1.0f);
    EXPECT_EQ(arm.MinFrame, 10u);
    EXPECT_EQ(arm.MaxFrame, 30u);
    // The first arm key is the one at frame 10, whose rotation was set to all zeros above; the
    // reader has to hand out the identity instead.
    EXPECT_EQ(arm.FirstKey->Quaternion.w, 1.0f);
    const VMD_READ_KEY_INFO* leg = info.Node[1].FirstKey;
    EXPECT_EQ(leg->PhysicsOff, 1);
    EXPECT_EQ(arm.FirstKey->PhysicsOff, 0);
    EXPECT_EQ(leg->Linear[0], 1);
    EXPECT_EQ(leg->Linear[1], 0);
    EXPECT_FLOAT_EQ(leg->Curve[1][0], 3.0f);
    EXPECT_FLOAT_EQ(leg->Curve[1][1], 0.0f);
    // Curve bytes above 127 are signed: 200 stands for -56.
    EXPECT_FLOAT_EQ(info.Node[2].FirstKey->Curve[2][0], -56.0f / 127 * 3);
    ASSERT_EQ(info.FaceNodeCount, 1u);
    EXPECT_EQ(info.FaceNode[0].FirstKey->Frame, 2u);
    EXPECT_EQ(info.FaceNode[0].FirstKey->Weight, 1.0f);
    ASSERT_NE(info.Camera, nullptr);
    EXPECT_EQ(info.Camera->MinFrame, 10u);
    const VMD_READ_CAMERA_KEY_INFO* c = info.Camera->FirstKey;
    EXPECT_EQ(c->Distance, -30.0f);
    EXPECT_EQ(c->ViewAngle, 45u);
    EXPECT_EQ(c->Perspective, 1);
    EXPECT_EQ(c->Linear[0], 1);
    // The file's x1, x2, y1, y2 come back as X1, Y1, X2, Y2.
    EXPECT_FLOAT_EQ(c->Curve[1][0], 3.0f / 127);
    EXPECT_FLOAT_EQ(c->Curve[1][1], 9.0f / 127);
    EXPECT_FLOAT_EQ(c->Curve[1][2], 6.0f / 127);
    EXPECT_EQ(info.MaxFrame, 30u);
    MV1_VMD_TerminateReadData(&info);
    // A second call must find the pointers already cleared, or it would free the same blocks
    // twice.
    MV1_VMD_TerminateReadData(&info);
    EXPECT_EQ(info.Node, nullptr);
}

TEST_F(VmdReadTest, AnEmptyMotionReadsWithItsTables)
{
    std::vector<uint8_t> bytes = WriteVmd(VmdFile{});
    VMD_READ_INFO info;
    ASSERT_EQ(Read(&info, bytes, bytes.size()), 0);
    EXPECT_EQ(info.NodeCount, 0u);
    EXPECT_NE(info.Node, nullptr);
    EXPECT_NE(info.FaceNode, nullptr);
    EXPECT_EQ(info.KeyBuffer, nullptr);
    EXPECT_EQ(info.Camera, nullptr);
    EXPECT_EQ(info.MaxFrame, 0u);
    MV1_VMD_TerminateReadData(&info);
}

TEST_F(VmdReadTest, DamagedMotionsFailWithoutALeak)
{
    VmdFile good;
    good.Bones = {Bone("arm", 1, 0), Bone("leg", 2, 0)};
    good.Morphs = {{"smile", 3, 1}};
    good.Cameras = {VmdCameraKey{4, 1, {}, {}, {}, 30, 0}};
    std::vector<uint8_t> bytes = WriteVmd(good);
    // Taken before the first read. No refused read below is followed by a terminate call, so the
    // final comparison holds only if the reader itself gives back what it had allocated when it
    // gave up.
    int before = Memory_GetAllocCount();
    VMD_READ_INFO info;
    // Every cut fails: the camera keys come last.
    for (size_t n = 0; n < bytes.size(); n++) EXPECT_EQ(Read(&info, bytes, n), -1) << n;
    // Counts past the end, a frame past 2^20, and headers off by one byte.
    const size_t boneCount = 50, morphCount = 54 + 2 * 111;
    // The bone count is four bytes at offset 50, so the keys start at 54, and two keys of 111
    // bytes put the morph count at 276. The three values strain the size check differently:
    // 0x01000000 * 111 still fits a signed 32-bit number, 0x7FFFFFFF * 111 does not, and
    // 0xFFFFFFFF is -1 when read as signed.
    for (uint32_t count : {0x01000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (size_t at : {boneCount, morphCount}) {
            std::vector<uint8_t> bad = bytes;
            std::memcpy(bad.data() + at, &count, 4);
            EXPECT_EQ(Read(&info, bad, bad.size()), -1) << at << " " << count;
        }
    }
    VmdFile late = good;
    late.Cameras[0].Frame = (1u << 20) + 1;
    EXPECT_EQ(Read(&info, WriteVmd(late), WriteVmd(late).size()), -1);
    // One header differs in its last digit, one has a character after the full text, and one
    // differs in the case of its first letter. The second fails only if the comparison reaches
    // past the last expected character.
    for (const char* header : {"Vocaloid Motion Data 0001", "Vocaloid Motion Data 0002x", "vocaloid Motion Data 0002"}) {
        VmdFile other = good;
        other.Header = header;
        std::vector<uint8_t> b = WriteVmd(other);
        EXPECT_EQ(Read(&info, b, b.size()), -1) << header;
    }
    // More than 2048 bone names.
    VmdFile many;
    for (int i = 0; i < 2049; i++) many.Bones.push_back(Bone(std::to_string(i).c_str(), 0, 0));
    std::vector<uint8_t> b = WriteVmd(many);
    EXPECT_EQ(Read(&info, b, b.size()), -1);
    EXPECT_EQ(Memory_GetAllocCount(), before);
}

TEST(VmdCurve, TheCurveAndRotationHelpersGiveTheirValues)
{
    // x1 127, y1 0, x2 0, y2 127 (stored three times over 127).
    float x1 = 3, y1 = 0, x2 = 0, y2 = 3;
    int curved = 0, linear = 1;
    const float times[3] = {0.5f, 0.25f, 0.75f};
    // With the factor three already in the points, x is 3t(1-t)^2 + t^3 and y is 3t^2(1-t) + t^3.
    // Time 0.25 is reached on the x side at t of about 0.103, where y is about 0.030; time 0.75 is
    // the mirror image, 0.970.
    const float expected[3] = {0.5f, 0.030f, 0.970f};
    for (int i = 0; i < 3; i++) {
        float r;
        MV1_VMD_EvalBezierCurve(&curved, &times[i], &r, &x1, &x2, &y1, &y2);
        EXPECT_NEAR(r, expected[i], 0.003f) << times[i];
        MV1_VMD_EvalBezierCurve(&linear, &times[i], &r, &x1, &x2, &y1, &y2);
        EXPECT_EQ(r, times[i]);
    }
    VEC4 q;
    VEC3 angles = {0.3f, -0.2f, 0.1f}, back;
    MV1_VMD_EulerToQuaternion(&q, &angles);
    MV1_VMD_QuaternionToEuler(&back, &q);
    EXPECT_NEAR(back.x, angles.x, 1e-5f);
    EXPECT_NEAR(back.y, angles.y, 1e-5f);
    EXPECT_NEAR(back.z, angles.z, 1e-5f);
    // Past the pole the sine is clamped, not taken outside -1 to 1.
    VEC4 pole = {0, 0.7072f, 0, 0.7072f};
    // The sine of the middle angle is 2 * 0.7072 * 0.7072, about 1.0003, and an arc sine of that
    // would be NaN.
    MV1_VMD_QuaternionToEuler(&back, &pole);
    EXPECT_FALSE(std::isnan(back.y));
    VEC4 zero = {0, 0, 0, 0}, unit;
    MV1_VMD_NormalizeQuaternion(&unit, &zero);
    EXPECT_EQ(unit.w, 1.0f);
    VEC4 twice = {0, 0, 0, 2};
    // Input and output are the same object here, so the helper may not write a component before it
    // has finished reading the length.
    MV1_VMD_NormalizeQuaternion(&twice, &twice);
    EXPECT_EQ(twice.w, 1.0f);
    MAT4 rigid, inverse, product;
    Mat4RotationYOut(&rigid, 0.7f);
    rigid.m[3][0] = 1;
    rigid.m[3][1] = 2;
    rigid.m[3][2] = 3;
    // This helper takes its input first, while the Out functions around it take the destination
    // first. The matrix holds a rotation and a move, so both parts have to be undone for the
    // product to be the identity.
    MV1_VMD_InvertRigidMatrix(&rigid, &inverse);
    Mat4MultiplyOut(&product, &rigid, &inverse);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
    }
}

namespace {

struct MotionCallbackFiles {
    std::vector<std::string> Asked;
    std::string Present;
    std::vector<uint8_t> Bytes{1, 2, 3};
};

// Plays a folder with a single file in it. The path is noted before the comparison, so names that
// are refused are recorded too, and the image handed out stays the property of the struct.
int ReadMotion(const char* path, void** image, int* size, void* user)
{
    MotionCallbackFiles* files = static_cast<MotionCallbackFiles*>(user);
    files->Asked.push_back(path);
    if (files->Present != path) return -1;
    *image = files->Bytes.data();
    *size = static_cast<int>(files->Bytes.size());
    return 0;
}

std::wstring MotionFolder()
{
    return TempPath(L"harvo-vmd-motions");
}

} // namespace

TEST_F(VmdReadTest, MotionFilesAreFoundByNumberWithTheirNameOptions)
{
    std::wstring folder = MotionFolder();
    CreateDirectoryW(folder.c_str(), nullptr);
    struct MotionCase {
        const wchar_t* File;
        int Number;
        int Loop, DisablePhysics, GravityNo, GravityEnable;
        float Gravity[3];
        float Base; // the base gravity afterwards, from -9.8
    };
    // Letters count only in capitals and only in forms the loader knows. NP stops physics, yet N
    // before X or L does nothing and even hides the L in 006. G12 selects number 12, while G300
    // selects none. A bare G enables gravity with a zero vector, and enabling it turns the base
    // from -9.8 to 9.8.
    const MotionCase cases[] = {
        {L"model000.vmd", 0, 0, 0, -1, 0, {0, 0, 0}, -9.8f},
        {L"model001LGYM.vmd", 1, 1, 0, -1, 1, {0, -9.8f, 0}, 9.8f},
        {L"model002NPG12.vmd", 2, 0, 1, 12, 0, {0, 0, 0}, -9.8f},
        {L"model003G300NX.vmd", 3, 0, 0, -1, 0, {0, 0, 0}, -9.8f},
        {L"model004GXPYZM.vmd", 4, 0, 0, -1, 1, {9.8f, 0, -9.8f}, 9.8f},
        {L"model005lgl.vmd", 5, 0, 0, -1, 0, {0, 0, 0}, -9.8f},
        {L"model006NL.vmd", 6, 0, 0, -1, 0, {0, 0, 0}, -9.8f},
        {L"model007G.vmd", 7, 0, 0, -1, 1, {0, 0, 0}, 9.8f},
    };
    for (const MotionCase& c : cases) WriteAll(folder + L"\\" + c.File, "vmd!", 4);
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.Number);
        float base = -9.8f;
        MV1_VMD_MOTION_OPTIONS o = {};
        o.BaseGravity = &base;
        void* image = nullptr;
        int size = 0;
        ASSERT_EQ(MV1_VMD_LoadMotionFile(&image, &size, c.Number, nullptr, L"model", 5, folder.c_str(), &o), 1);
        ASSERT_EQ(size, 4);
        EXPECT_EQ(std::memcmp(image, "vmd!", 4), 0);
        // An image read from the folder is the caller's to free. One that came through the
        // callbacks below is the callback's own pointer and must not be freed here.
        Memory_Free(image);
        EXPECT_EQ(o.LoopMotionFlag, c.Loop);
        EXPECT_EQ(o.DisablePhysicsFlag, c.DisablePhysics);
        EXPECT_EQ(o.GravityNo, c.GravityNo);
        EXPECT_EQ(o.GravityEnable, c.GravityEnable);
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(o.Gravity[i], c.Gravity[i]);
        EXPECT_FLOAT_EQ(base, c.Base);
    }
    float base = -9.8f;
    MV1_VMD_MOTION_OPTIONS o = {};
    o.BaseGravity = &base;
    void* image = nullptr;
    int size = 0;
    EXPECT_EQ(MV1_VMD_LoadMotionFile(&image, &size, 8, nullptr, L"model", 5, folder.c_str(), &o), 0);
    for (const MotionCase& c : cases) DeleteFileW((folder + L"\\" + c.File).c_str());
    RemoveDirectoryW(folder.c_str());
    // Without a directory the application's read function is asked for the looping name first.
    MotionCallbackFiles files;
    files.Present = "walk007.vmd";
    MV1_FILE_CALLBACKS callbacks = {ReadMotion, nullptr, &files};
    // Only the plain name exists, so the loader has to ask twice, first with the L and then
    // without. The 4 is the length of "walk".
    ASSERT_EQ(MV1_VMD_LoadMotionFile(&image, &size, 7, &callbacks, L"walk", 4, nullptr, &o), 1);
    EXPECT_EQ(image, files.Bytes.data());
    EXPECT_EQ(o.LoopMotionFlag, 0);
    ASSERT_EQ(files.Asked.size(), 2u);
    EXPECT_EQ(files.Asked[0], "walk007L.vmd");
    files.Present = "walk007L.vmd";
    ASSERT_EQ(MV1_VMD_LoadMotionFile(&image, &size, 7, &callbacks, L"walk", 4, nullptr, &o), 1);
    EXPECT_EQ(o.LoopMotionFlag, 1);
    EXPECT_EQ(MV1_VMD_LoadMotionFile(&image, &size, 8, &callbacks, L"walk", 4, nullptr, &o), 0);
}
