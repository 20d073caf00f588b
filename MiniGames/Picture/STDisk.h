#pragma once
// One picture buffer for the page scripts, behind the Lua globals
// "Init"(width, height), "Draw"(name, x, y) and "Save"(name, toGallery): a
// script composes a picture from nodes of the current scene and saves it in
// the player's "Photos/" folder or the device's photo gallery.
struct lua_State;
class SaveBuffer;

class STDisk {
public:
  // A new all-black 24-bit buffer replacing the current one. Refused (false,
  // the current buffer kept) for a side below 1 or beyond the screen.
  static bool Init(int width, int height);
  // Copies the named scene node into the buffer; false without a buffer or
  // when nothing was drawn.
  static bool Draw(const char* name, int x, int y);
  // toGallery: hands the picture to the photo gallery and reports whether it
  // took it. Else writes a 24-bit PNG "Photos/" + name in the player's data
  // (a plain file name only). False without name or buffer. With the state
  // of the script that asks, the file counts against what a title's scripts
  // may write (ScriptLedger.h): past that, false, the script named once.
  static bool Save(const char* name, bool toGallery, lua_State* script = nullptr);

  // The three globals in the general Lua state, or in L.
  static void RegisterToLua();
  static void RegisterToLua(lua_State* L);

  // The current buffer (null before the first Init).
  static SaveBuffer* Buffer();
  // Drops the buffer.
  static void Release();

private:
  static bool write(const char* name, bool toGallery);
};
