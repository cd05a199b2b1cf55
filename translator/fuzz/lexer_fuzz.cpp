// Feeds arbitrary bytes to the reader and lexer (and to the text rewriting they share with the
// driver): every input must tokenise to its end or give error tokens, never crash or read past
// the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "translator/aliases.h"
#include "translator/comment_filter.h"
#include "translator/compile_errors.h"
#include "translator/lexer.h"
#include "translator/script_reader.h"

using namespace translator;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CompileErrors errors;
    ScriptReader reader(text);
    Lexer lexer(reader, errors);
    // Every token other than the final end of input consumes at least one byte.
    for (std::size_t tokens = 0;; ++tokens) {
        if (tokens > size + 1) __builtin_trap();
        const int peeked = lexer.nextToken(true);
        const int code = lexer.nextToken();
        if (code != peeked || code < kTokEof || code > kTokFunction ||
            lexer.tokenText().size() > kTokenTextBytes)
            __builtin_trap();
        if (code == kTokError && lexer.tokenText().empty()) __builtin_trap();
        if (code == kTokEof && reader.atEnd()) break;
    }
    std::string filtered;
    filterComment(text, filtered);
    if (filtered.size() > size) __builtin_trap();
    std::string normalised = normaliseWidth(text);
    AliasRecord record;
    applyAliases(normalised, {}, {}, record);
    return 0;
}
