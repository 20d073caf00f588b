#pragma once
// The book's application callbacks (registered by appInitHook) and the boot
// logo that covers the screen until the first spread has loaded.
#include <string>

class GLTexture;
class GameState;
struct InputMessage;

class BookApp {
public:
  static long Enter();
  static long Exit();
  static long Update(const float& dt);
  static long Render();
  static long MsgHandle(const InputMessage& msg);
  static long Error(const char* text, bool flag);
  static long Resize(int, int, int, int);
  static long PowerLow();
  static long SuspendApp();
  static long ResumeApp();

  static GameState* GetGameState();
};

// The title's start: registers the ten callbacks above with the frame and
// wires the book scene. CreateApp hands it to the frame; the application
// object's constructor calls it.
long appInitHook();

// The boot logo: waits for the book name, loads "Data/<book>/Logo_Screen/bg1.udi",
// stays up until a spread load has been seen running and then finished, and
// never comes back. A missing image switches it off for good.
class BootLogo {
public:
  using LoadFn = GLTexture* (*)(const char* path);
  using ReleaseFn = void (*)(GLTexture* texture);
  using DrawFn = void (*)(GLTexture* texture);

  BootLogo();
  // One render call; `loadFinished` is the loading manager's answer, asked
  // only once the logo is up. Answers whether the logo was drawn.
  bool Render(const std::string& bookName, bool (*loadFinished)());
  bool IsActive() const { return m_logo; }
  GLTexture* GetTexture() const { return m_texture; }

  // The texture manager and the 2D renderer by default; tests replace them.
  LoadFn load;
  ReleaseFn release;
  DrawFn draw;

private:
  bool drawLogo();

  GLTexture* m_texture = nullptr;
  bool m_logo = true;
  bool m_loadStarted = false;
};

// Draws a texture at its own size at the top left of the screen.
void DrawBootTexture(GLTexture* texture);
