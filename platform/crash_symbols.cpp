/*
 * Names the function at a code address from the symbol tables of its module file, with small reads
 * into stack buffers so that it can run in a crashed process. CrashFunctionName finds the mapping
 * in the last memory snapshot, turns the address into the one the file uses, searches the symbol
 * tables and passes the name found to CrashDemangle. The snapshot must therefore have been taken
 * by RefreshCrashMemoryMap beforehand. The demangler knows plain and nested names, constructors
 * and destructors; other names come out in their mangled form.
 */
#include "platform/crash_symbols.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/crash_dump.h"

namespace platform {
namespace {

constexpr std::size_t kPathBytes = 4096;
constexpr std::size_t kNameBytes = 1024;
// Symbols read by one pread: large enough to save system calls, small enough for the chunk to fit
// on a signal stack (128 * 24 = 3072 bytes).
constexpr std::size_t kSymbolsPerRead = 128;

template <typename T> bool ReadAt(int fd, T& value, std::uint64_t offset) {
    return pread(fd, &value, sizeof value, static_cast<off_t>(offset)) == static_cast<ssize_t>(sizeof value);
}

// The address as the module file numbers it (its virtual address), from the load segment that
// maps the file offset the address lies at.
bool FileAddress(int fd, const Elf64_Ehdr& header, std::uint64_t fileOffset, std::uint64_t& address) {
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        if (!ReadAt(fd, segment, header.e_phoff + static_cast<std::uint64_t>(i) * sizeof segment)) return false;
        // Only the part of a segment backed by the file counts, as p_memsz may reach further into
        // zeroed memory.
        if (segment.p_type != PT_LOAD || fileOffset < segment.p_offset ||
            fileOffset >= segment.p_offset + segment.p_filesz)
            continue;
        // For a segment with offset 0x2000 and virtual address 0x3000, file offset 0x2234 becomes
        // address 0x3234.
        address = fileOffset - segment.p_offset + segment.p_vaddr;
        return true;
    }
    return false;
}

// The section of `type` (SHT_SYMTAB or SHT_DYNSYM) and its string table.
bool FindSymbols(int fd, const Elf64_Ehdr& header, unsigned type, Elf64_Shdr& symbols, Elf64_Shdr& strings) {
    for (unsigned i = 1; i < header.e_shnum; ++i) {
        if (!ReadAt(fd, symbols, header.e_shoff + static_cast<std::uint64_t>(i) * sizeof symbols)) return false;
        if (symbols.sh_type != type || symbols.sh_entsize != sizeof(Elf64_Sym)) continue;
        // sh_link of a symbol table is the index of the section with its names; it is checked
        // before it is used to compute a file offset.
        return symbols.sh_link < header.e_shnum &&
               ReadAt(fd, strings, header.e_shoff + static_cast<std::uint64_t>(symbols.sh_link) * sizeof strings);
    }
    return false;
}

// The name of the function symbol of the table holding `address`, read in chunks of symbols.
bool NameInTable(int fd, const Elf64_Shdr& table, const Elf64_Shdr& strings, std::uint64_t address, char* name,
                 std::size_t size) {
    Elf64_Sym chunk[kSymbolsPerRead];
    const std::uint64_t count = table.sh_size / sizeof(Elf64_Sym);
    for (std::uint64_t first = 0; first < count; first += kSymbolsPerRead) {
        // The last chunk holds what is left: 300 symbols are read as 128, 128 and 44.
        const std::uint64_t n = count - first < kSymbolsPerRead ? count - first : kSymbolsPerRead;
        const ssize_t got = pread(fd, chunk, n * sizeof(Elf64_Sym), static_cast<off_t>(table.sh_offset + first * sizeof(Elf64_Sym)));
        if (got != static_cast<ssize_t>(n * sizeof(Elf64_Sym))) return false;
        for (std::uint64_t i = 0; i < n; ++i) {
            const Elf64_Sym& s = chunk[i];
            // Undefined symbols are imports without code here. A symbol of size 0 is treated as
            // one byte long, so it matches at its exact address only.
            if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_shndx == SHN_UNDEF || address < s.st_value ||
                address >= s.st_value + (s.st_size == 0 ? 1 : s.st_size))
                continue;
            if (s.st_name >= strings.sh_size) return false;
            // The length of a name is not stored, so as much as fits is read. The NUL inside the
            // string table ends the name; the one added below covers a name longer than the
            // buffer.
            const ssize_t read = pread(fd, name, size - 1, static_cast<off_t>(strings.sh_offset + s.st_name));
            if (read <= 0) return false;
            name[read] = '\0';
            return name[0] != '\0';
        }
    }
    return false;
}

// Appends to a fixed buffer that is a terminated string after each call. Text that does not fit is
// cut without notice. The size must be at least 1, because the constructor already writes the
// terminator.
class NameWriter {
public:
    NameWriter(char* out, std::size_t size) : out_(out), size_(size) { out_[0] = '\0'; }
    void Text(const char* text, std::size_t length) {
        for (std::size_t i = 0; i < length && used_ + 1 < size_; ++i)
            out_[used_++] = text[i];
        out_[used_] = '\0';
    }
    void Text(const char* text) { Text(text, std::strlen(text)); }

private:
    char* out_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// Reads a <length><identifier> at `p`; false when there is none.
bool SourceName(const char*& p, const char*& name, std::size_t& length) {
    if (*p < '1' || *p > '9') return false;
    length = 0;
    while (*p >= '0' && *p <= '9')
        length = length * 10 + static_cast<std::size_t>(*p++ - '0');
    // Without this check a length larger than the remaining text would move `p` past the
    // terminator.
    if (std::strlen(p) < length) return false;
    name = p;
    p += length;
    return true;
}

// Reads just the name and ignores the parameter types behind it: "_ZN8platform10WriteFullyEiPKvm"
// gives "platform::WriteFully". Returns false at the first part it does not know, such as template
// arguments or operators, and may have written some text by then.
bool Demangled(const char* mangled, NameWriter& out) {
    const char* p = mangled;
    if (p[0] != '_' || p[1] != 'Z') return false;
    p += 2;
    if (*p == 'L') ++p; // internal linkage
    const char* name = nullptr;
    std::size_t length = 0;
    if (*p != 'N') {
        if (!SourceName(p, name, length)) return false;
        out.Text(name, length);
        return true;
    }
    ++p;
    // Qualifiers of a member function (K is const, V volatile, r restrict) stand before its name
    // and are left out.
    while (*p == 'K' || *p == 'V' || *p == 'r')
        ++p;
    const char* last = nullptr;
    std::size_t lastLength = 0;
    for (bool first = true; *p != 'E'; first = false) {
        // C1, C2 and D0 to D2 carry no name of their own, so the class name before them is
        // repeated: "_ZN3FooC1Ev" gives "Foo::Foo" and "_ZN3FooD1Ev" gives "Foo::~Foo".
        if ((p[0] == 'C' && (p[1] == '1' || p[1] == '2')) || (p[0] == 'D' && p[1] >= '0' && p[1] <= '2')) {
            if (last == nullptr) return false;
            out.Text("::");
            if (p[0] == 'D') out.Text("~");
            out.Text(last, lastLength);
            p += 2;
            continue;
        }
        if (!SourceName(p, name, length)) return false;
        if (!first) out.Text("::");
        // The name compilers following this mangling scheme give an unnamed namespace.
        if (length == 12 && std::strncmp(name, "_GLOBAL__N_1", 12) == 0)
            out.Text("(anonymous namespace)");
        else
            out.Text(name, length);
        last = name;
        lastLength = length;
    }
    return true;
}

} // namespace

void CrashDemangle(const char* mangled, char* out, std::size_t size) {
    if (size == 0) return;
    NameWriter writer(out, size);
    if (!Demangled(mangled, writer)) {
        // A new writer starts again at the front of `out`, which drops what the failed attempt
        // left there.
        NameWriter plain(out, size);
        plain.Text(mangled);
    }
}

bool CrashFunctionName(std::uintptr_t address, char* name, std::size_t size) {
    if (size == 0) return false;
    name[0] = '\0';
    MemoryRegion region;
    // Only a path starting with '/' can be a module file; "[vdso]" and anonymous memory have no
    // symbols to read.
    if (!FindMemoryRegion(address, region) || region.path.empty() || region.path.front() != '/') return false;
    char path[kPathBytes];
    const std::size_t pathLength = region.path.size() < kPathBytes - 1 ? region.path.size() : kPathBytes - 1;
    // The path in the snapshot is followed by a newline, not a NUL, so open needs a terminated
    // copy.
    std::memcpy(path, region.path.data(), pathLength);
    path[pathLength] = '\0';
    UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return false;
    Elf64_Ehdr header;
    // The readers step through both header tables by the size of these structures, so files with
    // other entry sizes are refused.
    if (!ReadAt(fd.Get(), header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_phentsize != sizeof(Elf64_Phdr))
        return false;
    std::uint64_t fileAddress = 0;
    if (!FileAddress(fd.Get(), header, region.fileOffset + (address - region.start), fileAddress)) return false;
    char mangled[kNameBytes];
    // The full table comes first, since it also names functions that are not exported. A stripped
    // file lacks it and still has the dynamic one.
    for (unsigned type : {SHT_SYMTAB, SHT_DYNSYM}) {
        Elf64_Shdr symbols, strings;
        if (FindSymbols(fd.Get(), header, type, symbols, strings) &&
            NameInTable(fd.Get(), symbols, strings, fileAddress, mangled, sizeof mangled)) {
            CrashDemangle(mangled, name, size);
            return true;
        }
    }
    return false;
}

} // namespace platform
