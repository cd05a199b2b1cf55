#pragma once

#include <optional>
#include <string>
#include <string_view>

// Secrets kept in files (passwords of accounts and mailboxes) are stored protected with a key
// of the operating-system user: 32 random bytes in a file only that user may read, made at the
// first use. A stored value is "aead1:" and the base64 of a 12-byte nonce, the AES-256-GCM
// ciphertext and its 16-byte tag; a value without the prefix is a clear one from an older file.
// A `context` (the table and row, say) is bound into the tag, so a value copied to another row
// does not open there. No function here logs a value.

namespace foundation {

inline constexpr std::string_view kProtectedSecretPrefix = "aead1:";

// Whether `stored` has the protected form's prefix.
bool ProtectedSecret_IsProtected(std::string_view stored);

// The stored text of `clear`; nothing when the key can neither be read nor made.
std::optional<std::string> ProtectedSecret_Protect(std::string_view clear, std::string_view context = {});

struct RevealedSecret {
    std::string clear;
    // For a clear value of an older file: its protected text, to be stored in its place (empty
    // when the key cannot be had); empty for a protected value.
    std::string reprotected;
};

// The clear value of a stored text; nothing when a protected value was altered, made with
// another key or context, or the key cannot be read.
std::optional<RevealedSecret> ProtectedSecret_Reveal(std::string_view stored, std::string_view context = {});

// The key file: "secret.key" in a folder only this user may enter, by default "zephdesk/" in
// the user's settings folder. A test points it elsewhere; an empty folder restores the default.
void ProtectedSecret_SetKeyFolder(const std::string& folder);
std::string ProtectedSecret_KeyPath();

} // namespace foundation
