#include "MiniGames/Picture/STDisk.h"

#include "GEBase/Trace.h"
#include "GERender/RenderHeader.h"
#include "GeneralLibrary/ScriptManager/ScriptLedger.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "MiniGames/Picture/SaveBuffer.h"

#include "deviceplatform/Door.h"
#include "deviceplatform/Snapvault.h"
#include "deviceplatform/SystemData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<SaveBuffer> gBuffer;

int luaInit(lua_State* L) {
  lua_pushboolean(L, STDisk::Init(lua_tinker::to_int(L, 1), lua_tinker::to_int(L, 2)));
  return 1;
}

int luaDraw(lua_State* L) {
  lua_pushboolean(L, STDisk::Draw(lua_tostring(L, 1), lua_tinker::to_int(L, 2), lua_tinker::to_int(L, 3)));
  return 1;
}

// The picture's bytes are gone over a few times as it is encoded: charged
// before it is. What it writes is counted by the ledger.
int luaSave(lua_State* L) {
  if (const SaveBuffer* buffer = gBuffer.get())
    scriptbox::charge(L, long((std::size_t)buffer->Width() * buffer->Height() * 3 /
                              scriptbox::kScannedBytesPerInstruction));
  lua_pushboolean(L, STDisk::Save(lua_tostring(L, 1), lua_toboolean(L, 2) != 0, L));
  return 1;
}

// A script names a file in the photo folder, never a path out of it.
bool plainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != "..";
}

std::string photoFolder() {
  CSystemData* system = CSystemData::Instance();
  return system->GetLocalDataPath(system->GetCurrentPlayerID(), "Photos/").raw();
}

// Each regular file of `folder` counted as held, named "<prefix><file>";
// a folder that cannot be read counts as empty.
void countHeldIn(std::string folderPath, const char* prefix) {
  while (folderPath.size() > 1 && folderPath.back() == '/') folderPath.pop_back();
  const host::door::Folder folder = host::door::openFolder(folderPath.c_str(), nullptr);
  if (!folder.opened()) return;
  // A folder holding more than can be listed counts the names listed: the
  // bound is already past.
  constexpr std::size_t kMostListed = 4096;
  std::vector<host::door::Entry> names;
  host::door::listFolder(folder, names, kMostListed, nullptr);
  for (const host::door::Entry& e : names)
    if (S_ISREG(e.mode)) scriptledger::seedFile(prefix + e.name, (std::size_t)e.size);
}

// What the player's photo folder already holds counts against the same
// bounds as what this run's scripts write (each file as it stands, by its
// name as Save counts it), so that a script saving new pictures at each run
// cannot grow the folder run after run. Counted once a run, before a script
// first saves a picture. The gallery is the device's, holding its own
// pictures and other titles' beside this one's: none of them counts; what
// this run's scripts hand it does.
void countPicturesHeld() {
  if (scriptledger::filesSeeded()) return;
  scriptledger::seedFiles();
  countHeldIn(photoFolder(), "Photos/");
}

}  // namespace

bool STDisk::Init(int width, int height) {
  if (width < 1 || height < 1 || width > GScreenWidth || height > GScreenHeight) {
    GE_TRACE("STDisk", "Init refuses a picture of %d x %d\n", width, height);
    return false;
  }
  gBuffer = std::make_unique<SaveBuffer>((unsigned)width, (unsigned)height, 24, true);
  return true;
}

// True with a buffer, whether or not anything was drawn: a script draws the
// parts of a scene by name, some of them hidden or off the picture.
bool STDisk::Draw(const char* name, int x, int y) {
  if (!gBuffer) return false;
  gBuffer->DrawToBuffer(x, y, name);
  return true;
}

// The most bytes a PNG of the buffer can take: its rows of pixels, each
// with its filter byte, stored in deflate's blocks of at most 65,535 bytes
// (5 bytes of framing each), and the file's own chunks.
static std::size_t mostPngBytes(const SaveBuffer& buffer) {
  const std::size_t pixels = ((std::size_t)buffer.Width() * 3 + 1) * buffer.Height();
  return pixels + (pixels / 65535 + 1) * 5 + 1024;
}

bool STDisk::Save(const char* name, bool toGallery, lua_State* script) {
  if (name == nullptr || !gBuffer) return false;
  // A picture a script saves counts against what a title's scripts may
  // write; a name written again counts once. Each picture handed to the
  // gallery is a new file there (a name no file of the folder has), counted
  // for the run it is handed in.
  static unsigned gallerySaves = 0;
  const std::string counted = toGallery ? "gallery " + std::to_string(gallerySaves + 1) : std::string("Photos/") + name;
  if (script) countPicturesHeld();
  if (script && !scriptledger::mayWriteFile(script, counted, mostPngBytes(*gBuffer), "saving a picture"))
    return false;
  const bool saved = write(name, toGallery);
  if (script && !saved) scriptledger::fileNotWritten(counted);
  if (saved && toGallery) ++gallerySaves;
  return saved;
}

bool STDisk::write(const char* name, bool toGallery) {
  if (toGallery) {
    CSnapvaultMedia media;
    media.width = gBuffer->Width();
    media.height = gBuffer->Height();
    media.rowBytes = gBuffer->Width() * 3;
    media.pixels = gBuffer->Pixels();
    media.format = CSnapvault::kFormatRGB888;
    // The gallery's answer is passed on: a script that tells the child the
    // photo is kept must learn when it was not.
    if (CSnapvault::SaveFile(media, CSnapvault::kContentPhoto, "", true)) return true;
    GE_TRACE("STDisk", "Save: the photo gallery did not store the picture\n");
    return false;
  }
  if (!plainFileName(name)) {
    GE_TRACE("STDisk", "Save refuses the name %s\n", name);
    return false;
  }
  return gBuffer->SaveBufferToPNG((photoFolder() + name).c_str());
}

void STDisk::RegisterToLua() {
  lua_State* L = ScriptManager::instance().GetLuaState();
  if (L == nullptr) {
    GE_TRACE("STDisk", "RegisterToLua: the general Lua state is not open\n");
    return;
  }
  RegisterToLua(L);
}

void STDisk::RegisterToLua(lua_State* L) {
  lua_tinker::register_function(L, "Init", luaInit);
  lua_tinker::register_function(L, "Draw", luaDraw);
  lua_tinker::register_function(L, "Save", luaSave);
}

SaveBuffer* STDisk::Buffer() { return gBuffer.get(); }

void STDisk::Release() { gBuffer.reset(); }
