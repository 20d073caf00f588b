/*
 * Hands out sprites by name, loading them on first use, and keeps a numbered list of sprite names
 * in two maps, one for each direction. add shares a loaded sprite by raising its reference count.
 * The numbers in the list come from the order of names in a text file, not from the handles that
 * add returns.
 */
#include "GERender/AnimatedSpriteManager.h"

#include "GEBase/File.h"
#include "GERender/RenderHeader.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace anim2d {

char AnimatedSpriteDataManager::sPath[256] = "Data/AnimatedSprites";

AnimatedSpriteDataManager::AnimatedSpriteDataManager() { reLoadSpriteName2ID(); }

AnimatedSpriteDataManager::~AnimatedSpriteDataManager() {
  mNamesById.clear();
  mIdsByName.clear();
}

void* AnimatedSpriteDataManager::operator new(std::size_t size) {
  void* p = RH_ALLOC((unsigned)size);
  if (!p) throw std::bad_alloc();
  return p;
}

void AnimatedSpriteDataManager::operator delete(void* p) { RH_MemFree(p); }

int AnimatedSpriteDataManager::add(const std::string& name) {
  const int existing = handleOf(name);
  if (existing) {
    ++item(existing)->mRefCount;
    return existing;
  }
  AnimatedSpriteData* sprite = new AnimatedSpriteData(name.c_str());
  if (!sprite->Load(name.c_str())) {
    delete sprite;
    return 0;
  }
  return adopt(name, sprite);
}

bool AnimatedSpriteDataManager::LoadSpriteName2ID(const char* path) {
  // Both maps are emptied before the file is opened, so a failed open leaves no names.
  mNamesById.clear();
  mIdsByName.clear();
  File file;
  if (!path || !file.open(path, "r")) return false;
  char line[260];
  int number = 0;
  while (file.gets(line, sizeof line)) {
    // Line ends go first, so LF and CRLF lists number their names alike.
    std::size_t length = std::strlen(line);
    for (int i = 0; i < 2 && length > 0; ++i) {
      const char last = line[length - 1];
      if (last != '\r' && last != '\t' && last != '\n') break;
      line[--length] = 0;
    }
    // An empty line takes no number: a list of A, an empty line and B gives A 0 and B 1.
    if (length == 0) continue;
    mNamesById[number] = line;
    mIdsByName.emplace(line, number);  // a repeated name keeps its first number
    ++number;
  }
  return true;
}

bool AnimatedSpriteDataManager::reLoadSpriteName2ID() {
  char path[300];
  std::snprintf(path, sizeof path, "%s/AnimatedSpritesList.txt", sPath);
  return LoadSpriteName2ID(path);
}

int AnimatedSpriteDataManager::getSpriteIDByName(const std::string& name) const {
  auto it = mIdsByName.find(name);
  return it == mIdsByName.end() ? -1 : it->second;
}

// The returned text belongs to the map and lasts until the list is loaded again.
const char* AnimatedSpriteDataManager::getSpriteNameByID(int id) const {
  auto it = mNamesById.find(id);
  return it == mNamesById.end() ? nullptr : it->second.c_str();
}

}  // namespace anim2d
