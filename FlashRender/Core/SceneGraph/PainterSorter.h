#pragma once
// Turns a group's children into its draw order: ascending z from -5 to 5,
// and within one z the reverse of the input order. One bucket per z, sized
// once when the sorter is created; a sort allocates nothing.
#include "GEBase/Singleton.h"

class FlashNode;

class PainterSorter : public Singleton<PainterSorter, Tag_Singleton_Manual> {
public:
  static constexpr int kBucketCount = 11;
  static constexpr int kBucketSize = 4096;
  // A display list holds at most this many nodes.
  static constexpr int kMaxSorted = 64;

  PainterSorter();
  ~PainterSorter();
  PainterSorter(const PainterSorter&) = delete;
  PainterSorter& operator=(const PainterSorter&) = delete;

  // Writes the draw order of nodes[0..count) to out (room for 64) and returns
  // how many were written: a node whose z lies outside -5..5, or beyond the
  // 64th, fails its check and is left out.
  int Sort(FlashNode** out, FlashNode** nodes, int count);
  void ResetBuffer();
  // False (after a failed check) for a z outside -5..5 or a full bucket.
  bool AddNodeToDisplayList(FlashNode* node);
  void SortList(FlashNode** nodes, int count);
  int GetSortedList(FlashNode** out, int room);
  void InitBuffer();

private:
  struct Bucket {
    int count;
    FlashNode** nodes;
  };
  void FreeBuffer();

  Bucket* m_buckets = nullptr;
};
