// Build-time assembler of Direct3D 9 shader assembly (vs_2_0, ps_2_0, vs_3_0,
// ps_3_0) into the token stream Direct3D 9 creates shaders from, and the
// checker that holds every such token stream to the minimum limits of its
// profile. Both run on the build host inside HvShaderCompiler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HarvoShader {

// One assembled instruction: where its tokens start and the source line it came from.
struct AsmInstruction {
    size_t Token;
    int Line;
    std::string File;  // the source file when the preprocessor named it
    std::string Text;
};

struct AsmOutput {
    std::vector<uint32_t> Tokens;
    std::vector<AsmInstruction> Instructions;
};

// Assembles preprocessed text (the first statement is the version, e.g. "ps_2_0").
// Register numbers may be integer expressions in brackets: c[32 + 7 * 2].
// On failure *error says "line N: ..." and false is returned.
bool Assemble(const std::string& text, AsmOutput* out, std::string* error);

// Holds a token stream to its profile's minimum limits; on failure *error
// names the problem and *instruction the index of the offending instruction
// (-1 when the stream as a whole is at fault). With slots, *slots says what
// the stream takes of its profile's slot budgets.
bool CheckTokens(const uint32_t* tokens, size_t count, std::string* error, int* instruction,
                 std::string* slots = nullptr);

} // namespace HarvoShader
