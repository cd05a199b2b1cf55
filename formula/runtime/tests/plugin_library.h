#pragma once

// A bare host for the plug-in tests: loads a formula plug-in by path, looks up the seven exports
// and lists the dynamic symbols the file defines.

#include <dlfcn.h>
#include <elf.h>

#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "formula/runtime/plugin_interface.h"
#include "platform/shell_command.h"

// Output of a command line and its exit code.
inline std::string PluginTest_Run(const std::string& commandLine, int* exitCode = nullptr) {
    std::string output;
    auto command = platform::ShellCommand::Start(commandLine + " 2>&1");
    if (!command) return output;
    char buffer[4096];
    for (std::ptrdiff_t n; (n = command->Read(buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    const int code = command->Close();
    if (exitCode) *exitCode = code;
    return output;
}

// Names of the dynamic symbols a shared object defines (nm -D --defined-only).
inline std::set<std::string> PluginTest_DefinedSymbols(const std::string& path) {
    std::set<std::string> names;
    std::istringstream lines(PluginTest_Run("nm -D --defined-only " + platform::ShellQuote(path)));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name) names.insert(name);
    }
    return names;
}

// Whether a 64-bit shared object has a thread-local segment; nothing when it cannot be read.
// Such a segment in a loaded library is dynamic TLS, whose blocks gcc 12's address sanitizer
// misreads, so that its leak check crashes at the host's exit.
inline std::optional<bool> PluginTest_HasThreadLocalSegment(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phentsize != sizeof(Elf64_Phdr))
        return std::nullopt;
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return std::nullopt;
        if (segment.p_type == PT_TLS) return true;
    }
    return false;
}

inline const std::set<std::string>& PluginTest_SevenExports() {
    static const std::set<std::string> names(std::begin(kFormulaExportNames), std::end(kFormulaExportNames));
    return names;
}

class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) {
            error_ = dlerror();
            return;
        }
        create = Find<CreateFormulaFn>("CreateFormula");
        destroy = Find<DeleteFormulaFn>("DeleteFormula");
        bind = Find<BindDataFn>("BindData");
        execute = Find<ExecuteFn>("Execute");
        unbind = Find<UnBindDataFn>("UnBindData");
        clear = Find<FormulaClearFn>("FormulaClear");
        setVar = Find<SetFormlaVarFn>("SetFormlaVar");
    }
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool Loaded() const {
        return handle_ && create && destroy && bind && execute && unbind && clear && setVar;
    }
    const std::string& Error() const { return error_; }

    CreateFormulaFn create = nullptr;
    DeleteFormulaFn destroy = nullptr;
    BindDataFn bind = nullptr;
    ExecuteFn execute = nullptr;
    UnBindDataFn unbind = nullptr;
    FormulaClearFn clear = nullptr;
    SetFormlaVarFn setVar = nullptr;

private:
    template <class Fn> Fn Find(const char* name) {
        Fn fn = reinterpret_cast<Fn>(dlsym(handle_.get(), name));
        if (!fn) error_ += std::string("missing ") + name + "; ";
        return fn;
    }
    struct Closer {
        void operator()(void* handle) const { dlclose(handle); }
    };
    std::unique_ptr<void, Closer> handle_;
    std::string error_;
};

// A formula made by a plug-in, with its main data source bound; deleted through the plug-in.
class PluginFormula {
public:
    PluginFormula(PluginLibrary& library, FormulaHostContext* context)
        : library_(library), formula_(library.create(context)) {
        DataSourceRecord source;
        source.code = "rb1705";
        source.priceSource = 3;
        main_ = library_.bind(&source, formula_);
    }
    ~PluginFormula() { library_.destroy(formula_); }
    PluginFormula(const PluginFormula&) = delete;
    PluginFormula& operator=(const PluginFormula&) = delete;

    FormulaBase& formula() { return *formula_; }
    DataSourceRecord& main() { return *main_; }
    const std::vector<PlotPoint>& Output(const std::string& name) {
        return formula_->time_Value_type_map[name];
    }

    // A new bar as a host appends it, then a pass.
    void AddBar(const BarRecord& bar) {
        main_->bars.push_back(bar);
        main_->newBar = 1;
        main_->latest = bar;
        main_->livePrice = bar.close;
        library_.execute(formula_);
    }
    // The last bar changed by a tick, then a pass.
    void UpdateLastBar(const BarRecord& bar) {
        main_->bars.back() = bar;
        main_->newBar = 0;
        main_->latest = bar;
        library_.execute(formula_);
    }
    void SetParameters(std::initializer_list<double> values) {
        formula_->m_paramValues.clear();
        for (double value : values)
            library_.setVar(formula_, value);
    }

private:
    PluginLibrary& library_;
    FormulaBase* formula_;
    DataSourceRecord* main_;
};
