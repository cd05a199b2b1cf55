/*
 * Checks the parse tree's nodes: what a new one holds, how many children it takes, and that
 * letting go of the first node of a very long chain releases the rest.
 */
#include <gtest/gtest.h>

#include <memory>

#include "translator/parse_node.h"

using namespace translator;

namespace {

TEST(TranslatorParseNode, StartsEmpty) {
    const auto node = newStatementNode(3, 12);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->nodeClass, kStatementNode);
    EXPECT_EQ(node->code, 3);
    EXPECT_EQ(node->line, 12);
    EXPECT_EQ(node->childCount(), 0u);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(node->sub, nullptr);
    EXPECT_TRUE(node->name.empty() && node->typeWord.empty() && node->codeText.empty() &&
                node->valueText.empty());
    EXPECT_EQ(newValueNode(5, 1)->nodeClass, kValueNode);
}

TEST(TranslatorParseNode, RefusesTheThirtyFirstChild) {
    auto call = newValueNode(5, 1);
    for (std::size_t i = 0; i < kNodeChildren; ++i)
        EXPECT_TRUE(call->appendChild(newValueNode(1, 1)));
    // The loop has filled the node, so this append must be refused and the count must stay put.
    EXPECT_FALSE(call->appendChild(newValueNode(1, 1)));
    EXPECT_EQ(call->childCount(), kNodeChildren);
}

TEST(TranslatorParseNode, ReleasesALongChainWithoutRecursion) {
    // A chain this long would exhaust the stack if each node freed its successor recursively.
    auto first = newStatementNode(10, 1);
    // A raw pointer follows the tail, since each new node is owned by its predecessor's `next`.
    ParseNode* last = first.get();
    for (int i = 0; i < 1000000; ++i) {
        last->next = newStatementNode(10, 1);
        last = last->next.get();
    }
    first->appendChild(newValueNode(1, 1));
    first->sub = newValueNode(1, 1);
    // Getting past this line is the check.
    first.reset();
    SUCCEED();
}

} // namespace
