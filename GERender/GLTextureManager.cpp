/*
 * Keeps two queues of three-word loading records that are cleared and counted together, while only
 * the first is sorted; callers reach them through one shared instance.
 */
#include "GERender/GLTextureManager.h"

#include <algorithm>

GLTextureManager::GLTextureManager() = default;
GLTextureManager::~GLTextureManager() = default;

void GLTextureManager::ClearAsynLoadingCache() {
  for (TextureLoadInfo& info : mLoadQueue) info.word0 = 0;
  for (TextureLoadInfo& info : mSecondQueue) info.word0 = 0;
  mLoadQueue.clear();
  mSecondQueue.clear();
}

void GLTextureManager::GetLoadingStatus(int* pending, int* total) const {
  if (pending) *pending = (int)mSecondQueue.size();
  if (total) *total = (int)(mLoadQueue.size() + mSecondQueue.size());
}

void GLTextureManager::PreAsynLoading(int* count) {
  // Records with a zero third word come first; the stable sort keeps fully equal keys in queue
  // order.
  std::stable_sort(mLoadQueue.begin(), mLoadQueue.end(), sortor());
  if (count)
    *count = (int)std::count_if(mLoadQueue.begin(), mLoadQueue.end(),
                                [](const TextureLoadInfo& info) { return info.word2 == 0; });
}

GLTextureManager* gxGetTextureManager() { return &GLTextureManager::instance(); }
