/*
 * Gives curriculum tests their fixture: a temporary folder, service doubles, and a bank loaded
 * from XML whose questions can be found by position or id. SetUp opens all trace output and clears
 * the global block lookup; TearDown clears it again so that no lookup set by one test reaches the
 * next.
 */
#pragma once
// A binary-choice curriculum with its protected state in reach, loaded from a
// file written for the test.
#include "CurriculumFixtures.h"
#include "DataBase/Curriculum/Curricular_BinaryChoice.h"
#include "GEBase/Trace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace booktest {

struct OpenBank : Curricular_BinaryChoice {
  using CurriculaBase::mCurIndex;
  using CurriculaBase::mCurQuestions;
  using CurriculaBase::mHeaders;
  using CurriculaBase::mLastLevel;
  using CurriculaBase::mLevel;
  using CurriculaBase::mRound;
  using CurriculaBase::DoShuffleAllQuestion;

  // Needs a loaded round and a valid index; a -1 from positionOf must not be passed on.
  _QuestionItem& at(int i) { return *(*mCurQuestions)[i]; }
  // Position of the question with that id in the current round, -1 when absent.
  int positionOf(int id) const {
    if (!mCurQuestions) return -1;
    for (size_t i = 0; i < mCurQuestions->size(); ++i)
      if ((*mCurQuestions)[i]->mId == id) return (int)i;
    return -1;
  }
  std::vector<int> ids() const {
    std::vector<int> out;
    if (mCurQuestions)
      for (const auto& q : *mCurQuestions) out.push_back(q->mId);
    return out;
  }
};

struct CurriculumTest : testing::Test {
  sbtest::TempDir dir;
  CurriculaDoubles services;

  static void SetUpTestSuite() { rflx::initialize(); }
  void SetUp() override {
    setTraceLevel(0xFFFFFFFFu);
    setTraceCategory(0xFFFFFFFFu);
    curriculum_archive::gBlockLookup = nullptr;
  }
  void TearDown() override { curriculum_archive::gBlockLookup = nullptr; }

  std::string write(const std::string& content, const std::string& name = "bc.xml") {
    std::string path = dir.file(name);
    EXPECT_TRUE(sbtest::writeFile(path, content));
    return path;
  }
  std::unique_ptr<OpenBank> load(const std::string& content, int archiveIndex = -1) {
    auto bank = std::make_unique<OpenBank>();
    bank->SetArchiveIndex(archiveIndex);
    // A failed load is recorded as a test failure but the bank is still returned, since ASSERT
    // can't be used in a function that returns a value.
    EXPECT_TRUE(bank->Load(write(content)));
    return bank;
  }
};

}  // namespace booktest
