#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Script files (".zep"): a 72-byte header followed by one zlib stream. The stream holds the
// plain block (a marker byte, the password in GBK when there is one, the UTF-8 text) scrambled
// byte by byte with a fixed five-byte key, zero-padded to 100 bytes when shorter. Paths are
// full paths.

inline constexpr std::size_t kScriptHeaderSize = 72;
inline constexpr std::size_t kScriptPasswordMax = 30;

// Writes the text (up to its first zero byte) with the password (empty: none). The file is
// replaced only once the whole content is written, so a failure leaves it as it was.
// 0 when written; -1 when the file cannot be written or the password is longer than 30 bytes;
// zlib's (negative) code when compression fails.
int Formula_WriteScriptFile(std::string_view text, const std::string& path, std::string_view password);

// Reads the file into `out`: the text followed by a zero byte. The size of the decompressed
// block, or -1 for a file that cannot be read, is damaged or does not fit `out`. The stored
// password goes to `password` when the file has one; it is left untouched otherwise.
int Formula_ReadScriptFile(std::span<char> out, std::string& password, const std::string& path);

// The header's buffer size hint plus 30: the capacity to give Formula_ReadScriptFile. -1 when
// the file cannot be opened, is empty, or its hint is beyond anything its stream can hold.
int Formula_GetScriptBufferSize(const std::string& path);

// The XOR with the key over `length` bytes; false (result untouched) for null data.
bool Formula_Enciphering(const char* data, std::size_t length, std::string& result);
bool Formula_Deciphering(const char* data, std::size_t length, std::string& result);

// Compresses the block, zero-padded to at least 100 bytes, into `stream`. zlib's code; -4
// also when the stream is longer than `capacity` (stream then unchanged).
int Formula_Compress(std::string_view block, std::string& stream, std::size_t capacity);
// Decompresses `stream` into `out`. zlib's code; -4 also when the output is longer than
// `capacity` (out then unchanged).
int Formula_Uncompress(std::string_view stream, std::string& out, std::size_t capacity);
