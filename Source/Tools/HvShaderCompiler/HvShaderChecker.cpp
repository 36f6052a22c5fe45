// The limit checker: walks a Direct3D 9 token stream and holds it to the
// minimum limits of its profile (never a device's caps, which under Wine
// enforce nothing): slots by opcode cost, temporaries, register ranges,
// declarations, ps_2_0's swizzles and read ports, texld coordinates,
// dependent reads and flow control, and the end token.
#include "HvShaderAssembler.h"
#include "HvShaderOpcodes.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace HarvoShader {

namespace {

// Holds a token stream to the fixed limits of one of four profiles. CheckTokens picks the Profile
// by the version token, cuts the stream into instructions by their length fields and passes them
// to a Checker, whose methods return false at the first breach. The Checker gathers its state in
// stream order, so declarations and writes to temporaries must come before the reads that rely on
// them. Passing a slot budget does not stop the walk; it is noted and reported at the end token,
// when the total is known.
struct Profile {
    bool Pixel;
    int Major;
    int Slots;         // arithmetic slots for ps_2_0, all slots otherwise
    int TextureSlots;  // ps_2_0 only
    int Temps;
    int Consts;
    int Inputs;
    int Samplers;
    int Outputs;       // o registers of vs_3_0
    FlowKind Flow;     // the most flow control allowed
};

// A zero in a register column makes InRange refuse the whole kind, as with samplers in vs_2_0.
const Profile PROFILES[] = {
    {false, 2, 256, 0, 12, 256, 16, 0, 0, FLOW_STATIC},
    {true, 2, 64, 32, 12, 32, 2, 16, 0, FLOW_NONE},
    {false, 3, 512, 0, 32, 256, 16, 4, 12, FLOW_DYNAMIC},
    {true, 3, 512, 0, 32, 224, 10, 16, 0, FLOW_DYNAMIC},
};

struct Checker {
    const Profile* P = nullptr;
    std::string Error;
    // Pairs of register type and number. Repeating a dcl changes nothing.
    std::set<std::pair<int, int>> Declared;
    // A write to one component counts for the whole register.
    std::set<int> WrittenTemps;
    // Dependent-read depth each temp carries (ps_2_0).
    std::map<int, int> Depth;
    int Slots = 0, TextureSlots = 0;
    std::string Over;  // the first slot past a budget, when one was passed

    bool Fail(const std::string& message)
    {
        if (Error.empty()) Error = message;
        return false;
    }

    static std::string Name(int type, int number)
    {
        static const std::map<int, std::string> names = {
            {REG_TEMP, "r"}, {REG_INPUT, "v"}, {REG_CONST, "c"}, {REG_SAMPLER, "s"}, {REG_CONSTINT, "i"},
            {REG_CONSTBOOL, "b"}, {REG_OUTPUT, "o"}, {REG_COLOROUT, "oC"}, {REG_ATTROUT, "oD"}, {REG_PREDICATE, "p"}};
        auto found = names.find(type);
        return (found != names.end() ? found->second : "register type " + std::to_string(type) + " #") +
               std::to_string(number);
    }

    // limit is the number of registers of a kind, so the highest valid number is limit - 1 and a
    // limit of 0 refuses the kind altogether.
    bool InRange(int type, int number)
    {
        const Profile& p = *P;
        int limit = 1;
        switch (type) {
        case REG_TEMP:
            if (number >= p.Temps) return Fail(Name(type, number) + " is past the " + std::to_string(p.Temps) + " temporaries");
            return true;
        case REG_INPUT: limit = p.Inputs; break;
        case REG_CONST: limit = p.Consts; break;
        case REG_SAMPLER: limit = p.Samplers; break;
        // One type with two meanings: a0 in vertex shaders and t0 to t7 in ps_2_0. ps_3_0 has
        // neither.
        case REG_ADDR_TEXTURE: limit = p.Pixel ? (p.Major == 2 ? 8 : 0) : 1; break;
        case REG_CONSTINT:
        case REG_CONSTBOOL: limit = p.Major == 2 && p.Pixel ? 0 : 16; break;
        case REG_RASTOUT: limit = p.Pixel || p.Major == 3 ? 0 : 3; break;
        case REG_ATTROUT: limit = p.Pixel || p.Major == 3 ? 0 : 2; break;
        // Covers oT0 to oT7 in vs_2_0 and the o registers in vs_3_0.
        case REG_OUTPUT: limit = p.Pixel ? 0 : p.Major == 2 ? 8 : p.Outputs; break;
        case REG_COLOROUT: limit = p.Pixel ? 4 : 0; break;
        case REG_DEPTHOUT: limit = p.Pixel ? 1 : 0; break;
        case REG_LOOP:
        case REG_LABEL: limit = p.Flow == FLOW_NONE ? 0 : type == REG_LABEL ? 2048 : 1; break;
        case REG_PREDICATE: limit = p.Flow == FLOW_DYNAMIC ? 1 : 0; break;
        case REG_MISC: limit = p.Pixel && p.Major == 3 ? 2 : 0; break;
        default: limit = 0; break;
        }
        if (number >= limit) return Fail(Name(type, number) + " is not available in this profile");
        return true;
    }

    // Registers that must be declared before use: inputs, samplers, ps_2_0 texture coordinates, sm3 outputs.
    bool NeedsDeclaration(int type) const
    {
        if (type == REG_INPUT || type == REG_SAMPLER) return true;
        // The address register of a vertex shader shares this type and needs no declaration.
        if (type == REG_ADDR_TEXTURE) return P->Pixel;
        if (type == REG_MISC) return true;
        return type == REG_OUTPUT && P->Major == 3;
    }

    // For registers that are read. Destinations have their own tests in Instruction, since inputs
    // and samplers can be read but not written.
    bool Use(int type, int number)
    {
        if (!InRange(type, number)) return false;
        if (NeedsDeclaration(type) && !Declared.count({type, number})) {
            return Fail(Name(type, number) + " is used without a declaration");
        }
        return true;
    }

    bool SwizzleAllowed(uint32_t swizzle) const
    {
        // Two bits per component from the low end up: 0xC9 holds 1, 2, 0, 3 and so is yzxw. The
        // last four entries repeat one component.
        static const uint32_t allowed[] = {0xE4, 0xC9, 0xD2, 0x1B, 0x00, 0x55, 0xAA, 0xFF};
        return std::find(std::begin(allowed), std::end(allowed), swizzle) != std::end(allowed);
    }

    // params and count cover the tokens after the instruction token. Flow and stage are tested
    // first, then the operands one by one, then the rules over the sources as a group, and the
    // slots are counted last.
    bool Instruction(const OpcodeInfo& op, uint32_t token, const uint32_t* params, size_t count)
    {
        // Relies on the FlowKind values rising from none over static to dynamic.
        if (op.Flow > P->Flow) return Fail(std::string(op.Name) + ": flow control the profile does not allow");
        int stage = StageOf(op.Code);
        // Both stages of shader model 3 have texldl, so there it is let past the vertex-stage
        // test.
        bool texldl = op.Code == 95 && P->Major == 3;
        if ((stage == STAGE_VERTEX && P->Pixel && !texldl) || (stage == STAGE_PIXEL && !P->Pixel)) {
            return Fail(std::string(op.Name) + " is not a " + (P->Pixel ? "pixel" : "vertex") + " shader instruction");
        }
        if (token & (1u << 28)) {
            if (P->Flow != FLOW_DYNAMIC) return Fail("predication the profile does not allow");
        }
        int sources = op.Code == OP_SINCOS && P->Major < 3 ? 3 : op.Src;
        size_t at = 0;
        uint32_t destination = 0;
        int sourceDepth = 0;
        std::vector<uint32_t> sourceTokens;
        for (int i = 0; i < op.Dst + sources; i++) {
            if (at >= count) return Fail(std::string(op.Name) + ": parameters missing");
            uint32_t p = params[at++];
            if (p & PARAM_RELATIVE) {
                if (P->Pixel && P->Major == 2) return Fail("relative addressing in ps_2_0");
                if (at >= count) return Fail("relative address token missing");
                // The address token belongs to the operand just read; without this step it would
                // be taken for the next operand.
                at++;
            }
            int type = RegisterTypeOf(p), number = RegisterNumberOf(p);
            if (i == 0 && op.Dst) {
                destination = p;
                // texkill has its one parameter in the destination place but reads it, so it gets
                // the tests of a source.
                if (op.Code == OP_TEXKILL) {
                    if (!Use(type, number)) return false;
                    if (type == REG_TEMP && !WrittenTemps.count(number)) return Fail(Name(type, number) + " is read before it is written");
                    continue;
                }
                if (!InRange(type, number)) return false;
                // Kinds that need a declaration are inputs, apart from the model 3 outputs, which
                // the next test handles.
                if (NeedsDeclaration(type) && type != REG_OUTPUT) return Fail(Name(type, number) + " cannot be written");
                if (type == REG_OUTPUT && P->Major == 3 && !Declared.count({type, number})) {
                    return Fail(Name(type, number) + " is written without a declaration");
                }
                continue;
            }
            if (!Use(type, number)) return false;
            if (type == REG_TEMP && !WrittenTemps.count(number)) return Fail(Name(type, number) + " is read before it is written");
            uint32_t swizzle = (p >> 16) & 0xFF;
            // The first source of texld is exempt from the swizzle list because a stricter rule
            // below applies to it in ps_2_0: no swizzle and no modifier.
            bool coordinate = op.Code == OP_TEX && sourceTokens.empty();
            if (P->Pixel && P->Major == 2 && type != REG_SAMPLER && !coordinate && !SwizzleAllowed(swizzle)) {
                return Fail("swizzle not allowed in ps_2_0");
            }
            if (type == REG_TEMP) sourceDepth = std::max(sourceDepth, Depth[number]);
            sourceTokens.push_back(p);
        }
        if (at != count) return Fail(std::string(op.Name) + ": wrong parameter count");
        if (P->Pixel && P->Major == 2 && !ReadPortsFit(op, sourceTokens)) return false;
        if (op.Code == OP_TEX) {
            uint32_t coordinate = sourceTokens[0];
            if (RegisterTypeOf(sourceTokens[1]) != REG_SAMPLER) return Fail("texld samples a sampler register");
            if (P->Pixel && P->Major == 2 && (((coordinate >> 16) & 0xFF) != SWIZZLE_IDENTITY || (coordinate >> 24) & 0xF)) {
                return Fail("texld coordinate swizzled or modified");
            }
        }
        if (op.Dst && RegisterTypeOf(destination) == REG_TEMP) {
            int number = RegisterNumberOf(destination);
            // Recorded after the sources were tested, so add r0, r0, c0 cannot count its own write
            // and fails when r0 has no earlier one.
            WrittenTemps.insert(number);
            int depth = sourceDepth;
            if (op.Texture && op.Code != OP_TEXKILL) {
                bool dependent = RegisterTypeOf(sourceTokens[0]) == REG_TEMP;
                // Sampling by a t register starts at 0; sampling by a temporary is one step deeper
                // than that temporary. After texld r0, t0, s0 each texld r0, r0, s0 adds one, so
                // four pass and the fifth is refused. Arithmetic hands on the depth of its deepest
                // source.
                depth = dependent ? sourceDepth + 1 : 0;
                if (P->Pixel && P->Major == 2 && depth > 4) return Fail("more than 4 dependent texture reads");
            }
            Depth[number] = depth;
        }
        // ps_2_0 is the one profile with a separate texture budget; elsewhere texture instructions
        // draw on the common one.
        bool textureBudget = P->TextureSlots > 0 && op.Texture;
        int& used = textureBudget ? TextureSlots : Slots;
        int limit = textureBudget ? P->TextureSlots : P->Slots;
        used += op.Slots;
        // Counting goes on past the budget, so that the message can say what the whole program takes.
        if (used > limit && Over.empty()) {
            // The count includes the whole instruction: one of two slots that starts at 63 of 64
            // gives "arithmetic slot 65 of 64".
            Over = std::string(textureBudget ? "texture" : P->TextureSlots ? "arithmetic" : "instruction") + " slot " +
                   std::to_string(used) + " of " + std::to_string(limit);
        }
        return true;
    }

    // The slots counted so far, by budget, and the temporaries written.
    std::string SlotText() const
    {
        // The highest written number plus one, not a count of registers: a program that writes
        // just r0 and r5 gives 6.
        const int temps = WrittenTemps.empty() ? 0 : *WrittenTemps.rbegin() + 1;
        return std::to_string(Slots) +
               (P->TextureSlots ? " arithmetic and " + std::to_string(TextureSlots) + " texture slots" : " slots") +
               ", " + std::to_string(temps) + (temps == 1 ? " temporary" : " temporaries");
    }

    // The first slot past a budget and the slots the whole program takes.
    std::string OverMessage() const { return Over + " (the program takes " + SlotText() + ")"; }

    // ps_2_0 reads at most two constant registers, one texture coordinate and one colour per instruction.
    bool ReadPortsFit(const OpcodeInfo& op, const std::vector<uint32_t>& sources)
    {
        static const struct {
            int Type;
            size_t Ports;
            const char* What;
        } LIMITS[] = {{REG_CONST, 2, "constant registers"}, {REG_ADDR_TEXTURE, 1, "texture coordinates"},
                      {REG_INPUT, 1, "colour inputs"}};
        for (const auto& limit : LIMITS) {
            // A set, because reading the same register twice takes one port: mad r0, c1, c1, c2
            // fits, while mad r0, c0, c1, c2 does not.
            std::set<int> read;
            for (uint32_t p : sources) {
                if (RegisterTypeOf(p) == limit.Type) read.insert(RegisterNumberOf(p));
            }
            if (read.size() > limit.Ports) return Fail(std::string(op.Name) + " reads more " + limit.What + " than ps_2_0 can");
        }
        return true;
    }

    // The usage token params[0] is not looked at; the register stands in params[1].
    bool Declaration(const uint32_t* params, size_t count)
    {
        if (count != 2) return Fail("dcl takes two tokens");
        int type = RegisterTypeOf(params[1]), number = RegisterNumberOf(params[1]);
        if (!InRange(type, number)) return false;
        if (!NeedsDeclaration(type)) return Fail(Name(type, number) + " cannot be declared");
        Declared.insert({type, number});
        return true;
    }

    bool Definition(uint16_t code, const uint32_t* params, size_t count)
    {
        // The register plus one value for defb, or plus four for def and defi.
        size_t expected = code == OP_DEFB ? 2 : 5;
        if (count != expected) return Fail("definition of the wrong length");
        int type = RegisterTypeOf(params[0]);
        int wanted = code == OP_DEF ? REG_CONST : code == OP_DEFI ? REG_CONSTINT : REG_CONSTBOOL;
        if (type != wanted) return Fail("definition of the wrong register kind");
        return InRange(type, RegisterNumberOf(params[0]));
    }
};

} // namespace

bool CheckTokens(const uint32_t* tokens, size_t count, std::string* error, int* instruction, std::string* slots)
{
    *instruction = -1;
    // Must be declared before usage: locals are destroyed in reverse order, and the destructor of
    // usage still reads this object.
    Checker c;
    // What the stream takes, however the check ends.
    struct Usage {
        const Checker& C;
        std::string* Out;
        ~Usage()
        {
            // Runs on every return below. Before a profile is chosen C.P is null, and *slots is
            // left as it was.
            if (Out != nullptr && C.P != nullptr) *Out = C.SlotText();
        }
    } usage{c, slots};
    if (count < 1) {
        *error = "no version token";
        return false;
    }
    uint32_t version = tokens[0];
    bool pixel = (version >> 16) == 0xFFFF;
    int major = (version >> 8) & 0xFF, minor = version & 0xFF;
    for (const Profile& p : PROFILES) {
        // The test for 0xFFFE is needed because a false pixel just means the high half is not
        // 0xFFFF; other values would otherwise pass as vertex shaders.
        if (p.Pixel == pixel && p.Major == major && minor == 0 && ((version >> 16) == 0xFFFE || pixel)) c.P = &p;
    }
    if (c.P == nullptr) {
        *error = "not a vs_2_0, ps_2_0, vs_3_0 or ps_3_0 version token";
        return false;
    }
    // index counts instructions without comments, in step with AsmOutput::Instructions. overAt
    // keeps the first one that passed a budget, or -1.
    int index = 0, overAt = -1;
    size_t at = 1;
    while (at < count) {
        uint32_t token = tokens[at++];
        uint16_t code = static_cast<uint16_t>(token & 0xFFFF);
        if (code == OP_END) {
            if (at != count) {
                *error = "tokens after the end token";
                *instruction = index - 1;
                return false;
            }
            // A different failure later in the stream is reported in place of the budget, since
            // the walk then ends before it gets here.
            if (overAt >= 0) {
                *error = c.OverMessage();
                *instruction = overAt;
                return false;
            }
            return true;
        }
        // A comment has fifteen length bits from bit 16, other instructions four from bit 24.
        // Neither length includes the token itself.
        size_t length = code == OP_COMMENT ? (token >> 16) & 0x7FFF : (token >> 24) & 0xF;
        // at is at most count here, so the subtraction cannot wrap, and the test keeps params
        // within the array for length tokens.
        if (length > count - at) {
            *error = "instruction runs past the end of the code";
            *instruction = index;
            return false;
        }
        const uint32_t* params = tokens + at;
        at += length;
        // Skipped before index moves on, since the assembler records no entry for a comment.
        if (code == OP_COMMENT) continue;
        bool ok;
        if (code == OP_DCL) {
            ok = c.Declaration(params, length);
        } else if (code == OP_DEF || code == OP_DEFI || code == OP_DEFB) {
            ok = c.Definition(code, params, length);
        } else {
            const OpcodeInfo* op = FindOpcode(code);
            ok = op != nullptr ? c.Instruction(*op, token, params, length) : c.Fail("unknown opcode " + std::to_string(code));
        }
        if (!ok) {
            *error = c.Error;
            *instruction = index;
            return false;
        }
        // Runs before index is raised, so it names the instruction that crossed the budget.
        if (overAt < 0 && !c.Over.empty()) overAt = index;
        index++;
    }
    *error = "missing end token";
    *instruction = index - 1;
    return false;
}

} // namespace HarvoShader
