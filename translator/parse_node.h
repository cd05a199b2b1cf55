#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The parse-tree node that the parser fills: statements and declarations (class 0) and values
// (class 1). A node owns its children, its sub-node and the rest of its chain, so releasing the
// first node of a chain releases the whole tree.

namespace translator {

inline constexpr std::size_t kNodeChildren = 30;
inline constexpr int32_t kStatementNode = 0;
inline constexpr int32_t kValueNode = 1;

struct ParseNode {
    ParseNode(int32_t nodeClass, int32_t nodeCode, int32_t nodeLine)
        : line(nodeLine), nodeClass(nodeClass), code(nodeCode) {}
    // Frees the chain of next links in a loop, so a long statement list cannot exhaust the stack.
    ~ParseNode();
    ParseNode(const ParseNode&) = delete;
    ParseNode& operator=(const ParseNode&) = delete;

    // Appends a child in the first free link; false (and the child dropped) when all 30 are taken.
    bool appendChild(std::unique_ptr<ParseNode> child);
    std::size_t childCount() const;

    std::array<std::unique_ptr<ParseNode>, kNodeChildren> children;
    std::unique_ptr<ParseNode> next;
    int32_t line = 0;
    int32_t nodeClass = kStatementNode;
    int32_t code = 0;
    std::string name;               // a declared name, a name, a call's name, an assignment's target
    std::string typeWord;           // a declaration's type word as written
    std::unique_ptr<ParseNode> sub; // a declaration's initial value
    std::string codeText;           // the C++ produced for the node
    std::string valueText; // non-empty: the expression, with codeText holding statements to run first
    // Value nodes.
    int32_t token = 0;   // the operator's token
    double number = 0.0; // a number literal's value
    int32_t typeCode = 0;
    // Statement nodes.
    int32_t indentDepth = 0;
    int32_t braceDepth = 0;
};

// New nodes with every link empty. When memory runs out, "Out of memory error at line %d\n" goes
// to the standard output and the result is null.
std::unique_ptr<ParseNode> newStatementNode(int32_t code, int32_t line);
std::unique_ptr<ParseNode> newValueNode(int32_t code, int32_t line);

} // namespace translator
