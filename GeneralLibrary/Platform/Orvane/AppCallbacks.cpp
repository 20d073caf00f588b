/*
 * Stores the title's callbacks as plain function pointers that start out null. Each setter
 * overwrites its slot without calling anything, so the last registration wins and null clears it.
 */
#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"

AppEnterFunc appEnter = nullptr;
AppExitFunc appExit = nullptr;
AppUpdateFunc appUpdate = nullptr;
AppRenderFunc appRender = nullptr;
AppMsgHandleFunc appMsgHandle = nullptr;
AppErrorFunc appError = nullptr;
AppResizeFunc appResize = nullptr;
AppPowerLowFunc appPowerLow = nullptr;
AppSuspendFunc appSuspend = nullptr;
AppResumeFunc appResume = nullptr;

namespace {
// These two are reached only through their accessors, unlike the ten slots above, which the header
// declares extern.
AppInitFunc gInitHook = nullptr;
DamagedConfigCheckFunc gDamagedConfigCheck = nullptr;
}  // namespace

// EgApp's constructor reads this hook once, so setting it later does not run it for an object that
// already exists.
void appSetInitHook(AppInitFunc f) { gInitHook = f; }
AppInitFunc appGetInitHook() { return gInitHook; }

void appSetEnterCallback(AppEnterFunc f) { appEnter = f; }
void appSetExitCallback(AppExitFunc f) { appExit = f; }
void appSetUpdateCallback(AppUpdateFunc f) { appUpdate = f; }
void appSetRenderCallback(AppRenderFunc f) { appRender = f; }
void appSetMsgHandleCallback(AppMsgHandleFunc f) { appMsgHandle = f; }
void appSetErrorCallback(AppErrorFunc f) { appError = f; }
void appSetResizeCallback(AppResizeFunc f) { appResize = f; }
void appPowerLowCallback(AppPowerLowFunc f) { appPowerLow = f; }
void appSuspendCallback(AppSuspendFunc f) { appSuspend = f; }
void appResumeCallback(AppResumeFunc f) { appResume = f; }

void appSetDamagedConfigCheck(DamagedConfigCheckFunc f) { gDamagedConfigCheck = f; }
DamagedConfigCheckFunc appGetDamagedConfigCheck() { return gDamagedConfigCheck; }
