#pragma once
// The earlier, id-based texture manager with two queues for asynchronous
// loading. The render system creates it at start and deletes it at stop;
// all texture work goes through the budgeted manager, so its queues stay empty.
#include "GEBase/Singleton.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GLTextureManager : public Singleton<GLTextureManager, Tag_Singleton_Manual> {
public:
  struct TextureLoadInfo {
    std::uint32_t word0;
    std::uint32_t word1;
    std::uint32_t word2;
  };
  // Load order: by the third word ascending, then by the second.
  struct sortor {
    bool operator()(const TextureLoadInfo& a, const TextureLoadInfo& b) const {
      if (a.word2 != b.word2) return a.word2 < b.word2;
      return a.word1 < b.word1;
    }
  };

  GLTextureManager();
  virtual ~GLTextureManager();

  // Marks every queued record done (first word 0) and empties both queues.
  void ClearAsynLoadingCache();
  // pending: records in the second queue; total: records in both.
  void GetLoadingStatus(int* pending, int* total) const;
  // Sorts the load queue; count: its records whose third word is 0.
  void PreAsynLoading(int* count);

  std::vector<TextureLoadInfo>& LoadQueue() { return mLoadQueue; }
  std::vector<TextureLoadInfo>& SecondQueue() { return mSecondQueue; }

private:
  std::map<std::string, std::uint32_t> mByName;
  std::map<std::uint32_t, std::uint32_t> mById;
  std::uint32_t mWord = 0;
  std::vector<TextureLoadInfo> mLoadQueue;
  std::vector<TextureLoadInfo> mSecondQueue;
  std::uint32_t mWord2 = 0;
  std::uint32_t mWord3 = 0;
};

// The manager singleton, created with the global allocator on first call.
GLTextureManager* gxGetTextureManager();
