#pragma once
// The per-state gate of the activities: a state may be left only when both
// its sound sequence has stopped and its visual transition has ended (and
// its delay, when one is used, has run down to 0). The last of the two marks
// calls TryAction, which each activity defines.
//
// The gate is re-entrant: TryAction may enter a state whose own entry marks
// another state done at once, so a whole chain of states can be walked inside
// one SeqStop or TransEnd call (a cue that fails to start, or ends inside the
// call that started it, does just that).
#include "GEBase/Assert.h"

template <unsigned C>
class ICombinedAction {
public:
  static constexpr unsigned kStateCount = C;

  ICombinedAction() { for (unsigned i = 0; i < C; ++i) ClearAction(i); }
  virtual ~ICombinedAction() = default;

  virtual void TryAction(unsigned id) = 0;

  void SeqStop(unsigned id) {
    Check(id);
    mSeqDone[id] = true;
    TryAction(id);
  }
  void TransEnd(unsigned id) {
    Check(id);
    mTransDone[id] = true;
    TryAction(id);
  }
  bool Done(unsigned id) const {
    Check(id);
    return mSeqDone[id] && mTransDone[id] && mTimer[id] == 0.0f;
  }
  // The sequencer's `result` for a cue that `state` waits on: a cue that did
  // not start (below 0) marks that state's sound part done at once, so a
  // missing cue never holds the state; a state outside the gate (none
  // entered yet) is left alone. Returns `result`.
  int CueStarted(int result, int state) {
    if (result < 0 && state >= 0 && state < (int)C) SeqStop((unsigned)state);
    return result;
  }

protected:
  static void Check(unsigned id) { GE_ASSERT_MSG(id < C, "id >= 0 && id < C", __FILE__, __LINE__); }
  // Resets the three entries of a state, ready for its next use.
  void ClearAction(unsigned id) {
    Check(id);
    mSeqDone[id] = false;
    mTransDone[id] = false;
    mTimer[id] = 0.0f;
  }

  bool mSeqDone[C];
  bool mTransDone[C];
  float mTimer[C];
};
