// Data/AppName.txt: its first word names the title's folder in Data/, and a
// damaged file is read no further than a name could reach.
#include "GeneralLibrary/BaseFramework/AppName.h"
#include "deviceplatform/Door.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(AppName, TheFirstWordOfTheFileFromItsFirstBytesOnly) {
  const struct {
    std::string bytes, name;
  } cases[] = {
      {"DemoBook\n", "DemoBook"},
      {"  Tiny extra words\r\n", "Tiny"},
      {"", ""},
      {" \n\t", ""},
      {std::string(400, 'A'), std::string(kAppNameFileBytes, 'A')},
      {std::string("Na\0me", 5), std::string("Na\0me", 5)},
  };
  sbtest::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    ASSERT_TRUE(sbtest::writeFile(dir.file("AppName.txt"), c.bytes));
    EXPECT_EQ(readAppName(dir.file("AppName.txt").c_str()), c.name);
  }
  EXPECT_EQ(readAppName(dir.file("missing.txt").c_str()), "");
  // A device is not a file: refused, never read.
  EXPECT_EQ(readAppName("/dev/zero"), "");
  // Only a plain short name can name a folder, wherever the title is.
  for (const std::string& name : {std::string(".."), std::string("a/b"), std::string(kMaxAppName + 1, 'A'),
                                  std::string(kAppNameFileBytes, '\0'), std::string()})
    EXPECT_FALSE(namesDataFolder(name)) << name.size();
}

// The names checked in a working folder whose Data/ holds a folder of each
// name that can be made: only the name's form and the folder decide.
TEST(AppName, APlainNameOfAFolderInDataNamesItAndNoOtherDoes) {
  sbtest::TempDir dir;
  const std::string longest(kMaxAppName, 'A'), tooLong(kMaxAppName + 1, 'A');
  for (const std::string& folder : {std::string("DemoBook"), std::string("Book_2-b.v1"), longest, tooLong,
                                    std::string("My Book"), std::string("a/b"), std::string("Bücher")})
    std::filesystem::create_directories(dir.file("Data/" + folder));
  ASSERT_TRUE(sbtest::writeFile(dir.file("Data/Notes"), "a file, not a folder"));
  const struct {
    std::string name;
    bool names;
  } cases[] = {
      {"DemoBook", true},      {"Book_2-b.v1", true}, {longest, true},
      {tooLong, false},        {"My Book", false},    {"a/b", false},
      {"Bücher", false},       {"Notes", false},      {"Missing", false},
      {"demobook", false},     {".", false},          {"..", false},
  };
  // Asked beneath the title folder, as the title asks it.
  ASSERT_TRUE(host::door::holdTitleFolder(dir.path().c_str()));
  for (const auto& c : cases) EXPECT_EQ(namesDataFolder(c.name), c.names) << c.name;
  host::door::holdTitleFolder(nullptr);
}

}  // namespace
