// Light-type combination tables: the numbering of the sorted light-type
// sequences by which both back-ends index their standard 3D shader families.
// Keeps no state; calls nothing.
#pragma once

#include <cstdint>

namespace Harvo {

const int LIGHT6_COMBINATION_COUNT = 84;
const int LIGHT3_COMBINATION_COUNT = 20;
const int LIGHT_KIND3_COMBINATION_COUNT = 10;

// Light types 0 (none) to 3. Each table numbers the sorted sequences
// t1 >= t2 >= ...; entries of unsorted sequences stay 0.
struct LIGHT_TYPE_COMBINATION_TABLES {
    uint16_t Light6Index[4][4][4][4][4][4];
    uint8_t Light6Types[LIGHT6_COMBINATION_COUNT][6];
    uint16_t Light3Index[4][4][4];
    uint8_t Light3Types[LIGHT3_COMBINATION_COUNT][3];
    // Kinds 0 (none), 1 and 2, into which each back-end folds the light types; stored as types 0, 1 and 3.
    uint16_t Kind3Index[3][3][3];
    uint8_t Kind3Types[LIGHT_KIND3_COMBINATION_COUNT][3];
};

void Graphics_BuildLightTypeTables(LIGHT_TYPE_COMBINATION_TABLES* tables);

} // namespace Harvo
