#pragma once

// Where a test finds the sources, the built program folder and the programs it starts. Only
// one file knows the folders, so the objects of every test are the same in a clone in any
// folder and the compiler cache of one clone serves the next. Tests are compiled with this
// header (suite_test, suite_program_path).

namespace suite_testing {

const char* SourceDir();
const char* OutDir();
// A file of the build tree, by its path below the tree's top.
const char* BuildPath(const char* relative);

} // namespace suite_testing

#define SUITE_SOURCE_DIR (::suite_testing::SourceDir())
#define SUITE_OUT_DIR (::suite_testing::OutDir())
