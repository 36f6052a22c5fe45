// The Direct3D 9 shader instruction set as the assembler and the checker see
// it: opcodes with their operand counts, instruction-slot costs and kinds,
// and the register types with their assembly names.
#pragma once

#include <cstdint>

namespace HarvoShader {

// Everything here is stateless lookup over constants. A token walk takes an opcode number, gets
// its row from FindOpcode or null, and asks StageOf which shader stage may use it. RegisterBits
// packs a register type and number into the bits of a parameter token, and RegisterTypeOf and
// RegisterNumberOf take them out again.
enum FlowKind { FLOW_NONE, FLOW_STATIC, FLOW_DYNAMIC };

// The rows of OPCODES fill these fields by position, so a field added or moved here shifts the
// meaning of each row.
struct OpcodeInfo {
    const char* Name;
    uint16_t Code;
    // The single operand of texkill counts here, not under Src, although the instruction only
    // tests it.
    int Dst;      // 1 with a destination parameter
    int Src;      // source parameters (sincos: 3 before shader model 3)
    int Slots;    // instruction slots it costs
    int Texture;  // 1 for the texture instructions (their own slot budget in ps_2_0)
    // else and endif are marked static even when they close an ifc, so the kind of a block shows
    // only at its opening instruction.
    FlowKind Flow;
};

// Instructions only one stage has.
enum { STAGE_BOTH, STAGE_VERTEX, STAGE_PIXEL };

// Goes by the number alone, without a look at OPCODES: an unknown code comes back as STAGE_BOTH,
// so this does not tell whether an instruction exists.
inline int StageOf(uint16_t code)
{
    switch (code) {
    case 12: case 13: case 16: case 17: case 34: case 46: case 78: case 79: case 95: return STAGE_VERTEX;
    case 65: case 66: case 80: case 88: case 90: case 91: case 92: case 93: return STAGE_PIXEL;
    default: return STAGE_BOTH;
    }
}

// dcl, def, defi and defb have no row in OPCODES, so they must be recognised by these constants
// before FindOpcode is asked.
const uint16_t OP_DCL = 31, OP_DEF = 81, OP_DEFI = 48, OP_DEFB = 47, OP_TEX = 66, OP_SINCOS = 37;
const uint16_t OP_IF = 40, OP_IFC = 41, OP_BREAKC = 45, OP_SETP = 94, OP_TEXKILL = 65;
const uint16_t OP_COMMENT = 0xFFFE, OP_END = 0xFFFF;

// Ordinary instructions (dcl and the def family are handled apart).
const OpcodeInfo OPCODES[] = {
    {"nop", 0, 0, 0, 1, 0, FLOW_NONE},      {"mov", 1, 1, 1, 1, 0, FLOW_NONE},
    {"add", 2, 1, 2, 1, 0, FLOW_NONE},      {"sub", 3, 1, 2, 1, 0, FLOW_NONE},
    {"mad", 4, 1, 3, 1, 0, FLOW_NONE},      {"mul", 5, 1, 2, 1, 0, FLOW_NONE},
    {"rcp", 6, 1, 1, 1, 0, FLOW_NONE},      {"rsq", 7, 1, 1, 1, 0, FLOW_NONE},
    {"dp3", 8, 1, 2, 1, 0, FLOW_NONE},      {"dp4", 9, 1, 2, 1, 0, FLOW_NONE},
    {"min", 10, 1, 2, 1, 0, FLOW_NONE},     {"max", 11, 1, 2, 1, 0, FLOW_NONE},
    {"slt", 12, 1, 2, 1, 0, FLOW_NONE},     {"sge", 13, 1, 2, 1, 0, FLOW_NONE},
    {"exp", 14, 1, 1, 1, 0, FLOW_NONE},     {"log", 15, 1, 1, 1, 0, FLOW_NONE},
    {"lit", 16, 1, 1, 3, 0, FLOW_NONE},     {"dst", 17, 1, 2, 1, 0, FLOW_NONE},
    {"lrp", 18, 1, 3, 2, 0, FLOW_NONE},     {"frc", 19, 1, 1, 1, 0, FLOW_NONE},
    {"m4x4", 20, 1, 2, 4, 0, FLOW_NONE},    {"m4x3", 21, 1, 2, 3, 0, FLOW_NONE},
    {"m3x4", 22, 1, 2, 4, 0, FLOW_NONE},    {"m3x3", 23, 1, 2, 3, 0, FLOW_NONE},
    {"m3x2", 24, 1, 2, 2, 0, FLOW_NONE},    {"call", 25, 0, 1, 2, 0, FLOW_STATIC},
    {"callnz", 26, 0, 2, 3, 0, FLOW_STATIC}, {"loop", 27, 0, 2, 3, 0, FLOW_STATIC},
    {"ret", 28, 0, 0, 1, 0, FLOW_STATIC},   {"endloop", 29, 0, 0, 2, 0, FLOW_STATIC},
    {"label", 30, 0, 1, 0, 0, FLOW_STATIC}, {"pow", 32, 1, 2, 3, 0, FLOW_NONE},
    {"crs", 33, 1, 2, 2, 0, FLOW_NONE},     {"sgn", 34, 1, 3, 3, 0, FLOW_NONE},
    {"abs", 35, 1, 1, 1, 0, FLOW_NONE},     {"nrm", 36, 1, 1, 3, 0, FLOW_NONE},
    {"sincos", 37, 1, 1, 8, 0, FLOW_NONE},  {"rep", 38, 0, 1, 3, 0, FLOW_STATIC},
    {"endrep", 39, 0, 0, 2, 0, FLOW_STATIC}, {"if", 40, 0, 1, 3, 0, FLOW_STATIC},
    {"ifc", 41, 0, 2, 3, 0, FLOW_DYNAMIC},  {"else", 42, 0, 0, 1, 0, FLOW_STATIC},
    {"endif", 43, 0, 0, 1, 0, FLOW_STATIC}, {"break", 44, 0, 0, 1, 0, FLOW_DYNAMIC},
    {"breakc", 45, 0, 2, 3, 0, FLOW_DYNAMIC}, {"mova", 46, 1, 1, 1, 0, FLOW_NONE},
    {"texkill", 65, 1, 0, 1, 1, FLOW_NONE}, {"texld", 66, 1, 2, 1, 1, FLOW_NONE},
    {"expp", 78, 1, 1, 1, 0, FLOW_NONE},    {"logp", 79, 1, 1, 1, 0, FLOW_NONE},
    {"cnd", 80, 1, 3, 1, 0, FLOW_NONE},     {"cmp", 88, 1, 3, 1, 0, FLOW_NONE},
    {"dp2add", 90, 1, 3, 2, 0, FLOW_NONE},  {"dsx", 91, 1, 1, 2, 0, FLOW_NONE},
    {"dsy", 92, 1, 1, 2, 0, FLOW_NONE},     {"texldd", 93, 1, 4, 3, 1, FLOW_NONE},
    {"setp", 94, 1, 2, 1, 0, FLOW_DYNAMIC}, {"texldl", 95, 1, 2, 2, 1, FLOW_NONE},
    {"breakp", 96, 0, 1, 3, 0, FLOW_DYNAMIC},
};

// The pointer leads into the constant table and is not to be freed. Null also comes back for codes
// handled apart, such as OP_DCL and OP_END.
inline const OpcodeInfo* FindOpcode(uint16_t code)
{
    for (const OpcodeInfo& op : OPCODES) {
        if (op.Code == code) return &op;
    }
    return nullptr;
}

// Register types (D3DSHADER_PARAM_REGISTER_TYPE).
enum RegisterType {
    REG_TEMP = 0, REG_INPUT = 1, REG_CONST = 2, REG_ADDR_TEXTURE = 3, REG_RASTOUT = 4, REG_ATTROUT = 5,
    REG_OUTPUT = 6, REG_CONSTINT = 7, REG_COLOROUT = 8, REG_DEPTHOUT = 9, REG_SAMPLER = 10,
    REG_CONSTBOOL = 14, REG_LOOP = 15, REG_MISC = 17, REG_LABEL = 18, REG_PREDICATE = 19,
};

// The type is split: its low three bits go to bits 28 to 30, its upper two to bits 11 and 12.
// Sampler 3 (type 10) gives 0x20000000 | 0x800 | 3 = 0x20000803. Numbers above 2047 are cut by the
// mask, and the remaining token bits are left zero for the caller.
inline uint32_t RegisterBits(int type, int number)
{
    return (static_cast<uint32_t>(type & 7) << 28) | (static_cast<uint32_t>(type & 0x18) << 8) |
           static_cast<uint32_t>(number & 0x7FF);
}

// Joins the two halves again: 0x20000803 gives 2 | 8 = 10, REG_SAMPLER. The result can be a value
// RegisterType does not list, such as 16.
inline int RegisterTypeOf(uint32_t token)
{
    return static_cast<int>(((token >> 28) & 7) | ((token >> 8) & 0x18));
}

inline int RegisterNumberOf(uint32_t token)
{
    return static_cast<int>(token & 0x7FF);
}

const uint32_t PARAM_RELATIVE = 1u << 13;
// Two bits per component with x lowest: 0xE4 is 3, 2, 1, 0 from the top, which reads as .xyzw.
const uint8_t SWIZZLE_IDENTITY = 0xE4;

} // namespace HarvoShader
