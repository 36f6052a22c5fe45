// The alpha test of the built-in pixel shaders, on alpha and the reference
// in 0-255 steps: with ALPHA_TEST the pixel constants' comparison function
// (1 never ... 8 always), without it the fixed "greater than the reference".
// Include it after the pixel-stage buffer that declares AlphaTestRef and
// AlphaTestFunc.
bool AlphaPasses(float alpha)
{
    int a = (int)floor(alpha * 255.0 + 0.5);
    int r = (int)floor(AlphaTestRef * 255.0 + 0.5);
#if ALPHA_TEST
    switch (AlphaTestFunc) {
    case 1: return false;
    case 2: return a < r;
    case 3: return a == r;
    case 4: return a <= r;
    case 5: return a > r;
    case 6: return a != r;
    case 7: return a >= r;
    default: return true;
    }
#else
    return a > r;
#endif
}
