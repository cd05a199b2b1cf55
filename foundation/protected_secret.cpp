/*
 * Encrypts short texts with AES-256-GCM under a per-user random key and writes them as a prefix
 * plus Base64 of nonce, ciphertext and tag. Protect and Reveal take the key from UserKey, which
 * loads or creates the key file on first use and caches it in a mutex-guarded store. The caller's
 * context is authenticated with the text, so a value opens only with the context it was sealed
 * under. Reveal also accepts text without the prefix and then offers a protected form for the
 * caller to store.
 */
#include "foundation/protected_secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <mutex>

#include "foundation/log_writer.h"
#include "platform/owner_file.h"

namespace foundation {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

using Key = std::array<unsigned char, kKeyBytes>;

struct KeyStore {
    std::mutex mutex;
    std::string folder; // empty: the default
    std::optional<Key> key;
};

KeyStore& Store() {
    static KeyStore store;
    return store;
}

std::string KeyFolder(const std::string& chosen) {
    // The result must end in "/", because callers append the file name directly: "/a/b" becomes
    // "/a/b/". The default below likewise relies on UserConfigDir ending in one.
    if (!chosen.empty()) return chosen.back() == '/' ? chosen : chosen + '/';
    const std::string config = platform::UserConfigDir();
    return config.empty() ? std::string() : config + "zephdesk/";
}

std::optional<Key> KeyFromBytes(const std::string& bytes) {
    // A wrong length is refused rather than padded or cut, as an altered key would open none of
    // the values sealed before.
    if (bytes.size() != kKeyBytes) return std::nullopt;
    Key key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// Reads the key file, making it when there is none; a file others may read is refused, as the
// key in it may be known.
std::optional<Key> LoadOrMakeKey(const std::string& folder) {
    if (folder.empty() || !platform::MakeOwnerOnlyDir(folder)) {
        File_Log("ProtectedSecret", "密钥文件夹不可用或他人可进入: %s", folder.c_str());
        return std::nullopt;
    }
    const std::string path = folder + "secret.key";
    // Two rounds are enough: the first may find no file and create one, the second reads it back.
    // When another process wins the race, the second round picks up its key, so both processes end
    // up with the same one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string bytes;
        // Only a missing file leads on to making a key. The other outcomes return, since replacing
        // an existing key would leave every value sealed under it unreadable.
        switch (platform::ReadOwnerOnlyFile(path, bytes, kKeyBytes)) {
        case platform::OwnerFileRead::kRead:
            if (auto key = KeyFromBytes(bytes)) return key;
            File_Log("ProtectedSecret", "密钥文件长度不对: %s", path.c_str());
            return std::nullopt;
        case platform::OwnerFileRead::kUnsafe:
            File_Log("ProtectedSecret", "密钥文件可被他人读写, 不使用: %s", path.c_str());
            return std::nullopt;
        case platform::OwnerFileRead::kFailed:
            File_Log("ProtectedSecret", "密钥文件读取失败: %s", path.c_str());
            return std::nullopt;
        case platform::OwnerFileRead::kMissing:
            break;
        }
        Key fresh{};
        if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) return std::nullopt;
        const std::string text(fresh.begin(), fresh.end());
        OPENSSL_cleanse(fresh.data(), fresh.size());
        const platform::OwnerFileCreate made = platform::CreateOwnerOnlyFile(path, text);
        if (made == platform::OwnerFileCreate::kFailed) {
            File_Log("ProtectedSecret", "密钥文件无法创建: %s", path.c_str());
            return std::nullopt;
        }
        // Created or made by another process meanwhile: either way the file is read back.
    }
    return std::nullopt;
}

std::optional<Key> UserKey() {
    KeyStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Loading under the lock lets threads that race at first use share one key. A failed load
    // leaves the cache empty, so the next call tries again.
    if (!store.key) store.key = LoadOrMakeKey(KeyFolder(store.folder));
    return store.key;
}

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

std::string Base64(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus one for the terminating zero
    // that EVP_EncodeBlock writes: 29 bytes need 4 * 10 + 1 = 41, and the resize below cuts that
    // to 40.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::string> FromBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string bytes(text.size() / 4 * 3, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, so each "=" is taken off the length: "QQ=="
    // decodes to 3 bytes, less 2 leaves the single byte "A".
    std::size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=')
        ++padding;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

std::optional<std::string> Seal(const Key& key, std::string_view clear, std::string_view context) {
    unsigned char nonce[kNonceBytes];
    // Drawn anew for each call, because GCM loses its protection when a nonce repeats under the
    // same key. Sealing one text twice therefore gives different results.
    if (RAND_bytes(nonce, sizeof nonce) != 1) return std::nullopt;
    Cipher cipher(EVP_CIPHER_CTX_new());
    // GCM ciphertext is as long as its input, so the size is known beforehand: a 5-byte text takes
    // 12 + 5 + 16 = 33 bytes, or 44 Base64 characters after the prefix.
    std::string sealed(kNonceBytes + clear.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    std::copy(nonce, nonce + kNonceBytes, out);
    int length = 0;
    // The order matters: key and nonce first, then the context with a null output, which marks it
    // as authenticated but not encrypted, then the text. The tag can be fetched only after the
    // final call. No nonce length is set, as 12 bytes is the GCM default.
    if (!cipher || EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(cipher.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(context.data()),
                          static_cast<int>(context.size())) != 1 ||
        EVP_EncryptUpdate(cipher.get(), out + kNonceBytes, &length,
                          reinterpret_cast<const unsigned char*>(clear.data()),
                          static_cast<int>(clear.size())) != 1 ||
        EVP_EncryptFinal_ex(cipher.get(), out + kNonceBytes + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                            out + kNonceBytes + clear.size()) != 1)
        return std::nullopt;
    return std::string(kProtectedSecretPrefix) + Base64(sealed);
}

std::optional<std::string> Open(const Key& key, std::string_view stored, std::string_view context) {
    // Expects the prefix to be present, as Reveal has checked; on a text shorter than the prefix,
    // substr would throw std::out_of_range.
    const std::optional<std::string> sealed = FromBase64(stored.substr(kProtectedSecretPrefix.size()));
    // Even an empty secret seals to 12 + 16 = 28 bytes, so anything shorter cannot be a sealed
    // value.
    if (!sealed || sealed->size() < kNonceBytes + kTagBytes) return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed->data());
    const std::size_t size = sealed->size() - kNonceBytes - kTagBytes;
    std::string clear(size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(clear.data());
    std::array<unsigned char, kTagBytes> tag{};
    std::copy(in + kNonceBytes + size, in + sealed->size(), tag.begin());
    Cipher cipher(EVP_CIPHER_CTX_new());
    int length = 0;
    // The context must be fed in just as in Seal, or the tag will not match. The update call
    // already writes clear text, but only the final call compares the tag, so nothing may be
    // returned before it succeeds.
    if (!cipher || EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.data(), in) != 1 ||
        EVP_DecryptUpdate(cipher.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(context.data()),
                          static_cast<int>(context.size())) != 1 ||
        EVP_DecryptUpdate(cipher.get(), out, &length, in + kNonceBytes, static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(cipher.get(), out + length, &length) != 1) {
        // Text decrypted before the tag check failed is unauthenticated and is wiped before its
        // memory is released.
        OPENSSL_cleanse(clear.data(), clear.size());
        return std::nullopt;
    }
    return clear;
}

} // namespace

bool ProtectedSecret_IsProtected(std::string_view stored) {
    // A stored text shorter than the prefix merely compares unequal, so an empty one counts as
    // unprotected.
    return stored.substr(0, kProtectedSecretPrefix.size()) == kProtectedSecretPrefix;
}

std::optional<std::string> ProtectedSecret_Protect(std::string_view clear, std::string_view context) {
    const std::optional<Key> key = UserKey();
    if (!key) return std::nullopt;
    return Seal(*key, clear, context);
}

std::optional<RevealedSecret> ProtectedSecret_Reveal(std::string_view stored, std::string_view context) {
    if (!ProtectedSecret_IsProtected(stored)) {
        RevealedSecret legacy{std::string(stored), {}};
        // When no key is available, reprotected stays empty and the plain value is still returned,
        // so existing settings keep working. An empty text is not protected at all.
        if (!stored.empty()) legacy.reprotected = ProtectedSecret_Protect(stored, context).value_or("");
        return legacy;
    }
    const std::optional<Key> key = UserKey();
    if (!key) return std::nullopt;
    std::optional<std::string> clear = Open(*key, stored, context);
    if (!clear) {
        File_Log("ProtectedSecret", "受保护的值无法解开 (被改动或密钥不同)");
        return std::nullopt;
    }
    return RevealedSecret{std::move(*clear), {}};
}

void ProtectedSecret_SetKeyFolder(const std::string& folder) {
    KeyStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.folder = folder;
    // Dropping the cached key makes the next use load from the new folder. Values sealed earlier
    // then open only if that folder holds the same key.
    store.key.reset();
}

std::string ProtectedSecret_KeyPath() {
    KeyStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Only computes the path and creates neither folder nor key; it is empty when no folder was
    // chosen and there is no user configuration folder.
    const std::string folder = KeyFolder(store.folder);
    return folder.empty() ? std::string() : folder + "secret.key";
}

} // namespace foundation
