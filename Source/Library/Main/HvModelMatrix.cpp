// Model matrices: conversions between the 4x3 model matrix and MAT4/MAT4D,
// identity, scale, translation, quaternion and Euler builders, and the
// element-wise, product and transform operations, each written once for
// both element types. State: ModelMatrixState (the precision setting).
// Calls: HvMathMatrix.
#include "HvModelMatrix.h"
#include <type_traits>

namespace Harvo {

// Every Matrix4X4CT_ function picks the md or mf member afresh by asking Matrix4X4CT_IsDouble(),
// which takes no matrix argument. A matrix filled under one setting must therefore be read under
// the same one; after a change of precision, rebuild or convert it first.
MODEL_MATRIX_STATE ModelMatrixState;

namespace {

template <typename M> void Zero(M* out)
{
    // The size comes from the template type, so one body clears either element type, translation
    // column included. Scale and Identity rely on that and write only the diagonal.
    Memory_Fill(out, 0, sizeof *out);
}

// ---- Conversions: the 4x3 matrix is the transpose of the upper 4x3 block of a MAT4.

template <typename O, typename I> void ToMat4(O* out, const I* in)
{
    // Column c of the input becomes row c of the output, so a translation of (5, 6, 7) held in
    // m[0][3], m[1][3], m[2][3] lands in out->m[3][0] to out->m[3][2].
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 3; r++) out->m[c][r] = in->m[r][c];
        out->m[c][3] = 0;
    }
    // Must follow the loop, which has just set this corner to 0 along with the rest of the last
    // column.
    out->m[3][3] = 1;
}

template <typename O, typename I> void FromMat4(O* out, const I* in)
{
    // The fourth column of the MAT4 is never read, so anything other than 0, 0, 0, 1 there, such
    // as a projection, is lost.
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) out->m[r][c] = in->m[c][r];
    }
}

template <typename O, typename I> void CopyElements(O* out, const I* in)
{
    // Assignment converts each element, so one body serves both widening and narrowing without
    // transposing anything.
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) out->m[r][c] = in->m[r][c];
    }
}

template <typename M> void Identity(M* out)
{
    Zero(out);
    out->m[0][0] = out->m[1][1] = out->m[2][2] = 1;
}

template <typename M, typename E> void Scale(M* out, double x, double y, double z)
{
    Zero(out);
    out->m[0][0] = static_cast<E>(x);
    out->m[1][1] = static_cast<E>(y);
    out->m[2][2] = static_cast<E>(z);
}

template <typename M, typename E> void Translate(M* out, double x, double y, double z)
{
    Identity(out);
    // The cast rounds for the float form: 16777217 is stored as 16777216, while the double form
    // keeps it exactly.
    out->m[0][3] = static_cast<E>(x);
    out->m[1][3] = static_cast<E>(y);
    out->m[2][3] = static_cast<E>(z);
}

// The two sign-pattern matrices of q multiplied in the form's own precision, then transposed.
template <typename M, typename M4> void FromQuaternion(M* out, const VEC4* q, int (*multiply)(M4*, const M4*, const M4*))
{
    using E = std::remove_reference_t<decltype(M4{}.m[0][0])>;
    // q is used as given, not normalized. The 3x3 part grows with the squared length of q, so a
    // quaternion of length 2 yields a rotation scaled by 4.
    E x = q->x, y = q->y, z = q->z, w = q->w;
    M4 q1 = {{{w, -z, y, x}, {z, w, -x, y}, {-y, x, w, z}, {-x, -y, -z, w}}};
    M4 q2 = {{{w, -z, y, -x}, {z, w, -x, -y}, {-y, x, w, -z}, {x, y, z, w}}};
    M4 product;
    // Element [0][0] works out to w*w + x*x - y*y - z*z and [0][1] to 2*(x*y - w*z). These two
    // matrices commute, so the operand order affects rounding at most.
    multiply(&product, &q2, &q1);
    // Row 3 of the product supplies the translation. Its first three terms cancel, as in x*w + y*z
    // - z*y - w*x, so the result carries no translation.
    FromMat4(out, &product);
}

// Sine and cosine of the three angles, computed once and shared by all six Euler builders.
struct SINCOS {
    float sx, cx, sy, cy, sz, cz;
};

SINCOS SinCosOf(float x, float y, float z)
{
    SINCOS t;
    Math_SinCosFast(x, &t.sx, &t.cx);
    Math_SinCosFast(y, &t.sy, &t.cy);
    Math_SinCosFast(z, &t.sz, &t.cz);
    return t;
}

// Order 0 (X, then Y, then Z): Rz * Ry * Rx as column-vector matrices.
void RotationXYZ(float out[3][4], float x, float y, float z)
{
    // Only the 3x3 part is written here; column 3 is left to the caller. With x = y = 0 and z a
    // quarter turn, sz = 1 and cz = 0, so out[0][1] = -1 and out[1][0] = 1, which turns the X axis
    // onto Y.
    SINCOS t = SinCosOf(x, y, z);
    float a = t.sx * t.sy, b = t.sy * t.cx;
    out[0][0] = t.cy * t.cz;
    out[0][1] = a * t.cz - t.cx * t.sz;
    out[0][2] = b * t.cz + t.sx * t.sz;
    out[1][0] = t.cy * t.sz;
    out[1][1] = a * t.sz + t.cx * t.cz;
    out[1][2] = b * t.sz - t.sx * t.cz;
    out[2][0] = -t.sy;
    out[2][1] = t.sx * t.cy;
    out[2][2] = t.cx * t.cy;
}

// Kind 0 adds a * weight to dst, kind 1 overwrites dst with it, and any other kind adds (a - b) *
// weight. Each element is written only after its own inputs are read, so dst may be the same
// matrix as a or b. The first two kinds ignore b, which is why their callers pass src twice.
template <typename E, typename M> void Elementwise(M* dst, const M* a, const M* b, E weight, int kind)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) {
            E av = a->m[r][c];
            switch (kind) {
            case 0: dst->m[r][c] += av * weight; break;
            case 1: dst->m[r][c] = av * weight; break;
            default: dst->m[r][c] += (av - b->m[r][c]) * weight; break;
            }
        }
    }
}

// Computes s * f for column vectors, so f acts first and s second. Translating by 10 and then
// scaling by 2 gives out->m[0][3] = 2 * 10 + 0 = 20. Elements are stored while later ones still
// read the inputs, so out must be a different matrix from both f and s.
template <typename O, typename F, typename S> void Mult(O* out, const F* f, const S* s)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            out->m[r][c] = s->m[r][0] * f->m[0][c] + s->m[r][1] * f->m[1][c] + s->m[r][2] * f->m[2][c];
        }
        // The missing fourth row counts as 0, 0, 0, 1: f's translation goes through s's 3x3 part,
        // and s's own translation is then added once.
        out->m[r][3] = s->m[r][0] * f->m[0][3] + s->m[r][1] * f->m[1][3] + s->m[r][2] * f->m[2][3] + s->m[r][3];
    }
}

// A shorter Mult for an f that is a pure translation: its 3x3 part is ignored, as if it were
// identity. out may be s, since each row of s is read before its translation is replaced, but out
// must not be f, whose column 3 is needed for every row.
template <typename O, typename S> void MultTranslate(O* out, const MATRIX4X4CT_F* f, const S* s)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) out->m[r][c] = s->m[r][c];
        out->m[r][3] = f->m[0][3] * s->m[r][0] + f->m[1][3] * s->m[r][1] + f->m[2][3] * s->m[r][2] + s->m[r][3];
    }
}

// Widens the input for a double matrix and rounds each result to float.
template <typename E, typename M> void Transform(VEC3* out, const VEC3* in, const M* m, bool translate)
{
    // The input is copied to locals and the results are gathered in v, so out and in may be the
    // same vector.
    E x = in->x, y = in->y, z = in->z;
    E v[3];
    for (int r = 0; r < 3; r++) {
        v[r] = x * m->m[r][0] + y * m->m[r][1] + z * m->m[r][2];
        // Skipping column 3 makes the result depend on direction only, which is what the
        // TransformNormal functions need.
        if (translate) v[r] += m->m[r][3];
    }
    out->x = static_cast<float>(v[0]);
    out->y = static_cast<float>(v[1]);
    out->z = static_cast<float>(v[2]);
}

} // namespace

// ---- Conversions.

void Matrix4X4CTF_ToMat4(MAT4* out, const MATRIX4X4CT_F* in) { ToMat4(out, in); }
void Matrix4X4CTF_ToMat4D(MAT4D* out, const MATRIX4X4CT_F* in) { ToMat4(out, in); }
void Matrix4X4CTD_ToMat4(MAT4* out, const MATRIX4X4CT_D* in) { ToMat4(out, in); }
void Matrix4X4CTD_ToMat4D(MAT4D* out, const MATRIX4X4CT_D* in) { ToMat4(out, in); }
void Matrix4X4CTF_FromMat4(MATRIX4X4CT_F* out, const MAT4* in) { FromMat4(out, in); }
void Matrix4X4CTF_FromMat4D(MATRIX4X4CT_F* out, const MAT4D* in) { FromMat4(out, in); }
void Matrix4X4CTD_FromMat4(MATRIX4X4CT_D* out, const MAT4* in) { FromMat4(out, in); }
void Matrix4X4CTD_FromMat4D(MATRIX4X4CT_D* out, const MAT4D* in) { FromMat4(out, in); }
// Narrowing rounds every element to float, so going from double to float and back does not restore
// the original values. The opposite direction is exact.
void Matrix4X4CTF_FromD(MATRIX4X4CT_F* out, const MATRIX4X4CT_D* in) { CopyElements(out, in); }
void Matrix4X4CTD_FromF(MATRIX4X4CT_D* out, const MATRIX4X4CT_F* in) { CopyElements(out, in); }

void Matrix4X4CT_ToMat4(MAT4* out, const MATRIX4X4CT* in)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_ToMat4(out, &in->md);
    else Matrix4X4CTF_ToMat4(out, &in->mf);
}

void Matrix4X4CT_ToMat4D(MAT4D* out, const MATRIX4X4CT* in)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_ToMat4D(out, &in->md);
    else Matrix4X4CTF_ToMat4D(out, &in->mf);
}

void Matrix4X4CT_FromMat4(MATRIX4X4CT* out, const MAT4* in)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_FromMat4(&out->md, in);
    else Matrix4X4CTF_FromMat4(&out->mf, in);
}

void Matrix4X4CT_FromMat4D(MATRIX4X4CT* out, const MAT4D* in)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_FromMat4D(&out->md, in);
    else Matrix4X4CTF_FromMat4D(&out->mf, in);
}

// The source type is fixed while the destination follows the current precision. In float mode this
// is a plain copy; in double mode it widens without loss.
void Matrix4X4CT_SetFromF(MATRIX4X4CT* out, const MATRIX4X4CT_F* in)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_FromF(&out->md, in);
    else out->mf = *in;
}

void Matrix4X4CT_SetFromD(MATRIX4X4CT* out, const MATRIX4X4CT_D* in)
{
    if (Matrix4X4CT_IsDouble()) out->md = *in;
    else Matrix4X4CTF_FromD(&out->mf, in);
}

// In double mode the caller receives rounded values, so large translations can lose their low
// digits here.
void Matrix4X4CT_GetAsF(MATRIX4X4CT_F* out, const MATRIX4X4CT* in)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTF_FromD(out, &in->md);
    else *out = in->mf;
}

void Matrix4X4CT_GetAsD(MATRIX4X4CT_D* out, const MATRIX4X4CT* in)
{
    if (Matrix4X4CT_IsDouble()) *out = in->md;
    else Matrix4X4CTD_FromF(out, &in->mf);
}

void Matrix4X4CT_Copy(MATRIX4X4CT* out, const MATRIX4X4CT* in)
{
    if (Matrix4X4CT_IsDouble()) out->md = in->md;
    else out->mf = in->mf;
}

// ---- Builders.

void Matrix4X4CTF_Identity(MATRIX4X4CT_F* out) { Identity(out); }
void Matrix4X4CTD_Identity(MATRIX4X4CT_D* out) { Identity(out); }

void Matrix4X4CT_Identity(MATRIX4X4CT* out)
{
    if (Matrix4X4CT_IsDouble()) Identity(&out->md);
    else Identity(&out->mf);
}

void Matrix4X4CTF_Scale(MATRIX4X4CT_F* out, double x, double y, double z) { Scale<MATRIX4X4CT_F, float>(out, x, y, z); }
void Matrix4X4CTD_Scale(MATRIX4X4CT_D* out, double x, double y, double z) { Scale<MATRIX4X4CT_D, double>(out, x, y, z); }

void Matrix4X4CT_Scale(MATRIX4X4CT* out, double x, double y, double z)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_Scale(&out->md, x, y, z);
    else Matrix4X4CTF_Scale(&out->mf, x, y, z);
}

void Matrix4X4CTF_Translate(MATRIX4X4CT_F* out, double x, double y, double z)
{
    Translate<MATRIX4X4CT_F, float>(out, x, y, z);
}

void Matrix4X4CTD_Translate(MATRIX4X4CT_D* out, double x, double y, double z)
{
    Translate<MATRIX4X4CT_D, double>(out, x, y, z);
}

void Matrix4X4CT_Translate(MATRIX4X4CT* out, double x, double y, double z)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_Translate(&out->md, x, y, z);
    else Matrix4X4CTF_Translate(&out->mf, x, y, z);
}

// The multiply function passed in decides M4, and through it the element type in which the whole
// quaternion product is computed.
void Matrix4X4CTF_FromQuaternion(MATRIX4X4CT_F* out, const VEC4* q) { FromQuaternion(out, q, Mat4MultiplyOut); }
void Matrix4X4CTD_FromQuaternion(MATRIX4X4CT_D* out, const VEC4* q) { FromQuaternion(out, q, Mat4MultiplyOutD); }

void Matrix4X4CT_FromQuaternion(MATRIX4X4CT* out, const VEC4* q)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_FromQuaternion(&out->md, q);
    else Matrix4X4CTF_FromQuaternion(&out->mf, q);
}

void Matrix4X4CTF_RotationXYZ(MATRIX4X4CT_F* out, float x, float y, float z)
{
    RotationXYZ(out->m, x, y, z);
    // RotationXYZ leaves these three elements untouched, so without this line they would keep
    // whatever out held before.
    out->m[0][3] = out->m[1][3] = out->m[2][3] = 0;
}

// The float products, widened: no more exact than the float form.
void Matrix4X4CTD_RotationXYZ(MATRIX4X4CT_D* out, float x, float y, float z)
{
    MATRIX4X4CT_F f;
    Matrix4X4CTF_RotationXYZ(&f, x, y, z);
    Matrix4X4CTD_FromF(out, &f);
}

void Matrix4X4CT_RotationXYZ(MATRIX4X4CT* out, float x, float y, float z)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_RotationXYZ(&out->md, x, y, z);
    else Matrix4X4CTF_RotationXYZ(&out->mf, x, y, z);
}

// Order 1 (X, Z, Y): Ry * Rz * Rx.
void Matrix4X4CTF_RotationXZY(MATRIX4X4CT_F* out, float x, float y, float z)
{
    // Unlike order 0, this builder and the four after it assign the whole matrix, zero translation
    // included.
    SINCOS t = SinCosOf(x, y, z);
    // With z at a quarter turn, cz = 0 and sz = 1, and row 0 becomes 0, -cos(x + y), sin(x + y).
    // The x and y angles then turn about the same axis and only their sum matters.
    float a = t.cy * t.sz, b = t.sy * t.sz;
    *out = MATRIX4X4CT_F{{{t.cy * t.cz, t.sy * t.sx - a * t.cx, a * t.sx + t.sy * t.cx, 0},
                          {t.sz, t.cz * t.cx, -t.cz * t.sx, 0},
                          {-t.sy * t.cz, b * t.cx + t.cy * t.sx, t.cy * t.cx - b * t.sx, 0}}};
}

// Order 2 (Y, Z, X): Rx * Rz * Ry.
void Matrix4X4CTF_RotationYZX(MATRIX4X4CT_F* out, float x, float y, float z)
{
    SINCOS t = SinCosOf(x, y, z);
    // Products that appear in two elements each. The middle rotation, here Z, shows up alone as
    // -sz in m[0][1].
    float a = t.cx * t.sz, b = t.sx * t.sz;
    *out = MATRIX4X4CT_F{{{t.cz * t.cy, -t.sz, t.cz * t.sy, 0},
                          {a * t.cy + t.sx * t.sy, t.cx * t.cz, a * t.sy - t.sx * t.cy, 0},
                          {b * t.cy - t.cx * t.sy, t.sx * t.cz, b * t.sy + t.cx * t.cy, 0}}};
}

// Order 3 (Y, X, Z): Rz * Rx * Ry.
void Matrix4X4CTF_RotationYXZ(MATRIX4X4CT_F* out, float x, float y, float z)
{
    SINCOS t = SinCosOf(x, y, z);
    // Here X is the middle rotation, so m[2][1] is just sx.
    float a = t.sz * t.sx, b = t.cz * t.sx;
    *out = MATRIX4X4CT_F{{{t.cz * t.cy - a * t.sy, -t.sz * t.cx, t.cz * t.sy + a * t.cy, 0},
                          {t.sz * t.cy + b * t.sy, t.cz * t.cx, t.sz * t.sy - b * t.cy, 0},
                          {-t.cx * t.sy, t.sx, t.cx * t.cy, 0}}};
}

// Order 4 (Z, X, Y): Ry * Rx * Rz.
void Matrix4X4CTF_RotationZXY(MATRIX4X4CT_F* out, float x, float y, float z)
{
    SINCOS t = SinCosOf(x, y, z);
    // X is again in the middle, with its sine alone and negated in m[1][2].
    float a = t.sy * t.sx, b = t.cy * t.sx;
    *out = MATRIX4X4CT_F{{{t.cy * t.cz + a * t.sz, a * t.cz - t.cy * t.sz, t.sy * t.cx, 0},
                          {t.cx * t.sz, t.cx * t.cz, -t.sx, 0},
                          {b * t.sz - t.sy * t.cz, t.sy * t.sz + b * t.cz, t.cy * t.cx, 0}}};
}

// Order 5 (Z, Y, X): Rx * Ry * Rz.
void Matrix4X4CTF_RotationZYX(MATRIX4X4CT_F* out, float x, float y, float z)
{
    SINCOS t = SinCosOf(x, y, z);
    // Order matters: with x and z both a quarter turn and y = 0, this form sends the Y axis to
    // (-1, 0, 0), while order 0 sends it to (0, 0, 1).
    float a = t.sx * t.sy, b = t.cx * t.sy;
    *out = MATRIX4X4CT_F{{{t.cy * t.cz, -t.cy * t.sz, t.sy, 0},
                          {t.cx * t.sz + a * t.cz, t.cx * t.cz - a * t.sz, -t.sx * t.cy, 0},
                          {t.sx * t.sz - b * t.cz, t.sx * t.cz + b * t.sz, t.cx * t.cy, 0}}};
}

bool Matrix4X4CTF_RotationByOrder(MATRIX4X4CT_F* out, int order, float x, float y, float z)
{
    // The position in this table is the order number, so entries must stay in the sequence 0 to 5.
    // The angles are passed as x, y, z whatever the order; only the sequence of the turns changes.
    static void (*const builders[6])(MATRIX4X4CT_F*, float, float, float) = {
        Matrix4X4CTF_RotationXYZ, Matrix4X4CTF_RotationXZY, Matrix4X4CTF_RotationYZX,
        Matrix4X4CTF_RotationYXZ, Matrix4X4CTF_RotationZXY, Matrix4X4CTF_RotationZYX};
    // An unknown order leaves out unwritten, so the caller must check the result before using the
    // matrix.
    if (order < 0 || order > 5) return false;
    builders[order](out, x, y, z);
    return true;
}

// ---- Arithmetic.

void Matrix4X4CTF_AddScaled(MATRIX4X4CT_F* dst, const MATRIX4X4CT_F* src, float weight)
{
    Elementwise<float>(dst, src, src, weight, 0);
}

void Matrix4X4CTD_AddScaled(MATRIX4X4CT_D* dst, const MATRIX4X4CT_D* src, float weight)
{
    // The float weight widens to double before the products are formed, so the sum keeps double
    // precision in the matrix elements.
    Elementwise<double>(dst, src, src, weight, 0);
}

void Matrix4X4CT_AddScaled(MATRIX4X4CT* dst, const MATRIX4X4CT* src, float weight)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_AddScaled(&dst->md, &src->md, weight);
    else Matrix4X4CTF_AddScaled(&dst->mf, &src->mf, weight);
}

void Matrix4X4CTF_SetScaled(MATRIX4X4CT_F* dst, const MATRIX4X4CT_F* src, float weight)
{
    // Overwrites dst, so it can start a weighted blend that AddScaled continues: 4 at weight 0.25
    // and then 8 at weight 0.75 gives 1 + 6 = 7, with no need to clear dst first.
    Elementwise<float>(dst, src, src, weight, 1);
}

void Matrix4X4CTD_SetScaled(MATRIX4X4CT_D* dst, const MATRIX4X4CT_D* src, float weight)
{
    Elementwise<double>(dst, src, src, weight, 1);
}

void Matrix4X4CT_SetScaled(MATRIX4X4CT* dst, const MATRIX4X4CT* src, float weight)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_SetScaled(&dst->md, &src->md, weight);
    else Matrix4X4CTF_SetScaled(&dst->mf, &src->mf, weight);
}

void Matrix4X4CTF_Add(MATRIX4X4CT_F* dst, const MATRIX4X4CT_F* src)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) dst->m[r][c] += src->m[r][c];
    }
}

void Matrix4X4CTF_AddDiff(MATRIX4X4CT_F* dst, const MATRIX4X4CT_F* a, const MATRIX4X4CT_F* b)
{
    for (int r = 0; r < 3; r++) {
        // The difference is formed before it is added to dst, and the translation column takes
        // part like the others.
        for (int c = 0; c < 4; c++) dst->m[r][c] += a->m[r][c] - b->m[r][c];
    }
}

void Matrix4X4CTF_AddScaledDiff(MATRIX4X4CT_F* dst, const MATRIX4X4CT_F* a, const MATRIX4X4CT_F* b, float weight)
{
    // If dst starts out equal to b, this interpolates towards a: with b = 4, a = 8 and weight
    // 0.25, the element becomes 4 + 4 * 0.25 = 5.
    Elementwise<float>(dst, a, b, weight, 2);
}

void Matrix4X4CTF_Mult(MATRIX4X4CT_F* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT_F* second)
{
    Mult(out, first, second);
}

void Matrix4X4CTD_Mult(MATRIX4X4CT_D* out, const MATRIX4X4CT_D* first, const MATRIX4X4CT_D* second)
{
    Mult(out, first, second);
}

void Matrix4X4CT_Mult(MATRIX4X4CT* out, const MATRIX4X4CT* first, const MATRIX4X4CT* second)
{
    if (Matrix4X4CT_IsDouble()) Mult(&out->md, &first->md, &second->md);
    else Mult(&out->mf, &first->mf, &second->mf);
}

void Matrix4X4CTD_MultF1(MATRIX4X4CT_D* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT_D* second)
{
    // The float operand is widened into a local copy, which is exact, so the product is computed
    // in double throughout.
    MATRIX4X4CT_D wide;
    Matrix4X4CTD_FromF(&wide, first);
    Mult(out, &wide, second);
}

void Matrix4X4CT_MultF1(MATRIX4X4CT* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT* second)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_MultF1(&out->md, first, &second->md);
    else Mult(&out->mf, first, &second->mf);
}

void Matrix4X4CTF_MultTranslate(MATRIX4X4CT_F* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT_F* second)
{
    MultTranslate(out, first, second);
}

void Matrix4X4CTD_MultTranslate(MATRIX4X4CT_D* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT_D* second)
{
    MultTranslate(out, first, second);
}

void Matrix4X4CT_MultTranslate(MATRIX4X4CT* out, const MATRIX4X4CT_F* first, const MATRIX4X4CT* second)
{
    // first stays a float matrix in both modes; in double mode its translation is promoted as it
    // meets the double elements of second.
    if (Matrix4X4CT_IsDouble()) MultTranslate(&out->md, first, &second->md);
    else MultTranslate(&out->mf, first, &second->mf);
}

void Matrix4X4CTF_TransformVector(VEC3* out, const VEC3* in, const MATRIX4X4CT_F* m)
{
    Transform<float>(out, in, m, true);
}

void Matrix4X4CTD_TransformVector(VEC3* out, const VEC3* in, const MATRIX4X4CT_D* m)
{
    Transform<double>(out, in, m, true);
}

void Matrix4X4CT_TransformVector(VEC3* out, const VEC3* in, const MATRIX4X4CT* m)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_TransformVector(out, in, &m->md);
    else Matrix4X4CTF_TransformVector(out, in, &m->mf);
}

void Matrix4X4CTF_TransformNormal(VEC3* out, const VEC3* in, const MATRIX4X4CT_F* m)
{
    // Uses the 3x3 part as it stands and does not renormalize, so a matrix that scales by 2
    // returns a vector twice as long.
    Transform<float>(out, in, m, false);
}

void Matrix4X4CTD_TransformNormal(VEC3* out, const VEC3* in, const MATRIX4X4CT_D* m)
{
    Transform<double>(out, in, m, false);
}

void Matrix4X4CT_TransformNormal(VEC3* out, const VEC3* in, const MATRIX4X4CT* m)
{
    if (Matrix4X4CT_IsDouble()) Matrix4X4CTD_TransformNormal(out, in, &m->md);
    else Matrix4X4CTF_TransformNormal(out, in, &m->mf);
}

void Matrix4X4CTF_Orthonormalize(MATRIX4X4CT_F* m)
{
    // Each row is divided by its length, not multiplied by the reciprocal, which rounds differently.
    auto unit = [](VEC3 v) {
        float length = Math_Sqrt(Vec3LengthSq(v));
        return VEC3{v.x / length, v.y / length, v.z / length};
    };
    // Row 0 of the input is never read; it is rebuilt from the other two, so a mirrored matrix
    // comes out unmirrored. Rows 1 and 2 must be nonzero and not parallel, since otherwise a
    // length of 0 becomes a divisor.
    VEC3 row1 = {m->m[1][0], m->m[1][1], m->m[1][2]};
    // Row 2 is the reference and keeps its direction. Given row1 = (0, 3, 4) and row2 = (0, 0, 2),
    // row2 becomes (0, 0, 1), row0 becomes (1, 0, 0) and row1 ends as (0, 1, 0).
    VEC3 row2 = unit(VEC3{m->m[2][0], m->m[2][1], m->m[2][2]});
    VEC3 row0 = unit(Vec3Cross(row1, row2));
    // Needs no division, because the cross product of two perpendicular unit vectors already has
    // length 1. It must come after row0, which still depends on the old row1.
    row1 = Vec3Cross(row2, row0);
    const VEC3* rows[3] = {&row0, &row1, &row2};
    // Only columns 0 to 2 are written back, so the translation survives.
    for (int r = 0; r < 3; r++) {
        m->m[r][0] = rows[r]->x;
        m->m[r][1] = rows[r]->y;
        m->m[r][2] = rows[r]->z;
    }
}

void Matrix4X4CTF_ScaleColumns(MATRIX4X4CT_F* m, const VEC3* scale)
{
    // Scaling columns has the effect of scaling a point before the matrix is applied, like Mult
    // with a scale matrix as first. Column 3 is left alone, so the translation does not grow with
    // the scale.
    for (int r = 0; r < 3; r++) {
        m->m[r][0] *= scale->x;
        m->m[r][1] *= scale->y;
        m->m[r][2] *= scale->z;
    }
}

} // namespace Harvo
