#pragma once
// Story words as the page shows them (word nodes with a real font on the
// headless context) over the real cue sequencer and sound engine.
#include "DataBase/StoryText.h"
#include "GERender/FTFont.h"
#include "GERender/RenderHeader.h"
#include "IStage/ISActiveWord.h"
#include "SequencerSupport.h"
#include "deviceplatform/TesselOpenGLConfig.h"
#include "rendertest/GLTestSupport.h"

#include <memory>

namespace readingtest {

class Words : public seqtest::Sequencer {
protected:
  static constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static void SetUpTestSuite() {
    ASSERT_TRUE(sbtest::glContext().IsValid());
    static bool started = (RH_InitRenderSystem(), true);
    (void)started;
  }
  void SetUp() override {
    Sequencer::SetUp();
    FTFGenConfig c;
    FTF_InitConfig(&c);
    c.pointSize = 17;
    font = FTF_CreateFont(kFont, &c);
    ASSERT_NE(font, nullptr);
    // Story-text nodes make their font from the title's default font file.
    ASSERT_TRUE(sbtest::installDefaultFont(box.title.path(), kFont));
  }
  void TearDown() override {
    FTF_DestroyFont(font);
    Sequencer::TearDown();
  }
  // A word node over a word record the fixture keeps.
  ISActiveWord* word(const std::string& text, const std::string& pronunciation = "") {
    records.push_back(std::make_unique<Word>());
    records.back()->m_text = text;
    records.back()->m_pronunciation = pronunciation;
    nodes.push_back(std::make_unique<ISActiveWord>(*records.back(), font));
    return nodes.back().get();
  }
  // Letters of the word in the highlight colour.
  static std::vector<int> colouredLetters(const ISActiveWord* w) {
    std::vector<int> out;
    for (int i = 0; i < w->GetCharCount(); ++i)
      if (w->GetCharColor(i) == ISActiveWord::COLOR_HIGHLIGHT) out.push_back(i);
    return out;
  }

  _FTFont* font = nullptr;
  std::vector<std::unique_ptr<Word>> records;
  std::vector<std::unique_ptr<ISActiveWord>> nodes;
};

}  // namespace readingtest
