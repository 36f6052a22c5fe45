// 4x4 matrices: construction and arithmetic, view, projection and viewport
// builders, Euler-angle rotations in the six axis orders and their inverse,
// and the by-value matrix functions. State: the projection screen size
// (MathProjection) that a negative aspect falls back on.
// Calls: HvMath.
#include "HvMath.h"

namespace Harvo {

namespace {

// Size that ProjectionAspect turns into a height-to-width ratio. Both fields have to be nonzero
// before they are used.
struct MATH_PROJECTION {
    int ScreenWidth;
    int ScreenHeight;
};

// Static storage starts at zero, so until Math_SetProjectionScreenSize runs, a negative aspect
// resolves to 0.75. The float and double builders share this one instance.
MATH_PROJECTION MathProjection;

const MAT4 IdentityMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
const MAT4D IdentityMatrixD = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The pointer only picks the overload by its type and is never read, so the matrix behind it may
// still be uninitialised.
inline const MAT4& Identity(const MAT4*) { return IdentityMatrix; }
inline const MAT4D& Identity(const MAT4D*) { return IdentityMatrixD; }

// The size comes from the pointed-to type, so out must point to a whole matrix. The builders below
// rely on this and then write only their nonzero elements.
template <typename M> void Clear(M* out) { Memory_Fill(out, 0, sizeof *out); }

// ---- Construction and arithmetic.

// The sum of the even products over the 24 column permutations minus the odd ones.
template <typename S, typename M> S Determinant4(const M& m)
{
    S even = 0, odd = 0;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            for (int k = 0; k < 4; k++) {
                // The four column indices of a permutation add up to 0+1+2+3 = 6, so the last
                // follows from the first three: i=0, j=1, k=3 gives l=2. The test below drops
                // triples that repeat a column.
                int l = 6 - i - j - k;
                if (i == j || i == k || j == k || l < 0 || l > 3 || l == i || l == j || l == k) continue;
                int perm[4] = {i, j, k, l};
                // The parity of the permutation is the parity of its out-of-order pairs. Columns
                // 0,1,3,2 have one such pair, (3,2), so that product is subtracted.
                int inversions = 0;
                for (int a = 0; a < 4; a++)
                    for (int b = a + 1; b < 4; b++) inversions += perm[a] > perm[b];
                S product = m.m[0][i] * m.m[1][j] * m.m[2][k] * m.m[3][l];
                if (inversions % 2 == 0) even += product;
                else odd += product;
            }
        }
    }
    return even - odd;
}

// Determinant of m without row skipRow and column skipCol, as six signed triple products.
template <typename S, typename M> S Minor3(const M& m, int skipRow, int skipCol)
{
    // r and c list the three rows and columns that remain, in ascending order. The order matters:
    // swapping two entries would flip the sign of the result.
    int r[3], c[3];
    for (int i = 0, n = 0; i < 4; i++)
        if (i != skipRow) r[n++] = i;
    for (int i = 0, n = 0; i < 4; i++)
        if (i != skipCol) c[n++] = i;
    auto e = [&](int a, int b) { return m.m[r[a]][c[b]]; };
    return e(0, 0) * e(1, 1) * e(2, 2) + e(0, 1) * e(1, 2) * e(2, 0) + e(0, 2) * e(1, 0) * e(2, 1) -
           e(0, 2) * e(1, 1) * e(2, 0) - e(0, 0) * e(1, 2) * e(2, 1) - e(0, 1) * e(1, 0) * e(2, 2);
}

// Inverse as the matrix of signed cofactors, transposed and divided by the determinant. Returns -1
// and leaves out untouched when the determinant is too close to zero.
template <typename S, typename M> int InverseOut(M* out, const M* in)
{
    // The copy lets out and in be the same matrix, since every cofactor needs the original
    // elements while out is being overwritten.
    M m = *in;
    S det = Determinant4<S>(m);
    // The limit applies to the determinant itself, not relative to the size of the elements. A
    // uniform scaling by 0.004 has determinant 6.4e-8 and is refused, while one by 0.005 has
    // 1.25e-7 and is inverted.
    const S limit = static_cast<S>(1e-7);
    if (det > -limit && det < limit) return -1;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            // Row and column are passed swapped on purpose: this is the transpose in the cofactor
            // formula. The sign test below is unaffected, as r + c is symmetric.
            S cofactor = Minor3<S>(m, c, r);
            if ((r + c) % 2) cofactor = -cofactor;
            out->m[r][c] = cofactor / det;
        }
    }
    return 0;
}

// With row vectors, which the translation in row 3 implies, the product applies a first and b
// second. The result is built in a local, so callers may assign it over either operand.
template <typename S, typename M> M Multiply(const M& a, const M& b)
{
    M t;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            t.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
        }
    }
    return t;
}

// Works into a local matrix, so the result can be stored over the input.
template <typename M> M Transpose(const M& in)
{
    M t;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) t.m[r][c] = in.m[c][r];
    return t;
}

// Rotation about axis 0 (X), 1 (Y) or 2 (Z): with i, j the next two axes,
// m[i][i] = c, m[i][j] = s, m[j][i] = -s, m[j][j] = c.
template <typename S, typename M> void AxisRotationOut(M* out, int axis, S angle)
{
    S s, c;
    Real_SinCos(angle, &s, &c);
    Clear(out);
    // Taking the next two axes cyclically gives all three rotations the same sense. For axis 1
    // they are i=2 and j=0, so s lands in m[2][0] and -s in m[0][2]. A quarter turn about Z takes
    // the row vector (1,0,0) to (0,1,0).
    int i = (axis + 1) % 3, j = (axis + 2) % 3;
    out->m[axis][axis] = 1;
    out->m[i][i] = c;
    out->m[i][j] = s;
    out->m[j][i] = -s;
    out->m[j][j] = c;
    out->m[3][3] = 1;
}

template <typename S, typename M> void ScalingOut(M* out, S sx, S sy, S sz)
{
    Clear(out);
    out->m[0][0] = sx;
    out->m[1][1] = sy;
    out->m[2][2] = sz;
    out->m[3][3] = 1;
}

// The offset goes in row 3, so points are row vectors multiplied from the left; the other
// functions here keep the same layout.
template <typename S, typename M> void TranslationOut(M* out, S x, S y, S z)
{
    Clear(out);
    out->m[0][0] = out->m[1][1] = out->m[2][2] = out->m[3][3] = 1;
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
}

// Builds the plane (n, w) with n of unit length and n·q + w = 0 for points q on it. Point (0,5,0)
// with normal (0,2,0) gives (0,1,0,-5).
template <typename S, typename V, typename P> void PlaneFromPointNormal(P* out, const V* point, const V* normal,
                                                                        S floor)
{
    S lengthSq = normal->x * normal->x + normal->y * normal->y + normal->z * normal->z;
    // The floor is compared with the squared length, so 1e-7 means a normal shorter than about
    // 0.0003. Such a normal yields -1 in all four components instead of a division by almost zero.
    if (lengthSq < floor) {
        *out = P{-1, -1, -1, -1};
        return;
    }
    S length = Real_Sqrt(lengthSq);
    out->x = normal->x / length;
    out->y = normal->y / length;
    out->z = normal->z / length;
    // Uses the unit normal just written to out, so it must come after the three divisions.
    out->w = -(out->x * point->x + out->y * point->y + out->z * point->z);
}

// ---- View, projection and viewport.

template <typename S, typename V, typename M> void LookAtOut(M* out, const V* eye, const V* target, const V* up,
                                                             bool rightHanded)
{
    // The left-handed view looks along its positive z axis, the right-handed one along its
    // negative z axis; the rest of the construction is the same for both.
    V z = rightHanded ? Vec_Sub(*eye, *target) : Vec_Sub(*target, *eye);
    // up need not be perpendicular to the view direction, because y is rebuilt from z and x. It
    // must not be parallel to it, nor may eye equal target: the cross product would then be zero
    // and give no direction for x.
    V x = Vec_Cross(*up, z);
    V y = Vec_Cross(z, x);
    // Normalising can wait until here because the cross products above are needed only for their
    // directions. It must precede the loop, which needs unit axes for the transpose to act as the
    // inverse.
    Vec_NormalizeOut(&x, &x);
    Vec_NormalizeOut(&y, &y);
    Vec_NormalizeOut(&z, &z);
    const V* axes[3] = {&x, &y, &z};
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++) out->m[r][c] = Vec_At(*axes[c], r);
        out->m[3][c] = -(eye->x * axes[c]->x + eye->y * axes[c]->y + eye->z * axes[c]->z);
    }
    out->m[0][3] = out->m[1][3] = out->m[2][3] = 0;
    out->m[3][3] = 1;
}

template <typename S, typename V, typename M> void ViewAnglesOut(M* out, const V* eye, S horizontal, S vertical)
{
    S sv, cv, sh, ch;
    Real_SinCos(vertical, &sv, &cv);
    Real_SinCos(horizontal, &sh, &ch);
    // Both angles at zero look along +X; a horizontal quarter turn looks along +Z, and a positive
    // vertical angle looks up.
    V direction{cv * ch, sv, cv * sh};
    // This is the direction tilted up by a further quarter turn, so it is perpendicular to the
    // direction at every angle. Looking straight up, where a fixed Y up vector would be parallel
    // to the view, it becomes (-ch, 0, -sh).
    V up{-sv * ch, cv, -sv * sh};
    V target = Vec_Add(*eye, direction);
    LookAtOut<S>(out, eye, &target, &up, false);
}

// Aspect here is height over width: a 1920 by 1080 screen gives 0.5625. Zero counts as a given
// value and is returned unchanged; only a negative aspect uses the screen size, or 0.75 when
// either dimension is zero.
template <typename S> S ProjectionAspect(S aspect)
{
    if (aspect >= 0) return aspect;
    if (MathProjection.ScreenWidth != 0 && MathProjection.ScreenHeight != 0) {
        return static_cast<S>(MathProjection.ScreenHeight) / static_cast<S>(MathProjection.ScreenWidth);
    }
    return static_cast<S>(0.75);
}

// size is the height of the visible box and size / aspect its width: size 10 with aspect 0.5 shows
// 20 by 10 units. Depth runs from 0 at nearZ to 1 at farZ. Returns -1 without writing out when the
// two planes are less than 1e-4 apart.
template <typename S, typename M> int OrthoOut(M* out, S size, S nearZ, S farZ, S aspect, bool rightHanded)
{
    aspect = ProjectionAspect(aspect);
    if (Real_Abs(nearZ - farZ) < static_cast<S>(1e-4)) return -1;
    Clear(out);
    out->m[0][0] = 2 / (size / aspect);
    out->m[1][1] = 2 / size;
    out->m[2][2] = rightHanded ? 1 / (nearZ - farZ) : 1 / (farZ - nearZ);
    // The same in both hands: the view z of the near plane is nearZ or -nearZ, and m[2][2] changes
    // sign with it, so the sum is 0 there either way.
    out->m[3][2] = nearZ / (nearZ - farZ);
    out->m[3][3] = 1;
    return 0;
}

// fieldOfView is the full vertical angle in radians. At 90 degrees the half angle has cotangent 1,
// so m[1][1] is 1 and m[0][0] equals the aspect. Both failure tests come before Clear, so a -1
// leaves out as it was.
template <typename S, typename M> int PerspectiveOut(M* out, S fieldOfView, S nearZ, S farZ, S aspect,
                                                     bool rightHanded)
{
    aspect = ProjectionAspect(aspect);
    S s, c;
    Real_SinCos(fieldOfView / 2, &s, &c);
    const S limit = static_cast<S>(1e-4);
    if (Real_Abs(rightHanded ? nearZ - farZ : farZ - nearZ) < limit) return -1;
    // The sine of the half angle divides below; it vanishes for a field of view of zero or of a
    // full turn.
    if (Real_Abs(s) < limit) return -1;
    S k = c / s;
    Clear(out);
    out->m[0][0] = aspect * k;
    out->m[1][1] = k;
    if (rightHanded) {
        out->m[2][2] = farZ / (nearZ - farZ);
        out->m[3][2] = out->m[2][2] * nearZ;
        out->m[2][3] = -1;
    } else {
        out->m[2][2] = farZ / (farZ - nearZ);
        // Makes depth 0 at nearZ and 1 at farZ after the division by w. With planes 1 and 11,
        // m[2][2] is 1.1 and m[3][2] is -1.1; at z = 11 that gives (12.1 - 1.1) / 11 = 1.
        out->m[3][2] = -out->m[2][2] * nearZ;
        // Copies view z into w, which the later division uses for foreshortening. The right-handed
        // form uses -1 because points in front of the camera have negative z there.
        out->m[2][3] = 1;
    }
    return 0;
}

// ---- Euler angles.

// One element of the matrix, taken with a sign.
struct EULER_ELEMENT {
    int8_t Row, Col, Sign;
};

// How one axis order is built and taken apart; axes are 0 x, 1 y, 2 z.
struct EULER_ORDER {
    int8_t Axes[3];             // applied first, middle, last
    EULER_ELEMENT Lock;         // the sine of the middle angle
    EULER_ELEMENT LockLastY;    // in gimbal lock: last angle = atan2(LockLastY, LockLastX)
    EULER_ELEMENT LockLastX;
    int8_t DirectAxes[2];       // the two angles read directly: atan2(DirectY, DirectX)
    EULER_ELEMENT DirectY[2];
    EULER_ELEMENT DirectX[2];
    // In each row of the table the two quotient elements repeat the DirectY and DirectX of this
    // axis. They are the sine and cosine of t, each times the cosine of the middle angle, so
    // either division leaves that cosine.
    int8_t GuardAxis;           // the direct angle t whose sine or cosine divides
    EULER_ELEMENT SineQuotient; // d = SineQuotient / sin t when cos t is tiny
    EULER_ELEMENT CosineQuotient; // else d = CosineQuotient / cos t
};

// These values index EulerOrders, so the sequence here and the rows of the table must change
// together. The letters name the axes from first applied to last.
enum { EulerXYZ, EulerXZY, EulerYXZ, EulerYZX, EulerZXY, EulerZYX };

const EULER_ORDER EulerOrders[6] = {
    {{0, 1, 2}, {0, 2, -1}, {1, 0, -1}, {1, 1, 1}, {0, 2}, {{1, 2, 1}, {0, 1, 1}}, {{2, 2, 1}, {0, 0, 1}}, 2,
     {0, 1, 1}, {0, 0, 1}},
    {{0, 2, 1}, {0, 1, 1}, {2, 0, 1}, {2, 2, 1}, {1, 0}, {{0, 2, -1}, {2, 1, -1}}, {{0, 0, 1}, {1, 1, 1}}, 0,
     {2, 1, -1}, {1, 1, 1}},
    {{1, 0, 2}, {1, 2, 1}, {0, 1, 1}, {0, 0, 1}, {2, 1}, {{1, 0, -1}, {0, 2, -1}}, {{1, 1, 1}, {2, 2, 1}}, 1,
     {0, 2, -1}, {2, 2, 1}},
    {{1, 2, 0}, {1, 0, -1}, {2, 1, -1}, {2, 2, 1}, {0, 1}, {{1, 2, 1}, {2, 0, 1}}, {{1, 1, 1}, {0, 0, 1}}, 1,
     {2, 0, 1}, {0, 0, 1}},
    {{2, 0, 1}, {2, 1, -1}, {0, 2, -1}, {0, 0, 1}, {1, 2}, {{2, 0, 1}, {0, 1, 1}}, {{2, 2, 1}, {1, 1, 1}}, 2,
     {0, 1, 1}, {1, 1, 1}},
    {{2, 1, 0}, {2, 0, 1}, {1, 2, 1}, {1, 1, 1}, {0, 2}, {{2, 1, -1}, {1, 0, -1}}, {{2, 2, 1}, {0, 0, 1}}, 2,
     {1, 0, -1}, {0, 0, 1}},
};

// Reads an element with its table sign applied, so that the caller receives the plain sine or
// cosine term.
template <typename S, typename M> S EulerRead(const M& m, EULER_ELEMENT e)
{
    S value = m.m[e.Row][e.Col];
    return e.Sign < 0 ? -value : value;
}

// The product of the three single-axis rotations in the order's sequence.
template <typename S, typename M> void EulerBuildOut(M* out, int order, S x, S y, S z)
{
    S sines[3], cosines[3];
    Real_SinCos(x, &sines[0], &cosines[0]);
    Real_SinCos(y, &sines[1], &cosines[1]);
    Real_SinCos(z, &sines[2], &cosines[2]);
    S factors[3][3][3];
    for (int f = 0; f < 3; f++) {
        int axis = EulerOrders[order].Axes[f];
        int i = (axis + 1) % 3, j = (axis + 2) % 3;
        // r is a reference into factors, so the writes below fill that factor directly. The
        // element layout is that of AxisRotationOut.
        S(&r)[3][3] = factors[f];
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) r[a][b] = 0;
        r[axis][axis] = 1;
        r[i][i] = cosines[axis];
        r[i][j] = sines[axis];
        r[j][i] = -sines[axis];
        r[j][j] = cosines[axis];
    }
    // The first factor stands leftmost, so with row vectors it acts first. The 3x3 product is
    // completed below, with the fourth row and column left as in the identity.
    S ab[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            ab[r][c] = factors[0][r][0] * factors[1][0][c] + factors[0][r][1] * factors[1][1][c] +
                       factors[0][r][2] * factors[1][2][c];
    Clear(out);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            out->m[r][c] = ab[r][0] * factors[2][0][c] + ab[r][1] * factors[2][1][c] + ab[r][2] * factors[2][2][c];
    out->m[3][3] = 1;
}

// Left undefined, so extraction compiles only for the two specialised types.
template <typename S> struct EulerBand;
// The float forms compare with the floats nearest to 0.99999 and 1.000001.
template <> struct EulerBand<float> {
    // A sine of 0.99999 is reached about 0.26 degrees short of a quarter turn, which is where lock
    // begins. High leaves room for rounding just above 1.
    static constexpr float Low = 0.99999f, High = 1.000001f, HalfPi = MATH_HALF_PI, Guard = 1e-6f;
};
template <> struct EulerBand<double> {
    static constexpr double Low = 0.99999, High = 1.000001, HalfPi = MATH_PI_D / 2, Guard = 1e-6;
};

// Inverse of EulerBuildOut for the same order. All requested angles are written in both cases; -1
// only reports gimbal lock, where the first and last angles cannot be told apart, and is not a
// failure to produce a result.
template <typename S, typename M> int EulerExtract(const M* m, int order, S* x, S* y, S* z)
{
    const EULER_ORDER& o = EulerOrders[order];
    using Band = EulerBand<S>;
    S angles[3];
    S raw = m->m[o.Lock.Row][o.Lock.Col];
    S g = EulerRead<S>(*m, o.Lock);
    // Compares with 1, so the 3x3 part must be free of scale: at a scale of 2, a middle angle of
    // 30 degrees reads 2 * 0.5 = 1 and would count as locked.
    bool locked = (raw > Band::Low && raw < Band::High) || (raw > -Band::High && raw < -Band::Low);
    if (locked) {
        // In lock the matrix holds only a combination of the two outer angles, so the first is set
        // to 0 and the last takes it all. Order XYZ built from x=30, y=90, z=50 degrees comes back
        // as 0, 90, 20, which gives the same rotation.
        angles[o.Axes[0]] = 0;
        // The sine is close to 1 or -1 here, so the test only picks its sign. The middle angle is
        // set to exactly a quarter turn.
        angles[o.Axes[1]] = g > static_cast<S>(0.5) ? Band::HalfPi : -Band::HalfPi;
        angles[o.Axes[2]] = Real_Atan2(EulerRead<S>(*m, o.LockLastY), EulerRead<S>(*m, o.LockLastX));
    } else {
        for (int k = 0; k < 2; k++) {
            // Both elements carry the cosine of the middle angle as a common factor, which cancels
            // in atan2 except for its sign. This is why lock, where that cosine is near zero, is
            // handled apart.
            angles[o.DirectAxes[k]] = Real_Atan2(EulerRead<S>(*m, o.DirectY[k]), EulerRead<S>(*m, o.DirectX[k]));
        }
        S s, c;
        Real_SinCos(angles[o.GuardAxis], &s, &c);
        // Recovers the cosine of the middle angle, dividing by whichever of sine and cosine is not
        // tiny; they cannot both be. For a pure rotation d is not negative, so the middle angle
        // falls within a quarter turn of zero: y = 120 degrees alone returns as 60, with x and z
        // each a half turn.
        S d = (c > -Band::Guard && c < Band::Guard) ? EulerRead<S>(*m, o.SineQuotient) / s
                                                    : EulerRead<S>(*m, o.CosineQuotient) / c;
        // Unlike an arcsine, atan2 accepts a g that rounding has pushed past 1.
        angles[o.Axes[1]] = Real_Atan2(g, d);
    }
    // Callers may pass null for an angle they do not need.
    if (x) *x = angles[0];
    if (y) *y = angles[1];
    if (z) *z = angles[2];
    return locked ? -1 : 0;
}

// ---- By-value functions.

template <typename S, typename V, typename M> M FromAxes(V x, V y, V z, V p)
{
    M out;
    const V* rows[4] = {&x, &y, &z, &p};
    for (int r = 0; r < 4; r++) {
        out.m[r][0] = rows[r]->x;
        out.m[r][1] = rows[r]->y;
        out.m[r][2] = rows[r]->z;
        out.m[r][3] = r == 3 ? 1 : 0;
    }
    return out;
}

// Puts the axes in columns and the negated projections of p in row 3, as LookAtOut does. This
// undoes FromAxes only when the axes are of unit length and perpendicular to each other.
template <typename S, typename V, typename M> M FromAxesInverse(V x, V y, V z, V p)
{
    M out;
    const V* axes[3] = {&x, &y, &z};
    for (int c = 0; c < 3; c++) {
        out.m[0][c] = axes[c]->x;
        out.m[1][c] = axes[c]->y;
        out.m[2][c] = axes[c]->z;
        out.m[3][c] = -(p.x * axes[c]->x + p.y * axes[c]->y + p.z * axes[c]->z);
    }
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0;
    out.m[3][3] = 1;
    return out;
}

// A frame whose third axis is the rotation axis, turned in the plane of the other two.
template <typename S, typename V, typename M> M RotationAxis(V axis, S angle)
{
    V zAxis = Vec_Normalized(axis);
    V up{0, 1, 0};
    // For an axis within about 0.2 degrees of Y in either direction, the cross product is too
    // short to give a reliable direction, so Z replaces Y as the helper vector.
    if (Vec_LengthSq(Vec_Cross(up, zAxis)) < static_cast<S>(1e-5)) up = V{0, 0, 1};
    V xAxis = Vec_Cross(up, zAxis);
    // The order x cross z makes this frame left-handed, and the signs of the turn below are chosen
    // to match. For axis (0,0,1) the y axis is (0,-1,0), and the result equals AxisRotationOut for
    // axis 2. Swapping the operands alone would reverse every rotation.
    V yAxis = Vec_Normalized(Vec_Cross(xAxis, zAxis));
    xAxis = Vec_Normalized(xAxis);
    S t[3][3];
    for (int i = 0; i < 3; i++) {
        t[i][0] = Vec_At(xAxis, i);
        t[i][1] = Vec_At(yAxis, i);
        t[i][2] = Vec_At(zAxis, i);
    }
    S s, c;
    Real_SinCos(angle, &s, &c);
    for (int i = 0; i < 3; i++) {
        // Both old values are saved because t[i][0] is overwritten before the second line needs
        // it.
        S t0 = t[i][0], t1 = t[i][1];
        t[i][0] = t0 * c - t1 * s;
        t[i][1] = t0 * s + t1 * c;
    }
    M out;
    Clear(&out);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            out.m[j][i] = t[i][0] * Vec_At(xAxis, j) + t[i][1] * Vec_At(yAxis, j) + t[i][2] * Vec_At(zAxis, j);
    out.m[3][3] = 1;
    return out;
}

// An axis perpendicular to v (not of unit length): the X axis with its part along v
// removed, or the Y axis so treated when v lies within 45 degrees of X.
template <typename S, typename V> V PerpendicularAxis(V v)
{
    // v must not be zero, as its squared length divides below; RotationBetween checks this before
    // calling.
    S lengthSq = Vec_LengthSq(v);
    V p = Vec_Sub(V{1, 0, 0}, Vec_Scale(v, v.x / lengthSq));
    // The squared length of p is the squared sine of the angle between v and X, so 0.5 marks 45
    // degrees. For v = (3,0,0) the first p is zero and the second is (0,1,0).
    if (Vec_LengthSq(p) < static_cast<S>(0.5)) p = Vec_Sub(V{0, 1, 0}, Vec_Scale(v, v.y / lengthSq));
    return p;
}

// The axis is the cross product of the two directions, taken of their unit vectors so
// that short vectors are not mistaken for parallel ones. For (anti)parallel directions
// the turn goes about an axis perpendicular to from: a half turn between opposite
// directions then does carry one onto the other.
template <typename S, typename V, typename M> M RotationBetween(V from, V to)
{
    V axis = Vec_Cross(Vec_Normalized(from), Vec_Normalized(to));
    // The axis is a cross product of unit vectors, so this is the squared sine of the angle
    // between them; 1e-7 corresponds to about 0.02 degrees from parallel or opposite.
    if (Vec_LengthSq(axis) < static_cast<S>(1e-7)) {
        // A zero from has no perpendicular to compute and would divide by zero there, so the X
        // axis stands in for it.
        axis = Vec_LengthSq(from) > 0 ? PerpendicularAxis<S>(from) : V{1, 0, 0};
    }
    return RotationAxis<S, V, M>(axis, Vec_Angle(from, to));
}

// Takes the length of each column of the 3x3 part, which recovers a scaling multiplied on after a
// rotation. The square root loses signs: a factor of -2 is reported as 2.
template <typename S, typename V, typename M> V ScaleFactors(const M& m)
{
    V out;
    for (int c = 0; c < 3; c++) {
        Vec_At(out, c) = Real_Sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
    }
    return out;
}

// Multiplies all 16 elements, m[3][3] included, so this is not a scaling transform; ScalingOut
// builds that.
template <typename S, typename M> M ScaleElements(M m, S factor)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m.m[r][c] *= factor;
    return m;
}

template <typename M> M Add(const M& a, const M& b)
{
    M out;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) out.m[r][c] = a.m[r][c] + b.m[r][c];
    return out;
}

// Clears the translation and resets the last column, but leaves the 3x3 part as it is, so any
// scale in it remains.
template <typename M> M RotationPart(M m)
{
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0;
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0;
    m.m[3][3] = 1;
    return m;
}

} // namespace

// Narrows each element to float, so digits beyond float precision are lost; Mat4ToMat4DOut
// converts back without further change.
int Mat4DToMat4Out(MAT4* out, const MAT4D* in)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) out->m[r][c] = static_cast<float>(in->m[r][c]);
    return 0;
}

int Mat4ToMat4DOut(MAT4D* out, const MAT4* in)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) out->m[r][c] = in->m[r][c];
    return 0;
}

int Mat4IdentityOut(MAT4* out) { return Memory_Copy(out, &Identity(out), sizeof *out), 0; }
int Mat4IdentityOutD(MAT4D* out) { return Memory_Copy(out, &Identity(out), sizeof *out), 0; }
int Mat4InverseOut(MAT4* out, const MAT4* in) { return InverseOut<float>(out, in); }
int Mat4InverseOutD(MAT4D* out, const MAT4D* in) { return InverseOut<double>(out, in); }

// A null out is accepted and the product is dropped. out may also be a or b, since the product is
// complete before it is stored.
int Mat4MultiplyOut(MAT4* out, const MAT4* a, const MAT4* b)
{
    MAT4 t = Multiply<float>(*a, *b);
    if (out) *out = t;
    return 0;
}

int Mat4MultiplyOutD(MAT4D* out, const MAT4D* a, const MAT4D* b)
{
    MAT4D t = Multiply<double>(*a, *b);
    if (out) *out = t;
    return 0;
}

int Mat4TransposeOut(MAT4* out, const MAT4* in) { return *out = Transpose(*in), 0; }
int Mat4TransposeOutD(MAT4D* out, const MAT4D* in) { return *out = Transpose(*in), 0; }
int Mat4RotationXOut(MAT4* out, float angle) { return AxisRotationOut(out, 0, angle), 0; }
int Mat4RotationXOutD(MAT4D* out, double angle) { return AxisRotationOut(out, 0, angle), 0; }
int Mat4RotationYOut(MAT4* out, float angle) { return AxisRotationOut(out, 1, angle), 0; }
int Mat4RotationYOutD(MAT4D* out, double angle) { return AxisRotationOut(out, 1, angle), 0; }
int Mat4RotationZOut(MAT4* out, float angle) { return AxisRotationOut(out, 2, angle), 0; }
int Mat4RotationZOutD(MAT4D* out, double angle) { return AxisRotationOut(out, 2, angle), 0; }
int Mat4ScalingOut(MAT4* out, float sx, float sy, float sz) { return ScalingOut(out, sx, sy, sz), 0; }
int Mat4ScalingOutD(MAT4D* out, double sx, double sy, double sz) { return ScalingOut(out, sx, sy, sz), 0; }
int Mat4TranslationOut(MAT4* out, float x, float y, float z) { return TranslationOut(out, x, y, z), 0; }
int Mat4TranslationOutD(MAT4D* out, double x, double y, double z) { return TranslationOut(out, x, y, z), 0; }

void Plane_FromPointNormalOut(VEC4* out, const VEC3* point, const VEC3* normal)
{
    // The double form below uses a floor of 1e-9, so it accepts normals down to a length of about
    // 0.00003, ten times shorter than here.
    PlaneFromPointNormal(out, point, normal, 1e-7f);
}

void Plane_FromPointNormalOutD(VEC4D* out, const VEC3D* point, const VEC3D* normal)
{
    PlaneFromPointNormal(out, point, normal, 1e-9);
}

int Mat4LookAtLHOut(MAT4* out, const VEC3* eye, const VEC3* target, const VEC3* up)
{
    // LookAtOut returns nothing, so the comma supplies a constant 0; unlike the projection
    // builders, the view builders report no failure.
    return LookAtOut<float>(out, eye, target, up, false), 0;
}

int Mat4LookAtLHOutD(MAT4D* out, const VEC3D* eye, const VEC3D* target, const VEC3D* up)
{
    return LookAtOut<double>(out, eye, target, up, false), 0;
}

int Mat4LookAtRHOut(MAT4* out, const VEC3* eye, const VEC3* target, const VEC3* up)
{
    return LookAtOut<float>(out, eye, target, up, true), 0;
}

int Mat4LookAtRHOutD(MAT4D* out, const VEC3D* eye, const VEC3D* target, const VEC3D* up)
{
    return LookAtOut<double>(out, eye, target, up, true), 0;
}

int Mat4ViewAnglesOut(MAT4* out, const VEC3* eye, double horizontalAngle, double verticalAngle)
{
    // The angles arrive as double even in the float form. Both are cast because the template
    // deduces one scalar type S from the two of them.
    ViewAnglesOut(out, eye, static_cast<float>(horizontalAngle), static_cast<float>(verticalAngle));
    return 0;
}

int Mat4ViewAnglesOutD(MAT4D* out, const VEC3D* eye, double horizontalAngle, double verticalAngle)
{
    return ViewAnglesOut(out, eye, horizontalAngle, verticalAngle), 0;
}

int Mat4OrthoLHOut(MAT4* out, float size, float nearZ, float farZ, float aspect)
{
    return OrthoOut(out, size, nearZ, farZ, aspect, false);
}

int Mat4OrthoLHOutD(MAT4D* out, double size, double nearZ, double farZ, double aspect)
{
    return OrthoOut(out, size, nearZ, farZ, aspect, false);
}

int Mat4OrthoRHOut(MAT4* out, float size, float nearZ, float farZ, float aspect)
{
    return OrthoOut(out, size, nearZ, farZ, aspect, true);
}

int Mat4OrthoRHOutD(MAT4D* out, double size, double nearZ, double farZ, double aspect)
{
    return OrthoOut(out, size, nearZ, farZ, aspect, true);
}

int Mat4PerspectiveLHOut(MAT4* out, float fieldOfView, float nearZ, float farZ, float aspect)
{
    return PerspectiveOut(out, fieldOfView, nearZ, farZ, aspect, false);
}

int Mat4PerspectiveLHOutD(MAT4D* out, double fieldOfView, double nearZ, double farZ, double aspect)
{
    return PerspectiveOut(out, fieldOfView, nearZ, farZ, aspect, false);
}

int Mat4PerspectiveRHOut(MAT4* out, float fieldOfView, float nearZ, float farZ, float aspect)
{
    return PerspectiveOut(out, fieldOfView, nearZ, farZ, aspect, true);
}

int Mat4PerspectiveRHOutD(MAT4D* out, double fieldOfView, double nearZ, double farZ, double aspect)
{
    return PerspectiveOut(out, fieldOfView, nearZ, farZ, aspect, true);
}

// Maps x and y from the range -1 to 1 onto the screen and keeps depth. The position is the centre,
// not a corner: with centre (400,300) and size 800 by 600, x = -1 gives 0 and y = 1 gives 0, the
// negative height turning y downward.
int Mat4ViewportOut(MAT4* out, float centerX, float centerY, float width, float height)
{
    Clear(out);
    out->m[0][0] = width / 2;
    out->m[1][1] = -height / 2;
    out->m[2][2] = 1;
    out->m[3][0] = centerX;
    out->m[3][1] = centerY;
    out->m[3][3] = 1;
    return 0;
}

int Mat4ViewportOutD(MAT4D* out, double centerX, double centerY, double width, double height)
{
    Clear(out);
    out->m[0][0] = width / 2;
    out->m[1][1] = height * -0.5;
    out->m[2][2] = 1;
    out->m[3][0] = centerX;
    out->m[3][1] = centerY;
    out->m[3][3] = 1;
    return 0;
}

// Affects only projections built afterwards with a negative aspect; matrices already built keep
// their ratio.
void Math_SetProjectionScreenSize(int width, int height)
{
    MathProjection.ScreenWidth = width;
    MathProjection.ScreenHeight = height;
}

int Mat4RotationXYZOut(MAT4* out, float x, float y, float z) { return EulerBuildOut(out, EulerXYZ, x, y, z), 0; }
int Mat4RotationXYZOutD(MAT4D* out, double x, double y, double z)
{
    return EulerBuildOut(out, EulerXYZ, x, y, z), 0;
}
int Mat4RotationXZYOut(MAT4* out, float x, float y, float z) { return EulerBuildOut(out, EulerXZY, x, y, z), 0; }
int Mat4RotationXZYOutD(MAT4D* out, double x, double y, double z)
{
    return EulerBuildOut(out, EulerXZY, x, y, z), 0;
}
int Mat4RotationYXZOut(MAT4* out, float x, float y, float z) { return EulerBuildOut(out, EulerYXZ, x, y, z), 0; }
int Mat4RotationYXZOutD(MAT4D* out, double x, double y, double z)
{
    return EulerBuildOut(out, EulerYXZ, x, y, z), 0;
}
int Mat4RotationYZXOut(MAT4* out, float x, float y, float z) { return EulerBuildOut(out, EulerYZX, x, y, z), 0; }
int Mat4RotationYZXOutD(MAT4D* out, double x, double y, double z)
{
    return EulerBuildOut(out, EulerYZX, x, y, z), 0;
}
int Mat4RotationZXYOut(MAT4* out, float x, float y, float z) { return EulerBuildOut(out, EulerZXY, x, y, z), 0; }
int Mat4RotationZXYOutD(MAT4D* out, double x, double y, double z)
{
    return EulerBuildOut(out, EulerZXY, x, y, z), 0;
}
int Mat4RotationZYXOut(MAT4* out, float x, float y, float z) { return EulerBuildOut(out, EulerZYX, x, y, z), 0; }
int Mat4RotationZYXOutD(MAT4D* out, double x, double y, double z)
{
    return EulerBuildOut(out, EulerZYX, x, y, z), 0;
}

// Use the extractor that matches the order the matrix was built in; another order gives angles
// that rebuild the rotation only through its own builder. In this family -1 signals gimbal lock
// with the angles still filled in.
int Mat4ToEulerXYZ(const MAT4* m, float* x, float* y, float* z) { return EulerExtract(m, EulerXYZ, x, y, z); }
int Mat4ToEulerXYZD(const MAT4D* m, double* x, double* y, double* z) { return EulerExtract(m, EulerXYZ, x, y, z); }
int Mat4ToEulerXZY(const MAT4* m, float* x, float* y, float* z) { return EulerExtract(m, EulerXZY, x, y, z); }
int Mat4ToEulerXZYD(const MAT4D* m, double* x, double* y, double* z) { return EulerExtract(m, EulerXZY, x, y, z); }
int Mat4ToEulerYXZ(const MAT4* m, float* x, float* y, float* z) { return EulerExtract(m, EulerYXZ, x, y, z); }
int Mat4ToEulerYXZD(const MAT4D* m, double* x, double* y, double* z) { return EulerExtract(m, EulerYXZ, x, y, z); }
int Mat4ToEulerYZX(const MAT4* m, float* x, float* y, float* z) { return EulerExtract(m, EulerYZX, x, y, z); }
int Mat4ToEulerYZXD(const MAT4D* m, double* x, double* y, double* z) { return EulerExtract(m, EulerYZX, x, y, z); }
int Mat4ToEulerZXY(const MAT4* m, float* x, float* y, float* z) { return EulerExtract(m, EulerZXY, x, y, z); }
int Mat4ToEulerZXYD(const MAT4D* m, double* x, double* y, double* z) { return EulerExtract(m, EulerZXY, x, y, z); }
int Mat4ToEulerZYX(const MAT4* m, float* x, float* y, float* z) { return EulerExtract(m, EulerZYX, x, y, z); }
int Mat4ToEulerZYXD(const MAT4D* m, double* x, double* y, double* z) { return EulerExtract(m, EulerZYX, x, y, z); }

MAT4 Mat4GetAdd(MAT4 a, MAT4 b) { return Add(a, b); }
MAT4D Mat4GetAddD(MAT4D a, MAT4D b) { return Add(a, b); }
MAT4 Mat4GetFromAxes(VEC3 xAxis, VEC3 yAxis, VEC3 zAxis, VEC3 position)
{
    return FromAxes<float, VEC3, MAT4>(xAxis, yAxis, zAxis, position);
}
MAT4D Mat4GetFromAxesD(VEC3D xAxis, VEC3D yAxis, VEC3D zAxis, VEC3D position)
{
    return FromAxes<double, VEC3D, MAT4D>(xAxis, yAxis, zAxis, position);
}
// Gives the inverse of Mat4GetFromAxes directly for perpendicular unit axes, without a determinant
// or a failure case.
MAT4 Mat4GetFromAxesInverse(VEC3 xAxis, VEC3 yAxis, VEC3 zAxis, VEC3 position)
{
    return FromAxesInverse<float, VEC3, MAT4>(xAxis, yAxis, zAxis, position);
}
MAT4D Mat4GetFromAxesInverseD(VEC3D xAxis, VEC3D yAxis, VEC3D zAxis, VEC3D position)
{
    return FromAxesInverse<double, VEC3D, MAT4D>(xAxis, yAxis, zAxis, position);
}
MAT4 Mat4GetIdentity() { return IdentityMatrix; }
MAT4D Mat4GetIdentityD() { return IdentityMatrixD; }
MAT4 Mat4GetRotationAxis(VEC3 axis, float angle) { return RotationAxis<float, VEC3, MAT4>(axis, angle); }
MAT4D Mat4GetRotationAxisD(VEC3D axis, double angle) { return RotationAxis<double, VEC3D, MAT4D>(axis, angle); }
MAT4 Mat4GetRotationPart(MAT4 m) { return RotationPart(m); }
MAT4D Mat4GetRotationPartD(MAT4D m) { return RotationPart(m); }
MAT4 Mat4GetRotationBetween(VEC3 from, VEC3 to) { return RotationBetween<float, VEC3, MAT4>(from, to); }
MAT4D Mat4GetRotationBetweenD(VEC3D from, VEC3D to) { return RotationBetween<double, VEC3D, MAT4D>(from, to); }

MAT4 Mat4GetRotationX(float angle)
{
    MAT4 out;
    AxisRotationOut(&out, 0, angle);
    return out;
}

MAT4D Mat4GetRotationXD(double angle)
{
    MAT4D out;
    AxisRotationOut(&out, 0, angle);
    return out;
}

MAT4 Mat4GetRotationY(float angle)
{
    MAT4 out;
    AxisRotationOut(&out, 1, angle);
    return out;
}

MAT4D Mat4GetRotationYD(double angle)
{
    MAT4D out;
    AxisRotationOut(&out, 1, angle);
    return out;
}

MAT4 Mat4GetRotationZ(float angle)
{
    MAT4 out;
    AxisRotationOut(&out, 2, angle);
    return out;
}

MAT4D Mat4GetRotationZD(double angle)
{
    MAT4D out;
    AxisRotationOut(&out, 2, angle);
    return out;
}

MAT4 Mat4GetScaling(VEC3 scale)
{
    MAT4 out;
    ScalingOut(&out, scale.x, scale.y, scale.z);
    return out;
}

MAT4D Mat4GetScalingD(VEC3D scale)
{
    MAT4D out;
    ScalingOut(&out, scale.x, scale.y, scale.z);
    return out;
}

VEC3 Mat4GetScaleFactors(MAT4 m) { return ScaleFactors<float, VEC3>(m); }
VEC3D Mat4GetScaleFactorsD(MAT4D m) { return ScaleFactors<double, VEC3D>(m); }

MAT4 Mat4GetTranslation(VEC3 position)
{
    MAT4 out;
    TranslationOut(&out, position.x, position.y, position.z);
    return out;
}

MAT4D Mat4GetTranslationD(VEC3D position)
{
    MAT4D out;
    TranslationOut(&out, position.x, position.y, position.z);
    return out;
}

MAT4 Mat4GetInverse(MAT4 m)
{
    MAT4 out;
    // Mat4InverseOut leaves out unwritten on failure, so it must not be returned then. The caller
    // receives the identity and cannot tell this from a real inverse; Mat4InverseOut reports the
    // difference.
    if (Mat4InverseOut(&out, &m) < 0) return Mat4GetIdentity();
    return out;
}

MAT4D Mat4GetInverseD(MAT4D m)
{
    MAT4D out;
    if (Mat4InverseOutD(&out, &m) < 0) return Mat4GetIdentityD();
    return out;
}

MAT4 Mat4GetMultiply(MAT4 a, MAT4 b) { return Multiply<float>(a, b); }
MAT4D Mat4GetMultiplyD(MAT4D a, MAT4D b) { return Multiply<double>(a, b); }
MAT4 Mat4GetScaleElements(MAT4 m, float factor) { return ScaleElements(m, factor); }
MAT4D Mat4GetScaleElementsD(MAT4D m, double factor) { return ScaleElements(m, factor); }
MAT4 Mat4GetTranspose(MAT4 m) { return Transpose(m); }
MAT4D Mat4GetTransposeD(MAT4D m) { return Transpose(m); }

} // namespace Harvo
