#pragma once
// One kind of batched primitive of the scene renderer. Begin empties the
// batch and prepares GL for it; Flush draws what was queued.

class BatchRenderer {
public:
  virtual ~BatchRenderer() = default;
  virtual void Begin() = 0;
  virtual void Flush() = 0;
};
