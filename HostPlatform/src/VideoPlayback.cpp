/*
 * Plays a film for the title and draws it on the title's own surface. Start reads and opens the
 * file, hands its sound to the platform and leaves the result in a State, which gShowing lends to
 * drawVideo. From then on the session clock alone picks the picture: elapsed time gives the frame
 * due, drawVideo decodes up to it, and Screen uploads and draws it in a GL context of its own.
 * decodeVideo runs the same decoder with neither clock nor screen.
 */
#include "deviceplatform/VideoPlayback.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/HostSession.h"

#include "AudioInternal.h"
#include "VideoDecode.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

using Orvane::Tessel::kNoAudioID;
using Orvane::Tessel::tAudioID;

// Lives from a successful Start until close(), and is owned by the player's mState; gShowing
// merely borrows it.
struct CVideoPlayback::State {
  std::string path;
  std::unique_ptr<host::VideoFile> file;
  tAudioID sound = kNoAudioID;
  std::uint64_t startUs = 0;    // host clock time of the first picture, pauses added
  std::uint64_t pausedAtUs = 0;
  bool paused = false;
  bool damageTold = false;      // a damaged picture is named once
  std::uint64_t serial = 0;     // which start this is, for the screen's texture

  // While paused the pause time stands in for the clock, so the frame due stays the same.
  std::uint64_t elapsedUs(std::uint64_t now) const { return (paused ? pausedAtUs : now) - startUs; }
  ~State() {
    if (sound != kNoAudioID) host::stopPlatformSound(sound);
  }
};

namespace {

std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}
std::uint64_t now() { return host::Session::get().nowUsecs(); }
void trace(const std::string& text) { host::Session::get().debugOut(0, 1, "video: " + text); }

// The one video shown full screen: the latest started that still plays.
CVideoPlayback::State* gShowing = nullptr;
// Counted up before use, so the first film gets 1 and a serial of 0 in Screen matches no film.
std::uint64_t gStarts = 0;

bool readWhole(const std::string& path, host::Bytes& out, std::string& error) {
  // Through the door: beneath the title folder, not blocking (a pipe under
  // the film's name is refused at once), a regular file only.
  host::door::Why why;
  if (host::door::readContent(path.c_str(), out, host::VideoFile::kMaxFileBytes, &why)) return true;
  error = why.words();
  return false;
}

}  // namespace

CVideoPlayback::CVideoPlayback() { journal().push_back("Create"); }

CVideoPlayback::~CVideoPlayback() {
  journal().push_back("Destroy");
  close();
}

void CVideoPlayback::Start(const Glib::ustring& videoPath, const Glib::ustring& audioPath) {
  journal().push_back("Start " + videoPath.raw() + " " + audioPath.raw());
  // The old film ends before the new one is read, so a failed start leaves nothing playing.
  close();
  host::Bytes bytes;
  std::string error;
  std::unique_ptr<host::VideoFile> file;
  if (readWhole(videoPath.raw(), bytes, error)) file = host::VideoFile::open(bytes.data(), bytes.size(), error);
  if (!file) {
    trace("cannot play " + videoPath.raw() + ": " + error);
    return;
  }
  if (!file->damage().empty()) trace(videoPath.raw() + " is damaged (" + file->damage() + "), playing what it holds");
  mState = new State();
  mState->path = videoPath.raw();
  mState->file = std::move(file);
  mState->serial = ++gStarts;
  // The player names the same file for both; an empty sound path plays the picture alone.
  if (!audioPath.empty()) {
    if (std::unique_ptr<host::AudioSource> sound = mState->file->sound())
      mState->sound = host::playPlatformSound(std::move(sound));
  }
  // Taken after reading, opening and starting the sound, so loading time does not skip the first
  // pictures.
  mState->startUs = now();
  // Takes the screen from another player's film. That film keeps its clock and sound, but does not
  // come back to the screen when this one closes.
  gShowing = mState;
}

void CVideoPlayback::StopVideo() {
  journal().push_back("StopVideo");
  close();
}

void CVideoPlayback::PauseVideo() {
  journal().push_back("PauseVideo");
  // IsVideoPlaying() may close a finished film and delete mState, so it must come before mState is
  // read; true means mState is still there.
  if (!IsVideoPlaying() || mState->paused) return;
  mState->paused = true;
  mState->pausedAtUs = now();
  if (mState->sound != kNoAudioID) host::pausePlatformSound(mState->sound, true);
}

void CVideoPlayback::ResumeVideo() {
  journal().push_back("ResumeVideo");
  if (!mState || !mState->paused) return;
  mState->paused = false;
  // Moves the start forward by the pause. Started at 1,000,000 and paused at 3,000,000, a film
  // resumed at 5,000,000 gets the start 3,000,000 and goes on at 2,000,000 elapsed.
  mState->startUs += now() - mState->pausedAtUs;
  if (mState->sound != kNoAudioID) host::pausePlatformSound(mState->sound, false);
}

// Not a pure query: once both picture and sound are over it closes the film, so a State pointer
// held across the call may dangle. A paused film counts as playing.
bool CVideoPlayback::IsVideoPlaying() {
  if (!mState) return false;
  if (mState->paused) return true;
  const bool pictureOver = mState->elapsedUs(now()) >= mState->file->lengthUs();
  const bool soundOver = mState->sound == kNoAudioID || !host::platformSoundPlaying(mState->sound);
  if (!pictureOver || !soundOver) return true;
  close();
  return false;
}

void CVideoPlayback::End() {
  journal().push_back("End");
  close();
}

void CVideoPlayback::close() {
  // Cleared before the delete, so drawVideo finds no freed State; a film shown by another player
  // is left alone. With no State this does nothing, so closing twice is allowed.
  if (gShowing == mState) gShowing = nullptr;
  delete mState;
  mState = nullptr;
}

const std::vector<std::string>& CVideoPlayback::Journal() { return journal(); }
void CVideoPlayback::ClearJournal() { journal().clear(); }

namespace host {

namespace {

// The platform's own GL context for the video, drawing on the title's surface.
struct Screen {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint texture = 0;
  int texWidth = 0, texHeight = 0;
  std::uint64_t serial = 0, version = 0;  // the picture the texture holds

  bool ready(EGLDisplay d, EGLContext titleContext) {
    if (display == d && context != EGL_NO_CONTEXT) return true;
    // The title's own configuration, so the context fits the title's surface.
    EGLint id = 0, count = 0;
    EGLConfig config;
    if (!eglQueryContext(d, titleContext, EGL_CONFIG_ID, &id)) return false;
    const EGLint query[] = {EGL_CONFIG_ID, id, EGL_NONE};
    if (!eglChooseConfig(d, query, &config, 1, &count) || count < 1) return false;
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    // Shares no objects with the title's context, so texture names here and there are independent.
    EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, contextAttribs);
    if (c == EGL_NO_CONTEXT) return false;
    display = d;
    context = c;
    // A texture name belongs to the context it was made in, so a new context starts without one.
    texture = 0;
    texWidth = texHeight = 0;
    serial = 0;
    return true;
  }

  // Puts the picture into the texture when it is not there yet.
  void upload(const CVideoPlayback::State& s) {
    const host::VideoFile& f = *s.file;
    if (!texture) {
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The texture is replaced when either side is too small, otherwise reused by later films. A
    // 640x360 picture gets 1024x512.
    if (f.width() > texWidth || f.height() > texHeight) {
      // Power-of-two sides, as OpenGL ES 1.1 asks; the picture fills the corner.
      int w = 1, h = 1;
      while (w < f.width()) w *= 2;
      while (h < f.height()) h *= 2;
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      texWidth = w;
      texHeight = h;
      // The new storage has no defined contents; this forces the upload below even if the picture
      // has not changed.
      serial = 0;
    }
    // The version alone would not do: each film counts from 0, so two films can reach the same
    // number.
    if (serial == s.serial && version == f.pictureVersion()) return;
    // RGBA, the texture's own form: an RGB upload costs the driver a conversion of every pixel.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.width(), f.height(), GL_RGBA, GL_UNSIGNED_BYTE, f.rgba());
    serial = s.serial;
    version = f.pictureVersion();
  }

  // The picture as large as the surface holds it, centred, black around it.
  void draw(const host::VideoFile& f, int surfaceWidth, int surfaceHeight) {
    glViewport(0, 0, surfaceWidth, surfaceHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The smaller ratio wins. A 640x360 film on a 1280x800 surface has ratios 2 and 2.22, so x is
    // 1 and y 0.9, leaving bars of 40 pixels above and below.
    const float scale = std::min((float)surfaceWidth / (float)f.width(), (float)surfaceHeight / (float)f.height());
    const float x = scale * (float)f.width() / (float)surfaceWidth, y = scale * (float)f.height() / (float)surfaceHeight;
    const float u = (float)f.width() / (float)texWidth, v = (float)f.height() / (float)texHeight;
    // Strip order: top left, top right, bottom left, bottom right. The matrices stay at identity
    // in this context, so these are clip coordinates from -1 to 1.
    const GLfloat corners[] = {-x, y, x, y, -x, -y, x, -y};
    const GLfloat coords[] = {0, 0, u, 0, 0, v, u, v};  // the picture's first row at the top
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFlush();
  }
};

Screen& screen() {
  static Screen s;
  return s;
}

}  // namespace

bool drawVideo() {
  CVideoPlayback::State* s = gShowing;
  if (!s) return false;
  // The picture due now.
  host::VideoFile& f = *s->file;
  const std::size_t due = f.frameAt(s->elapsedUs(now()));
  // Past the end frameAt gives frames(), so the index is held to the last picture; the frames()
  // test keeps the subtraction from wrapping on an empty film. damageTold is tested last, so
  // decoding goes on after the message.
  if (due >= f.decoded() && f.frames() > 0 && !f.decodeTo(std::min(due, f.frames() - 1)) && !s->damageTold) {
    trace(s->path + " has a damaged picture before frame " + std::to_string(f.decoded()) + ", the last good one stays");
    s->damageTold = true;
  }
  EGLDisplay display = eglGetCurrentDisplay();
  EGLContext title = eglGetCurrentContext();
  // The title may read from a different surface than it draws to, so both are kept for the restore
  // below.
  EGLSurface draw = eglGetCurrentSurface(EGL_DRAW), read = eglGetCurrentSurface(EGL_READ);
  if (display == EGL_NO_DISPLAY || title == EGL_NO_CONTEXT || draw == EGL_NO_SURFACE) return false;
  EGLint width = 0, height = 0;
  eglQuerySurface(display, draw, EGL_WIDTH, &width);
  eglQuerySurface(display, draw, EGL_HEIGHT, &height);
  Screen& sc = screen();
  if (width <= 0 || height <= 0 || !sc.ready(display, title)) return false;
  if (!eglMakeCurrent(display, draw, draw, sc.context)) return false;
  sc.upload(*s);
  sc.draw(f, width, height);
  eglMakeCurrent(display, draw, read, title);
  return true;
}

}  // namespace host

namespace host {

long decodeVideo(const void* data, std::size_t size, std::size_t maxFrames, std::string* error) {
  std::string why;
  std::unique_ptr<VideoFile> file = VideoFile::open(static_cast<const std::uint8_t*>(data), size, why);
  if (!file) {
    if (error) *error = why;
    return -1;
  }
  const std::size_t frames = std::min(maxFrames, file->frames());
  // Results are ignored: a damaged picture does not stop the run, and the returned count includes
  // it.
  for (std::size_t i = 0; i < frames; ++i) file->decodeTo(i);
  if (std::unique_ptr<AudioSource> sound = file->sound()) {
    std::vector<float> block(2 * 1024);
    // Bounds the sound by the pictures decoded: 30 frames at a rate of 48000 allow 31 x 48000 =
    // 1,488,000; a read of 0 ends it sooner.
    for (std::size_t left = (frames + 1) * (std::size_t)sound->rate(); left > 0;) {
      const std::size_t got = sound->read(block.data(), std::min<std::size_t>(1024, left));
      if (got == 0) break;
      left -= got;
    }
  }
  return (long)frames;
}

}  // namespace host
