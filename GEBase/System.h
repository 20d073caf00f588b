#pragma once
// The flat facade between engine code and the device platform: the one game
// clock and frame counter, the player's data folder, the working-directory
// stack and a few forwards to platform services.
#include "GEBase/Timer.h"

#include <cstdint>
#include <list>
#include <string>

namespace sys {

extern Timer GTimer;
extern std::uint32_t GFrameCount;
extern float GLastFrameTime;
extern float GFrameDeltaTime;
extern void* GAppWindow;
extern std::list<std::string> pathStack;

void startGlobalTimer();
void stopGlobalTimer();
void resetTime();
void resetGlobalTimer();
float updateGlobalTimer();
float getTime();
std::uint32_t getTimeMS();
float getElapsedTime();
std::uint32_t getElapsedTimeMS();
double getAbsoluteTime();
// Milliseconds of the raw platform counter.
std::uint64_t getAbsoluteTimeMS();
float addFrameCount();
std::uint32_t getFrameCount();
float getFrameTime();
void setAppWindow(void* window);
void* getAppWindow();

bool getProfilePath(char* dst, int size);
// The same, of any length; false when the platform has none.
bool getProfilePath(std::string& dst);
void sleep(unsigned n);
void enableInactivity(bool enable);
void popApp();
// Starts another application from the title's folder through the running
// application object, which registers itself with setPushAppHook.
bool pushApp(const char* name);
using PushAppHook = bool (*)(const char* path);
void setPushAppHook(PushAppHook hook);

int getCurrentPlayerID();
bool isCheatEnable();
int getBitz();
bool addBitz(int n);
void setBitz(int n);
unsigned getBadgeNum();
bool addBadge(unsigned id);
bool saveSysPlayerProfile();

bool pushPath(const char* path);
bool popPath();

}  // namespace sys
