// The curricula cache, its type check and the spread reader's use of it
// (the usage-log records: tests/Vireo/engine/CurriculaUsageLogTest.cpp).
#include "CurriculumTestSupport.h"

#include "DataBase/Curriculum/CurriculaFactory.h"
#include "DataBase/SpreadResource.h"
#include "UserArchive/ArchiveLevel.h"
#include "UserArchive/CurriculaArchiveLink.h"

using namespace booktest;

namespace {

struct FactoryTest : CurriculumTest {};

TEST_F(FactoryTest, OneCurriculumPerPathOfTheTypeFirstAskedFor) {
  CurriculaBase* a = CurriculaFactory::Create("eAT_BinaryChoice", "Books/f/one.xml");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(dynamic_cast<Curricular_BinaryChoice*>(a), nullptr);
  EXPECT_EQ(a->GetCurriculaPath(), "Books/f/one.xml");
  EXPECT_FALSE(a->IsLoad());
  EXPECT_EQ(CurriculaFactory::Create("eAT_BinaryChoice", "Books/f/one.xml"), a);

  CurriculaBase* upper = CurriculaFactory::Create("eAT_BinaryChoice", "Books/f/ONE.xml");
  EXPECT_NE(upper, nullptr);
  EXPECT_NE(upper, a);

  // A path made for one activity type is not handed out as another.
  const std::size_t cached = CurriculaFactory::CachedCount();
  EXPECT_EQ(CurriculaFactory::Create("eAT_WordBuild", "Books/f/one.xml"), nullptr);
  EXPECT_EQ(CurriculaFactory::Create("eAT_Nothing", "Books/f/one.xml"), nullptr);
  EXPECT_EQ(CurriculaFactory::CachedCount(), cached);
}

TEST_F(FactoryTest, EveryActivityKeyMakesItsOwnCurriculum) {
  struct Row {
    const char* key;
    Vireo::EActivityType type;
    const char* code;
    const char* reflected;
  };
  const Row rows[] = {
      {"eAT_EOB", Vireo::EACTS_ENDOFBOOK, "EOB", "Curricular_EOB"},
      {"eAT_ShakeAndDrag", Vireo::EACTS_SHAKEANDDRAG, "S&D", "Curricular_ShakeAndDrag"},
      {"eAT_Marksman", Vireo::EACTS_MARKSMAN, "MS", "Curricular_Marksman"},
      {"eAT_Strandfall", Vireo::EACTS_STRANDFALL, "ZRT", "Curricular_Strandfall"},
      {"eAT_WordBuild", Vireo::EACTS_WORDBUILD, "WB", "Curricular_WordBuilder"},
      {"eAT_DragAndDrop", Vireo::EACTS_DRAGANDDROP, "DD", "Curricular_DragAndDrop"},
      {"eAT_LetterTracing", Vireo::EACTS_LETTERTRACING, "LT", "Curricular_LetterTracing"},
      {"eAT_BinaryChoice", Vireo::kBinaryChoiceType, "BC", "Curricular_BinaryChoice"},
  };
  for (const Row& row : rows) {
    const std::string path = std::string("Books/keys/") + row.key + ".xml";
    CurriculaBase* c = CurriculaFactory::Create(row.key, path.c_str());
    ASSERT_NE(c, nullptr) << row.key;
    EXPECT_EQ(c->GetType(), row.type) << row.key;
    EXPECT_EQ(c->GetCode(), row.code) << row.key;
    rflx::_Class* reflected = rflx::findClass(row.reflected);
    ASSERT_NE(reflected, nullptr) << row.reflected;
    EXPECT_EQ(rflx::getBaseClass(reflected), rflx::findClass("CurriculaBase")) << row.reflected;
  }
}

TEST_F(FactoryTest, NullArgumentsAndUnknownKeysCreateNothing) {
  // The cache lives as long as the process: a path of this test's own folder
  // is not cached yet, however often and in whatever order the tests run.
  const std::string two = dir.file("two.xml");
  const std::size_t cached = CurriculaFactory::CachedCount();
  const char* keys[] = {"", "eat_binarychoice", "eAT_Unknown", "eAT_eob"};
  for (const char* key : keys) EXPECT_EQ(CurriculaFactory::Create(key, two.c_str()), nullptr) << key;
  EXPECT_EQ(CurriculaFactory::Create(nullptr, two.c_str()), nullptr);
  EXPECT_EQ(CurriculaFactory::Create("eAT_BinaryChoice", (const char*)nullptr), nullptr);
  EXPECT_EQ(CurriculaFactory::CachedCount(), cached);
  // Created later with a known key.
  EXPECT_NE(CurriculaFactory::Create("eAT_BinaryChoice", two.c_str()), nullptr);
  EXPECT_EQ(CurriculaFactory::CachedCount(), cached + 1);

  Vireo::EActivityType type{};
  ASSERT_TRUE(CurriculaFactory::TypeOfKey("eAT_Strandfall", type));
  EXPECT_EQ(type, Vireo::EACTS_STRANDFALL);
  EXPECT_FALSE(CurriculaFactory::TypeOfKey("eAT_Other", type));
}

// The engine link the spread reader needs for the book's base path.
struct BookAt : IBookEngineLink {
  std::string base;
  std::string GetBookBasePath() const override { return base; }
  SpreadResource* GetSpreadResource(int) const override { return nullptr; }
  bool OfferPage(const PageTurningPair&) override { return false; }
};

TEST_F(FactoryTest, SpreadReaderCreatesCurriculaThroughTheFactory) {
  // Both register themselves when the title starts.
  ASSERT_EQ(BookContentLinks::Curricula(), &CurriculaFactory::instance());
  ASSERT_EQ(BookContentLinks::ActivityArchive(), &TitleCurriculaArchiveLink());
  ArchiveLevel record;
  CurriculaArchiveLink attach(&record);
  BookContentLinks::SetActivityArchive(&attach);
  BookAt book;
  book.base = dir.path();
  BookContentLinks::SetEngine(&book);
  write(bcBook(), "shared.xml");
  SpreadResource spread;
  spread.m_path = write(spreadXml({page("p1").c(El("Activity").a("Path", "shared.xml").a("ActivityType", "eAT_BinaryChoice")
                                                    .a("LoggingId", "BCX").a("RandomAnswer", "false")),
                                   page("p2").c(El("Activity").a("Path", "shared.xml").a("ActivityType", "eAT_BinaryChoice")),
                                   page("p3").c(El("Activity").a("Path", "shared.xml").a("ActivityType", "eAT_Marksman"))}),
                        "spread.xml");
  ASSERT_TRUE(spread.Load());
  BookContentLinks::SetEngine(nullptr);
  BookContentLinks::SetActivityArchive(&TitleCurriculaArchiveLink());

  ASSERT_EQ(spread.m_pages.size(), 3u);
  CurriculaBase* curriculum = spread.m_pages[0]->m_curriculum;
  ASSERT_NE(curriculum, nullptr);
  EXPECT_EQ(spread.m_pages[1]->m_curriculum, curriculum);
  EXPECT_EQ(spread.m_pages[2]->m_curriculum, nullptr);  // the same file for another activity
  EXPECT_EQ(curriculum->GetCurriculaPath(), dir.file("shared.xml"));
  EXPECT_EQ(curriculum->GetCode(), "BCX");  // the last non-empty logging id
  EXPECT_TRUE(curriculum->IsRandomAnswer());  // the last page read
  // Attached once to the level record, whose block index it now carries.
  EXPECT_EQ(curriculum->GetArchiveIndex(), 0);
  EXPECT_EQ(record.GetActivityProgressBlock(0)->curricula, curriculum);
  EXPECT_EQ(record.GetActivityProgressBlock(1)->curricula, nullptr);
  EXPECT_TRUE(curriculum->Load(curriculum->GetCurriculaPath()));
  spread.Unload();
}

}  // namespace
