#pragma once
// A process-wide table of reference-counted strings in hash buckets. The game
// manager frees, at shutdown, the entries that nothing but the table holds;
// the table's keeper drops its reference of every other entry at exit.
#include "GEBase/Assert.h"

#include <cstddef>
#include <string>
#include <vector>

template <class Char, std::size_t MaxLength, std::size_t Buckets>
class shared_string {
public:
  struct Entry {
    std::basic_string<Char> text;
    int ref = 0;
  };

  // The entry for this text with one more reference; the table itself holds
  // one reference of every entry it creates.
  static Entry* acquire(const Char* text) {
    std::basic_string<Char> s(text ? text : std::basic_string<Char>().c_str());
    if (s.size() > MaxLength) s.resize(MaxLength);
    std::vector<Entry*>& bucket = table().buckets[hash(s) % Buckets];
    for (Entry* e : bucket)
      if (e->text == s) {
        ++e->ref;
        return e;
      }
    Entry* e = new Entry{s, 2};
    bucket.push_back(e);
    return e;
  }
  static void release(Entry* e) {
    GE_ASSERT_MSG(e && e->ref > 1, "data->ref > 1", "shared_string", __LINE__);
    --e->ref;
  }
  // Frees every entry whose only reference is the table's.
  static void releaseUnshared() {
    for (std::vector<Entry*>& bucket : table().buckets) {
      for (auto it = bucket.begin(); it != bucket.end();) {
        if ((*it)->ref == 1) {
          delete *it;
          it = bucket.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  static std::size_t size() {
    std::size_t n = 0;
    for (const std::vector<Entry*>& bucket : table().buckets) n += bucket.size();
    return n;
  }

private:
  struct Table {
    std::vector<Entry*> buckets[Buckets];
    ~Table() {
      for (std::vector<Entry*>& bucket : buckets)
        for (Entry* e : bucket) {
          GE_ASSERT_MSG(e->ref > 0, "data->ref > 0", "shared_string", __LINE__);
          if (--e->ref == 0) delete e;
        }
    }
  };
  static Table& table() {
    static Table t;
    return t;
  }
  static std::size_t hash(const std::basic_string<Char>& s) {
    std::size_t h = 0;
    for (Char c : s) h = h * 31 + (std::size_t)c;
    return h;
  }
};
