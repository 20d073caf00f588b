#include "GeneralLibrary/ScriptManager/ScriptIo.h"

#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/LuaSource.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "deviceplatform/Door.h"

#include <lauxlib.h>
#include <lualib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace scriptbox {

namespace {

const char* const kSource = "ScriptManager/ScriptIo";
const char* const kTooMany = "too many files open by scripts";
// The door's own words, where this file refuses for the door's reasons.
const char* const kOutside = host::door::Why(host::door::Reason::OutByName).words();
const char* const kCannotOpen = host::door::Why(host::door::Reason::CannotOpen).words();
const char* const kReadingModes = "the modes taken are \"r\", \"rb\" and \"rt\"";


// The handles open now, over every state.
std::atomic<std::size_t> gOpen{0};

// Keys of the registry: the refusals already traced, the table every
// handle has as its environment (its "__close" is ours).
char gRefusedKey;
char gHandleEnvironmentKey;

// ---- the handle ----------------------------------------------------------------
// A file a script reads: the descriptor the door opened, read at the
// position the stream keeps, never past the size the file had when it was
// opened (the size its reads were priced by). A seek is only the position:
// no system call until the next read.
struct Source {
  int fd = -1;
  long long size = 0;
  long long at = 0;
};

ssize_t sourceRead(void* cookie, char* to, std::size_t n) {
  Source* s = static_cast<Source*>(cookie);
  if (s->at >= s->size) return 0;
  const std::size_t want = (std::size_t)std::min<long long>((long long)n, s->size - s->at);
  for (;;) {
    const ssize_t got = ::pread(s->fd, to, want, (off_t)s->at);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) s->at += got;
    return got;
  }
}

int sourceSeek(void* cookie, off64_t* position, int whence) {
  Source* s = static_cast<Source*>(cookie);
  long long from = 0;
  switch (whence) {
    case SEEK_SET: from = 0; break;
    case SEEK_CUR: from = s->at; break;
    case SEEK_END: from = s->size; break;
    default: errno = EINVAL; return -1;
  }
  long long to = 0;
  if (__builtin_add_overflow(from, (long long)*position, &to) || to < 0) {
    errno = EINVAL;
    return -1;
  }
  s->at = to;
  *position = to;
  return 0;
}

int sourceClose(void* cookie) {
  Source* s = static_cast<Source*>(cookie);
  ::close(s->fd);
  delete s;
  return 0;
}

const cookie_io_functions_t kSourceFunctions = {sourceRead, nullptr, sourceSeek, sourceClose};

// The userdata of a script's file handle. The io library's functions see a
// FILE* at its start, as in a handle of their own making; the rest is ours.
struct Handle {
  FILE* file;
  Source* source;
};

// Closes a handle once: its place among the open ones given back.
bool closeHandle(Handle* h) {
  if (!h || !h->file) return true;
  const bool ok = std::fclose(h->file) == 0;
  h->file = nullptr;
  h->source = nullptr;
  gOpen.fetch_sub(1, std::memory_order_relaxed);
  return ok;
}

// The "__close" of the handles' environment, which the io library calls
// (as a C function, in its own frame, the handle at 1) for f:close(), for a
// handle collected, and at the end of lines.
int closeAtOne(lua_State* L) {
  if (closeHandle(static_cast<Handle*>(lua_touserdata(L, 1)))) {
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushnil(L);
  lua_pushliteral(L, "it could not be closed");
  return 2;
}

// ---- names ---------------------------------------------------------------------

// A descriptor closed on every way out of its scope, a Lua error's included.
struct Descriptor {
  explicit Descriptor(int fd = -1) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

// Opens the file a script names, for reading, through the door: a name
// relative to the title folder beneath it; an absolute path below the
// title's root path (File::getRootPath) beneath that folder, by what follows
// it. The descriptor (its size in `size`), or -1 with `why`. The text is
// only cut here; the door judges the rest as it opens the file, in the same
// call.
int openForScript(const char* text, std::size_t size, const char*& why, long long& fileSize) {
  if (std::strlen(text) != size) {
    why = "its name holds a zero byte";
    return -1;
  }
  std::string name(text, size);
  std::replace(name.begin(), name.end(), '\\', '/');
  host::door::Why refusal;
  const auto said = [&why, &refusal](int fd) {
    if (fd < 0) why = refusal.words();
    return fd;
  };
  if (name.empty() || name[0] != '/')
    return said(host::door::openBeneath(host::door::titleFolder(), name.c_str(), &refusal, &fileSize));
  std::string root = File::getRootPath();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.size() < 2 || root[0] != '/' || name.compare(0, root.size(), root) != 0 || name.size() <= root.size() ||
      name[root.size()] != '/') {
    why = kOutside;
    return -1;
  }
  std::size_t from = root.size();
  while (from < name.size() && name[from] == '/') ++from;
  name.erase(0, from);
  if (root == host::door::heldTitleFolder())
    return said(host::door::openBeneath(host::door::titleFolder(), name.c_str(), &refusal, &fileSize));
  // The root path is not the held title folder (a tool's or a test's
  // title): that folder, opened as the engine names it, is the top.
  return said(host::door::openInFolder(root, name.c_str(), &refusal, &fileSize));
}

// Traces a refusal, once for each script, name and reason in this state (a
// script that tries mode after mode is named for the first).
void traceRefusal(lua_State* L, const char* name, const char* why, const char* mode = nullptr) {
  const std::string where = lua_tinker::script_position(L);
  std::string key = where.substr(0, where.rfind(':'));
  key += '\0';
  key += name;
  key += '\0';
  key += why;
  lua_pushlightuserdata(L, &gRefusedKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &gRefusedKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  const int table = lua_gettop(L);
  lua_pushlstring(L, key.data(), key.size());
  lua_rawget(L, table);
  const bool seen = !lua_isnil(L, -1);
  lua_rawgeti(L, table, 0);
  const int named = (int)lua_tointeger(L, -1);
  lua_pop(L, 2);
  if (!seen && named <= kNamedRefusals) {
    lua_pushinteger(L, named + 1);
    lua_rawseti(L, table, 0);
    lua_pushlstring(L, key.data(), key.size());
    lua_pushboolean(L, 1);
    lua_rawset(L, table);
    const char* script = where.empty() ? "?" : where.c_str();
    if (named == kNamedRefusals)
      GE_TRACE(kSource, "script %s: further files refused to scripts are not named", script);
    else if (mode)
      GE_TRACE(kSource, "script %s: opening \"%.200s\" with mode \"%.16s\" refused (scripts only read files): %s",
               script, name, mode, why);
    else
      GE_TRACE(kSource, "script %s: \"%.200s\" refused: %s", script, name, why);
  }
  lua_settop(L, table - 1);
}

// io.open's answer to a refusal: nil and the name with the reason.
int refused(lua_State* L, const char* name, const char* why) {
  traceRefusal(L, name, why);
  lua_pushnil(L);
  lua_pushfstring(L, "%s: %s", name, why);
  return 2;
}

// Pushes a new handle of the script's file `text`, or (nil, message) when
// it is refused; the count of values pushed.
int pushHandle(lua_State* L, const char* text, std::size_t size) {
  const char* why = nullptr;
  if (gOpen.load(std::memory_order_relaxed) >= kOpenFileBound) {
    // Handles the state no longer reaches go first: a full collection,
    // charged as collectgarbage() is.
    charge(L, 1 + long(usage(L).bytes / kBytesPerInstruction));
    lua_gc(L, LUA_GCCOLLECT, 0);
    if (gOpen.load(std::memory_order_relaxed) >= kOpenFileBound) return refused(L, text, kTooMany);
  }
  // The handle is made before the file is opened: a Lua error (memory) can
  // then leave nothing open behind it.
  Handle* h = static_cast<Handle*>(lua_newuserdata(L, sizeof(Handle)));
  h->file = nullptr;
  h->source = nullptr;
  luaL_getmetatable(L, LUA_FILEHANDLE);
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, &gHandleEnvironmentKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_setfenv(L, -2);
  std::unique_ptr<Source> source(new Source);
  source->fd = openForScript(text, size, why, source->size);
  if (source->fd < 0) {
    lua_pop(L, 1);
    return refused(L, text, why ? why : kCannotOpen);
  }
  FILE* file = ::fopencookie(source.get(), "r", kSourceFunctions);
  if (!file) {
    ::close(source->fd);
    lua_pop(L, 1);
    return refused(L, text, kCannotOpen);
  }
  h->source = source.release();
  h->file = file;
  gOpen.fetch_add(1, std::memory_order_relaxed);
  return 1;
}

// Whether a mode of io.open's is one of the reading modes scripts use.
bool readingMode(const char* mode, std::size_t size) {
  return (size == 1 && mode[0] == 'r') || (size == 2 && mode[0] == 'r' && (mode[1] == 'b' || mode[1] == 't'));
}

// io.open(path [, mode])
int ioOpen(lua_State* L) {
  std::size_t size = 0, modeSize = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  const char* mode = luaL_optlstring(L, 2, "r", &modeSize);
  if (!readingMode(mode, modeSize)) {
    traceRefusal(L, text, kReadingModes, mode);
    lua_pushnil(L);
    lua_pushfstring(L, "%s: mode \"%s\" refused (scripts only read files): %s", text, mode, kReadingModes);
    return 2;
  }
  lua_settop(L, 1);
  return pushHandle(L, text, size);
}

// io.lines' iterator: the handle's own lines iterator (upvalue 1), and the
// handle (upvalue 2) closed when it ends.
int linesThenClose(lua_State* L) {
  lua_settop(L, 0);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_call(L, 0, 1);
  if (lua_isnil(L, -1)) closeHandle(static_cast<Handle*>(lua_touserdata(L, lua_upvalueindex(2))));
  return 1;
}

// io.lines(path): never the standard input; an error, as the library
// raises, when the file is refused.
int ioLines(lua_State* L) {
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  lua_settop(L, 1);
  if (pushHandle(L, text, size) != 1) return luaL_error(L, "%s", lua_tostring(L, -1));
  luaL_getmetatable(L, LUA_FILEHANDLE);
  lua_getfield(L, -1, "lines");
  lua_pushvalue(L, -3);
  lua_call(L, 1, 1);
  lua_pushvalue(L, -3);
  lua_pushcclosure(L, linesThenClose, 2);
  return 1;
}

// A file handle's metatable, out of the scripts' reach: getmetatable gives
// false.
void lockFileMetatable(lua_State* L) {
  luaL_getmetatable(L, LUA_FILEHANDLE);
  if (lua_istable(L, -1)) {
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
  }
  lua_pop(L, 1);
}

}  // namespace

void openScriptIo(lua_State* L) {
  lua_pushcfunction(L, luaopen_io);
  lua_pushstring(L, LUA_IOLIBNAME);
  lua_call(L, 1, 0);
  lockFileMetatable(L);
  lua_pushlightuserdata(L, &gHandleEnvironmentKey);
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, closeAtOne);
  lua_setfield(L, -2, "__close");
  lua_rawset(L, LUA_REGISTRYINDEX);
  // Of the library, only its "type"; "open" and "lines" are ours.
  lua_getfield(L, LUA_GLOBALSINDEX, LUA_IOLIBNAME);
  lua_createtable(L, 0, 3);
  lua_pushcfunction(L, ioOpen);
  lua_setfield(L, -2, "open");
  lua_pushcfunction(L, ioLines);
  lua_setfield(L, -2, "lines");
  lua_getfield(L, -2, "type");
  lua_setfield(L, -2, "type");
  lua_setfield(L, LUA_GLOBALSINDEX, LUA_IOLIBNAME);
  lua_pop(L, 1);
}

std::size_t openScriptFiles() { return gOpen.load(std::memory_order_relaxed); }

long long scriptFileBytesLeft(lua_State* L, int index) {
  luaL_checkudata(L, index, LUA_FILEHANDLE);
  if (lua_objlen(L, index) != sizeof(Handle)) return 0;
  const Handle* h = static_cast<const Handle*>(lua_touserdata(L, index));
  if (!h->file || !h->source) return 0;
  const long at = std::ftell(h->file);
  return at >= 0 && h->source->size > at ? h->source->size - at : 0;
}

int loadScriptFile(lua_State* L) {
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  const char* why = nullptr;
  std::vector<unsigned char> bytes;
  bool read = false;
  {
    long long fileSize = -1;
    const Descriptor opened(openForScript(text, size, why, fileSize));
    const int fd = opened.fd;
    read = fd >= 0;
    if (read && (fileSize < 0 || (unsigned long long)fileSize > luasource::kMaxScriptBytes)) {
      why = "it is larger than a script may be (8 MiB)";
      read = false;
    }
    if (read) {
      // Its bytes are read before they are compiled (loadBuffer charges that).
      charge(L, 1 + long(fileSize / (long long)kBytesPerInstruction));
      bytes.resize((std::size_t)fileSize);
      std::size_t got = 0;
      while (read && got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) read = false;
        else got += (std::size_t)n;
      }
      if (!read) why = "it cannot be read whole";
    }
  }
  if (!read) {
    if (!why) why = kCannotOpen;
    traceRefusal(L, text, why);
    lua_pushfstring(L, "cannot open %s (%s)", text, why);
    return LUA_ERRFILE;
  }
  std::string chunkName = "@" + std::string(text, size);
  std::replace(chunkName.begin(), chunkName.end(), '\\', '/');
  return luasource::loadChunk(L, bytes.data(), bytes.size(), chunkName.c_str());
}

}  // namespace scriptbox
