/*
 * Keeps the running audio captures of a microphone whose samples the host feeds in, and writes a
 * capture that has a path as a WAV file when it is stopped. StartAudioCapture notes the start time
 * under a new handle, hearMicrophone adds samples to running captures while the live flag is on,
 * and StopAudioCapture takes the entry out and hands it to writeRecording. Without the live flag
 * at the stop, the sound comes from the samples given to setMicrophoneInput instead. All of it
 * shares one Device, whose lock guards the captures, the parameters and the input.
 */
#include "deviceplatform/CameraHub.h"
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/SaveFiles.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

// Copied by value into and out of the map, so hub is a plain pointer with one owner at a time: the
// map entry while the capture runs, then the copy in StopAudioCapture, which deletes it.
struct Capture {
  std::string path;
  Orvane::Tessel::IEventListener* listener = nullptr;
  std::uint32_t limitMs = 0;
  std::uint64_t startUs = 0;
  Orvane::Tessel::CEventHub* hub = nullptr;  // routes the trigger to the listener
  std::vector<std::int16_t> heard;            // from a live microphone
};

struct Device {
  std::mutex lock;
  std::map<std::uint32_t, Capture> captures;
  std::uint32_t nextHandle = 1;
  int params[4] = {32767, 1000, 25, 100};
  std::vector<std::int16_t> input;
  bool live = false;
};

Device& device() {
  static Device d;
  return d;
}

// Longest live capture without a limit: ten minutes.
constexpr std::size_t kMaxLiveFrames = (std::size_t)host::kMicrophoneRate * 600;

// Writes what the microphone heard over the capture's run time, within its limit.
// A live capture keeps what was heard, within the limit.
bool writeRecording(const Capture& c, std::uint64_t nowUs, const std::vector<std::int16_t>& input, bool live) {
  // Rounds down: 1,999 microseconds count as 1 ms.
  std::uint64_t ms = (nowUs - c.startUs) / 1000;
  if (c.limitMs && ms > c.limitMs) ms = c.limitMs;
  std::uint32_t frames = (std::uint32_t)(ms * host::kMicrophoneRate / 1000);
  if (live && frames > c.heard.size()) frames = (std::uint32_t)c.heard.size();
  std::vector<std::int16_t> samples(frames);
  // Canned input repeats for as long as the capture ran: with 3 samples, frame 7 takes input[1].
  // No input at all gives silence.
  for (std::uint32_t i = 0; i < frames; ++i) samples[i] = live ? c.heard[i] : input.empty() ? 0 : input[i % input.size()];
  // The file system sees the name up to its first NUL: write only a name that is whole.
  if (c.path.find('\0') != std::string::npos) return false;
  FILE* f = fopenAtomic(c.path.c_str(), "wb");
  if (!f) return false;
  // A 16-bit mono WAV file written through the atomic file's descriptor.
  SF_INFO info{};
  info.samplerate = host::kMicrophoneRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // SF_FALSE leaves the descriptor open after sf_close, because f still owns it. sf_close has to
  // come before fcloseAtomic, as it finishes the WAV header through that descriptor.
  SNDFILE* wav = sf_open_fd(fileno(f), SFM_WRITE, &info, SF_FALSE);
  bool written = wav && sf_writef_short(wav, samples.data(), (sf_count_t)frames) == (sf_count_t)frames;
  if (wav && sf_close(wav) != 0) written = false;
  return fcloseAtomic(f) == 0 && written;
}

}  // namespace

namespace Orvane {
namespace Tessel {

CCameraHub::CCameraHub() = default;
CCameraHub::~CCameraHub() = default;

std::uint32_t CCameraHub::StartAudioCapture(const std::string& path, IEventListener* listener, std::uint32_t limitMs,
                                            std::uint32_t) {
  Device& d = device();
  std::lock_guard<std::mutex> l(d.lock);
  Capture c;
  c.path = path;
  c.listener = listener;
  c.limitMs = limitMs;
  c.startUs = host::Session::get().nowUsecs();
  if (listener) {
    c.hub = new CEventHub();
    c.hub->RegisterEventListener(listener);
  }
  std::uint32_t handle = d.nextHandle++;
  d.captures[handle] = c;
  host::Session::get().record("StartAudioCapture " + path);
  return handle;
}

int CCameraHub::StopAudioCapture(std::uint32_t handle) {
  Device& d = device();
  Capture c;
  std::vector<std::int16_t> input;
  bool live = false;
  {
    // The entry is taken out under the lock, so a second stop with the same handle gets -1.
    // Unregistering the listener and writing the file happen after the lock is released, so
    // hearMicrophone need not wait for the disk.
    std::lock_guard<std::mutex> l(d.lock);
    auto it = d.captures.find(handle);
    if (it == d.captures.end()) return -1;
    c = it->second;
    d.captures.erase(it);
    input = d.input;
    live = d.live;
    host::Session::get().record("StopAudioCapture");
  }
  if (c.hub) {
    c.hub->UnregisterEventListener(c.listener);
    delete c.hub;
  }
  if (!c.path.empty() && !writeRecording(c, host::Session::get().nowUsecs(), input, live)) {
    // Saved at once, since the debug output below may change errno.
    const int error = errno;
    host::Session::get().debugOut(0, 1, "camera: cannot write recording " + c.path);
    host::Session::get().debugOut(0, 1, "camera: recording " + c.path + " not written: " +
                                            host::whyNotWritten(c.path.c_str(), error));
    return -1;
  }
  return 0;
}

int CCameraHub::SetMicrophoneParam(int param, int value) {
  if (param < 0 || param > 3) return 0;
  Device& d = device();
  std::lock_guard<std::mutex> l(d.lock);
  d.params[param] = value;
  return 1;
}

// An index out of range gives 0, which reads the same as a stored 0.
int CCameraHub::GetMicrophoneParam(int param) {
  if (param < 0 || param > 3) return 0;
  Device& d = device();
  std::lock_guard<std::mutex> l(d.lock);
  return d.params[param];
}

}  // namespace Tessel
}  // namespace Orvane

namespace host {

void raiseAudioTrigger() { postEvent(Orvane::Tessel::CEventMessage::AudioTriggered()); }

void setMicrophoneInput(const std::vector<std::int16_t>& samples) {
  Device& d = device();
  std::lock_guard<std::mutex> l(d.lock);
  d.input = samples;
}

void setLiveMicrophone(bool on) {
  Device& d = device();
  std::lock_guard<std::mutex> l(d.lock);
  d.live = on;
}

void hearMicrophone(const std::int16_t* samples, std::size_t count) {
  Device& d = device();
  std::lock_guard<std::mutex> l(d.lock);
  if (!d.live) return;
  for (auto& entry : d.captures) {
    Capture& c = entry.second;
    if (c.path.empty()) continue;
    // Nothing beyond the limit is kept (a capture nobody stops stays bounded).
    const std::size_t most = c.limitMs ? (std::size_t)c.limitMs * host::kMicrophoneRate / 1000 : kMaxLiveFrames;
    // Takes only what still fits: with most at 1000 and 900 samples heard, a block of 300 adds
    // 100.
    const std::size_t room = c.heard.size() < most ? most - c.heard.size() : 0;
    c.heard.insert(c.heard.end(), samples, samples + (count < room ? count : room));
  }
}

int runningCaptureCount() {
  Device& d = device();
  std::lock_guard<std::mutex> l(d.lock);
  return (int)d.captures.size();
}


}  // namespace host
