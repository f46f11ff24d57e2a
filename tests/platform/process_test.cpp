/*
 * Tests environment lookup, the running program's path, extension replacement and launching the
 * command interpreter named by SHELL. ScopedVariable sets or unsets a variable for one block and
 * restores the earlier state in its destructor. Nested blocks therefore leave the environment as
 * they found it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/dos_environment.h"
#include "platform/dos_process.h"
#include "platform/program_path.h"
#include "test_support.h"

using namespace platform;

namespace {

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. A
    // null value unsets the variable instead.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadValue_ = old != nullptr;
        if (old) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable() {
        if (hadValue_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool hadValue_ = false;
};

}  // namespace

TEST(Environment, MissingVariableIsAbsent) {
    ScopedVariable unset("VEXO_TEST_UNSET", nullptr);
    ScopedVariable set("VEXO_TEST_SET", "A220 I5");
    std::string value = "stale";
    // A missing variable also clears the output string, and the pointer form returns null.
    EXPECT_FALSE(DosGetEnvironment("VEXO_TEST_UNSET", value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(DosGetEnvironment("VEXO_TEST_UNSET"), nullptr);
    EXPECT_TRUE(DosGetEnvironment("VEXO_TEST_SET", value));
    EXPECT_EQ(value, "A220 I5");
}

TEST(ProgramPath, PointsAtTheRunningProgram) {
    std::string path = GetProgramPath("fallback");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(access(path.c_str(), X_OK), 0);
    // The program directory is the path up to its last slash, without the slash itself.
    EXPECT_EQ(GetProgramDirectory() + "/", path.substr(0, path.rfind('/') + 1));
}

TEST(ProgramPath, ReplaceExtension) {
    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"/opt/vexo/vexo", "/opt/vexo/vexo.CFG"},
        {"/opt/vexo.d/vexo", "/opt/vexo.d/vexo.CFG"},
        {"/opt/vexo/vexo.bin", "/opt/vexo/vexo.CFG"},
        {"/home/x/.vexo", "/home/x/.vexo.CFG"},
    };
    // Only a dot in the last component counts as an extension. A directory's dot and the leading
    // dot of a hidden name are kept, and "CFG" is appended.
    for (const Case& c : cases) EXPECT_EQ(ReplaceExtension(c.path, "CFG"), c.want) << c.path;
}

TEST(CommandInterpreter, RunsShellWithoutParsingIt) {
    std::string directory = MakeTempDirectory();
    std::string marker = directory + "/marker";
    {
        ScopedVariable shell("SHELL", "/bin/true");
        // The interpreter's exit status is returned: 0 for /bin/true, 1 for /bin/false.
        EXPECT_EQ(RunCommandInterpreter(), 0);
    }
    {
        ScopedVariable shell("SHELL", "/bin/false");
        EXPECT_EQ(RunCommandInterpreter(), 1);
    }
    {
        // A variable holding a command line is one program name, not a command.
        std::string injected = "/bin/true; touch " + marker;
        ScopedVariable shell("SHELL", injected.c_str());
        // The whole value is taken as one program path and never run through a shell. It fails
        // with -1 and the marker file is never created.
        EXPECT_EQ(RunCommandInterpreter(), -1);
        EXPECT_NE(access(marker.c_str(), F_OK), 0);
    }
    {
        ScopedVariable shell("SHELL", "");
        // An empty SHELL falls back to /bin/sh.
        EXPECT_STREQ(CommandInterpreterPath(), "/bin/sh");
    }
    rmdir(directory.c_str());
}
