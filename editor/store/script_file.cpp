/*
 * Writes and reads script files: a fixed header followed by a zlib stream of a scrambled block.
 * Writing builds marker, password and text, scrambles them, compresses the result and replaces the
 * file in one step; reading goes the opposite way and checks the header's sizes against the real
 * file size before allocating. A caller asks Formula_GetScriptBufferSize for a capacity, allocates
 * it and passes it to Formula_ReadScriptFile. The padding is added after scrambling, and the
 * reader relies on that order to find the end of a short text.
 */
#include "editor/store/script_file.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "foundation/file_helpers.h"

namespace {

// The header's layout: the magic fills bytes 0 to 9, the password flag is byte 30, the size hint
// is bytes 32 to 35, the stream length bytes 36 to 39 and the copied stream bytes 40 to 59. The
// other bytes stay zero. Moving an offset makes existing files unreadable.
constexpr char kMagic[] = "Vrln v2.00";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
constexpr std::size_t kFlagOffset = 30;
constexpr std::size_t kHintOffset = 32;
constexpr std::size_t kLengthOffset = 36;
constexpr std::size_t kCopyOffset = 40;
constexpr std::size_t kCopyFirst = 5;
constexpr std::size_t kCopySize = 20;
constexpr std::size_t kPaddedBlock = 100;
constexpr char kNoPassword = '\x01';
// The largest output one input byte of a deflate stream can give is 1032 bytes.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Bytes from 0xF8 up never occur in UTF-8, so the unscrambled padding of a short block (the
// key itself) cannot be mistaken for text.
constexpr std::array<unsigned char, 5> kKey = {0xF9, 0xFC, 0xFA, 0xFE, 0xFB};

// Shifting instead of copying memory fixes the byte order on any machine: 1028 (0x0404) is stored
// as 04 04 00 00.
void PutLe32(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetLe32(const char* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

// XOR undoes itself, so one routine serves both directions. The key position follows the byte
// index, so a block must be handled from its first byte. Reading passes the same string as data
// and result.
bool XorWithKey(const char* data, std::size_t length, std::string& result) {
    if (data == nullptr) return false;
    result.assign(data, length);
    for (std::size_t i = 0; i < length; ++i)
        result[i] = static_cast<char>(result[i] ^ kKey[i % kKey.size()]);
    return true;
}

struct HeaderRead {
    std::array<char, kScriptHeaderSize> bytes{};
    std::size_t got = 0;
    std::uint64_t fileSize = 0;
};

bool ReadHeader(std::ifstream& in, HeaderRead& header) {
    if (!in) return false;
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which becomes size 0 and later reads as a file without a stream.
    header.fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    in.read(header.bytes.data(), header.bytes.size());
    header.got = static_cast<std::size_t>(in.gcount());
    // A file shorter than the header sets the end and fail bits, which would block later reads.
    // The bytes not filled stay zero, and `got` tells how many came.
    in.clear();
    return true;
}

// The most a stream of this file could decompress to.
std::uint64_t InflateLimit(const HeaderRead& header) {
    const std::uint64_t stream =
        header.fileSize > kScriptHeaderSize ? header.fileSize - kScriptHeaderSize : 0;
    // The extra 100 bytes are slack: a 50-byte stream gives 50 * 1032 + 100 = 51700.
    return stream * kMaxInflateRatio + kPaddedBlock;
}

} // namespace

bool Formula_Enciphering(const char* data, std::size_t length, std::string& result) {
    return XorWithKey(data, length, result);
}

bool Formula_Deciphering(const char* data, std::size_t length, std::string& result) {
    return XorWithKey(data, length, result);
}

int Formula_Compress(std::string_view block, std::string& stream, std::size_t capacity) {
    std::string source(block);
    if (source.size() < kPaddedBlock) source.resize(kPaddedBlock, '\0');
    // A work area of zlib's own bound, so a short block that does not compress still fits.
    uLongf length = compressBound(static_cast<uLong>(source.size()));
    std::string work(length, '\0');
    const int rc = compress(reinterpret_cast<Bytef*>(work.data()), &length,
                            reinterpret_cast<const Bytef*>(source.data()), static_cast<uLong>(source.size()));
    if (rc != Z_OK) return rc;
    // Checked against a local copy, so the caller's stream is untouched on failure.
    if (length > capacity) return Z_MEM_ERROR;
    work.resize(length);
    stream = std::move(work);
    return Z_OK;
}

int Formula_Uncompress(std::string_view stream, std::string& out, std::size_t capacity) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Z_MEM_ERROR;
    std::string result(capacity, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(result.data());
    z.avail_out = static_cast<uInt>(result.size());
    // One call has to finish the whole stream, so Z_STREAM_END is the sole success; `out` is
    // assigned in that branch alone.
    int rc = inflate(&z, Z_FINISH);
    const std::size_t produced = z.total_out;
    inflateEnd(&z);
    if (rc == Z_STREAM_END) {
        result.resize(produced);
        out = std::move(result);
        return Z_OK;
    }
    // Output full while input is left: the block is longer than the capacity.
    if (rc == Z_BUF_ERROR && z.avail_out == 0 && z.avail_in > 0) return Z_MEM_ERROR;
    // Z_OK here would mean that the stream has not ended; callers take Z_OK for success, so it is
    // turned into an error.
    return rc == Z_OK ? Z_BUF_ERROR : rc;
}

int Formula_WriteScriptFile(std::string_view text, const std::string& path, std::string_view password) {
    text = text.substr(0, text.find('\0'));
    if (password.size() > kScriptPasswordMax) return -1;
    // The hint leaves room beyond the block. A 10-byte text with a 3-byte password gives size 1024
    // and hint 1028, and Formula_GetScriptBufferSize then answers 1058.
    const std::size_t size = text.size() < 1024 ? 1024 : text.size() + 1024;

    std::string plain;
    plain.reserve(1 + password.size() + text.size());
    // The marker carries the password length as '0' plus the length: 3 gives '3', 30 gives 'N'.
    // Without a password it is byte 1, which lies outside that range.
    plain += password.empty() ? kNoPassword : static_cast<char>('0' + password.size());
    plain += password;
    plain += text;
    std::string scrambled;
    Formula_Enciphering(plain.data(), plain.size(), scrambled);

    std::string stream;
    // At least zlib's bound for the padded block, so the capacity check in Formula_Compress cannot
    // refuse it.
    const std::size_t capacity =
        std::max<std::size_t>(size + 32, compressBound(std::max(plain.size(), kPaddedBlock)));
    if (const int rc = Formula_Compress(scrambled, stream, capacity); rc != Z_OK) return rc;

    std::string bytes(kScriptHeaderSize, '\0');
    std::memcpy(bytes.data(), kMagic, kMagicSize);
    bytes[kFlagOffset] = password.empty() ? 0 : 1;
    PutLe32(&bytes[kHintOffset], static_cast<std::uint32_t>(size + 1 + password.size()));
    PutLe32(&bytes[kLengthOffset], static_cast<std::uint32_t>(stream.size()));
    // Copies stream bytes 5 to 24 into the header, fewer when the stream is shorter.
    // Formula_ReadScriptFile takes its data from the stream itself.
    for (std::size_t i = 0; i < kCopySize && kCopyFirst + i < stream.size(); ++i)
        bytes[kCopyOffset + i] = stream[kCopyFirst + i];
    bytes += stream;
    return File_WriteWholeAtomic(path, bytes) ? 0 : -1;
}

int Formula_GetScriptBufferSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    HeaderRead header;
    if (!ReadHeader(in, header) || header.got == 0) return -1;
    const std::uint64_t hint = GetLe32(&header.bytes[kHintOffset]);
    if (hint > InflateLimit(header)) return -1;
    return static_cast<int>(hint + 30);
}

int Formula_ReadScriptFile(std::span<char> out, std::string& password, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    HeaderRead header;
    if (!ReadHeader(in, header)) return -1;
    const char* head = header.bytes.data();
    // Without the magic and its zero byte the block is taken as unscrambled, and no padding is
    // trimmed.
    const bool scrambled = std::memcmp(head, kMagic, kMagicSize) == 0 && head[kMagicSize] == '\0';
    const std::uint64_t hint = GetLe32(head + kHintOffset);
    const std::uint64_t length = GetLe32(head + kLengthOffset);

    // Sizes are taken from the header only as far as the file can back them.
    const std::uint64_t available =
        header.fileSize > kScriptHeaderSize ? header.fileSize - kScriptHeaderSize : 0;
    const std::size_t toRead = static_cast<std::size_t>(std::min(length, available));
    if (toRead == 0) return -1;
    std::string stream(toRead, '\0');
    in.read(stream.data(), static_cast<std::streamsize>(toRead));
    stream.resize(static_cast<std::size_t>(in.gcount()));
    if (stream.empty()) return -1;

    // A large hint in a small file cannot force a large allocation: the area is capped by what the
    // stream could yield.
    const std::size_t area = static_cast<std::size_t>(std::min(hint + 2, InflateLimit(header)));
    std::string block;
    if (Formula_Uncompress(stream, block, area) != Z_OK) return -1;
    // One byte of `out` must remain for the closing zero, so a block of exactly its size is
    // refused.
    if (block.empty() || block.size() >= out.size()) return -1;
    if (scrambled) Formula_Deciphering(block.data(), block.size(), block);

    std::size_t passwordSize = 0;
    const char marker = block[0];
    if (marker != kNoPassword) {
        if (marker < '1' || marker > static_cast<char>('0' + kScriptPasswordMax)) return -1;
        passwordSize = static_cast<std::size_t>(marker - '0');
    }
    if (1 + passwordSize > block.size()) return -1;

    std::size_t end = block.size();
    // A short block was padded with zeros after scrambling; unscrambled they read as the key.
    if (scrambled && block.size() == kPaddedBlock)
        while (end > 1 + passwordSize &&
               static_cast<unsigned char>(block[end - 1]) == kKey[(end - 1) % kKey.size()])
            --end;
    // A 10-byte text without password fills 11 bytes of the 100; the trimming takes `end` from 100
    // to 11, and 11 - 1 - 0 gives 10.
    const std::size_t textSize = end - 1 - passwordSize;
    std::memcpy(out.data(), block.data() + 1 + passwordSize, textSize);
    out[textSize] = '\0';
    // Set after the last check, so a failed read leaves the caller's password alone. The result is
    // the block's size, 100 in the example above, not the text's length.
    if (passwordSize > 0) password.assign(block, 1, passwordSize);
    return static_cast<int>(block.size());
}
