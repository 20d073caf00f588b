#pragma once
// A scene file can name an animation inside itself (directly or through a
// chain of nested layers), or nest wide elements deeply. Building or walking
// such a tree would never end or would grow without bound, so the walks that
// follow nested animations count, per thread, their depth and how many
// nested animations one outermost walk has entered, and stop past limits no
// authored scene reaches (traced once per outermost walk).
class NestingGuard {
public:
  static constexpr int kMaxDepth = 16;
  static constexpr int kMaxNestedPerWalk = 4096;
  NestingGuard() = default;
  ~NestingGuard() {
    if (m_entered) --state().depth;
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  // False when the nesting is already too deep or the walk too large.
  bool Enter();

private:
  struct State {
    int depth = 0;
    int entered = 0;
    bool traced = false;
  };
  static State& state() {
    thread_local State s;
    return s;
  }
  bool m_entered = false;
};
