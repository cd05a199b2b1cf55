/*
 * Checks which pipe ends a started program inherits and how ownership of the descriptors moves.
 * The probe program tests or writes to a descriptor given by its number, which stays the same in
 * the child.
 */
#include "platform/pipe.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fd_io.h"
#include "platform/process.h"

namespace platform {
namespace {

const std::string kProbe = PLATFORM_PROBE;

TEST(Pipe, OnlyTheWriteEndPassesToAStartedProgram) {
    std::optional<Pipe> pipe = Pipe::Create();
    ASSERT_TRUE(pipe);
    const std::string writeFd = std::to_string(pipe->WriteFd());
    const std::string readFd = std::to_string(pipe->ReadFd());

    // Not inherited before it is asked for.
    EXPECT_EQ(RunProgramAndWait(kProbe, {"isopen", writeFd}), 1);
    pipe->InheritWriteEnd();
    EXPECT_EQ(RunProgramAndWait(kProbe, {"isopen", writeFd}), 0);
    EXPECT_EQ(RunProgramAndWait(kProbe, {"isopen", readFd}), 1);

    EXPECT_EQ(RunProgramAndWait(kProbe, {"write", writeFd, "hello"}), 0);
    // Must come before the read below: it asks for 16 bytes, gets 5, and would wait for more as
    // long as a write end is open.
    pipe->CloseWrite();
    EXPECT_EQ(pipe->WriteFd(), -1);
    char buffer[16] = {};
    EXPECT_EQ(FdReadFull(pipe->ReadFd(), buffer, sizeof buffer), 5); // ends: no writer left
    EXPECT_STREQ(buffer, "hello");
}

TEST(Pipe, MoveHandsOverTheEnds) {
    std::optional<Pipe> first = Pipe::Create();
    ASSERT_TRUE(first);
    const int readFd = first->ReadFd();
    Pipe second = std::move(*first);
    // The emptied object gives -1, so each descriptor has one owner.
    EXPECT_EQ(first->ReadFd(), -1);
    EXPECT_EQ(second.ReadFd(), readFd);
    EXPECT_EQ(FdWrite(second.WriteFd(), "x", 1), 1);
    // The descriptor now belongs to the test, which closes it itself.
    int released = second.ReleaseRead();
    EXPECT_EQ(released, readFd);
    char c = 0;
    EXPECT_EQ(read(released, &c, 1), 1);
    close(released);
}

} // namespace
} // namespace platform
