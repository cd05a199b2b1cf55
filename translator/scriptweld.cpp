// The five exported functions of the translator library over its one translator.

#include "translator/scriptweld.h"

#include <exception>
#include <mutex>

#include "translator/comment_filter.h"
#include "translator/compile_driver.h"

#define SCRIPTWELD_EXPORT __attribute__((visibility("default")))

namespace {

// The translator keeps one state; the lock makes concurrent callers wait instead of sharing it.
std::mutex g_lock;

translator::CompileDriver& Driver() {
    static translator::CompileDriver driver;
    return driver;
}

} // namespace

SCRIPTWELD_EXPORT int KWSyntaxCompile(const KWsyntax_InParam& in, KWsyntax_OutParam& out) {
    std::lock_guard lock(g_lock);
    try {
        return Driver().compile(in, out);
    } catch (const std::exception&) {
        // Out of memory: reported as a run with an error, never as success.
        out.m_vecErrors.push_back(translator::CompileError{translator::kErrMissingToken, "out of memory", 0});
        return static_cast<int>(out.m_vecErrors.size());
    }
}

SCRIPTWELD_EXPORT int KWPolicyEditCompile(const KWPolicyEditCompile_InParam&, KWPolicyEditCompile_OutParam&) {
    return 0;
}

SCRIPTWELD_EXPORT bool bGetIndicatorType(const KWsyntax_InParam& in, const std::string& name,
                                         std::string& text) {
    std::lock_guard lock(g_lock);
    try {
        return Driver().indicatorType(in, name, text);
    } catch (const std::exception&) {
        return false;
    }
}

SCRIPTWELD_EXPORT int filteredCommentScript(const std::string& script, std::string& result) {
    translator::filterComment(script, result);
    return 0;
}

SCRIPTWELD_EXPORT void Formula_setDebugMode(bool debug) {
    std::lock_guard lock(g_lock);
    Driver().setDebugMode(debug);
}
