#pragma once
// The title's ten callbacks, registered by the title's start hook while the
// application object is constructed, and called by the game manager.
#include <string>

struct InputMessage;

using AppEnterFunc = long (*)();
using AppExitFunc = long (*)();
using AppUpdateFunc = long (*)(const float& dt);
using AppRenderFunc = long (*)();
using AppMsgHandleFunc = long (*)(const InputMessage& msg);
using AppErrorFunc = long (*)(const char* text, bool flag);
using AppResizeFunc = long (*)(int, int, int, int);
using AppPowerLowFunc = long (*)();
using AppSuspendFunc = long (*)();
using AppResumeFunc = long (*)();

void appSetEnterCallback(AppEnterFunc f);
void appSetExitCallback(AppExitFunc f);
void appSetUpdateCallback(AppUpdateFunc f);
void appSetRenderCallback(AppRenderFunc f);
void appSetMsgHandleCallback(AppMsgHandleFunc f);
void appSetErrorCallback(AppErrorFunc f);
void appSetResizeCallback(AppResizeFunc f);
void appPowerLowCallback(AppPowerLowFunc f);
void appSuspendCallback(AppSuspendFunc f);
void appResumeCallback(AppResumeFunc f);

extern AppEnterFunc appEnter;
extern AppExitFunc appExit;
extern AppUpdateFunc appUpdate;
extern AppRenderFunc appRender;
extern AppMsgHandleFunc appMsgHandle;
extern AppErrorFunc appError;
extern AppResizeFunc appResize;
extern AppPowerLowFunc appPowerLow;
extern AppSuspendFunc appSuspend;
extern AppResumeFunc appResume;

// The title's start, which registers its ten callbacks: the title hands it
// here before it makes the application object (its CreateApp), and the
// object's constructor calls it. With none registered the constructor calls
// nothing and the slots stay as they are.
using AppInitFunc = long (*)();
void appSetInitHook(AppInitFunc f);
AppInitFunc appGetInitHook();

// The usage log's exit reason lives with the stage services, above this
// layer: they register where the application object hands the reason at exit.
using TitleExitReasonFunc = void (*)(int reason);
void appSetTitleExitReasonHandler(TitleExitReasonFunc f);
TitleExitReasonFunc appGetTitleExitReasonHandler();

// What the title needs of a configuration that did not read whole, to start
// from the nodes read before the damage: the title registers it. False, with
// what is missing, when the title cannot start from them.
using DamagedConfigCheckFunc = bool (*)(std::string& missing);
void appSetDamagedConfigCheck(DamagedConfigCheckFunc f);
DamagedConfigCheckFunc appGetDamagedConfigCheck();
