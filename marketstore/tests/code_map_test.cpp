// The code map against a std::map over the same random inserts, finds and erases: codes short
// enough for its index and longer ones, codes that differ only in a trailing zero byte, and
// values that must stay where they are while the index grows and is rebuilt.

#include "marketstore/code_hash.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

TEST(CodeMapTest, AgreesWithAnOrderedMapOverRandomChanges) {
    std::mt19937 random(20240410);
    std::vector<std::string> codes;
    for (int i = 0; i < 600; ++i)
        codes.push_back("rb" + std::to_string(1000 + i)); // short
    for (int i = 0; i < 40; ++i)
        codes.push_back("averyveryverylongcode" + std::to_string(i)); // 23+
    codes.push_back("");
    codes.push_back(std::string("ab\0", 3));
    codes.push_back("ab");
    codes.push_back("123456789012345");  // 15 bytes: the longest in the index
    codes.push_back("1234567890123456"); // 16 bytes: looked up in the map

    marketstore::CodeMap<int> map;
    std::map<std::string, int> expected;
    std::map<std::string, const int*> addresses;
    for (int step = 0; step < 20000; ++step) {
        const std::string& code = codes[random() % codes.size()];
        const int action = static_cast<int>(random() % 10);
        if (action < 5) {
            int& value = map[code];
            if (const auto it = addresses.find(code); it != addresses.end()) {
                ASSERT_EQ(&value, it->second) << "a value moved: " << code;
            }
            value = step;
            expected[code] = step;
            addresses[code] = &value;
        } else if (action < 8) {
            const int* found = map.Find(code);
            const auto it = expected.find(code);
            ASSERT_EQ(found != nullptr, it != expected.end()) << code;
            if (found != nullptr) {
                ASSERT_EQ(*found, it->second) << code;
            }
        } else {
            ASSERT_EQ(map.Erase(code), expected.erase(code) == 1) << code;
            addresses.erase(code);
        }
        if (step == 15000) {
            map.Clear();
            expected.clear();
            addresses.clear();
        }
    }
    ASSERT_EQ(map.Size(), expected.size());
    for (const auto& [code, value] : expected) {
        const int* found = map.Find(code);
        ASSERT_NE(found, nullptr) << code;
        EXPECT_EQ(*found, value) << code;
    }
    std::size_t visited = 0;
    for (const auto& [code, value] : map) {
        EXPECT_EQ(expected.at(code), value);
        ++visited;
    }
    EXPECT_EQ(visited, expected.size());
}

} // namespace
