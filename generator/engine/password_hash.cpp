/*
 * Turns a password into one text of four pieces joined by "$", and later checks a typed password
 * against such a text. Hashing draws a fresh random salt and derives 32 bytes from it and the
 * password. Matching parses the pieces back and repeats the derivation with the salt and iteration
 * count found there. Parse is the one gate for stored text, so the format check and the match
 * agree on what is valid.
 */
#include "generator/engine/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "foundation/text_helpers.h"

namespace generator {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
// Applies to new hashes; a match uses the count in the stored text, so changing this keeps
// existing texts verifiable.
constexpr int kIterations = 100000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// A stored form asking for more work than this is refused rather than computed.
constexpr long kIterationsMax = 10000000;

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Reads back what Hex writes, so uppercase digits are refused, as are empty text and an odd
// length. "1f" gives 1 * 16 + 15 = 31.
std::optional<std::vector<unsigned char>> FromHex(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0) return std::nullopt;
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (char c : text.substr(i, 2)) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return bytes;
}

bool Derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations,
            std::array<unsigned char, kHashBytes>& out) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(),
                             static_cast<int>(out.size()), out.data()) == 1;
}

struct StoredForm {
    int iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

std::optional<StoredForm> Parse(std::string_view stored) {
    std::vector<std::string> pieces;
    Fun_SplitString(std::string(stored), "$", pieces);
    if (pieces.size() != 4 || pieces[0] != kScheme) return std::nullopt;
    char* end = nullptr;
    const long iterations = std::strtol(pieces[1].c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "100000x" leaves *end at 'x' and is
    // refused. Empty text would also end on the terminator and needs its own check. The upper
    // limit makes the later cast to int lossless.
    if (pieces[1].empty() || *end != '\0' || iterations < 1 || iterations > kIterationsMax)
        return std::nullopt;
    auto salt = FromHex(pieces[2]);
    auto hash = FromHex(pieces[3]);
    // Password_Matches compares kHashBytes bytes of this vector, so a shorter one would be read
    // past its end.
    if (!salt || !hash || hash->size() != kHashBytes) return std::nullopt;
    return StoredForm{static_cast<int>(iterations), std::move(*salt), std::move(*hash)};
}

} // namespace

std::optional<std::string> Password_Hash(std::string_view password) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return std::nullopt;
    std::array<unsigned char, kHashBytes> hash{};
    if (!Derive(password, salt, kIterations, hash)) return std::nullopt;
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + Hex(salt.data(), salt.size()) +
           "$" + Hex(hash.data(), hash.size());
}

bool Password_IsHash(std::string_view stored) {
    return Parse(stored).has_value();
}

bool Password_Matches(std::string_view stored, std::string_view typed) {
    const std::optional<StoredForm> form = Parse(stored);
    if (!form) return false;
    std::array<unsigned char, kHashBytes> hash{};
    // CRYPTO_memcmp takes the same time wherever the bytes differ, unlike memcmp, which may stop
    // at the first difference.
    return Derive(typed, form->salt, form->iterations, hash) &&
           CRYPTO_memcmp(hash.data(), form->hash.data(), hash.size()) == 0;
}

} // namespace generator
