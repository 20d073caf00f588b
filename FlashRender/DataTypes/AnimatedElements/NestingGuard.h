#pragma once
// A scene file can name an animation inside itself (directly or through a
// chain of nested layers). Building or walking such a chain would never end,
// so the walks that follow nested animations count their depth per thread
// and stop, with a trace, past a depth no authored scene reaches.
class NestingGuard {
public:
  static constexpr int kMaxDepth = 16;
  NestingGuard() = default;
  ~NestingGuard() {
    if (m_entered) --depth();
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  // False (traced) when the nesting is already too deep.
  bool Enter();

private:
  static int& depth() {
    thread_local int d = 0;
    return d;
  }
  bool m_entered = false;
};
