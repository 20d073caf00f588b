#pragma once
// Generational memo cache: remembers values by key and forgets the ones that
// have not been used for a while. Each block keeps a generation (1 up to the
// strategy's maximum): a block idle for longer than its generation's lifetime
// is swept, and a block whose accumulated time of use passes that lifetime
// earns one more generation at its next use. Blocks live in an ordered
// multimap under the key's hash; blocks with equal hashes are told apart by
// the comparison strategy.
//
// Strategies (stateless objects held by the cache):
//  - CompareStrategy: Hash hash(const Key&) const;
//                     bool equal(const Key&, const Key&) const.
//  - GenerationStrategy: typedef Generation; static const Generation kMaxGeneration;
//                     Time now() const (the clock of last use);
//                     Time lifetime(Generation) const (idle allowance and
//                     promotion threshold of a generation).
//  - SweepingStrategy: bool sweepable() (the sweep trigger; may keep its own
//                     static state).
//  - ReleaseStrategy: void release(Value&) (frees what a value owns).
// bSweepOnInsert: insert() runs the triggered sweep after adding its block.
//
// Single-threaded: no member takes a lock.
#include <cstddef>
#include <cstring>
#include <map>

template <typename Key, typename Value, typename Hash, typename CompareStrategy, typename Time,
          typename GenerationStrategy, bool bSweepOnInsert, typename SweepingStrategy, typename ReleaseStrategy>
class GcCache {
public:
  typedef typename GenerationStrategy::Generation Generation;

  struct GcBlock {
    Key key;
    Value value;
    Generation generation;
    Time lastUse;
    Time accumulated;
  };
  typedef std::multimap<Hash, GcBlock> BlockMap;

  GcCache() = default;
  ~GcCache() { clear(); }
  GcCache(const GcCache&) = delete;
  GcCache& operator=(const GcCache&) = delete;

  bool isEnabled() const { return m_bEnabled; }
  void setEnabled(bool enabled) { m_bEnabled = enabled; }

  Hash hashOf(const Key& key) const { return m_compare.hash(key); }

  // The block holding key, or null. A hit counts as a use: the idle time
  // since the last use is added to the accumulated time, and the generation
  // grows once the accumulated time passes its lifetime.
  GcBlock* find(const Key& key) {
    Hash h = m_compare.hash(key);
    for (typename BlockMap::iterator it = m_blocks.lower_bound(h); it != m_blocks.end() && it->first == h; ++it) {
      GcBlock& b = it->second;
      if (!m_compare.equal(b.key, key)) continue;
      Time now = m_generation.now();
      b.accumulated = b.accumulated + (now - b.lastUse);
      b.lastUse = now;
      if (b.accumulated > m_generation.lifetime(b.generation) &&
          b.generation + 1 <= GenerationStrategy::kMaxGeneration) {
        b.generation = b.generation + 1;
      }
      return &b;
    }
    return nullptr;
  }

  // A new block at generation 1, used now, after any blocks with the same
  // hash. The returned block survives the sweep that may follow (it is not
  // idle) and stays valid until it is swept or cleared.
  GcBlock& insert(const Key& key, const Value& value) {
    GcBlock block{key, value, Generation(1), m_generation.now(), Time()};
    typename BlockMap::iterator it = m_blocks.insert(typename BlockMap::value_type(m_compare.hash(key), block));
    if (bSweepOnInsert) sweep();
    return it->second;
  }

  // Asks the sweeping strategy; when it agrees, removes the idle blocks.
  // Returns the number of blocks removed.
  int sweep() { return m_sweeping.sweepable() ? sweepIdle() : 0; }

  // Removes every block idle for longer than its generation's lifetime.
  int sweepIdle() {
    Time now = m_generation.now();
    int removed = 0;
    for (typename BlockMap::iterator it = m_blocks.begin(); it != m_blocks.end();) {
      GcBlock& b = it->second;
      if (now - b.lastUse > m_generation.lifetime(b.generation)) {
        m_release.release(b.value);
        it = m_blocks.erase(it);
        ++removed;
      } else {
        ++it;
      }
    }
    return removed;
  }

  // Releases every value and empties the cache.
  void clear() {
    for (typename BlockMap::iterator it = m_blocks.begin(); it != m_blocks.end(); ++it)
      m_release.release(it->second.value);
    m_blocks.clear();
  }

  std::size_t size() const { return m_blocks.size(); }
  std::size_t countHash(Hash h) const { return m_blocks.count(h); }
  const BlockMap& blocks() const { return m_blocks; }

private:
  BlockMap m_blocks;
  CompareStrategy m_compare;
  SweepingStrategy m_sweeping;
  GenerationStrategy m_generation;
  ReleaseStrategy m_release;
  bool m_bEnabled = false;
};

// Byte-for-byte key equality, for keys that are plain records without gaps
// (so that equal fields mean equal bytes; -0.0 and +0.0 differ).
template <typename Key>
struct GcBytewiseEqual {
  bool equal(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) == 0; }
};

// Generations 1..32 whose lifetime is a fixed number of clock units each.
template <typename Time, typename GenerationT, unsigned UnitsPerGeneration>
struct GcLinearGeneration {
  typedef GenerationT Generation;
  static const Generation kMaxGeneration = 32;
  Time lifetime(Generation g) const { return (Time)g * (Time)UnitsPerGeneration; }
};

// Releasing a value that owns nothing (a matrix, a number) does nothing.
template <typename Value>
struct GcReleaseTargetStrategy {
  void release(Value&) const {}
};
