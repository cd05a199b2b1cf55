// A host program for tests, run from a temporary install tree: it loads Quoteport.so from its
// own folder as the terminal does, follows the commands that the test appends to commands.txt
// beside it and writes what happens to events.txt, one line each. It also holds the loopback
// CTP front (the API library is shared with the module) and drives the stand-in spapidll.so.
//
// Ticks are read by byte offset, so the events show the record as another module sees it.

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "brokerapi/ctp_md/loopback_md_front.h"
#include "platform/loaded_library.h"
#include "brokerapi/spapidll/spapidll_control.h"
#include "platform/program_dir.h"
#include "quoteport/hq_api.h"
#include "quoteport/tests/adapter_test_support.h"

namespace {

// Ticks and statuses can come from the module's own threads while main's loop reports a command,
// so one lock keeps each line whole.
std::mutex g_eventLock;

// The stream is a temporary that closes at the end of its statement, while the lock is still held,
// so a line is in the file before the next writer opens it and before the caller goes on.
void Event(const std::string& line) {
    std::lock_guard guard(g_eventLock);
    std::ofstream(platform::ProgramDir() + "events.txt", std::ios::app) << line << "\n";
}

// The copy is needed because offsets such as 21 and 37 are not aligned for a double. The caller
// must keep offset plus sizeof(T) inside the record.
template <class T> T At(const unsigned char* bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// Stops at ten bytes, so a field filled to its end with no terminator does not run into the next
// one: the code starts at 1 and the exchange at 11.
std::string TextAt(const unsigned char* bytes, std::size_t offset) {
    const char* text = reinterpret_cast<const char*>(bytes + offset);
    return std::string(text, strnlen(text, 10));
}

void OnTick(const TickRecord* tick) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(tick);
    std::ostringstream line;
    // 17 significant digits bring any double back exactly. The default of 6 would print a time
    // such as 1512093600.25 as 1.51209e+09.
    line.precision(17);
    // The offsets are written out instead of taken from the members, so a shifted layout shows up
    // as wrong values. The record has no padding: the 4-byte integer at 445 is followed directly
    // by the double at 449.
    line << "tick size=" << sizeof(*tick) << " code=" << TextAt(bytes, 1) << " exchange=" << TextAt(bytes, 11)
         << " time=" << At<double>(bytes, 21) << " last=" << At<double>(bytes, 37)
         << " bid=" << At<double>(bytes, 77) << " ask=" << At<double>(bytes, 237)
         << " preOpenInterest=" << At<std::int32_t>(bytes, 445) << " turnover=" << At<double>(bytes, 449);
    Event(line.str());
}

void OnStatus(const std::int32_t* code) {
    Event("status " + std::to_string(*code));
}

// main fills all six pointers or ends with 3, so Host calls them without checks.
struct Exports {
    Hq_InitFunc init = nullptr;
    Hq_DeleteFunc remove = nullptr;
    Hq_SetDataFunFunc setData = nullptr;
    Hq_SetMsgFunFunc setMsg = nullptr;
    Hq_Sub_CodeFunc sub = nullptr;
    Hq_UnSub_CodeFunc unsub = nullptr;
};

// Runs one command at a time and keeps the front and the kit's query function between commands.
// The order matters: "front-list" needs an earlier "front", and "sp-subscribed" needs an "sp" that
// answered "sp-ready".
class Host {
public:
    explicit Host(const Exports& hq) : hq_(hq) {}

    // False for "quit".
    bool Run(const std::string& line) {
        // Words are split at white space. A missing one leaves its string empty or its port 0, and
        // the command still runs.
        std::istringstream in(line);
        std::string command;
        in >> command;
        // Nothing is stopped here, so a test that wants an orderly end sends "delete" first.
        if (command == "quit") return false;
        if (command == "init") {
            std::string host;
            int port = 0;
            in >> host >> port;
            // The line is written after the call returns, so status lines from the module may
            // stand before it.
            Event("init " + std::to_string(hq_.init(&OnTick, &OnStatus, host.c_str(), port)));
        } else if (command == "sub" || command == "unsub") {
            std::string code;
            in >> code;
            // The result is written as a digit: an accepted "sub rb1710" gives "sub rb1710 1", a
            // refused one ends in 0.
            const bool done = command == "sub" ? hq_.sub(code.c_str()) : hq_.unsub(code.c_str());
            Event(command + " " + code + " " + std::to_string(done));
        } else if (command == "delete") {
            hq_.remove();
            Event("deleted");
        } else if (command == "threads") {
            Event("threads " + std::to_string(quoteport::test::ThreadCount()));
        } else if (command == "front") {
            std::string address, broker, user, password;
            in >> address >> broker >> user >> password;
            // The new front is built before the old one is destroyed, so for a moment a second
            // "front" command has both alive.
            front_ = std::make_unique<ctpmd::LoopbackMdFront>(address);
            front_->SetAccount(broker, user, password);
        } else if (command == "front-list") {
            std::string list;
            for (const std::string& code : front_->SubscribedInstruments())
                list += (list.empty() ? "" : ",") + code;
            Event("front-list " + list);
        } else if (command == "sp") {
            SetUpKit(in);
        } else if (command == "sp-subscribed") {
            std::string code;
            in >> code;
            Event("sp-subscribed " + code + " " + std::to_string(kitIsSubscribed_(code.c_str())));
        } else {
            // An empty line ends up here too, as "unknown " with no name.
            Event("unknown " + command);
        }
        return true;
    }

private:
    // The kit the adapter will load, with one futures and one other product of one instrument.
    void SetUpKit(std::istream& in) {
        std::string host, user, password;
        int port = 0;
        in >> host >> port >> user >> password;
        // This must be the file the adapter loads: the account and lists set here have to land in
        // the library it will call.
        const LoadedLibrary* kit = LoadedLibrary::Load(platform::ProgramDir() + "spapidll.so");
        SPSIM_SetAccountFunc setAccount = nullptr;
        SPSIM_AddInstrumentFunc addInstrument = nullptr;
        SPSIM_AddProductFunc addProduct = nullptr;
        // The chain stops at the first failure, so nothing is bound through a null kit. The
        // subscription query goes into a member because later commands use it.
        if (!kit || !kit->Bind("SPSIM_SetAccount", setAccount) ||
            !kit->Bind("SPSIM_AddInstrument", addInstrument) || !kit->Bind("SPSIM_AddProduct", addProduct) ||
            !kit->Bind("SPSIM_IsSubscribed", kitIsSubscribed_)) {
            Event("sp-failed");
            return;
        }
        setAccount(host.c_str(), port, user.c_str(), password.c_str());
        addInstrument("HKFE", "HSI");
        addProduct("HSIZ7", kSpProductTypeFutures, "HSI");
        // Type 2 shares the instrument with the future, so only the product type can tell the two
        // apart.
        addProduct("HHIOPT", 2, "HSI");
        Event("sp-ready");
    }

    Exports hq_;
    std::unique_ptr<ctpmd::LoopbackMdFront> front_;
    SPSIM_IsSubscribedFunc kitIsSubscribed_ = nullptr;
};

} // namespace

// argv[1]: the test's process id; the host ends when that process is gone.
int main(int argc, char** argv) {
    // Without an argument the path stays empty, the check in the loop is skipped and only "quit"
    // ends the host.
    const std::string parent = argc > 1 ? std::string("/proc/") + argv[1] : std::string();
    const std::string folder = platform::ProgramDir();
    const LoadedLibrary* module = LoadedLibrary::Load(folder + "Quoteport.so");
    if (!module) {
        Event("load-failed " + LoadedLibrary::LastError());
        return 2;
    }
    Exports hq;
    if (!module->Bind("Hq_Init", hq.init) || !module->Bind("Hq_Delete", hq.remove) ||
        !module->Bind("Hq_SetDataFun", hq.setData) || !module->Bind("Hq_SetMsgFun", hq.setMsg) ||
        !module->Bind("Hq_Sub_Code", hq.sub) || !module->Bind("Hq_UnSub_Code", hq.unsub)) {
        Event("export-missing");
        return 3;
    }
    Event("loaded");

    Host host(hq);
    // Starting at 0 means that commands written before the module was loaded are run as well.
    std::size_t done = 0; // bytes of commands.txt already run
    for (;;) {
        // Opened anew on each pass, so an earlier end of file does not stick. While the file does
        // not exist, the reads fail and the loop just sleeps.
        std::ifstream commands(folder + "commands.txt", std::ios::binary);
        commands.seekg(static_cast<std::streamoff>(done));
        std::string line;
        // End of file during a read means that the line has no newline yet. It is neither run nor
        // counted, so the next pass reads it again in full.
        while (std::getline(commands, line) && !commands.eof()) {
            // The extra 1 is the newline: "sub rb1710" has 10 characters and moves the position by
            // 11. Binary mode keeps this count equal to the bytes in the file.
            done += line.size() + 1;
            if (!host.Run(line)) return 0;
        }
        if (!parent.empty() && !std::filesystem::exists(parent)) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
