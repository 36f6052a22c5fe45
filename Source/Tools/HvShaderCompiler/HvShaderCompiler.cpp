// Build-time shader compiler: reads a manifest of shader families, compiles
// every entry from HLSL to Direct3D 11 byte code with vkd3d-shader (Direct3D 9
// byte code for the vs/ps 2_0 and 3_0 profiles), or assembles Direct3D 9
// assembly sources (".asm") with the assembler of its own, and writes
// one unpacked shader archive: a table of 16-bit little-endian sizes, one per
// entry in manifest order, followed by the byte code of every entry.
//
//   HvShaderCompiler <manifest> <output archive>
//   HvShaderCompiler --named <manifest> <output list>
//
// The second form reads lines "<file name> <profile> <source> <entry point>
// [NAME=value]..." and writes a list of named shaders: per entry a 16-bit name
// length, the name, a 16-bit code size and the code. A line with ranges names
// each of its shaders by putting the values in place of "{NAME}" in the file
// name; every name must come out different.
//
// Manifest lines (blank lines and lines starting with '#' are skipped):
//   <profile> <source file> <entry point> [NAME=value | NAME=first..last]...
//   empty <count>
// Range values expand to one entry each; the first range varies slowest, so
// the order matches a C array indexed [first range][second range]....
// NAME=desc(count,first..last) is one axis of the sequences of count values
// t1 >= t2 >= ... in the range, t1 slowest and each inner value rising from
// first up to its outer one; it defines NAME0 ... NAME<count - 1>.
// "empty" adds entries of size 0 (no such shader). Source files are looked up
// next to the manifest. Entries compile on several threads. Any failure exits
// non-zero and writes nothing, so the build stops.
//
// An ".asm" source is run through vkd3d-shader's preprocessor with the entry's
// macros, assembled, held to its profile's minimum limits by the checker, and
// disassembled again by vkd3d-shader: that text must assemble to the same
// tokens. "HvShaderCompiler --check <token file>" runs the checker alone;
// "HvShaderCompiler --slots [--named] <manifest>" writes nothing and prints
// the slots each assembly entry takes, passing or not.
#include "HvShaderAssembler.h"

#include <vkd3d_shader.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// --slots: report what each assembly entry takes instead of building an archive.
bool ReportSlots = false;

struct Define {
    std::string Name;
    int First;
    int Last;  // First == Last for a plain value
    std::string Text;  // the value when it is not a number range
    int Count = 0;  // a desc(...) axis of this many values
};

struct Job {
    std::string Profile;
    std::string Source;
    std::string Entry;
    std::vector<std::pair<std::string, std::string>> Macros;
    std::string Label;
    std::string Name;  // the named form's file name
    int Line = 0;      // manifest line
};

std::string directoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool readFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

bool parseInt(const std::string& text, int* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < 0 || parsed > 100000) return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool parseDefine(const std::string& word, Define* define)
{
    size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    define->Name = word.substr(0, equals);
    std::string value = word.substr(equals + 1);
    if (value.compare(0, 5, "desc(") == 0 && value.back() == ')') {
        std::string inner = value.substr(5, value.size() - 6);
        size_t comma = inner.find(',');
        Define range;
        if (comma == std::string::npos || !parseInt(inner.substr(0, comma), &define->Count) ||
            define->Count < 1 || define->Count > 8 || !parseDefine("R=" + inner.substr(comma + 1), &range) ||
            !range.Text.empty()) {
            return false;
        }
        define->First = range.First;
        define->Last = range.Last;
        define->Text.clear();
        return true;
    }
    size_t dots = value.find("..");
    if (dots == std::string::npos) {
        define->First = define->Last = 0;
        define->Text = value;
        return true;
    }
    define->Text.clear();
    return parseInt(value.substr(0, dots), &define->First) && parseInt(value.substr(dots + 2), &define->Last) &&
           define->First <= define->Last;
}

void expand(const std::vector<Define>& defines, size_t index, Job current, std::vector<Job>* jobs);

// The non-increasing sequences of a desc axis, from position `at` on, each
// value at most `limit`.
void expandSequence(const std::vector<Define>& defines, size_t index, int at, int limit, Job current,
                    std::vector<Job>* jobs)
{
    const Define& d = defines[index];
    if (at == d.Count) {
        expand(defines, index + 1, current, jobs);
        return;
    }
    for (int v = d.First; v <= limit; v++) {
        Job next = current;
        std::string name = d.Name + std::to_string(at);
        next.Macros.emplace_back(name, std::to_string(v));
        next.Label += " " + name + "=" + std::to_string(v);
        expandSequence(defines, index, at + 1, v, next, jobs);
    }
}

// Appends one job per combination of the ranges, the first range slowest.
void expand(const std::vector<Define>& defines, size_t index, Job current, std::vector<Job>* jobs)
{
    if (index == defines.size()) {
        jobs->push_back(current);
        return;
    }
    const Define& d = defines[index];
    if (d.Count > 0) {
        expandSequence(defines, index, 0, d.Last, current, jobs);
        return;
    }
    if (!d.Text.empty() || d.First == d.Last) {
        std::string value = d.Text.empty() ? std::to_string(d.First) : d.Text;
        current.Macros.emplace_back(d.Name, value);
        current.Label += " " + d.Name + "=" + value;
        expand(defines, index + 1, current, jobs);
        return;
    }
    for (int v = d.First; v <= d.Last; v++) {
        Job next = current;
        next.Macros.emplace_back(d.Name, std::to_string(v));
        next.Label += " " + d.Name + "=" + std::to_string(v);
        expand(defines, index + 1, next, jobs);
    }
}

// Puts each job's macro values into the "{NAME}" places of its file name; false
// when two shaders would get one name.
bool nameJobs(std::vector<Job>* jobs, size_t first, const std::string& path, int lineNumber)
{
    for (size_t i = first; i < jobs->size(); i++) {
        Job& job = (*jobs)[i];
        for (const auto& m : job.Macros) {
            const std::string place = "{" + m.first + "}";
            for (size_t at = job.Name.find(place); at != std::string::npos; at = job.Name.find(place, at)) {
                job.Name.replace(at, place.size(), m.second);
            }
        }
        for (size_t k = 0; k < i; k++) {
            if ((*jobs)[k].Name != job.Name) continue;
            std::cerr << path << ":" << lineNumber << ": two shaders named " << job.Name << "\n";
            return false;
        }
    }
    return true;
}

// Null jobs (empty Profile) stand for entries of size 0.
bool readManifest(const std::string& path, bool named, std::vector<Job>* jobs)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        return false;
    }
    std::string dir = directoryOf(path);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        lineNumber++;
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        if (first == "empty") {
            std::string countText;
            int count = 0;
            if (!(words >> countText) || !parseInt(countText, &count)) {
                std::cerr << path << ":" << lineNumber << ": bad empty count\n";
                return false;
            }
            jobs->insert(jobs->end(), count, Job());
            continue;
        }
        Job base;
        if (named) {
            base.Name = first;
            if (!(words >> first) || first.size() > 0xFFFF) {
                std::cerr << path << ":" << lineNumber << ": expected a name and a profile\n";
                return false;
            }
        }
        base.Profile = first;
        std::string source;
        if (!(words >> source >> base.Entry)) {
            std::cerr << path << ":" << lineNumber << ": expected profile, source and entry point\n";
            return false;
        }
        base.Source = dir + "/" + source;
        base.Line = lineNumber;
        base.Label = path + ":" + std::to_string(lineNumber) + ": " + source + ":" + base.Entry;
        std::vector<Define> defines;
        std::string word;
        while (words >> word) {
            Define d;
            if (!parseDefine(word, &d)) {
                std::cerr << path << ":" << lineNumber << ": bad define " << word << "\n";
                return false;
            }
            defines.push_back(d);
        }
        size_t before = jobs->size();
        expand(defines, 0, base, jobs);
        if (named && !nameJobs(jobs, before, path, lineNumber)) return false;
    }
    return true;
}

void putU16(std::vector<uint8_t>* out, size_t v)
{
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Assembly keeps its source lines through the preprocessor: every line that is
// not a directive gets the marker "@ __FILE__ __LINE__", which the
// preprocessor turns into the file and line the assembler reports.
std::string MarkLines(const std::string& text)
{
    std::istringstream lines(text);
    std::string out, line;
    while (std::getline(lines, line)) {
        size_t first = line.find_first_not_of(" \t");
        bool plain = first != std::string::npos && line[first] != '#' && line.back() != '\\';
        out += plain ? line + " @ __FILE__ __LINE__\n" : line + "\n";
    }
    return out;
}

struct INCLUDE_CONTEXT {
    std::string Dir;
    bool Assembly;
};

// Includes are found next to the including file.
int openInclude(const char* filename, bool, const char*, void* context, vkd3d_shader_code* out)
{
    const INCLUDE_CONTEXT* include = static_cast<const INCLUDE_CONTEXT*>(context);
    std::string text;
    if (!readFile(include->Dir + "/" + filename, &text)) return VKD3D_ERROR;
    if (include->Assembly) text = MarkLines(text);
    void* copy = std::malloc(text.size() + 1);
    if (copy == nullptr) return VKD3D_ERROR_OUT_OF_MEMORY;
    std::copy(text.begin(), text.end(), static_cast<char*>(copy));
    out->code = copy;
    out->size = text.size();
    return VKD3D_OK;
}

void closeInclude(const vkd3d_shader_code* code, void*)
{
    std::free(const_cast<void*>(code->code));
}

bool Direct3D9Profile(const std::string& profile)
{
    return profile == "vs_2_0" || profile == "ps_2_0" || profile == "vs_3_0" || profile == "ps_3_0";
}

struct CompileSetup {
    std::string Text;
    INCLUDE_CONTEXT Include;
    std::vector<vkd3d_shader_macro> Macros;
    vkd3d_shader_preprocess_info Preprocess = {};
    vkd3d_shader_compile_info Info = {};
};

// The compile record of one entry; false when its source cannot be read.
bool Prepare(const Job& job, CompileSetup* setup, std::string* errors)
{
    if (!readFile(job.Source, &setup->Text)) {
        *errors += job.Source + ": cannot be read\n";
        return false;
    }
    setup->Include.Dir = directoryOf(job.Source);
    setup->Include.Assembly = EndsWith(job.Source, ".asm");
    if (setup->Include.Assembly) setup->Text = MarkLines(setup->Text);
    for (const auto& m : job.Macros) setup->Macros.push_back({m.first.c_str(), m.second.c_str()});
    vkd3d_shader_preprocess_info& preprocess = setup->Preprocess;
    preprocess.type = VKD3D_SHADER_STRUCTURE_TYPE_PREPROCESS_INFO;
    preprocess.macros = setup->Macros.data();
    preprocess.macro_count = static_cast<unsigned int>(setup->Macros.size());
    preprocess.pfn_open_include = openInclude;
    preprocess.pfn_close_include = closeInclude;
    preprocess.include_context = &setup->Include;
    vkd3d_shader_compile_info& info = setup->Info;
    info.type = VKD3D_SHADER_STRUCTURE_TYPE_COMPILE_INFO;
    info.next = &preprocess;
    info.source.code = setup->Text.data();
    info.source.size = setup->Text.size();
    info.source_type = VKD3D_SHADER_SOURCE_HLSL;
    info.target_type = Direct3D9Profile(job.Profile) ? VKD3D_SHADER_TARGET_D3D_BYTECODE : VKD3D_SHADER_TARGET_DXBC_TPF;
    info.log_level = VKD3D_SHADER_LOG_WARNING;
    info.source_name = job.Source.c_str();
    return true;
}

bool Store(const Job& job, const void* code, size_t size, std::vector<uint8_t>* blob, std::string* errors)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(code);
    blob->assign(bytes, bytes + size);
    if (blob->empty() || blob->size() > 0xFFFF) {
        *errors += job.Label + ": " + std::to_string(blob->size()) + " bytes do not fit a 16-bit size\n";
        return false;
    }
    return true;
}

// The tokens with the usage index of every bone-weight and bone-index declaration cleared:
// vkd3d-shader's disassembly does not write those indices.
std::vector<uint32_t> WithoutBlendUsageIndices(std::vector<uint32_t> tokens)
{
    const uint32_t DCL = 31, END = 0xFFFF, COMMENT = 0xFFFE;
    for (size_t at = 1; at < tokens.size();) {
        uint32_t token = tokens[at];
        uint32_t code = token & 0xFFFF;
        if (code == END) break;
        size_t length = code == COMMENT ? (token >> 16) & 0x7FFF : (token >> 24) & 0xF;
        uint32_t usage = at + 1 < tokens.size() ? tokens[at + 1] & 0x1F : 0;
        if (code == DCL && (usage == 1 || usage == 2)) tokens[at + 1] &= ~(0xFu << 16);
        at += 1 + length;
    }
    return tokens;
}

// vkd3d-shader's disassembly of the tokens, which must assemble to the same tokens.
bool RoundTrip(const std::vector<uint32_t>& tokens, std::string* errors)
{
    vkd3d_shader_compile_info info = {};
    info.type = VKD3D_SHADER_STRUCTURE_TYPE_COMPILE_INFO;
    info.source.code = tokens.data();
    info.source.size = tokens.size() * sizeof(uint32_t);
    info.source_type = VKD3D_SHADER_SOURCE_D3D_BYTECODE;
    info.target_type = VKD3D_SHADER_TARGET_D3D_ASM;
    info.log_level = VKD3D_SHADER_LOG_WARNING;
    vkd3d_shader_code text = {};
    char* messages = nullptr;
    int result = vkd3d_shader_compile(&info, &text, &messages);
    vkd3d_shader_free_messages(messages);
    if (result < 0) {
        *errors += "vkd3d-shader cannot disassemble the tokens\n";
        return false;
    }
    std::string disassembly(static_cast<const char*>(text.code), text.size);
    vkd3d_shader_free_shader_code(&text);
    HarvoShader::AsmOutput again;
    std::string error;
    if (!HarvoShader::Assemble(disassembly, &again, &error)) {
        *errors += "the disassembly does not assemble again: " + error + "\n" + disassembly;
        return false;
    }
    if (WithoutBlendUsageIndices(again.Tokens) != WithoutBlendUsageIndices(tokens)) {
        *errors += "the disassembly assembles to other tokens:\n" + disassembly;
        return false;
    }
    return true;
}

// Preprocesses, assembles, checks and round-trips one assembly entry.
bool assemble(const Job& job, std::vector<uint8_t>* blob, std::string* errors)
{
    CompileSetup setup;
    if (!Prepare(job, &setup, errors)) return false;
    vkd3d_shader_code output = {};
    char* messages = nullptr;
    int result = vkd3d_shader_preprocess(&setup.Info, &output, &messages);
    if (messages != nullptr) *errors += messages;
    vkd3d_shader_free_messages(messages);
    if (result < 0) {
        *errors += job.Label + ": preprocessing failed\n";
        return false;
    }
    std::string text(static_cast<const char*>(output.code), output.size);
    vkd3d_shader_free_shader_code(&output);
    HarvoShader::AsmOutput assembled;
    std::string error;
    if (!HarvoShader::Assemble(text, &assembled, &error)) {
        *errors += job.Label + ": " + error + "\n";
        return false;
    }
    if (assembled.Tokens[0] >> 8 != (job.Profile[0] == 'p' ? 0xFFFF00u : 0xFFFE00u) + (job.Profile[3] - '0')) {
        *errors += job.Label + ": the source's version is not " + job.Profile + "\n";
        return false;
    }
    int instruction = -1;
    std::string slots;
    const bool checked =
        HarvoShader::CheckTokens(assembled.Tokens.data(), assembled.Tokens.size(), &error, &instruction, &slots);
    if (ReportSlots) *errors += job.Label + ": " + job.Profile + ", " + slots + "\n";
    if (!checked) {
        std::string where;
        if (instruction >= 0 && instruction < static_cast<int>(assembled.Instructions.size())) {
            const HarvoShader::AsmInstruction& at = assembled.Instructions[instruction];
            where = " " + (at.File.empty() ? std::string() : at.File + " ") + "line " + std::to_string(at.Line) + " \"" +
                    at.Text + "\"";
        }
        *errors += job.Label + ":" + where + ": " + error + "\n";
        return false;
    }
    if (!RoundTrip(assembled.Tokens, errors)) {
        *errors += job.Label + ": round trip through vkd3d-shader failed\n";
        return false;
    }
    return Store(job, assembled.Tokens.data(), assembled.Tokens.size() * sizeof(uint32_t), blob, errors);
}

// Compiles one entry; what the compiler says goes to *errors.
bool compile(const Job& job, std::vector<uint8_t>* blob, std::string* errors)
{
    if (EndsWith(job.Source, ".asm")) {
        if (Direct3D9Profile(job.Profile)) return assemble(job, blob, errors);
        *errors += job.Label + ": assembly takes vs_2_0, ps_2_0, vs_3_0 or ps_3_0\n";
        return false;
    }
    CompileSetup setup;
    if (!Prepare(job, &setup, errors)) return false;
    vkd3d_shader_hlsl_source_info hlsl = {};
    hlsl.type = VKD3D_SHADER_STRUCTURE_TYPE_HLSL_SOURCE_INFO;
    hlsl.next = &setup.Preprocess;
    hlsl.entry_point = job.Entry.c_str();
    hlsl.profile = job.Profile.c_str();
    setup.Info.next = &hlsl;

    vkd3d_shader_code output = {};
    char* messages = nullptr;
    int result = vkd3d_shader_compile(&setup.Info, &output, &messages);
    if (messages != nullptr) *errors += messages;
    vkd3d_shader_free_messages(messages);
    if (result < 0) {
        *errors += "failed to compile " + job.Label + " (" + std::to_string(result) + ")\n";
        return false;
    }
    bool stored = Store(job, output.code, output.size, blob, errors);
    vkd3d_shader_free_shader_code(&output);
    return stored;
}

// The checker alone over a file of tokens; 0 when it passes.
int checkFile(const char* path)
{
    std::string bytes;
    if (!readFile(path, &bytes) || bytes.size() % 4 != 0) {
        std::cerr << path << ": cannot be read or is not whole tokens\n";
        return 1;
    }
    std::vector<uint32_t> tokens(bytes.size() / 4);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(tokens.data()));
    std::string error;
    int instruction = -1;
    if (!HarvoShader::CheckTokens(tokens.data(), tokens.size(), &error, &instruction)) {
        std::cerr << path << ": instruction " << instruction << ": " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--check") return checkFile(argv[2]);
    ReportSlots = argc >= 3 && std::string(argv[1]) == "--slots";
    int first = ReportSlots ? 2 : 1;
    const bool named = argc > first && std::string(argv[first]) == "--named";
    if (named) first++;
    if (argc != first + (ReportSlots ? 1 : 2)) {
        std::cerr << "usage: HvShaderCompiler [--named] <manifest> <output> | --slots [--named] <manifest> | "
                     "--check <token file>\n";
        return 2;
    }
    const char* manifest = argv[first];
    std::vector<Job> jobs;
    if (!readManifest(manifest, named, &jobs)) return 1;
    if (jobs.empty() || jobs.size() > 65535) {
        std::cerr << manifest << ": " << jobs.size() << " entries\n";
        return 1;
    }
    // Entries are compiled by a few threads, each taking the next one; a report goes on past failures and
    // keeps each entry's lines for printing in manifest order.
    std::vector<std::vector<uint8_t>> blobs(jobs.size());
    std::vector<std::string> reports(ReportSlots ? jobs.size() : 0);
    std::atomic<size_t> next(0);
    std::atomic<bool> failed(false);
    std::mutex messages;
    auto work = [&]() {
        for (size_t i = next++; i < jobs.size() && (ReportSlots || !failed); i = next++) {
            if (jobs[i].Profile.empty()) continue;
            std::string errors;
            if (!compile(jobs[i], &blobs[i], &errors)) failed = true;
            if (ReportSlots) {
                reports[i] = errors;
            } else if (!errors.empty()) {
                std::lock_guard<std::mutex> hold(messages);
                std::cerr << errors;
            }
        }
    };
    unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; t++) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    if (ReportSlots) {
        for (const std::string& r : reports) std::cout << r;
        return failed ? 1 : 0;
    }
    if (failed) return 1;
    const char* output = argv[first + 1];
    std::vector<uint8_t> table, code;
    for (size_t i = 0; i < blobs.size(); i++) {
        const std::vector<uint8_t>& blob = blobs[i];
        if (named) {
            putU16(&code, jobs[i].Name.size());
            code.insert(code.end(), jobs[i].Name.begin(), jobs[i].Name.end());
            putU16(&code, blob.size());
        } else {
            putU16(&table, blob.size());
        }
        code.insert(code.end(), blob.begin(), blob.end());
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    out.write(reinterpret_cast<const char*>(code.data()), static_cast<std::streamsize>(code.size()));
    if (!out) {
        std::cerr << output << ": cannot be written\n";
        return 1;
    }
    std::cout << output << ": " << jobs.size() << " entries, " << table.size() + code.size() << " bytes\n";
    return 0;
}
