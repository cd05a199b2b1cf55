/*
 * Checks the script file format from both sides: files written by the store are taken apart byte
 * by byte, and files built by hand are given to the reader. A file is a 72-byte header followed by
 * a zlib stream, whose block holds a marker byte, the password and the text. Reading goes in two
 * steps, first asking for the buffer size and then filling a buffer of that size. The helpers use
 * zlib directly, so a mistake shared by the store's own compression and decompression would still
 * show. Other tests cover damaged input, small buffers and failed saves.
 */
#include "editor/store/script_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/tests/install_tree.h"

namespace {

constexpr const char* kMagic = "Vrln v2.00";

// Goes from the highest byte down, so the value does not depend on the byte order of the machine:
// 01 04 00 00 gives 0x401, which is 1025.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void SetLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The block inside a file, decompressed with zlib directly.
std::string StreamContent(const std::string& file) {
    // uncompress needs its room up front; one megabyte is far above the largest block written
    // here. The call then sets length to the real size.
    std::string out(1 << 20, '\0');
    uLongf length = out.size();
    const std::string stream = file.substr(72);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                         reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
              Z_OK);
    out.resize(length);
    return out;
}

// A file of the header layout around a raw zlib stream of `block`, as a file of an older
// version or a damaged writer would leave it.
std::string FileAround(const std::string& block, const char* magic, std::uint32_t hint) {
    std::string stream(compressBound(block.size()), '\0');
    uLongf length = stream.size();
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(stream.data()), &length,
                       reinterpret_cast<const Bytef*>(block.data()), block.size()),
              Z_OK);
    stream.resize(length);
    std::string header(72, '\0');
    // Replacing exactly as many bytes as the magic has keeps the header at 72. Byte 30, where the
    // writer flags a password, stays zero.
    header.replace(0, std::string(magic).size(), magic);
    SetLe32(header, 32, hint);
    SetLe32(header, 36, static_cast<std::uint32_t>(stream.size()));
    return header + stream;
}

class ScriptFileTest : public InstallTreeTest {
protected:
    static std::string Path() { return PathOf("user/test.zep"); }

    // Reads the file through the probe and the reader; the text, or "<-1>" on a refusal.
    static std::string ReadBack(const std::string& path, std::string& password) {
        const int size = Formula_GetScriptBufferSize(path);
        if (size < 0) return "<-1>";
        // The x filling shows whether the reader ends the text itself: without its closing zero,
        // the string built below would run on into the filling.
        std::vector<char> buffer(static_cast<std::size_t>(size), 'x');
        if (Formula_ReadScriptFile(buffer, password, path) < 0) return "<-1>";
        return std::string(buffer.data());
    }
    static std::string ReadBack(const std::string& path) {
        std::string password;
        return ReadBack(path, password);
    }
};

TEST_F(ScriptFileTest, RoundTripsAcrossTheSizeBoundaries) {
    const std::string chinese =
        "Params\r\n\tNumeric N(5);\r\n\xE7\xBC\x96\xE5\x86\x99\xE5\xBC\x80\xE5\xA7\x8B\r\n";
    struct Case {
        std::string text;
        std::string password;
        std::uint32_t hint; // max(1024, T + 1024) + 1 + P
    };
    // Texts up to 1023 bytes share a base of 1024; from 1024 bytes on the base is the text size
    // plus 1024. With a text of 1024 and a password of 4 that makes 2048 + 1 + 4 = 2053.
    const std::vector<Case> cases = {
        {"", "", 1025},
        {std::string(98, 'a'), "", 1025},  // block of 99 bytes, padded
        {std::string(99, 'b'), "", 1025},  // exactly 100
        {std::string(100, 'c'), "", 1025}, // 101, stored unpadded
        {std::string(1023, 'd'), "", 1025},
        {std::string(1023, 'd'), "abc", 1028},
        {std::string(1024, 'e'), "", 2049},
        {std::string(1024, 'e'), "abcd", 2053},
        {chinese, "\xC3\xDC\xC2\xEB", 1029}, // 密码 in GBK
        {chinese + std::string(5000, 'z'), std::string(30, 'p'),
         static_cast<std::uint32_t>(chinese.size() + 5000 + 1024 + 1 + 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << c.text.size() << " password " << c.password.size());
        ASSERT_EQ(Formula_WriteScriptFile(c.text, Path(), c.password), 0);
        const std::string file = ReadFile("user/test.zep");
        EXPECT_EQ(file.substr(0, 11), std::string(kMagic, 11)); // terminated magic
        EXPECT_EQ(file[30], c.password.empty() ? 0 : 1);
        EXPECT_EQ(Le32(file, 32), c.hint);
        EXPECT_EQ(Le32(file, 36), file.size() - 72);
        // Header bytes 40 to 59 repeat 20 bytes of the stream from its offset 5. A shorter stream
        // leaves the tail zero, which the resize imitates.
        std::string copied = file.substr(72 + 5, 20); // zero past the stream's end
        copied.resize(20, '\0');
        EXPECT_EQ(file.substr(40, 20), copied);
        EXPECT_EQ(file.substr(60, 12), std::string(12, '\0'));
        // Marker, password and text, filled up to 100 bytes: 98 letters make a block of 99, padded
        // by one, while 100 letters make 101 and get no padding.
        const std::size_t block = 1 + c.password.size() + c.text.size();
        EXPECT_EQ(StreamContent(file).size(), std::max<std::size_t>(block, 100));

        // When the file has no password, the caller's string must stay as it is.
        std::string password = "kept";
        EXPECT_EQ(ReadBack(Path(), password), c.text);
        EXPECT_EQ(password, c.password.empty() ? "kept" : c.password);
        EXPECT_EQ(Formula_GetScriptBufferSize(Path()), static_cast<int>(c.hint + 30));
    }
}

// The marker is 1 without a password, otherwise the character '0' plus the password length: 3
// gives '3', and 30 gives 48 + 30 = 78, which is 'N'.
TEST_F(ScriptFileTest, MarkerByteCountsThePassword) {
    // The marker is the first byte of the block, scrambled as every other byte.
    for (const auto& [password, marker] :
         std::vector<std::pair<std::string, char>>{{"", '\x01'}, {"abc", '3'}, {std::string(30, 'q'), 'N'}}) {
        ASSERT_EQ(Formula_WriteScriptFile("Begin", Path(), password), 0);
        const std::string block = StreamContent(ReadFile("user/test.zep"));
        std::string plain;
        ASSERT_TRUE(Formula_Deciphering(block.data(), block.size(), plain));
        EXPECT_EQ(plain[0], marker);
        EXPECT_EQ(plain.substr(1, password.size() + 5), password + "Begin");
        EXPECT_NE(block.substr(1 + password.size(), 5), "Begin"); // stored scrambled
    }
}

TEST_F(ScriptFileTest, ScramblingIsItsOwnInverseAndRefusesNull) {
    const std::string data = "any bytes \x01\xFF\x00 here";
    std::string once, twice, untouched = "same";
    ASSERT_TRUE(Formula_Enciphering(data.data(), data.size(), once));
    EXPECT_EQ(once.size(), data.size());
    EXPECT_NE(once, data);
    ASSERT_TRUE(Formula_Deciphering(once.data(), once.size(), twice));
    EXPECT_EQ(twice, data);
    EXPECT_FALSE(Formula_Enciphering(nullptr, 3, untouched));
    EXPECT_EQ(untouched, "same");
}

TEST_F(ScriptFileTest, CompressionCapacities) {
    std::string stream = "unchanged";
    // A zlib stream has a two-byte header and a four-byte checksum, so four bytes cannot hold one.
    // The output is left alone on failure.
    EXPECT_EQ(Formula_Compress("abc", stream, 4), Z_MEM_ERROR);
    EXPECT_EQ(stream, "unchanged");
    ASSERT_EQ(Formula_Compress("abc", stream, 1000), Z_OK);
    std::string block = "unchanged";
    EXPECT_EQ(Formula_Uncompress(stream, block, 99), Z_MEM_ERROR); // padded to 100 bytes
    EXPECT_EQ(block, "unchanged");
    ASSERT_EQ(Formula_Uncompress(stream, block, 100), Z_OK);
    EXPECT_EQ(block, std::string("abc") + std::string(97, '\0'));
    // The missing three bytes belong to the checksum that closes the stream.
    EXPECT_NE(Formula_Uncompress(stream.substr(0, stream.size() - 3), block, 1000), Z_OK);
}

TEST_F(ScriptFileTest, ShortIncompressibleBlocksStillSave) {
    // Random-looking bytes (no zero, none from 0xF8 up) do not shrink under deflate: the
    // stream is longer than the block.
    std::string text;
    std::uint32_t state = 12345;
    for (int i = 0; i < 1023; ++i) {
        state = state * 1103515245u + 12345u;
        // The remainder runs from 0 to 246, so the bytes run from 1 to 0xF7. A zero would end the
        // text early in ReadBack.
        text += static_cast<char>(1 + (state >> 16) % 0xF7);
    }
    // 1023 is the longest text with the fixed base: the hint is 1024 + 1 + 30 = 1055 and the block
    // 1 + 30 + 1023 = 1054. The one spare byte is less than zlib's header and checksum take, so
    // the hint cannot serve as the limit for the stream.
    for (std::size_t size : {std::size_t(300), std::size_t(1023)}) {
        ASSERT_EQ(Formula_WriteScriptFile(text.substr(0, size), Path(), std::string(30, 'w')), 0);
        EXPECT_EQ(ReadBack(Path()), text.substr(0, size));
    }
}

TEST_F(ScriptFileTest, OlderMagicIsReadUnscrambled) {
    const std::string block = std::string("\x01") + "Vars\r\nBegin\r\nEnd" + std::string(83, '\0');
    WriteFile("user/test.zep", FileAround(block, "Vrln v1.00", 1025));
    EXPECT_EQ(ReadBack(Path()), "Vars\r\nBegin\r\nEnd");
    std::string password;
    // A magic of another form is read the same way. The flag at byte 30 is zero here, yet pwd
    // comes back, because the reader goes by the marker '3' in the block.
    WriteFile("user/test.zep", FileAround(std::string("3pwdBegin") + std::string(91, '\0'), "older", 1028));
    EXPECT_EQ(ReadBack(Path(), password), "Begin");
    EXPECT_EQ(password, "pwd");
}

TEST_F(ScriptFileTest, CopiedStreamBytesInTheHeaderAreIgnored) {
    ASSERT_EQ(Formula_WriteScriptFile("Vars\r\nBegin", Path(), "abc"), 0);
    std::string file = ReadFile("user/test.zep");
    for (std::size_t i = 40; i < 60; ++i)
        file[i] = static_cast<char>(0xA5);
    WriteFile("user/test.zep", file);
    std::string password;
    EXPECT_EQ(ReadBack(Path(), password), "Vars\r\nBegin");
    EXPECT_EQ(password, "abc");
}

TEST_F(ScriptFileTest, DamagedFilesAreRefused) {
    ASSERT_EQ(Formula_WriteScriptFile(std::string(3000, 'k'), Path(), "secret"), 0);
    const std::string good = ReadFile("user/test.zep");
    // Works on a fresh copy of the intact bytes, so each variant has a single damage.
    auto withLe32 = [&](std::size_t at, std::uint32_t value) {
        std::string bytes = good;
        SetLe32(bytes, at, value);
        return bytes;
    };
    std::string flipped = good;
    const std::size_t inStream = 72 + (good.size() - 72) / 2;
    flipped[inStream] = static_cast<char>(flipped[inStream] ^ 0x55);
    // The hint of 100 is below the block of 1 + 6 + 3000 bytes. Marker 2 is neither 1 nor a digit,
    // 'O' is 79 and would mean 31 characters, and 'N' asks for 30 where two follow. The \x02 is a
    // literal of its own because the B of Begin is a hex digit and would join the escape.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"stream cut short", good.substr(0, good.size() - 10)},
        {"header only", good.substr(0, 72)},
        {"short header", good.substr(0, 40)},
        {"stream byte changed", flipped},
        {"length shorter than the stream", withLe32(36, 10)},
        {"length zero", withLe32(36, 0)},
        {"hint too small for the block", withLe32(32, 100)},
        {"marker below the digits",
         FileAround(std::string("\x02") + "Begin" + std::string(94, '\0'), "old", 1025)},
        {"marker above 30", FileAround(std::string("O") + std::string(99, 'p'), "old", 1100)},
        {"password longer than the block", FileAround("Npw", "old", 1100)},
        {"empty block", FileAround("", "old", 1025)},
    };
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        WriteFile("user/test.zep", bytes);
        // Large enough for the intact file, so the refusal comes from the damage and not from the
        // capacity.
        std::vector<char> buffer(8192, 'x');
        std::string password = "kept";
        EXPECT_EQ(Formula_ReadScriptFile(buffer, password, Path()), -1);
        EXPECT_EQ(password, "kept");
    }
    // A hint no stream of the file could fill asks for no giant buffer.
    WriteFile("user/test.zep", withLe32(32, 0xFFFFFFF0));
    // Adding 30 to this hint in 32 bits would wrap round to 14.
    EXPECT_EQ(Formula_GetScriptBufferSize(Path()), -1);
    WriteFile("user/test.zep", "");
    EXPECT_EQ(Formula_GetScriptBufferSize(Path()), -1);
    EXPECT_EQ(Formula_GetScriptBufferSize(PathOf("user/missing.zep")), -1);
    std::vector<char> buffer(100);
    std::string password;
    EXPECT_EQ(Formula_ReadScriptFile(buffer, password, PathOf("user/missing.zep")), -1);
}

TEST_F(ScriptFileTest, ABufferTooSmallForTheBlockIsRefused) {
    ASSERT_EQ(Formula_WriteScriptFile(std::string(500, 't'), Path(), ""), 0);
    std::vector<char> buffer(501); // the block is 501 bytes: not below the capacity
    std::string password;
    EXPECT_EQ(Formula_ReadScriptFile(buffer, password, Path()), -1);
    buffer.resize(502);
    // One byte beyond the block leaves room for the closing zero. The result counts the marker
    // too: 501 for a text of 500.
    EXPECT_EQ(Formula_ReadScriptFile(buffer, password, Path()), 501);
}

TEST_F(ScriptFileTest, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_EQ(Formula_WriteScriptFile("Begin old", Path(), ""), 0);
    // A password of 31 characters is one over the limit, and the call has to fail before the old
    // file is changed.
    EXPECT_EQ(Formula_WriteScriptFile("Begin new", Path(), std::string(31, 'x')), -1);
    EXPECT_EQ(ReadBack(Path()), "Begin old");
    EXPECT_EQ(Formula_WriteScriptFile("Begin", PathOf("no/such/folder/x.zep"), ""), -1);
    // A damaged file is replaced whole by the next save.
    WriteFile("user/test.zep", "garbage that is no script");
    ASSERT_EQ(Formula_WriteScriptFile("Begin again", Path(), ""), 0);
    EXPECT_EQ(ReadBack(Path()), "Begin again");
}

} // namespace
