#include "deviceplatform/CameraHub.h"
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/HostSession.h"

#include <map>
#include <mutex>

namespace {

struct Capture {
  std::string path;
  Orvane::Tessel::IEventListener* listener = nullptr;
  std::uint32_t limitMs = 0;
  std::uint64_t startUs = 0;
  Orvane::Tessel::CEventHub* hub = nullptr;  // routes the trigger to the listener
};

struct Device {
  std::mutex lock;
  std::map<std::uint32_t, Capture> captures;
  std::uint32_t nextHandle = 1;
  int params[4] = {32767, 1000, 25, 100};
  std::vector<std::int16_t> input;
};

Device& device() {
  static Device d;
  return d;
}

void putLE(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += (char)((v >> (8 * i)) & 0xFF);
}

// Writes what the microphone heard over the capture's run time, within its limit.
bool writeRecording(const Capture& c, std::uint64_t nowUs, const std::vector<std::int16_t>& input) {
  std::uint64_t ms = (nowUs - c.startUs) / 1000;
  if (c.limitMs && ms > c.limitMs) ms = c.limitMs;
  std::uint32_t frames = (std::uint32_t)(ms * host::kMicrophoneRate / 1000);
  std::string data;
  data.reserve(44 + frames * 2);
  data += "RIFF";
  putLE(data, 36 + frames * 2, 4);
  data += "WAVEfmt ";
  putLE(data, 16, 4);
  putLE(data, 1, 2);  // PCM
  putLE(data, 1, 2);  // mono
  putLE(data, host::kMicrophoneRate, 4);
  putLE(data, host::kMicrophoneRate * 2, 4);
  putLE(data, 2, 2);
  putLE(data, 16, 2);
  data += "data";
  putLE(data, frames * 2, 4);
  for (std::uint32_t i = 0; i < frames; ++i)
    putLE(data, input.empty() ? 0 : (std::uint16_t)input[i % input.size()], 2);
  FILE* f = fopenAtomic(c.path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(data.data(), 1, data.size(), f);
  return fcloseAtomic(f) == 0;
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
  {
    std::lock_guard<std::mutex> l(d.lock);
    auto it = d.captures.find(handle);
    if (it == d.captures.end()) return -1;
    c = it->second;
    d.captures.erase(it);
    input = d.input;
    host::Session::get().record("StopAudioCapture");
  }
  if (c.hub) {
    c.hub->UnregisterEventListener(c.listener);
    delete c.hub;
  }
  if (!c.path.empty() && !writeRecording(c, host::Session::get().nowUsecs(), input)) {
    host::Session::get().debugOut(0, 1, "camera: cannot write recording " + c.path);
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

int runningCaptureCount() {
  Device& d = device();
  std::lock_guard<std::mutex> l(d.lock);
  return (int)d.captures.size();
}


}  // namespace host
