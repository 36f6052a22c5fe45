// Direct3D 9 shader assembly to tokens: one statement per line (version,
// dcl_*, def/defi/defb, instructions with _sat/_pp and comparison suffixes),
// registers by their assembly names, numbers written plainly or as bracketed
// integer expressions. Comments start with ';' or '//'.
#include "HvShaderAssembler.h"
#include "HvShaderOpcodes.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace HarvoShader {

namespace {

// Turns shader assembly text into Direct3D 9 tokens in one pass, a line at a time. Assemble cuts
// off a line's source marker and comment, splits the rest into a Statement and hands it to
// Version, Declaration, Definition or Instruction, which append to one token vector. Operands go
// through ParseDestination and ParseSource, and both rest on ParseRegister and the Expression
// evaluator. A Context is passed down the calls; the version statement must come first because it
// sets the stage and model that decide which register names exist. The first failure is kept in
// the Context and ends the pass.
struct Context {
    bool Pixel = false;
    int Major = 0;
    int Line = 0;
    std::string File;
    std::string Error;
};

// Returns false so that callers can return its result directly. A message already stored is kept,
// so the innermost cause survives when an outer call reports again.
bool Fail(Context& c, const std::string& message)
{
    if (c.Error.empty()) c.Error = (c.File.empty() ? "" : c.File + " ") + "line " + std::to_string(c.Line) + ": " + message;
    return false;
}

// ---- Integer expressions: + - * / % and parentheses over decimal numbers.

struct Expression {
    // The cursor skips no blanks, because SplitStatement has already removed them.
    const char* At;
    // Set on a syntax error or a division by zero. Parsing still returns a number then, so the
    // result means nothing until this flag has been tested.
    bool Bad = false;

    long Primary()
    {
        if (*At == '(') {
            At++;
            long v = Sum();
            if (*At != ')') Bad = true;
            At++;
            return v;
        }
        if (*At == '-') {
            At++;
            return -Primary();
        }
        if (!std::isdigit(static_cast<unsigned char>(*At))) {
            Bad = true;
            return 0;
        }
        char* end = nullptr;
        // Base 10 is forced, so 010 is ten and not octal eight.
        long v = std::strtol(At, &end, 10);
        At = end;
        return v;
    }

    // The three operators share one level and run left to right: 7/2*2 is 3*2 = 6, since the
    // division truncates.
    long Product()
    {
        long v = Primary();
        while (*At == '*' || *At == '/' || *At == '%') {
            char op = *At++;
            long r = Primary();
            if (op == '*') {
                v *= r;
            } else if (r == 0) {
                Bad = true;
            } else {
                v = op == '/' ? v / r : v % r;
            }
        }
        return v;
    }

    // Entry point and lowest level, called again for a parenthesis. Taking whole products as terms
    // gives the precedence: 32+7*2 adds 32 and 14 and yields 46.
    long Sum()
    {
        long v = Product();
        while (*At == '+' || *At == '-') {
            char op = *At++;
            long r = Product();
            v = op == '+' ? v + r : v - r;
        }
        return v;
    }
};

// The expression must use up the text and end between 0 and 2047, the eleven bits a Direct3D 9
// parameter token has for a register number. Steps in between may be negative, as in 2-5+10 = 7.
// On failure *value is untouched.
bool EvaluateNumber(const std::string& text, int* value)
{
    Expression e{text.c_str()};
    long v = e.Sum();
    if (e.Bad || *e.At != '\0' || v < 0 || v > 2047) return false;
    *value = static_cast<int>(v);
    return true;
}

// ---- Registers.

struct Register {
    int Type = 0;
    int Number = 0;
};

struct NamedRegister {
    const char* Name;
    int Type;
    int Number;  // -1: a number follows
    int Pixel;   // -1 either stage, 0 vertex only, 1 pixel only
    int Major;   // 0 any, else only that shader model
};

// Some rows share a prefix, such as o, oD and oDepth; ParseRegister tells them apart by what
// follows the prefix. REG_ADDR_TEXTURE serves both a in vertex shaders and t in ps_2_0, and the
// stage column separates the two.
const NamedRegister REGISTER_NAMES[] = {
    {"oPos", REG_RASTOUT, 0, 0, 0},      {"oFog", REG_RASTOUT, 1, 0, 0},     {"oPts", REG_RASTOUT, 2, 0, 0},
    {"oDepth", REG_DEPTHOUT, 0, 1, 0},   {"oD", REG_ATTROUT, -1, 0, 2},      {"oT", REG_OUTPUT, -1, 0, 2},
    {"oC", REG_COLOROUT, -1, 1, 0},      {"o", REG_OUTPUT, -1, 0, 3},        {"aL", REG_LOOP, 0, -1, 0},
    {"vPos", REG_MISC, 0, 1, 3},         {"vFace", REG_MISC, 1, 1, 3},       {"r", REG_TEMP, -1, -1, 0},
    {"v", REG_INPUT, -1, -1, 0},         {"c", REG_CONST, -1, -1, 0},        {"a", REG_ADDR_TEXTURE, -1, 0, 0},
    {"t", REG_ADDR_TEXTURE, -1, 1, 2},   {"s", REG_SAMPLER, -1, -1, 0},      {"i", REG_CONSTINT, -1, -1, 0},
    {"b", REG_CONSTBOOL, -1, -1, 0},     {"p", REG_PREDICATE, -1, -1, 0},    {"l", REG_LABEL, -1, -1, 0},
};

// Takes the first row whose stage, model and remainder fit. c[32+7*2] matches c, loses its
// brackets and becomes constant 46. A fitting name with a bad number fails at once, while other
// mismatches go on to the next row. Whether the profile has that many registers is left to the
// checker.
bool ParseRegister(Context& c, const std::string& text, Register* r)
{
    for (const NamedRegister& n : REGISTER_NAMES) {
        size_t length = std::strlen(n.Name);
        if (text.compare(0, length, n.Name) != 0) continue;
        if (n.Pixel != -1 && n.Pixel != (c.Pixel ? 1 : 0)) continue;
        if (n.Major != 0 && n.Major != c.Major) continue;
        std::string rest = text.substr(length);
        if (n.Number >= 0) {
            if (!rest.empty()) continue;
            r->Type = n.Type;
            r->Number = n.Number;
            return true;
        }
        if (rest.empty()) continue;
        if (rest[0] == '[') {
            if (rest.back() != ']') return Fail(c, "unclosed register number in " + text);
            rest = rest.substr(1, rest.size() - 2);
        } else if (!std::isdigit(static_cast<unsigned char>(rest[0]))) {
            continue;
        }
        if (!EvaluateNumber(rest, &r->Number)) return Fail(c, "bad register number in " + text);
        r->Type = n.Type;
        return true;
    }
    return Fail(c, "unknown register " + text);
}

// Both letter sets map to the same numbers. Callers must test for -1 before they shift by the
// result.
int ComponentOf(char ch)
{
    switch (ch) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
    }
}

// Splits "reg.suffix" into the register and the suffix after the last dot outside brackets.
void SplitSuffix(const std::string& text, std::string* reg, std::string* suffix)
{
    size_t dot = text.find_last_of('.');
    size_t bracket = text.find_last_of(']');
    // In c[a0.x+94] the last dot lies before the bracket and belongs to the address register, so
    // there is no suffix. In c[a0.x+94].xyz it lies after the bracket and xyz is split off.
    if (dot == std::string::npos || (bracket != std::string::npos && dot < bracket)) {
        *reg = text;
        suffix->clear();
        return;
    }
    *reg = text.substr(0, dot);
    *suffix = text.substr(dot + 1);
}

// modifiers holds the bits Instruction collects: 1 for sat, 2 for pp, 4 for centroid. They land in
// bits 20 to 22, right above the write mask in bits 16 to 19. The top bit marks a parameter token.
bool ParseDestination(Context& c, const std::string& text, int modifiers, uint32_t* token)
{
    std::string name, mask;
    SplitSuffix(text, &name, &mask);
    Register r;
    if (!ParseRegister(c, name, &r)) return false;
    uint32_t bits = mask.empty() ? 0xF : 0;
    int last = -1;
    for (char ch : mask) {
        int component = ComponentOf(ch);
        // As last starts at -1, this one comparison rejects unknown letters, repeats and wrong
        // order. The mask xz gives 1 | 4 = 5, while zx fails at x.
        if (component <= last) return Fail(c, "bad write mask in " + text);
        bits |= 1u << component;
        last = component;
    }
    *token = 0x80000000u | RegisterBits(r.Type, r.Number) | bits << 16 | static_cast<uint32_t>(modifiers) << 20;
    return true;
}

// Takes "a0.<component>" out of a bracketed register number ("c[a0.x + 94]" or "c[94 + a0.x]"),
// leaving the constant part; the component, or -1 when the number has no address register.
int TakeAddressRegister(std::string* name)
{
    size_t at = name->find("a0.");
    if (at == std::string::npos || at + 3 >= name->size()) return -1;
    int component = ComponentOf((*name)[at + 3]);
    std::string before = name->substr(0, at), after = name->substr(at + 4);
    // One plus sign leaves with the address register, so c[a0.x+94] and c[94+a0.x] both become
    // c[94]. A minus stays with the number: c[a0.x-4+8] becomes c[-4+8], which is constant 4.
    if (!after.empty() && after[0] == '+') after = after.substr(1);
    else if (!before.empty() && before.back() == '+') before.pop_back();
    // c[a0.x] would leave empty brackets, which the evaluator refuses, so a zero goes in and the
    // base is c0.
    if (before.back() == '[' && after[0] == ']') after = "0" + after;
    *name = before + after;
    return component;
}

// One source operand: its token, and for a relatively addressed constant the address token after it.
bool ParseSource(Context& c, std::string text, std::vector<uint32_t>* tokens)
{
    uint32_t modifier = 0;
    // The sign is taken first so that _abs can turn it into the combined code: r0_abs is 0xB and
    // -r0_abs, the negated absolute value, is 0xC.
    if (!text.empty() && text[0] == '-') {
        modifier = 1;
        text = text.substr(1);
    }
    const std::string absSuffix = "_abs";
    // The suffix stands after a swizzle, as in r0.xyz_abs. It has to go before SplitSuffix runs,
    // or it would be read as part of the swizzle.
    if (text.size() > absSuffix.size() && text.compare(text.size() - 4, 4, absSuffix) == 0) {
        modifier = modifier == 1 ? 0xC : 0xB;
        text = text.substr(0, text.size() - 4);
    }
    std::string name, swizzle;
    SplitSuffix(text, &name, &swizzle);
    int address = TakeAddressRegister(&name);
    if (address >= 0 && (c.Pixel || name.compare(0, 2, "c[") != 0)) return Fail(c, "relative addressing in " + text);
    Register r;
    if (!ParseRegister(c, name, &r)) return false;
    uint32_t bits = SWIZZLE_IDENTITY;
    if (!swizzle.empty()) {
        if (swizzle.size() > 4) return Fail(c, "bad swizzle in " + text);
        bits = 0;
        for (size_t i = 0; i < 4; i++) {
            // A short swizzle repeats its last letter: xy is read as xyyy, and its two-bit fields,
            // filled from the low end, give 0x54.
            int component = ComponentOf(swizzle[i < swizzle.size() ? i : swizzle.size() - 1]);
            if (component < 0) return Fail(c, "bad swizzle in " + text);
            bits |= static_cast<uint32_t>(component) << (2 * i);
        }
    }
    uint32_t relative = address >= 0 ? PARAM_RELATIVE : 0;
    tokens->push_back(0x80000000u | RegisterBits(r.Type, r.Number) | relative | bits << 16 | modifier << 24);
    if (address >= 0) {
        // 0x55 is the bit pair 01 four times, so the product copies the component into the four
        // swizzle fields: y gives 0x55, z gives 0xAA.
        uint32_t replicated = static_cast<uint32_t>(address) * 0x55u;
        tokens->push_back(0x80000000u | RegisterBits(REG_ADDR_TEXTURE, 0) | replicated << 16);
    }
    return true;
}

// length counts the parameter tokens that follow, not this token. CheckTokens reads it back from
// bit 24 to find the next instruction.
uint32_t InstructionToken(uint16_t code, int control, size_t length)
{
    return code | static_cast<uint32_t>(control) << 16 | static_cast<uint32_t>(length) << 24;
}

// ---- Statements.

struct Statement {
    std::string Name;
    std::vector<std::string> Operands;
};

// The index is the code written to the control field, so the order is fixed: gt is 1 and le is 6.
// Entry 0 means no comparison and is left out of the search.
const char* const COMPARISONS[] = {"", "gt", "eq", "ge", "lt", "ne", "le"};
// The index is the usage number written to the dcl token, so entries must keep their places:
// texcoord is 5, color is 10.
const char* const USAGES[] = {"position", "blendweight", "blendindices", "normal", "psize", "texcoord",
                              "tangent", "binormal", "tessfactor", "positiont", "color", "fog", "depth", "sample"};

// Emits the instruction, the usage or sampler kind, and the register. dcl_texcoord3 gives the
// usage token 0x80030005: index 3 from bit 16 up and usage 5 at the bottom. A bare dcl, as in dcl
// t0, leaves both at zero.
bool Declaration(Context& c, const Statement& s, std::vector<uint32_t>* out)
{
    if (s.Operands.size() != 1) return Fail(c, "dcl takes one register");
    std::string kind = s.Name.size() > 4 ? s.Name.substr(4) : std::string();
    uint32_t usage = 0x80000000u;
    static const char* const textures[] = {"2d", "cube", "volume"};
    bool sampler = false;
    // Sampler kinds are matched before digits are split off, since 2d begins with one. Their codes
    // start at 2, so cube is 3 and volume is 4.
    for (int i = 0; i < 3; i++) {
        if (kind == textures[i]) {
            usage |= static_cast<uint32_t>(i + 2) << 27;
            sampler = true;
        }
    }
    if (!sampler && !kind.empty()) {
        size_t digits = kind.find_first_of("0123456789");
        std::string word = kind.substr(0, digits);
        int index = digits == std::string::npos ? 0 : std::atoi(kind.c_str() + digits);
        int found = -1;
        // The disassembler's names: specular for color1, blend and weight for the bone declarations.
        if (word == "specular") {
            word = "color";
            index++;
        } else if (word == "blend") {
            word = "blendindices";
        } else if (word == "weight") {
            word = "blendweight";
        }
        for (int i = 0; i < static_cast<int>(sizeof(USAGES) / sizeof(USAGES[0])); i++) {
            if (word == USAGES[i]) found = i;
        }
        if (found < 0 || index > 15) return Fail(c, "unknown declaration " + s.Name);
        usage |= static_cast<uint32_t>(found) | static_cast<uint32_t>(index) << 16;
    }
    uint32_t destination;
    if (!ParseDestination(c, s.Operands[0], 0, &destination)) return false;
    // Fails in both directions: a sampler kind on another register, and a sampler declared without
    // a kind.
    if (sampler != (RegisterTypeOf(destination) == REG_SAMPLER)) return Fail(c, "a sampler needs dcl_2d, _cube or _volume");
    out->insert(out->end(), {InstructionToken(OP_DCL, 0, 2), usage, destination});
    return true;
}

// The equals sign counts as a comma, so def c0 = 1, 0, 0, 1 arrives as five operands, the register
// and four values.
bool Definition(Context& c, const Statement& s, std::vector<uint32_t>* out)
{
    uint16_t code = s.Name == "def" ? OP_DEF : s.Name == "defi" ? OP_DEFI : OP_DEFB;
    size_t values = code == OP_DEFB ? 1 : 4;
    if (s.Operands.size() != values + 1) return Fail(c, s.Name + " takes a register and " + std::to_string(values) + " values");
    uint32_t destination;
    if (!ParseDestination(c, s.Operands[0], 0, &destination)) return false;
    int expected = code == OP_DEF ? REG_CONST : code == OP_DEFI ? REG_CONSTINT : REG_CONSTBOOL;
    if (RegisterTypeOf(destination) != expected) return Fail(c, s.Name + " defines the wrong register kind");
    out->push_back(InstructionToken(code, 0, values + 1));
    out->push_back(destination);
    for (size_t i = 1; i <= values; i++) {
        const std::string& v = s.Operands[i];
        char* end = nullptr;
        uint32_t bits = 0;
        if (code == OP_DEF) {
            float f = std::strtof(v.c_str(), &end);
            // The token holds the bit pattern of the float, so it is copied and not converted: 1.0
            // becomes 0x3F800000.
            std::memcpy(&bits, &f, sizeof(bits));
        } else if (code == OP_DEFB && (v == "true" || v == "false")) {
            bits = v == "true" ? 1 : 0;
            // Moves end to the terminator so that the shared check below accepts the word. For
            // numbers that check catches leftovers, such as 1.5 in a defi, where parsing stops at
            // the dot.
            end = const_cast<char*>(v.c_str() + v.size());
        } else {
            bits = static_cast<uint32_t>(std::strtol(v.c_str(), &end, 10));
        }
        if (v.empty() || *end != '\0') return Fail(c, "bad value " + v);
        out->push_back(bits);
    }
    return true;
}

// Splits the name at underscores, settles opcode and control from the pieces, then parses the
// operands. mul_sat_pp has the base mul and modifiers 1 | 2 = 3. Operands are gathered in params
// first, because the instruction token in front of them needs their token count.
bool Instruction(Context& c, const Statement& s, std::vector<uint32_t>* out)
{
    std::vector<std::string> parts;
    std::stringstream words(s.Name);
    for (std::string part; std::getline(words, part, '_');) parts.push_back(part);
    std::string base = parts.empty() ? std::string() : parts[0];
    int control = 0, modifiers = 0;
    for (size_t i = 1; i < parts.size(); i++) {
        int comparison = 0;
        for (int k = 1; k < 7; k++) {
            if (parts[i] == COMPARISONS[k]) comparison = k;
        }
        if (parts[i] == "nz" && base == "if" && parts.size() == 2) {
            continue;  // the disassembler's name for if on a boolean
        } else if (parts[i] == "sat") {
            modifiers |= 1;
        } else if (parts[i] == "pp") {
            modifiers |= 2;
        } else if (parts[i] == "centroid") {
            modifiers |= 4;
        } else if (comparison != 0 && control == 0) {
            // Taken once: a second comparison suffix finds control already set and ends in the
            // failure below.
            control = comparison;
        } else {
            return Fail(c, "unknown instruction " + s.Name);
        }
    }
    // if and break with a comparison are opcodes of their own, so they are renamed before the
    // table search, while setp keeps its name.
    if (control != 0) {
        if (base == "if") base = "ifc";
        else if (base == "break") base = "breakc";
        else if (base != "setp") return Fail(c, "no comparison for " + base);
    }
    // Projected and biased reads are the texld opcode with control 1 or 2, so messages about their
    // operand count say texld.
    if (base == "texldp") base = "texld", control = 1;
    else if (base == "texldb") base = "texld", control = 2;
    const OpcodeInfo* op = nullptr;
    for (const OpcodeInfo& candidate : OPCODES) {
        if (base == candidate.Name) op = &candidate;
    }
    if (op == nullptr) return Fail(c, "unknown instruction " + s.Name);
    // In shader model 2 sincos takes two more sources, both constants. Checker::Instruction makes
    // the same choice, and the two must agree.
    int sources = op->Code == OP_SINCOS && c.Major < 3 ? 3 : op->Src;
    if (static_cast<int>(s.Operands.size()) != op->Dst + sources) {
        return Fail(c, base + " takes " + std::to_string(op->Dst + sources) + " operands");
    }
    std::vector<uint32_t> params;
    for (size_t i = 0; i < s.Operands.size(); i++) {
        if (i == 0 && op->Dst) {
            uint32_t token;
            if (!ParseDestination(c, s.Operands[i], modifiers, &token)) return false;
            params.push_back(token);
        } else if (!ParseSource(c, s.Operands[i], &params)) {
            return false;
        }
    }
    // Modifiers are stored in the destination token, so without a destination they would be lost
    // silently.
    if (!op->Dst && modifiers != 0) return Fail(c, base + " takes no result modifier");
    // Tokens are counted here, not operands: mov r0, c[a0.x+4] has two operands but three
    // parameters, as the address token follows the constant.
    out->push_back(InstructionToken(op->Code, control, params.size()));
    out->insert(out->end(), params.begin(), params.end());
    return true;
}

std::string StripComment(const std::string& line)
{
    size_t cut = line.find(';');
    size_t slashes = line.find("//");
    // npos is the largest size_t, so a mark that was not found loses the comparison and the
    // earlier one wins.
    if (slashes < cut) cut = slashes;
    return cut == std::string::npos ? line : line.substr(0, cut);
}

// Name and comma-separated operands with every blank removed; "=" (def c0 = 1, ...) counts as a comma.
bool SplitStatement(const std::string& line, Statement* s)
{
    std::istringstream words(line);
    if (!(words >> s->Name)) return false;
    std::string rest, word;
    while (words >> word) rest += word;
    s->Operands.clear();
    if (rest.empty()) return true;
    std::string current;
    for (char ch : rest) {
        if (ch == ',' || ch == '=') {
            s->Operands.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    // The last operand has no comma after it. A trailing comma leaves an empty string here, which
    // later parsing refuses.
    s->Operands.push_back(current);
    return true;
}

bool Version(Context& c, const std::string& name, std::vector<uint32_t>* out)
{
    static const char* const profiles[] = {"vs_2_0", "ps_2_0", "vs_3_0", "ps_3_0"};
    for (int i = 0; i < 4; i++) {
        if (name != profiles[i]) continue;
        // Depends on the order of profiles: odd entries are pixel shaders and the first two are
        // model 2. ps_2_0 gives 0xFFFF0200 and vs_3_0 gives 0xFFFE0300.
        c.Pixel = (i & 1) != 0;
        c.Major = i < 2 ? 2 : 3;
        out->push_back((c.Pixel ? 0xFFFF0000u : 0xFFFE0000u) | static_cast<uint32_t>(c.Major) << 8);
        return true;
    }
    return Fail(c, "expected a version (vs_2_0, ps_2_0, vs_3_0 or ps_3_0), found " + name);
}

} // namespace

bool Assemble(const std::string& text, AsmOutput* out, std::string* error)
{
    Context c;
    out->Tokens.clear();
    out->Instructions.clear();
    std::istringstream lines(text);
    std::string line;
    bool versioned = false;
    int next = 1;
    while (std::getline(lines, line)) {
        c.Line = next++;
        // A source marker '@ "file" line' (HvShaderCompiler's; the preprocessor may space its "@") names
        // where the line came from.
        size_t marker = line.find('@');
        size_t open = line.find('"', marker == std::string::npos ? 0 : marker);
        size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (marker != std::string::npos && close != std::string::npos) {
            c.File = line.substr(open + 1, close - open - 1);
            c.Line = std::atoi(line.c_str() + close + 1);
            // Cutting the marker before StripComment runs keeps a // in the file name from being
            // taken for a comment. A line with nothing but a marker becomes blank and is skipped,
            // and its file name stays in force.
            line.erase(marker);
        }
        Statement s;
        if (!SplitStatement(StripComment(line), &s)) continue;
        if (!versioned) {
            if (!Version(c, s.Name, &out->Tokens)) break;
            if (!s.Operands.empty()) {
                Fail(c, "the version takes no operands");
                break;
            }
            versioned = true;
            continue;
        }
        // Taken before the statement adds its tokens, so it is the position of the instruction
        // token.
        size_t start = out->Tokens.size();
        bool ok = s.Name.compare(0, 3, "dcl") == 0 ? Declaration(c, s, &out->Tokens)
                  : s.Name == "def" || s.Name == "defi" || s.Name == "defb" ? Definition(c, s, &out->Tokens)
                                                                             : Instruction(c, s, &out->Tokens);
        if (!ok) break;
        std::string shown = s.Name;
        for (size_t i = 0; i < s.Operands.size(); i++) shown += (i == 0 ? " " : ", ") + s.Operands[i];
        // Each statement after the version emits one instruction and gets one entry. CheckTokens
        // counts instructions the same way, so the index it reports selects an entry here.
        out->Instructions.push_back(AsmInstruction{start, c.Line, c.File, shown});
    }
    // Reached without an error when the text holds no statement at all.
    if (c.Error.empty() && !versioned) Fail(c, "no version statement");
    if (!c.Error.empty()) {
        *error = c.Error;
        return false;
    }
    out->Tokens.push_back(0x0000FFFFu);
    return true;
}

} // namespace HarvoShader
