// A book whose files name paths that climb out of the title folder: each such
// path is refused with a trace naming it and the file that named it, and the
// book goes on with what is inside.
#include "BookEngineFixture.h"
#include "DataBase/SpreadResource.h"

#include <string>
#include <vector>

namespace {

using namespace booktest2;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class ContentPaths : public BookEngine {};

// The tests look for this whole sentence in the output, so a path has to be given as the engine
// traces it: joined to its base folder and with forward slashes. The event path
// "..\..\outside-title\s.lua" in Book/a.xml is thus expected as "Book/../../outside-title/s.lua".
std::string refusal(const std::string& path, const std::string& namedBy) {
  return "Path \"" + path + "\" named by " + namedBy + " refused: it leads out of the title folder";
}

TEST_F(ContentPaths, EachPathOutOfTheTitleFolderIsRefusedAndTheBookGoesOn) {
  start({});
  ASSERT_TRUE(enginetest::write("outside-title/c.xml", "<Curriculum/>"));
  // This must follow start, which writes an empty book to the same path. From Book, the first ".."
  // reaches the title folder and the second leaves it, so the flow chart and spread B are outside;
  // C is outside as an absolute path.
  ASSERT_TRUE(enginetest::write(
      "Book/book.xml",
      enginetest::bookXml({enginetest::reference("eRT_FlowChart", "../../outside-title/flow.xml")},
                          {enginetest::spread("A", "a.xml"), enginetest::spread("B", "../../outside-title/b.xml"),
                           enginetest::spread("C", "/etc/c.xml"), enginetest::spread("D", "d.xml")})));
  // Each reference is judged by itself: the scene, the curriculum and the event "out" are refused,
  // while the page and the event "in" beside them still load.
  ASSERT_TRUE(enginetest::write(
      "Book/a.xml",
      enginetest::spreadDescription(
          {enginetest::reference("eRT_Flash", "../../outside-title/a.xml")},
          {booktest::page("P1")
               .c(El("Activity").a("ActivityType", "eAT_BinaryChoice").a("Path", "../../../../outside-title/c.xml"))
               .c(El("SceneEvents")
                      .c(El("Event").a("Name", "out").a("Path", "..\\..\\outside-title\\s.lua"))
                      .c(El("Event").a("Name", "in").a("Path", "s.lua")))})));
  ASSERT_TRUE(enginetest::write(
      "Book/d.xml", enginetest::spreadDescription({enginetest::reference("eRT_Flash", "Scenes/d.xml")},
                                                  {booktest::page("Q1")})));
  CaptureStdout();
  ASSERT_TRUE(engine->loadBook("Book/book.xml"));
  const std::string said = GetCapturedStdout();
  // An absolute path is traced as it was written, without the "Book/" prefix that the relative
  // ones get.
  for (const std::string& expected :
       {refusal("Book/../../outside-title/flow.xml", "Book/book.xml"),
        refusal("Book/../../outside-title/b.xml", "Book/book.xml"), refusal("/etc/c.xml", "Book/book.xml"),
        refusal("Book/../../outside-title/a.xml", "Book/a.xml"),
        refusal("Book/../../../../outside-title/c.xml", "Book/a.xml"),
        refusal("Book/../../outside-title/s.lua", "Book/a.xml")})
    EXPECT_NE(said.find(expected), std::string::npos) << expected << "\n" << said;

  // Every spread keeps its place; the ones outside have no description.
  ASSERT_EQ(engine->spreadNum(), 4);
  EXPECT_EQ(engine->getFlowChart(), nullptr);
  SpreadResource* a = engine->getSpreadResource(0);
  EXPECT_EQ(a->m_path, "Book/a.xml");
  EXPECT_EQ(a->m_flashFile, "");
  ASSERT_EQ(a->m_pages.size(), 1u);
  EXPECT_EQ(a->m_pages[0]->m_curriculum, nullptr);
  // A refused event is dropped instead of being kept as an empty entry, so "in" moves up to index
  // 0.
  ASSERT_EQ(a->m_pages[0]->m_sceneEvents.size(), 1u);
  EXPECT_EQ(a->m_pages[0]->m_sceneEvents[0]->m_name, "in");
  // Refused spreads stay as empty entries, which keeps D at index 3.
  for (int i : {1, 2}) {
    EXPECT_EQ(engine->getSpreadResource(i)->m_path, "") << i;
    EXPECT_TRUE(engine->getSpreadResource(i)->m_pages.empty()) << i;
  }
  SpreadResource* d = engine->getSpreadResource(3);
  EXPECT_EQ(d->m_flashFile, "Book/Scenes/d.xml");
  EXPECT_EQ(d->m_pages.size(), 1u);

  // A video named by a page script, and the book structure named by the
  // configuration.
  CaptureStdout();
  // A refused path makes playVideo answer false, unlike a file that is merely missing. In the
  // traced path "Book/.." and "Video/.." both come back to the title folder, and the last ".."
  // leaves it.
  EXPECT_FALSE(engine->playVideo("../../outside-title/v.ogv", true));
  EXPECT_FALSE(engine->loadBook("../book.xml"));
  const std::string later = GetCapturedStdout();
  EXPECT_NE(later.find(refusal("Book/../Video/../../outside-title/v.ogv", "a page script (PlayVideo)")),
            std::string::npos)
      << later;
  EXPECT_NE(later.find(refusal("../book.xml", "the book's configuration (BookStructPath)")), std::string::npos)
      << later;
  EXPECT_FALSE(engine->isVideoPlaying());
}

}  // namespace
