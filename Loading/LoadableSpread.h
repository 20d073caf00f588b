#pragma once
// What the loading worker needs of a spread. Spreads live in a folder above
// this one; Spread implements this and tests implement it with slow or
// counting doubles.
class ILoadableSpread {
public:
  virtual ~ILoadableSpread() = default;
  // Main thread, just before the worker starts: the part of the activation
  // that touches main-thread state (stopping the music and ambience).
  virtual void BeforeActive() = 0;
  // Worker thread: loads the spread's scene file. Returns early when the
  // worker is asked to stop (tthread::this_thread::stop_requested()).
  virtual void Active() = 0;
  // Worker thread, after Active: decodes the images of the page about to be
  // opened, so that the main thread only uploads them. Returns early when
  // the worker is asked to stop.
  virtual void DecodePageImages(int index) { (void)index; }
  // Main thread, after the worker: makes the page current and prepares one
  // slice of its textures (true when they are all prepared).
  virtual void SetCurrentPage(int index) = 0;
  virtual bool PreparePage() = 0;
};

// The argument of a spread load: the spread and the page to open. The
// loading manager does not own it.
struct SpreadLoadParam {
  ILoadableSpread* spread = nullptr;
  int page = -1;
};
