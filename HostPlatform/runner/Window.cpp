#include "Window.h"
#include "WindowLoss.h"

#include <algorithm>
#include <string>

#include <SDL.h>

namespace runner {

namespace {
// Desktop keys for the device's buttons (bits of the device's button mask).
unsigned buttonBit(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP: return 0x0001;
    case SDLK_DOWN: return 0x0002;
    case SDLK_RIGHT: return 0x0004;
    case SDLK_LEFT: return 0x0008;
    case SDLK_z: return 0x0010;     // A
    case SDLK_x: return 0x0020;     // B
    case SDLK_m: return 0x0100;     // menu
    case SDLK_h: return 0x0200;     // hint
    case SDLK_p: return 0x1000;     // pause
    default: return 0;
  }
}
constexpr int kTilt = 5;   // past the engine's default tilt range of 3
constexpr int kShake = 12;

// SDL's video drivers that make windows no one sees: with no display to
// show one on, SDL falls back on its offscreen driver by itself.
bool showsNothing(const char* driver) {
  const std::string d = driver ? driver : "";
  return d.empty() || d == "offscreen" || d == "dummy" || d == "evdev";
}
}  // namespace

Window::Window() = default;

Window::~Window() {
  if (mTexture) SDL_DestroyTexture((SDL_Texture*)mTexture);
  if (mRenderer) SDL_DestroyRenderer((SDL_Renderer*)mRenderer);
  if (mWindow) {
    SDL_DestroyWindow((SDL_Window*)mWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

bool Window::open(int width, int height, int scale, std::string& error) {
  // The title owns the process's only GL context (EGL, headless). The window
  // must not make one of its own on the X server: its GLX context would take
  // the thread from the title's EGL context.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  // A window was asked for: one that cannot be seen is none.
  if (showsNothing(SDL_GetCurrentVideoDriver())) {
    const char* driver = SDL_GetCurrentVideoDriver();
    error = std::string("no display to show it on (DISPLAY and WAYLAND_DISPLAY unset or unreachable; SDL's only "
                        "video driver is \"") + (driver ? driver : "") + "\", which shows nothing)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  mWidth = width;
  mHeight = height;
  mScale = scale < 1 ? 1 : scale;
  SDL_Window* w = SDL_CreateWindow("Storybook", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * mScale,
                                   height * mScale, SDL_WINDOW_SHOWN);
  if (!w) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The title draws into its own GL surface; the window only shows copies of
  // its frames, so a software renderer is enough and works on any display.
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* t = r ? SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, width, height)
                     : nullptr;
  if (std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") == "x11") watchForWindowLoss();
  mWindow = w;
  mRenderer = r;
  mTexture = t;
  if (!r || !t) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

void Window::present(const Frame& frame) {
  if (windowLost()) return;
  if (!mTexture || frame.width != mWidth || frame.height != mHeight) return;
  SDL_UpdateTexture((SDL_Texture*)mTexture, nullptr, frame.rgba.data(), frame.width * 4);
  SDL_RenderClear((SDL_Renderer*)mRenderer);
  SDL_RenderCopy((SDL_Renderer*)mRenderer, (SDL_Texture*)mTexture, nullptr, nullptr);
  SDL_RenderPresent((SDL_Renderer*)mRenderer);
}

void Window::touch(DeviceInput& input, bool down, int x, int y) const {
  // A drag that leaves the window goes on reporting the mouse outside it; a
  // finger never leaves the device's screen, so it stays on the nearest edge.
  input.touch(down, std::clamp(x / mScale, 0, mWidth - 1), std::clamp(y / mScale, 0, mHeight - 1));
}

void Window::poll(DeviceInput& input) {
  // A window destroyed under the runner leaves the title as closing it does.
  if (windowLost()) input.quit();
  SDL_Event e;
  bool tiltChanged = false;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        input.quit();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          mMouseDown = e.type == SDL_MOUSEBUTTONDOWN;
          touch(input, mMouseDown, e.button.x, e.button.y);
        }
        break;
      case SDL_MOUSEMOTION:
        if (mMouseDown) touch(input, true, e.motion.x, e.motion.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_ESCAPE && down) {
          input.quit();
        } else if (unsigned bit = buttonBit(k)) {
          unsigned mask = down ? (mMask | bit) : (mMask & ~bit);
          if (mask != mMask) input.buttons(mMask = mask);
        } else if (k == SDLK_j || k == SDLK_l || k == SDLK_i || k == SDLK_k) {
          int v = down ? kTilt : 0;
          if (k == SDLK_j) mTiltY = -v;
          if (k == SDLK_l) mTiltY = v;
          if (k == SDLK_i) mTiltX = v;
          if (k == SDLK_k) mTiltX = -v;
          tiltChanged = true;
        } else if (k == SDLK_SPACE && down && !e.key.repeat) {
          mShakeFrames = 6;
        }
        break;
      }
      default:
        break;
    }
  }
  if (mShakeFrames > 0) {
    // A shake is a few frames of strong alternating acceleration.
    --mShakeFrames;
    int s = (mShakeFrames % 2) ? kShake : -kShake;
    input.tilt(s, -s, 0);
    if (mShakeFrames == 0) input.tilt(mTiltX, mTiltY, 0);
  } else if (tiltChanged) {
    input.tilt(mTiltX, mTiltY, 0);
  }
}

}  // namespace runner
