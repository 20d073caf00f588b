#pragma once
// The abstract mini-game a spread page hosts. The page builds a game through
// MiniGameFactory by its type name, calls enter() at once, then drives it
// only through update, ProcessInputs, Render, exit, Restart and
// isMiniGameOver; the other operations are for the games themselves.
#include <map>
#include <string>

struct InputMessage;
class FSMMachine;

// Key and mouse hooks a game may route its own input through; the page never
// calls them.
struct KeyEventArgs {
  int key = 0;
};
struct MouseEventArgs {
  int x = 0;
  int y = 0;
  int button = 0;
};

// True when the mini-game slot the player is on (0..2) has been played; reads
// the miscellaneous record of the player archive, creating it when missing.
bool HasCurrentMiniGamePlayed();

class IMiniGameBase {
public:
  using ParamMap = std::map<std::string, std::string>;

  // The general failure code of the mouse hook when no state machine exists.
  static constexpr int kGeneralFailure = static_cast<int>(0x80004005u);

  explicit IMiniGameBase(const ParamMap& params) : mParams(params) {}
  virtual ~IMiniGameBase() = default;
  IMiniGameBase(const IMiniGameBase&) = delete;
  IMiniGameBase& operator=(const IMiniGameBase&) = delete;

  virtual int enter() = 0;
  virtual int exit() = 0;
  virtual int update(float dt) = 0;
  virtual bool isMiniGameOver() = 0;
  virtual int pause() { return 0; }
  virtual int resume() { return 0; }
  virtual bool isPaused() { return false; }
  virtual int halt() { return 0; }
  virtual int keyDown(KeyEventArgs&) { return 0; }
  // Without a state machine: kGeneralFailure. With one: in state 2, once the
  // current slot has been played, moves the game on to state 3.
  virtual int mouseDown(MouseEventArgs&);
  virtual int mouseMove(MouseEventArgs&) { return 0; }
  virtual int mouseUp(MouseEventArgs&) { return 0; }
  virtual bool ProcessInputs(const InputMessage&) { return false; }
  virtual void Render() {}
  virtual void Init() {}
  virtual void Restart() {}
  // Forced state change through the state machine; false without one.
  virtual bool swichState(int id);
  virtual FSMMachine* getStateMachine() { return nullptr; }
  virtual int interruptTutorial() { return 0; }
  virtual void* getWorld() { return nullptr; }

  // Looks key up in params; a miss leaves value alone, traces
  // "Parameter[key] not found!" and returns false.
  static bool getParam(const ParamMap& params, const std::string& key, std::string& value);
  // The same on the game's own parameters; empty on a miss.
  std::string getParam(const std::string& key) const;
  // Presence tests without a trace; value (when given) gets the value on a hit.
  bool hasParam(const std::string& key, std::string* value) const;
  static bool hasParam(const ParamMap& params, const std::string& key);

  const ParamMap& params() const { return mParams; }

protected:
  ParamMap mParams;
  // Games of this title run without one; kept for games that bring their own.
  FSMMachine* mStateMachine = nullptr;
};
