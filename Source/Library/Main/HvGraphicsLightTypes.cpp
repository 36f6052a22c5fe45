// Light-type combination tables: the numbering of the sorted light-type
// sequences by which both back-ends index their standard 3D shader families.
// Keeps no state.
// Calls: no other module.
#include "HvGraphicsLightTypes.h"

#include <cstring>

namespace Harvo {

// Fills the caller's tables in three independent passes. Each walks the non-increasing sequences
// in ascending order and records the running number both ways, sequence to number and number to
// sequence. The loop order is the numbering, so reordering loops renumbers the shader families.
void Graphics_BuildLightTypeTables(LIGHT_TYPE_COMBINATION_TABLES* t)
{
    // Unsorted sequences keep this 0, which is also the number of the all-none sequence, so
    // lookups need types sorted descending.
    memset(t, 0, sizeof(*t));
    int n = 0;
    // Bounding each loop by the one outside it yields 84 sequences: 1,0,0,0,0,0 gets 1 and
    // 2,0,0,0,0,0 gets 7.
    for (int a = 0; a < 4; a++)
        for (int b = 0; b <= a; b++)
            for (int c = 0; c <= b; c++)
                for (int d = 0; d <= c; d++)
                    for (int e = 0; e <= d; e++)
                        for (int f = 0; f <= e; f++) {
                            t->Light6Index[a][b][c][d][e][f] = static_cast<uint16_t>(n);
                            const int types[6] = {a, b, c, d, e, f};
                            for (int k = 0; k < 6; k++) t->Light6Types[n][k] = static_cast<uint8_t>(types[k]);
                            n++;
                        }
    n = 0;
    for (int a = 0; a < 4; a++)
        for (int b = 0; b <= a; b++)
            for (int c = 0; c <= b; c++) {
                t->Light3Index[a][b][c] = static_cast<uint16_t>(n);
                t->Light3Types[n][0] = static_cast<uint8_t>(a);
                t->Light3Types[n][1] = static_cast<uint8_t>(b);
                t->Light3Types[n][2] = static_cast<uint8_t>(c);
                n++;
            }
    static const uint8_t KIND_TYPE[3] = {0, 1, 3};
    n = 0;
    for (int a = 0; a < 3; a++)
        for (int b = 0; b <= a; b++)
            for (int c = 0; c <= b; c++) {
                // Indexed by kind but listed by type: kinds 2,1,0 get number 5, whose row holds
                // 3,1,0.
                t->Kind3Index[a][b][c] = static_cast<uint16_t>(n);
                t->Kind3Types[n][0] = KIND_TYPE[a];
                t->Kind3Types[n][1] = KIND_TYPE[b];
                t->Kind3Types[n][2] = KIND_TYPE[c];
                n++;
            }
}

} // namespace Harvo
