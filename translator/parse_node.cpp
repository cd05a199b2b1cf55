/*
 * Implements the ownership and creation of parse-tree nodes; a chain of siblings is released step
 * by step, while children and sub-nodes go through ordinary recursion.
 */
#include "translator/parse_node.h"

#include <cstdio>
#include <new>

namespace translator {

ParseNode::~ParseNode() {
    // Each step takes the link out of a node before that node is deleted, so its own destructor
    // finds no chain to follow.
    std::unique_ptr<ParseNode> rest = std::move(next);
    while (rest)
        rest = std::move(rest->next);
}

bool ParseNode::appendChild(std::unique_ptr<ParseNode> child) {
    for (std::unique_ptr<ParseNode>& link : children) {
        if (!link) {
            link = std::move(child);
            return true;
        }
    }
    return false;
}

// Counts filled links over the whole array, so gaps between children do no harm.
std::size_t ParseNode::childCount() const {
    std::size_t count = 0;
    for (const std::unique_ptr<ParseNode>& link : children)
        count += link ? 1 : 0;
    return count;
}

namespace {

std::unique_ptr<ParseNode> NewNode(int32_t nodeClass, int32_t code, int32_t line) {
    try {
        return std::make_unique<ParseNode>(nodeClass, code, line);
    } catch (const std::bad_alloc&) {
        std::printf("Out of memory error at line %d\n", line);
        return nullptr;
    }
}

} // namespace

std::unique_ptr<ParseNode> newStatementNode(int32_t code, int32_t line) {
    return NewNode(kStatementNode, code, line);
}

std::unique_ptr<ParseNode> newValueNode(int32_t code, int32_t line) {
    return NewNode(kValueNode, code, line);
}

} // namespace translator
