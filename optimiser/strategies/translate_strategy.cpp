// Translates a committed strategy script into the header and source of its formula class, as
// the script editor does before it builds a plug-in, so the build can make the plug-in itself,
// and stores the script as the editor keeps it (<class name>.zep in the script folder), so the
// shipped strategy opens in the editor with its text.
//   translate_strategy <program folder> <script (UTF-8)> <class name> <output folder> <script folder>
// The program folder holds the formula library (system/formula/lib/) the translator reads.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/store/script_file.h"
#include "platform/program_dir.h"
#include "platform/text_codec.h"
#include "translator/scriptweld.h"

namespace {

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <program folder> <script> <class name> <output folder> <script folder>\n",
                     argv[0]);
        return 2;
    }
    // The translator finds its library below the program folder, here the built install tree.
    platform::SetProgramDirForTesting(argv[1]);
    const std::string script = ReadAll(argv[2]);
    KWsyntax_InParam in;
    in.m_strScript = platform::Utf8ToGbk(script);
    in.m_strClassName = in.m_strFormulaName = in.m_strDisplayName = argv[3];
    in.m_strEngineVer = "V1.1";
    KWsyntax_OutParam out;
    if (in.m_strScript.empty() || KWSyntaxCompile(in, out) != 0) {
        for (const auto& error : out.m_vecErrors)
            std::fprintf(stderr, "%s: %s\n", argv[2], platform::GbkToUtf8(error.m_strText).c_str());
        std::fprintf(stderr, "%s: translation failed\n", argv[2]);
        return 1;
    }
    const std::filesystem::path folder = argv[4];
    std::filesystem::create_directories(folder);
    const std::string name = argv[3];
    if (!WriteAll(folder / (name + ".h"), out.m_strHeader) ||
        !WriteAll(folder / (name + ".cpp"), out.m_strSource)) {
        std::fprintf(stderr, "%s: cannot write the sources\n", folder.c_str());
        return 1;
    }
    const std::filesystem::path scripts = argv[5];
    std::filesystem::create_directories(scripts);
    if (Formula_WriteScriptFile(script, (scripts / (name + ".zep")).string(), "") != 0) {
        std::fprintf(stderr, "%s: cannot write the script file\n", scripts.c_str());
        return 1;
    }
    return 0;
}
