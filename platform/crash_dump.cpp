/*
 * Writes a crash to a dump file and tells which mapping, module and ELF section an address belongs
 * to. RefreshCrashMemoryMap copies /proc/self/maps into one static buffer, and the lookups and the
 * dump work from that text, so a refresh has to come first and the answers are as old as the last
 * one. Lookups parse the text again on each call instead of keeping a table. The buffer has no
 * lock, and a region's path is a view into it, so a refresh must not run while another caller
 * still uses a region.
 */
#include "platform/crash_dump.h"

#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Room for the map of a process with a few hundred libraries.
constexpr std::size_t kMapBytes = 1 << 20;
char g_mapText[kMapBytes];
// Bytes of g_mapText that count; no NUL follows them, so the text is always taken with this
// length.
std::size_t g_mapSize = 0;

constexpr std::size_t kStackBytes = 32768;

// Takes the hex digits off the front of `text` and stops at the first other character, which stays
// for the caller to check. "7f10-7f20" gives 0x7f10 and leaves "-7f20". False when there is no
// digit at all.
bool ParseHex(std::string_view& text, std::uintptr_t& value) {
    value = 0;
    std::size_t used = 0;
    for (; used < text.size(); ++used) {
        const char c = text[used];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        value = value * 16 + digit;
    }
    text.remove_prefix(used);
    return used > 0;
}

void SkipBlanks(std::string_view& text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
}

// Returns the next word and leaves `text` at the blank behind it; an empty field means the line
// has ended.
std::string_view NextField(std::string_view& text) {
    SkipBlanks(text);
    std::size_t end = 0;
    while (end < text.size() && text[end] != ' ')
        ++end;
    std::string_view field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
bool ParseRegion(std::string_view line, MemoryRegion& region) {
    if (!ParseHex(line, region.start) || line.empty() || line.front() != '-') return false;
    line.remove_prefix(1);
    if (!ParseHex(line, region.end)) return false;
    const std::string_view perms = NextField(line);
    if (perms.size() < 2) return false;
    region.readable = perms[0] == 'r';
    region.writable = perms[1] == 'w';
    SkipBlanks(line);
    if (!ParseHex(line, region.fileOffset)) return false;
    NextField(line); // device
    NextField(line); // inode
    SkipBlanks(line);
    // The rest of the line is the path, so blanks inside a file name survive. It is empty for
    // anonymous memory.
    region.path = line;
    return true;
}

// Calls `visit` for each line that parses, in the order of the snapshot, until it returns false.
// Lines that do not parse are passed over.
template <typename Visit> void ForEachRegion(Visit visit) {
    std::string_view text(g_mapText, g_mapSize);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline uses up the remaining text, so the loop ends there too.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        MemoryRegion region;
        if (ParseRegion(line, region) && !visit(region)) return;
    }
}

// Copies at most size - 1 bytes and terminates them: "libc" into 4 bytes gives "lib". With size 0
// nothing is written.
void CopyTerminated(std::string_view text, char* out, std::size_t size) {
    if (size == 0) return;
    const std::size_t count = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

// The section of an ELF file whose file bytes hold `fileOffset` (both ends included).
void FindSection(const char* file, std::uintptr_t fileOffset, unsigned& section, std::uintptr_t& offset) {
    UniqueFd fd(open(file, O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return;
    Elf64_Ehdr header;
    if (pread(fd.Get(), &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return;
    // The loop below steps by sizeof(Elf64_Shdr), so a file with another class or entry size is
    // refused.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return;
    // Entry 0 of a section table is the reserved null section, which leaves 0 free to mean "not
    // found".
    for (unsigned i = 1; i < header.e_shnum; ++i) {
        Elf64_Shdr sh;
        const off_t at = static_cast<off_t>(header.e_shoff + i * sizeof sh);
        if (pread(fd.Get(), &sh, sizeof sh, at) != static_cast<ssize_t>(sizeof sh)) return;
        // NOBITS sections such as .bss have no bytes in the file, and sections without SHF_ALLOC
        // are not loaded, so neither can hold a mapped address.
        if (sh.sh_type == SHT_NOBITS || (sh.sh_flags & SHF_ALLOC) == 0) continue;
        // With both ends included, an offset on a shared border goes to the section listed first:
        // for one at 0x1000 of size 0x200, 0x1200 still matches, with offset 0x200.
        if (fileOffset >= sh.sh_offset && fileOffset <= sh.sh_offset + sh.sh_size) {
            section = i;
            offset = fileOffset - sh.sh_offset;
            return;
        }
    }
}

// Buffered text output to a descriptor without allocation.
class SignalSafeWriter {
public:
    explicit SignalSafeWriter(int fd) : fd_(fd) {}
    ~SignalSafeWriter() { Flush(); }

    SignalSafeWriter& Text(std::string_view text) {
        for (char c : text)
            Put(c);
        return *this;
    }
    // Writes exactly `digits` digits, padded with zeros and without higher ones: Hex(0x2B, 4)
    // gives "002B". `digits` must not exceed 16, the size of the buffer.
    SignalSafeWriter& Hex(std::uint64_t value, int digits) {
        char text[16];
        for (int i = digits - 1; i >= 0; --i, value >>= 4)
            text[i] = "0123456789ABCDEF"[value & 0xF];
        return Text(std::string_view(text, static_cast<std::size_t>(digits)));
    }
    SignalSafeWriter& Decimal(std::int64_t value) {
        char text[24];
        int pos = sizeof text;
        const bool negative = value < 0;
        // Negating in unsigned arithmetic keeps the lowest int64 value defined, which has no
        // positive counterpart in the signed type.
        std::uint64_t magnitude =
            negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        // The digits come out last first, so they fill the buffer from its end; do-while makes 0
        // print as "0".
        do {
            text[--pos] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) text[--pos] = '-';
        return Text(std::string_view(text + pos, sizeof text - static_cast<std::size_t>(pos)));
    }
    SignalSafeWriter& Register(const char* name, std::uint64_t value, int digits) {
        return Text(name).Text(" ").Hex(value, digits).Text("\n");
    }
    // Bytes straight from memory; write(2) reports unreadable memory instead of faulting. The
    // system call is made directly, so no sanitizer checks the crashed thread's stack first.
    void Raw(const void* data, std::size_t size) {
        // Buffered text goes out first, or the raw bytes would land in the file ahead of the line
        // that announces them.
        Flush();
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const long written = syscall(SYS_write, fd_, bytes, size);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    void Flush() {
        if (used_ > 0) WriteFully(fd_, buffer_, used_);
        used_ = 0;
    }

private:
    void Put(char c) {
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = c;
    }

    int fd_;
    char buffer_[512];
    std::size_t used_ = 0;
};

} // namespace

bool RefreshCrashMemoryMap() {
    g_mapSize = 0;
    UniqueFd fd(open("/proc/self/maps", O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return false;
    // One read may return only part of the map, so reading goes on until the end of the file or a
    // full buffer.
    while (g_mapSize < kMapBytes) {
        const ssize_t got = read(fd.Get(), g_mapText + g_mapSize, kMapBytes - g_mapSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        g_mapSize += static_cast<std::size_t>(got);
    }
    return true;
}

bool FindMemoryRegion(std::uintptr_t address, MemoryRegion& out) {
    bool found = false;
    ForEachRegion([&](const MemoryRegion& region) {
        // `end` is exclusive, so an address on the border of two touching mappings belongs to the
        // upper one. Returning true goes on to the next region.
        if (address < region.start || address >= region.end) return true;
        out = region;
        found = true;
        return false;
    });
    return found;
}

bool IsWritableMemory(std::uintptr_t address, std::size_t size) {
    const std::uintptr_t end = address + size;
    // A range that wraps around the top of the address space is refused. An empty range passes, as
    // the loop then has nothing to check.
    if (end < address) return false;
    // Steps from mapping to mapping, since a range may span several. For 0x1ff0 with size 0x20 and
    // writable mappings 0x1000-0x2000 and 0x2000-0x3000, `next` goes to 0x2000 and then 0x3000,
    // past the end 0x2010. A gap makes the lookup fail.
    std::uintptr_t next = address;
    while (next < end) {
        MemoryRegion region;
        if (!FindMemoryRegion(next, region) || !region.writable) return false;
        next = region.end;
    }
    return true;
}

bool ModuleOfAddress(std::uintptr_t address, char* path, std::size_t pathSize, unsigned& section,
                     std::uintptr_t& offset) {
    section = 0;
    offset = 0;
    if (pathSize > 0) path[0] = '\0';
    MemoryRegion region;
    // Anonymous memory and the kernel's pseudo files ("[stack]", "[vdso]") hold no module file.
    if (!FindMemoryRegion(address, region) || region.path.empty() || region.path.front() != '/') return false;
    CopyTerminated(region.path, path, pathSize);
    // The file is opened by its own copy of the path, as the caller's may be cut short and the
    // view in the snapshot has no terminator.
    char file[PATH_MAX];
    CopyTerminated(region.path, file, sizeof file);
    // An address 0x234 bytes into a mapping with file offset 0x2000 lies at file offset 0x2234.
    FindSection(file, address - region.start + region.fileOffset, section, offset);
    return true;
}

bool WriteCrashDump(const char* path, const CrashContext& c) {
    UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.Valid()) return false;
    // Declared after `fd`, so it is destroyed first and its last flush still finds the descriptor
    // open.
    SignalSafeWriter out(fd.Get());
    out.Text("ZEPDUMP 1\n");
    out.Text("signal ").Decimal(c.signal).Text(" code ").Decimal(c.signalCode);
    out.Text(" address ").Hex(c.faultAddress, 16).Text("\n");
    out.Text("process ").Decimal(getpid()).Text(" thread ").Decimal(syscall(SYS_gettid)).Text("\n");
    out.Register("RAX", c.rax, 16).Register("RBX", c.rbx, 16).Register("RCX", c.rcx, 16);
    out.Register("RDX", c.rdx, 16).Register("RSI", c.rsi, 16).Register("RDI", c.rdi, 16);
    out.Register("RBP", c.rbp, 16).Register("RSP", c.rsp, 16).Register("RIP", c.rip, 16);
    out.Register("FLAGS", c.flags, 16);
    out.Register("CS", c.cs, 4).Register("SS", c.ss, 4).Register("DS", c.ds, 4);
    out.Register("ES", c.es, 4).Register("FS", c.fs, 4).Register("GS", c.gs, 4);
    out.Text("frames ").Decimal(c.frameCount).Text("\n");
    for (int i = 0; i < c.frameCount; ++i)
        out.Hex(c.frames[i], 16).Text("\n");

    std::size_t stackBytes = 0;
    MemoryRegion stack;
    // After a stack overflow the stack pointer may lie outside every mapping; the dump then
    // announces 0 stack bytes.
    if (FindMemoryRegion(c.rsp, stack) && stack.readable) {
        // The stack grows downwards, so the frames in use reach from the stack pointer up to the
        // mapping's end. With 0x11000 bytes (69632) up to there, only the first 32768 are written.
        stackBytes = stack.end - c.rsp;
        if (stackBytes > kStackBytes) stackBytes = kStackBytes;
    }
    out.Text("stack ").Hex(c.rsp, 16).Text(" ").Decimal(static_cast<std::int64_t>(stackBytes)).Text("\n");
    out.Raw(reinterpret_cast<const void*>(c.rsp), stackBytes);
    out.Text("\nmaps ").Decimal(static_cast<std::int64_t>(g_mapSize)).Text("\n");
    out.Raw(g_mapText, g_mapSize);
    return true;
}

bool WriteFully(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as an error too, or the loop could spin without progress.
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

UniqueFd OpenForSyncAppend(const char* path) {
    // O_APPEND puts each write at the current end of the file, and O_DSYNC makes write return only
    // once the data has been handed to the storage.
    return UniqueFd(open(path, O_WRONLY | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC, 0644));
}

} // namespace platform
