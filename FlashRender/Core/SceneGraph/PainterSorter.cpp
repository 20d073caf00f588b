/*
 * Orders nodes for drawing with a bucket per z value, filled in input order and read out from the
 * lowest z up. The buckets are allocated once and reused by every sort, so one sort must finish
 * before the next begins. They hold borrowed pointers and never delete a node.
 */
#include "FlashRender/Core/SceneGraph/PainterSorter.h"

#include "FlashRender/Core/FlashChecks.h"
#include "FlashRender/Core/SceneGraph/FlashNode.h"

namespace {
const char* const kSource = "Core/SceneGraph/PainterSorter.cpp";
}  // namespace

PainterSorter::PainterSorter() { InitBuffer(); }

PainterSorter::~PainterSorter() { FreeBuffer(); }

void PainterSorter::InitBuffer() {
  FreeBuffer();
  m_buckets = new Bucket[kBucketCount];
  // A bucket's slots are only read below its count, each written first: no
  // need to clear its 4096 slots.
  for (int i = 0; i < kBucketCount; ++i) m_buckets[i] = Bucket{0, new FlashNode*[kBucketSize]};
}

void PainterSorter::FreeBuffer() {
  if (!m_buckets) return;
  for (int i = 0; i < kBucketCount; ++i) delete[] m_buckets[i].nodes;
  delete[] m_buckets;
  m_buckets = nullptr;
}

void PainterSorter::ResetBuffer() {
  // Only the counts are reset; old pointers remain in the slots but are not read.
  for (int i = 0; i < kBucketCount; ++i) m_buckets[i].count = 0;
}

bool PainterSorter::AddNodeToDisplayList(FlashNode* node) {
  const int depth = node->GetZOrder();
  if (!FLASH_CHECK(depth >= FlashNode::kMinZOrder, "t_depth >= -5", kSource)) return false;
  if (!FLASH_CHECK(depth <= FlashNode::kMaxZOrder, "t_depth <= 5", kSource)) return false;
  // Shifts z to a bucket index: -5 gives 0, 0 gives 5 and 5 gives 10.
  Bucket& bucket = m_buckets[depth - FlashNode::kMinZOrder];
  if (!FLASH_CHECK(bucket.count < kBucketSize, "bucket count < 4096", kSource)) return false;
  bucket.nodes[bucket.count++] = node;
  return true;
}

void PainterSorter::SortList(FlashNode** nodes, int count) {
  // A refused node is skipped and the rest are still sorted.
  for (int i = 0; i < count; ++i) AddNodeToDisplayList(nodes[i]);
}

int PainterSorter::GetSortedList(FlashNode** out, int room) {
  int written = 0;
  for (int b = 0; b < kBucketCount; ++b) {
    const Bucket& bucket = m_buckets[b];
    // Read backwards, so A and B at z 0 and C at z -1 come out as C, B, A, with A on top.
    for (int i = bucket.count - 1; i >= 0; --i) {
      if (!FLASH_CHECK(written < room, "t_sortedNodeIndex<64", kSource)) return written;
      out[written++] = bucket.nodes[i];
    }
  }
  return written;
}

int PainterSorter::Sort(FlashNode** out, FlashNode** nodes, int count) {
  ResetBuffer();
  SortList(nodes, count);
  // `out` must have room for kMaxSorted entries, the only limit applied.
  return GetSortedList(out, kMaxSorted);
}
