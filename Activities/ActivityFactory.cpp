/*
 * Turns an activity-type key into a new activity object through one static table of keys and
 * creator functions, and takes the object back for deletion. Which creators exist is settled at
 * compile time: a header that is present defines a macro, and that macro decides whether the table
 * row holds a creator or null. Create walks the table and hands the object to the caller, who must
 * return it through Destroy so that the activity's own clean-up runs before the delete.
 */
#include "Activities/ActivityFactory.h"

#include "GEBase/Assert.h"
#include "Activities/ActivityServices.h"

// Each activity is part of the build once its folder holds its class; a key
// whose activity is not built yet is still recognised, and its page gets no
// activity (traced) rather than another one.
#if __has_include("Activities/BinaryChoice/BinaryChoice.h")
#include "Activities/BinaryChoice/BinaryChoice.h"
#define SB_HAS_BINARY_CHOICE 1
#endif
#if __has_include("Activities/ShakeAndDrag/ShakeAndDrag.h")
#include "Activities/ShakeAndDrag/ShakeAndDrag.h"
#define SB_HAS_SHAKE_AND_DRAG 1
#endif
#if __has_include("Activities/DragAndDrop/ISDragAndDrop.h")
#include "Activities/DragAndDrop/ISDragAndDrop.h"
#define SB_HAS_DRAG_AND_DROP 1
#endif
#if __has_include("Activities/WordBuilder/WordBuilder.h")
#include "Activities/WordBuilder/WordBuilder.h"
#define SB_HAS_WORD_BUILDER 1
#endif
#if __has_include("Activities/EndOfBook/EndOfBook.h")
#include "Activities/EndOfBook/EndOfBook.h"
#define SB_HAS_END_OF_BOOK 1
#endif
#if __has_include("Activities/Marksman/Marksman.h")
#include "Activities/Marksman/Marksman.h"
#define SB_HAS_MARKSMAN 1
#endif
#if __has_include("Activities/Strandfall/Strandfall.h")
#include "Activities/Strandfall/Strandfall.h"
#define SB_HAS_STRANDFALL 1
#endif
#if __has_include("Activities/LetterTracing/LetterTracing.h")
#include "Activities/LetterTracing/LetterTracing.h"
#define SB_HAS_LETTER_TRACING 1
#endif

#include <cstring>

namespace {

const char* const kSource = "Activities/ActivityFactory.cpp";

// Gives each activity class a plain function of the same signature, so that its address fits the
// table. T needs a default constructor and must derive from ActivityBase.
template <class T>
ActivityBase* make() {
  return new T();
}

// A key stays in its row even when create is null, which lets Create tell a known but absent
// activity from an unknown key.
struct Row {
  const char* key;
  ActivityBase* (*create)();  // null: not part of this build
};

// In the order Create tests the keys.
const Row kRows[] = {
#ifdef SB_HAS_BINARY_CHOICE
    {"eAT_BinaryChoice", &make<BinaryChoice>},
#else
    {"eAT_BinaryChoice", nullptr},
#endif
#ifdef SB_HAS_SHAKE_AND_DRAG
    {"eAT_ShakeAndDrag", &make<ShakeAndDrag>},
#else
    {"eAT_ShakeAndDrag", nullptr},
#endif
#ifdef SB_HAS_DRAG_AND_DROP
    {"eAT_DragAndDrop", &make<ISDragAndDrop>},
#else
    {"eAT_DragAndDrop", nullptr},
#endif
#ifdef SB_HAS_WORD_BUILDER
    {"eAT_WordBuild", &make<WordBuilder>},
#else
    {"eAT_WordBuild", nullptr},
#endif
#ifdef SB_HAS_END_OF_BOOK
    {"eAT_EOB", &make<EndOfBook>},
#else
    {"eAT_EOB", nullptr},
#endif
#ifdef SB_HAS_MARKSMAN
    {"eAT_Marksman", &make<Marksman>},
#else
    {"eAT_Marksman", nullptr},
#endif
#ifdef SB_HAS_STRANDFALL
    {"eAT_Strandfall", &make<Strandfall>},
#else
    {"eAT_Strandfall", nullptr},
#endif
#ifdef SB_HAS_LETTER_TRACING
    {"eAT_LetterTracing", &make<LetterTracing>},
#else
    {"eAT_LetterTracing", nullptr},
#endif
};

}  // namespace

// The comparison is exact and case-sensitive, and the first matching row decides.
ActivityBase* ActivityFactory::Create(std::string key) {
  for (const Row& row : kRows) {
    if (key != row.key) continue;
    // Returning here keeps a recognised key from also being traced as unknown after the loop.
    if (!row.create) {
      ACTIVITY_TRACE(kSource, "ActivityFactory: activity %s is not part of this build", key.c_str());
      return nullptr;
    }
    return row.create();
  }
  ACTIVITY_TRACE(kSource, "ActivityFactory: unknown activity type \"%s\"", key.c_str());
  return nullptr;
}

// The virtual Destroy runs first, while the derived object is still whole; the virtual destructor
// then makes deleting through the base pointer valid.
void ActivityFactory::Destroy(ActivityBase* activity) {
  GE_ASSERT(activity != nullptr);
  activity->Destroy();
  delete activity;
}

// Both branches of every #ifdef supply a row, so the count is 8 whichever activities are built.
int ActivityFactory::KeyCount() { return (int)(sizeof(kRows) / sizeof(kRows[0])); }
// Indexes 0 to 7 give a key; -1 or 8 gives null instead of reading outside the table.
const char* ActivityFactory::KeyAt(int index) {
  return index >= 0 && index < KeyCount() ? kRows[index].key : nullptr;
}
