/*
 * Checks how data files are found from a program's directory. FindDataFileFrom tries a data folder
 * beside the program, then share/vexo beside its parent, and returns the full path or an empty
 * string. The fixture builds both layouts under a fresh temporary root, and DataDirectories is
 * checked on its own for programs near the filesystem root.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "platform/program_path.h"
#include "test_support.h"

using namespace platform;

namespace {

// The contents do not matter; the lookup only needs a regular file to exist.
void WriteFile(const std::string& path) { std::ofstream(path, std::ios::binary) << "text"; }

// One tree holding both layouts: a build tree (build/vexo, build/data/) and
// an installed one (usr/bin/vexo, usr/share/vexo/).
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = MakeTempDirectory();
        ASSERT_FALSE(root.empty());
        for (const char* directory : {"/build", "/build/data", "/usr", "/usr/bin", "/usr/share", "/usr/share/vexo"})
            ASSERT_EQ(mkdir((root + directory).c_str(), 0755), 0);
        WriteFile(root + "/build/data/QZ_ENG.TXT");
        WriteFile(root + "/usr/share/vexo/QZ_ENG.TXT");
        WriteFile(root + "/usr/share/vexo/demo.qzm");
        WriteFile(root + "/usr/share/secret");
        // A directory is not a data file.
        ASSERT_EQ(mkdir((root + "/usr/share/vexo/QZ_FR.TXT").c_str(), 0755), 0);
    }
    // Removes the whole temporary tree, including the directory made to look like a data file.
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
    std::string root;
};

}  // namespace

TEST_F(DataFiles, FoundBesideTheProgramFirstThenInShare) {
    struct Case {
        const char* programDirectory;
        const char* name;
        const char* want;  // relative to root, "" for not found
    } cases[] = {
        {"/build", "QZ_ENG.TXT", "/build/data/QZ_ENG.TXT"},
        {"/build", "demo.qzm", ""},
        {"/usr/bin", "QZ_ENG.TXT", "/usr/share/vexo/QZ_ENG.TXT"},
        {"/usr/bin", "demo.qzm", "/usr/share/vexo/demo.qzm"},
        {"/usr/bin", "QZ_FR.TXT", ""},
        {"/usr/bin", "missing.txt", ""},
        {"/usr/bin", "", ""},
        {"/usr/bin", "../secret", ""},
        {"/usr/bin", "help/../../secret", ""},
    };
    for (const Case& c : cases) {
        // An empty want means the lookup must return an empty string, as it does for missing
        // names, directories and names that climb out of the data directory.
        std::string want = *c.want ? root + c.want : std::string();
        EXPECT_EQ(FindDataFileFrom(root + c.programDirectory, c.name), want) << c.programDirectory << " " << c.name;
    }
    EXPECT_EQ(FindDataFileFrom(root + "/usr/bin", root + "/usr/share/vexo/demo.qzm"), "") << "absolute names";
}

// share/vexo is looked for beside the program's parent. At the root the parent is the root itself,
// so both / and /bin give /share/vexo.
TEST(DataDirectoriesOf, ProgramsNearTheRoot) {
    EXPECT_EQ(DataDirectories("/"), (std::vector<std::string>{"/data", "/share/vexo"}));
    EXPECT_EQ(DataDirectories("/bin"), (std::vector<std::string>{"/bin/data", "/share/vexo"}));
    EXPECT_EQ(DataDirectories("/opt/bin"), (std::vector<std::string>{"/opt/bin/data", "/opt/share/vexo"}));
}
