/*
 * Runs mail servers as child Python processes and lets tests watch them through files. A sink's
 * constructor starts its script through SinkProcess::Start, which waits for a port file; tests
 * then connect to Port() and poll the mail files or the log. Check started first, since a child
 * that fails to come up is reported there and not by an exception. Certificates come from the
 * openssl tool, and destructors end the child and remove the certificate folder.
 */
#include "smtp_sinks.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/protected_secret.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace sinks {
namespace {

// Debian's interpreter: it holds Debian's aiosmtpd, whatever else is first on the path.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kOpenssl = "/usr/bin/openssl";

// A file that is missing or cannot be opened reads as empty text, so Log() gives no lines before
// the child has made its log.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ScriptPath(const char* name) {
    return std::string(SUITE_SOURCE_DIR) + "/messagecentre/tests/" + name;
}

} // namespace

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Certificate MakeCertificate(const std::string& folder, const std::string& name,
                            const std::string& subjectAltName) {
    fs::create_directories(folder);
    Certificate made{folder + "/" + name + ".crt", folder + "/" + name + ".key"};
    const int result = platform::RunProgramAndWait(
        kOpenssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-days", "2", "-subj", "/CN=" + name, "-addext", "subjectAltName=" + subjectAltName,
                   "-keyout", made.keyFile, "-out", made.certFile});
    if (result != 0) return {};
    return made;
}

CertificateFolder::CertificateFolder(const std::string& prefix)
    : folder_((fs::temp_directory_path() / (prefix + std::to_string(getpid()))).string()) {
    foundation::ProtectedSecret_SetKeyFolder(folder_ + "/keys");
}

CertificateFolder::~CertificateFolder() {
    foundation::ProtectedSecret_SetKeyFolder("");
    std::error_code ec;
    // The error code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(folder_, ec);
}

Certificate CertificateFolder::Make(const std::string& name, const std::string& subjectAltName) const {
    return MakeCertificate(folder_, name, subjectAltName);
}

SinkProcess::~SinkProcess() {
    // There is no child, or Start has already collected it: kill with 0 or -1 would signal a whole
    // group of processes or nearly all of them.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    platform::WaitProgram(pid_);
}

bool SinkProcess::Start(const std::string& script, std::vector<std::string> args, const std::string& folder) {
    // The folder must hold no port file from an earlier sink, since its mere presence ends the
    // wait below.
    const std::string portFile = folder + "/port";
    args.insert(args.begin(), script);
    args.push_back("--port-file");
    args.push_back(portFile);
    pid_ = platform::StartProgram(kPython, args);
    if (pid_ <= 0) return false;
    int exitCode = 0;
    bool exited = false;
    const bool ready = WaitFor([&] {
        // The file is written whole, after the port listens.
        if (fs::exists(portFile)) return true;
        // A look without waiting: a script that dies at startup ends the wait at once instead of
        // using up the timeout.
        exited = platform::WaitProgramFor(pid_, 0, exitCode);
        return exited;
    });
    // The child has been collected, so its id may be reused and the destructor must not signal it.
    // After a timeout pid_ stays, and the destructor ends the child.
    if (exited) pid_ = -1;
    if (!ready || exited) return false;
    port_ = std::stoi(ReadWhole(portFile));
    return port_ > 0;
}

AiosmtpdSink::AiosmtpdSink(const std::string& folder, const Certificate& certificate, const std::string& user,
                           const std::string& password)
    : outDir_(folder + "/mails") {
    fs::create_directories(outDir_);
    started = Start(ScriptPath("aiosmtpd_sink.py"),
                    {"--cert", certificate.certFile, "--key", certificate.keyFile, "--user", user,
                     "--password", password, "--out-dir", outDir_},
                    folder);
}

bool AiosmtpdSink::Took(std::size_t count) const {
    // Each mail is written whole under the next number.
    return count == 0 || fs::exists(outDir_ + "/mail-" + std::to_string(count) + ".json");
}

std::vector<std::string> AiosmtpdSink::Mails() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(outDir_))
        if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
    // mail-1.json, mail-2.json, ... in the order taken.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // Shorter names first gives number order: mail-2.json comes before mail-10.json, which
        // plain text order would reverse.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::vector<std::string> mails;
    for (const std::string& name : names)
        mails.push_back(ReadWhole(outDir_ + "/" + name));
    return mails;
}

ScriptedSink::ScriptedSink(const std::string& folder, const Certificate& certificate,
                           const std::string& scriptJson)
    : log_(folder + "/sink.log") {
    fs::create_directories(folder);
    const std::string script = folder + "/script.json";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the child starts.
    std::ofstream(script, std::ios::binary) << scriptJson;
    started = Start(
        ScriptPath("scripted_sink.py"),
        {"--script", script, "--cert", certificate.certFile, "--key", certificate.keyFile, "--log", log_},
        folder);
}

std::vector<std::string> ScriptedSink::Log() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadWhole(log_));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool ScriptedSink::WaitClosed(int count) const {
    return WaitFor([&] {
        const auto lines = Log();
        // Counts all closings since the log began, so a test waiting for a second connection to
        // end passes 2, not 1.
        return std::count(lines.begin(), lines.end(), "<closed>") >= count;
    });
}

} // namespace sinks
