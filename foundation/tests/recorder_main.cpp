// Writes its arguments, one per line after their count, to recorded_args.txt beside itself.
// The file appears whole (written under another name, then renamed).
#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    const std::filesystem::path dir = std::filesystem::path(argv[0]).parent_path();
    const std::filesystem::path temporary = dir / "recorded_args.tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << (argc - 1) << '\n';
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
    }
    std::filesystem::rename(temporary, dir / "recorded_args.txt");
    return 0;
}
