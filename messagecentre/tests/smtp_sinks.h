#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// SMTP peers on 127.0.0.1 for the mail sender's tests, each a Python process of its own that
// this side starts and ends: aiosmtpd (a real server) and a scripted peer (scripted_sink.py).
namespace sinks {

// Waits for `done`, checking it again every few milliseconds, at most `timeout`.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A certificate and its key made for the test with the openssl tool, for a name or address
// ("IP:127.0.0.1", "DNS:mail.invalid"); self-signed, so its own file is the trust to give.
struct Certificate {
    std::string certFile;
    std::string keyFile;
};
Certificate MakeCertificate(const std::string& folder, const std::string& name,
                            const std::string& subjectAltName);

// A test suite's own folder of certificates below the temporary folder, which also holds the
// folder of the protected secrets' key while it lives; both are gone when it ends.
class CertificateFolder {
public:
    explicit CertificateFolder(const std::string& prefix);
    ~CertificateFolder();
    CertificateFolder(const CertificateFolder&) = delete;
    CertificateFolder& operator=(const CertificateFolder&) = delete;

    Certificate Make(const std::string& name, const std::string& subjectAltName) const;

private:
    std::string folder_;
};

class SinkProcess {
public:
    SinkProcess() = default;
    ~SinkProcess();
    SinkProcess(const SinkProcess&) = delete;
    SinkProcess& operator=(const SinkProcess&) = delete;

    int Port() const { return port_; }

protected:
    // Starts the script with `args` and waits until it has written the port it listens on.
    bool Start(const std::string& script, std::vector<std::string> args, const std::string& folder);

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// aiosmtpd requiring STARTTLS and AUTH LOGIN as `user`; every mail it takes is a JSON file.
class AiosmtpdSink : public SinkProcess {
public:
    AiosmtpdSink(const std::string& folder, const Certificate& certificate, const std::string& user,
                 const std::string& password);
    bool started = false;
    // The JSON texts of the mails taken so far, in order.
    std::vector<std::string> Mails() const;
    // Whether it took `count` mails: one look for the file of the last, cheap enough to ask
    // between two events.
    bool Took(std::size_t count) const;

private:
    std::string outDir_;
};

// The scripted peer: `scriptJson` overrides its default replies.
class ScriptedSink : public SinkProcess {
public:
    ScriptedSink(const std::string& folder, const Certificate& certificate, const std::string& scriptJson);
    bool started = false;
    // Every line of its log so far.
    std::vector<std::string> Log() const;
    // Waits until the log holds `count` "<closed>" lines (the connections have ended).
    bool WaitClosed(int count = 1) const;

private:
    std::string log_;
};

} // namespace sinks
