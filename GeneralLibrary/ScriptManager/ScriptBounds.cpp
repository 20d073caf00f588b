/*
 * Holds the table of functions a script can call and finds the row that prices a given call. Each
 * row of one constant table pairs a library and a name with a price and a sentence on what bounds
 * the work. During compilation the table is hashed into a second array sorted by key, and static
 * assertions stop the build on a repeated key, an overlong name or too many rows. At run time
 * pricedRow searches that array and follows the hit back to the table, while two accessors expose
 * the table in written order. Nothing is written after compilation, so calls need no set-up and no
 * order.
 */
#include "GeneralLibrary/ScriptManager/ScriptBounds.h"

#include "GeneralLibrary/ScriptManager/ScriptPrices.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace scriptbox {

namespace {

using namespace prices;

// The wording shared by the four rows priced with firstScanned: tonumber, string.lower,
// string.reverse and string.upper. It fills only the descriptive column; the charge itself comes
// from the price beside it. Nothing compares the two columns, so a row given another price needs
// its sentence changed by hand.
constexpr const char* kScanned = "a pass over its string argument, a byte at a time";

// Every function a script can reach: its library, its name, its price
// (ScriptPrices.cpp) and the bound on its work.
// clang-format off
constexpr FunctionBound kBounds[] = {
    // the base library
    {"",          "assert",                                              once,          "constant work"},
    {"",          "collectgarbage",                                      collectCost,   "a collection or a step walks the state: its bytes"},
    {"",          "dofile",                                              openCost,      "its path; one open, one fstat, one read and one close of the file, beneath the title folder; its bytes read and compiled, by length, before either (loadBuffer); what it runs is counted as run"},
    {"",          "error",                                               once,          "constant work"},
    {"",          "gcinfo",                                              once,          "constant work"},
    {"",          "getfenv",                                             once,          "constant work"},
    {"",          "getmetatable",                                        once,          "constant work"},
    {"",          "ipairs",                                              once,          "constant work"},
    {"",          "load",                                                once,          "each block its reader gives, by length, before it is compiled"},
    {"",          "loadfile",                                            openCost,      "its path; one open, one fstat, one read and one close of the file, beneath the title folder; its bytes read and compiled, by length, before either (loadBuffer)"},
    {"",          "loadstring",                                          once,          "its source, by length, before it is compiled (loadBuffer)"},
    {"",          "next",                                                once,          "a scan of at most the table's slots, which the memory bound keeps to a millisecond"},
    {"",          "pairs",                                               once,          "constant work"},
    {"",          "pcall",                                               once,          "constant work; what it calls is charged for itself"},
    {"",          "print",                                               argumentBytes, "each argument, and the bytes of the strings written"},
    {"",          "rawequal",                                            once,          "constant work"},
    {"",          "rawget",                                              once,          "constant work"},
    {"",          "rawset",                                              once,          "constant work"},
    {"",          "select",                                              selectCost,    "each argument it may pass on"},
    {"",          "setfenv",                                             once,          "constant work"},
    {"",          "setmetatable",                                        once,          "constant work"},
    {"",          "tonumber",                                            firstScanned,  kScanned},
    {"",          "tostring",                                            once,          "constant work; a \"__tostring\" is charged for itself"},
    {"",          "type",                                                once,          "constant work"},
    {"",          "unpack",                                              unpackCost,    "each value of its range; a range longer than the stack takes is refused"},
    {"",          "xpcall",                                              once,          "constant work; what it calls, and its handler, are charged for themselves"},
    {"coroutine", "create",                                              once,          "constant work"},
    {"coroutine", "resume",                                              perArgument,   "each argument passed; what it runs is counted as run"},
    {"coroutine", "running",                                             once,          "constant work"},
    {"coroutine", "status",                                              once,          "constant work"},
    {"coroutine", "wrap",                                                once,          "constant work"},
    {"coroutine", "yield",                                               perArgument,   "each argument passed"},
    // the string library
    {"string",    "byte",                                                byteCost,      "each value of its range, which the string's length caps"},
    {"string",    "char",                                                perArgument,   "each argument"},
    {"string",    "dump",                                                once,          "the function's code, which the memory bound caps, charged as it is made"},
    {"string",    "find",                                                once,          "each step of our matcher, as it goes; a plain search by the bytes searched"},
    {"string",    "format",                                              formatCost,    "its format and the strings it formats, a byte at a time"},
    {"string",    "gfind",                                               once,          "as gmatch"},
    {"string",    "gmatch",                                              once,          "each step of our matcher, as it goes (at each call of its iterator)"},
    {"string",    "gsub",                                                once,          "each step of our matcher, as it goes; what it makes by the allocator"},
    {"string",    "len",                                                 once,          "constant work"},
    {"string",    "lower",                                               firstScanned,  kScanned},
    {"string",    "match",                                               once,          "each step of our matcher, as it goes"},
    {"string",    "rep",                                                 once,          "the result's bytes, copied by doubling and charged as the result is made: by the allocator when it is new, else (a string the state holds, compared byte by byte) by the function; refused past the memory bound before any is made"},
    {"string",    "reverse",                                             firstScanned,  kScanned},
    {"string",    "sub",                                                 once,          "the bytes it copies, charged as rep's result is"},
    {"string",    "upper",                                               firstScanned,  kScanned},
    // the table library
    {"table",     "concat",                                              concatCost,    "each element of its range up to the first missing one and its separators; the bytes it joins, once, as its result is made: by the allocator when it is new, else by the function (as rep's)"},
    {"table",     "foreach",                                             once,          "each key, as it goes"},
    {"table",     "foreachi",                                            once,          "each element, as it goes"},
    {"table",     "getn",                                                once,          "constant work (a search of the border)"},
    {"table",     "insert",                                              insertCost,    "each element between its position and the table's end"},
    {"table",     "maxn",                                                once,          "each key, as it goes"},
    {"table",     "remove",                                              removeCost,    "each element between its position and the table's end"},
    {"table",     "setn",                                                once,          "constant work (it only raises its error)"},
    {"table",     "sort",                                                sortCost,      "n log n comparisons, each of the second longest string's bytes; a comparator is charged for itself"},
    // the math library
    {"math",      "abs",                                                 once,          "constant work"},
    {"math",      "acos",                                                once,          "constant work"},
    {"math",      "asin",                                                once,          "constant work"},
    {"math",      "atan",                                                once,          "constant work"},
    {"math",      "atan2",                                               once,          "constant work"},
    {"math",      "ceil",                                                once,          "constant work"},
    {"math",      "cos",                                                 once,          "constant work"},
    {"math",      "cosh",                                                once,          "constant work"},
    {"math",      "deg",                                                 once,          "constant work"},
    {"math",      "exp",                                                 once,          "constant work"},
    {"math",      "floor",                                               once,          "constant work"},
    {"math",      "fmod",                                                once,          "constant work"},
    {"math",      "frexp",                                               once,          "constant work"},
    {"math",      "ldexp",                                               once,          "constant work"},
    {"math",      "log",                                                 once,          "constant work"},
    {"math",      "log10",                                               once,          "constant work"},
    {"math",      "max",                                                 perArgument,   "each argument"},
    {"math",      "min",                                                 perArgument,   "each argument"},
    {"math",      "mod",                                                 once,          "constant work"},
    {"math",      "modf",                                                once,          "constant work"},
    {"math",      "pow",                                                 once,          "constant work"},
    {"math",      "rad",                                                 once,          "constant work"},
    {"math",      "random",                                              once,          "constant work"},
    {"math",      "randomseed",                                          once,          "constant work"},
    {"math",      "sin",                                                 once,          "constant work"},
    {"math",      "sinh",                                                once,          "constant work"},
    {"math",      "sqrt",                                                once,          "constant work"},
    {"math",      "tan",                                                 once,          "constant work"},
    {"math",      "tanh",                                                once,          "constant work"},
    // os and io: what is left of them
    {"os",        "clock",                                               oneSystemCall, "a system call"},
    {"os",        "date",                                                dateCost,      "its format, a byte at a time, each of which may be a conversion of the C library's; the time zone looked up (a system call)"},
    {"os",        "difftime",                                            once,          "constant work"},
    {"os",        "time",                                                once,          "constant work"},
    {"io",        "open",                                                openCost,      "its path; one open, one fstat, one read and one close of the file, beneath the title folder; a full collection, by the state's bytes, when the scripts' open files are at their bound"},
    {"io",        "lines",                                               openCost,      "as io.open; its iterator as file:lines"},
    {"io",        "type",                                                once,          "constant work"},
    {"file",      "close",                                               once,          "constant work: io.open paid for its system call"},
    {"file",      "flush",                                               once,          "constant work: the file is only read, and a seek is a position"},
    {"file",      "lines",                                               once,          "constant work; its iterator reads a line a call, charged by the allocator as it is made"},
    {"file",      "read",                                                readCost,      "the bytes each format may read, from the file's size, and a system call for each fill"},
    {"file",      "seek",                                                oneSystemCall, "the position only; the read after it fills the buffer again: a system call"},
    {"file",      "setvbuf",                                             once,          "constant work"},
    {"file",      "write",                                               argumentBytes, "each argument and its bytes (files are opened to read, so it writes nothing)"},
    // functions the ones above give back, charged where they run
    {"returned",  "pairs' and ipairs' iterators",                        nullptr,       "constant work, or as next"},
    {"returned",  "gmatch's iterator",                                   nullptr,       "each step of our matcher, as it goes"},
    {"returned",  "coroutine.wrap's function",                           nullptr,       "as coroutine.resume"},
    {"returned",  "lines' iterators",                                    nullptr,       "a line a call, charged by the allocator as it is made"},
    // the engine's bindings: globals by name, a class's methods as Class.Method,
    // the handlers every class table shares as class.__index and the like
    {"engine",    "print",                                               printCost,     "its text's bytes, and a line written to the trace"},
    {"engine",    "class.__index",                                       engineField,   "a field looked up in the object's class and at most 64 parents"},
    {"engine",    "class.__newindex",                                    engineField,   "a field set in the object's class, or its data member"},
    {"engine",    "class metatable.__newindex",                          engineField,   "a field stored in a class table (never a finaliser)"},
    {"engine",    "PlaySequence",                                        engineMedia,   "a cue looked up by name and its sound opened"},
    {"engine",    "LoopSequence",                                        engineMedia,   "a cue looked up by name and its sound opened"},
    {"engine",    "StopSequence",                                        engineCall,    "constant work"},
    {"engine",    "IsPlayingSequence",                                   engineCall,    "constant work"},
    {"engine",    "ISSnd_PlaySequenceUI",                                engineMedia,   "a cue looked up by name and its sound opened"},
    {"engine",    "IndicatorDone",                                       oneSystemCall, "the touch hints' record marked, saved with the player's file"},
    {"engine",    "Init",                                                pictureInit,   "the picture buffer of the size asked, at most the screen's, made and cleared"},
    {"engine",    "Draw",                                                pictureDraw,   "the node looked up by name and its picture file opened; its decoded bytes, charged by the binding before it copies"},
    {"engine",    "Save",                                                pictureSave,   "the picture file written and synced; the picture's bytes, charged by the binding before it encodes; the file and its bytes counted by the ledger"},
    {"engine",    "CheckBadge",                                          badgeCheck,    "its text checked by the rules of each achievement of its type; a usage-log record; the keys it counts, by the ledger"},
    {"engine",    "CompleteBadge",                                       oneSystemCall, "a usage-log record and a popup queued"},
    {"engine",    "GetAchivementCompleteCount",                          engineCall,    "constant work"},
    {"engine",    "IsBadgeCompleted",                                    engineState,   "constant work: the achievement's record looked up (measured, ScriptPrices.cpp)"},
    {"engine",    "IsBadgeUnlocked",                                     engineState,   "constant work: the achievement's record looked up (measured, ScriptPrices.cpp)"},
    {"engine",    "UnlockBadge",                                         engineState,   "constant work: the achievement's record looked up (measured, ScriptPrices.cpp)"},
    {"engine",    "SetBadgeContentIntValue",                             badgeValue,    "its key looked up and its key and text copied; the value and its bytes counted by the ledger"},
    {"engine",    "SetBadgeContentBoolValue",                            badgeValue,    "its key looked up and its key and text copied; the value and its bytes counted by the ledger"},
    {"engine",    "SetBadgeContentRealValue",                            badgeValue,    "its key looked up and its key and text copied; the value and its bytes counted by the ledger"},
    {"engine",    "SetBadgeContentStringValue",                          badgeValue,    "its key looked up and its key and text copied; the value and its bytes counted by the ledger"},
    {"engine",    "GetBadgeContentIntValue",                             badgeValue,    "its key looked up"},
    {"engine",    "GetBadgeContentBoolValue",                            badgeValue,    "its key looked up"},
    {"engine",    "GetBadgeContentRealValue",                            badgeValue,    "its key looked up"},
    {"engine",    "GetBadgeContentStringValue",                          badgeValue,    "its key looked up"},
    {"engine",    "WqEngine.LaunchNextPage",                             engineCall,    "a page turn asked for, made at the next frame"},
    {"engine",    "WqEngine.GotoPrevPage",                               engineCall,    "a page turn asked for, made at the next frame"},
    {"engine",    "WqEngine.GotoPage",                                   engineCall,    "a page turn asked for, made at the next frame"},
    {"engine",    "WqEngine.SetLastPage",                                engineCall,    "constant work"},
    {"engine",    "WqEngine.HavePrevPage",                               engineCall,    "constant work"},
    {"engine",    "WqEngine.HaveNextPage",                               engineCall,    "constant work"},
    {"engine",    "WqEngine.SetHUDShow",                                 engineCall,    "constant work"},
    {"engine",    "WqEngine.ReadStory",                                  engineMedia,   "the page's narration cue looked up and its sound opened"},
    {"engine",    "WqEngine.ForceReadStory",                             engineMedia,   "the page's narration cue looked up and its sound opened"},
    {"engine",    "WqEngine.ManualReadStory",                            engineMedia,   "the page's narration cue looked up and its sound opened"},
    {"engine",    "WqEngine.StopStory",                                  engineCall,    "constant work"},
    {"engine",    "WqEngine.GetReadLevel",                               engineCall,    "constant work"},
    {"engine",    "WqEngine.SetReadLevel",                               engineCall,    "constant work"},
    {"engine",    "WqEngine.GetCurrentSpread",                           engineCall,    "constant work"},
    {"engine",    "WqEngine.GetCurrentPage",                             engineCall,    "constant work"},
    {"engine",    "WqEngine.GetReadMode",                                engineCall,    "constant work"},
    {"engine",    "WqEngine.SetReadMode",                                engineCall,    "constant work"},
    {"engine",    "WqEngine.EnterPause",                                 enginePause,   "constant work: the book's sounds, spread and HUD paused (measured, ScriptPrices.cpp)"},
    {"engine",    "WqEngine.ExitPause",                                  enginePause,   "constant work: the book's sounds, spread and HUD resumed (measured, ScriptPrices.cpp)"},
    {"engine",    "WqEngine.ExitActivity",                               engineCall,    "constant work"},
    {"engine",    "WqEngine.RestartActivity",                            engineCall,    "constant work"},
    {"engine",    "WqEngine.ExitMiniGame",                               engineCall,    "constant work"},
    {"engine",    "WqEngine.RestartMiniGame",                            engineCall,    "constant work"},
    {"engine",    "WqEngine.SendUIEvent",                                engineText,    "its name handed to the UI's script, which is charged for itself"},
    {"engine",    "WqEngine.SendSpreadEvent",                            engineText,    "its name handed to the page's script, which is charged for itself"},
    {"engine",    "WqEngine.EnableUIInput",                              engineCall,    "constant work"},
    {"engine",    "WqEngine.EnableSpreadInput",                          engineCall,    "constant work"},
    {"engine",    "WqEngine.CheckSpreadToc",                             engineText,    "a spread looked up by its name in the table of contents"},
    {"engine",    "WqEngine.CheckMiniGameToc",                           engineText,    "a mini-game looked up by its name in the table of contents"},
    {"engine",    "WqEngine.JumpBySpreadToc",                            engineText,    "a spread looked up by its name; a page turn asked for, made at the next frame"},
    {"engine",    "WqEngine.JumpByMiniGameToc",                          engineText,    "a mini-game looked up by its name; a page turn asked for, made at the next frame"},
    {"engine",    "WqEngine.GetUserRecordEnable",                        engineCall,    "constant work"},
    {"engine",    "WqEngine.SetUserRecordEnable",                        engineCall,    "constant work"},
    {"engine",    "WqEngine.LoadMicrophoneWidget",                       widgetInstall, "the widget's package copied into place, file by file"},
    {"engine",    "WqEngine.GetTutorialChecked",                         engineCall,    "constant work"},
    {"engine",    "WqEngine.SetTutorialChecked",                         engineCall,    "constant work"},
    {"engine",    "WqEngine.PlayWordHighLight",                          engineMedia,   "the story's highlight cue looked up and its sound opened"},
    {"engine",    "WqEngine.StopWordHighLight",                          engineCall,    "constant work"},
    {"engine",    "WqEngine.SetWordHighLight",                           engineCall,    "constant work"},
    {"engine",    "WqEngine.PlayVDWord",                                 engineMedia,   "the word's cue looked up by its text and its sound opened"},
    {"engine",    "WqEngine.IsVDPlaying",                                engineCall,    "constant work"},
    {"engine",    "WqEngine.EnableIdleAnimation",                        engineCall,    "constant work"},
    {"engine",    "WqEngine.IsIdelAnimationEnabled",                     engineCall,    "constant work"},
    {"engine",    "WqEngine.EnableMic",                                  engineCall,    "constant work"},
    {"engine",    "WqEngine.IsMicEnabled",                               engineCall,    "constant work"},
    {"engine",    "WqEngine.EnableAccelerometer",                        engineCall,    "constant work"},
    {"engine",    "WqEngine.IsAccelerometerEnabled",                     engineCall,    "constant work"},
    {"engine",    "WqEngine.EnableSoundAutoFade",                        engineCall,    "constant work"},
    {"engine",    "WqEngine.PlayMusic",                                  engineMedia,   "the music file looked up by name and opened"},
    {"engine",    "WqEngine.PauseMusic",                                 engineCall,    "constant work"},
    {"engine",    "WqEngine.ResumeMusic",                                engineCall,    "constant work"},
    {"engine",    "WqEngine.IsPlayingMusic",                             engineCall,    "constant work"},
    {"engine",    "WqEngine.PlayAmbient",                                engineMedia,   "the ambience file looked up by name and opened"},
    {"engine",    "WqEngine.PauseAmbient",                               engineCall,    "constant work"},
    {"engine",    "WqEngine.ResumeAmbient",                              engineCall,    "constant work"},
    {"engine",    "WqEngine.IsPlayingAmbient",                           engineCall,    "constant work"},
    {"engine",    "WqEngine.PlayVideo",                                  videoStart,    "the video file looked up by name and opened, its headers read and its first picture decoded (measured, ScriptPrices.cpp)"},
    {"engine",    "WqEngine.StopVideo",                                  engineState,   "constant work: the player stopped and freed (measured, ScriptPrices.cpp)"},
    {"engine",    "WqEngine.IsVideoPlaying",                             engineCall,    "constant work"},
    {"engine",    "InteractibleElement.GetName",                         engineCall,    "constant work"},
    {"engine",    "InteractibleElement.GetType",                         engineCall,    "constant work"},
    {"engine",    "InteractibleElement.GetPositionX",                    engineCall,    "constant work"},
    {"engine",    "InteractibleElement.GetPositionY",                    engineCall,    "constant work"},
    {"engine",    "InteractibleElement.SetPosition",                     engineCall,    "constant work"},
    {"engine",    "InteractibleElement.UpdatePosition",                  engineCall,    "constant work"},
    {"engine",    "InteractibleElement.RotateWithDrag",                  engineCall,    "constant work"},
    {"engine",    "InteractibleElement.SetScale",                        engineCall,    "constant work"},
    {"engine",    "InteractibleElement.UpdateScale",                     engineCall,    "constant work"},
    {"engine",    "InteractibleElement.PlayAnimation",                   engineText,    "its label looked up in the node's timeline"},
    {"engine",    "InteractibleElement.IsPlayingAnimation",              engineCall,    "constant work"},
    {"engine",    "InteractibleElement.StopAnimation",                   engineCall,    "constant work"},
    {"engine",    "InteractibleElement.SetVisible",                      engineCall,    "constant work"},
    {"engine",    "InteractibleElement.SetVisibleIgnoreFlag",            engineCall,    "constant work"},
    {"engine",    "InteractibleElement.SetAnimationIgnoreFlag",          engineCall,    "constant work"},
    {"engine",    "InteractibleElement.SetPositionIgnoreFlag",           engineCall,    "constant work"},
    {"engine",    "InteractibleElement.IsVisible",                       engineCall,    "constant work"},
    {"engine",    "InteractibleElement.SetZOrder",                       engineText,    "the node moved among its siblings, at most a scene's children"},
    {"engine",    "InteractibleElement.GetZOrder",                       engineCall,    "constant work"},
    {"engine",    "InteractibleElement.IsTouching",                      engineCall,    "constant work"},
    {"engine",    "InteractibleScene.GetElement",                        engineText,    "a name looked up among the page's interactibles and nodes"},
    {"engine",    "InteractibleScene.AddBasicInteractible",              engineMake,    "an element made and named (counted by the page's bound of interactibles)"},
    {"engine",    "InteractibleScene.CreateDynamicInteractible",         engineMake,    "an element made with its node and sprite, looked up by name (counted by the page's bound of interactibles)"},
    {"engine",    "InteractibleScene.DeleteDynamicInteractible",         engineText,    "a name looked up among the page's interactibles and nodes"},
    {"engine",    "InteractibleScene.LaunchSceneAnimation",              engineText,    "its label looked up in the scene's timeline"},
    {"engine",    "InteractibleScene.IsSceneAnimationPlaying",           engineCall,    "constant work"},
    {"engine",    "InteractibleScene.EnableInputs",                      engineCall,    "constant work"},
    {"engine",    "SpreadElement.EnablePhysics",                         engineState,   "constant work: the element's physics body made or destroyed, one at most (measured, ScriptPrices.cpp)"},
    {"engine",    "SpreadElement.EnableGravity",                         engineCall,    "constant work (a physics body at most, one an element)"},
    {"engine",    "SpreadElement.RequestHandleFromPhysics",              engineCall,    "constant work (a physics body at most, one an element)"},
    {"engine",    "SpreadElement.OnStartInteracting",                    engineCall,    "constant work (a physics body at most, one an element)"},
    {"engine",    "SpreadElement.OnFinishInteracting",                   engineState,   "constant work: the element put back, its physics body at most (measured, ScriptPrices.cpp)"},
    {"engine",    "SpreadElement.SaveDefaultProperties",                 engineCall,    "constant work (a physics body at most, one an element)"},
    {"engine",    "SpreadElement.SetupCollisionInfo",                    engineCall,    "constant work (a physics body at most, one an element)"},
    {"engine",    "SpreadElement.SetAnimationSpeedRate",                 engineCall,    "constant work (a physics body at most, one an element)"},
    {"engine",    "SpreadElement.SetEnablePlayingAnimation",             engineCall,    "constant work (a physics body at most, one an element)"},
    {"engine",    "InteractibleSpreadPage.StartLipSync",                 engineMedia,   "the phoneme track looked up by name and its file opened"},
    {"engine",    "InteractibleSpreadPage.GetLipSyncSignalCount",        engineCall,    "constant work"},
    {"engine",    "InteractibleSpreadPage.GetLipSyncCurretnSignalIndex", engineCall,    "constant work"},
    {"engine",    "InteractibleSpreadPage.IsPlayingLipSink",             engineCall,    "constant work"},
    {"engine",    "InteractibleSpreadPage.StopLipSync",                  engineCall,    "constant work"},
    {"engine",    "InteractibleSpreadPage.EnableScenePhysics",           engineState,   "constant work: the page's physics world started or stopped (measured, ScriptPrices.cpp)"},
    {"engine",    "InteractibleSpreadPage.SetGravityVector",             engineCall,    "constant work"},
    {"engine",    "InteractibleSpreadPage.SetGravityForce",              engineCall,    "constant work"},
    {"engine",    "InteractibleSpreadPage.UpdateGravityVector",          engineCall,    "constant work"},
    {"engine",    "InteractibleSpreadPage.EnableAccelerometer",          engineCall,    "constant work"},
    {"engine",    "InteractibleSpreadPage.EnableMic",                    engineCall,    "constant work"},
    {"engine",    "InteractibleSpreadPage.GetElement",                   engineText,    "a name looked up among the page's interactibles and nodes"},
    {"engine",    "InteractibleSpreadPage.AddDrawingInteractible",       engineMake,    "a drawing element made and named (counted by the page's bound of interactibles)"},
    {"engine",    "InteractibleSpreadPage.GetDrawingInteractible",       engineText,    "a name looked up among the page's interactibles and nodes"},
    {"engine",    "UIScriptInterface.RegisterButton",                    engineMake,    "a button made and named (counted by the page's bound of interactibles)"},
    {"engine",    "UIScriptInterface.RegisterCheckButton",               engineMake,    "a button made and named (counted by the page's bound of interactibles)"},
    {"engine",    "UIScriptInterface.IsButtonChecked",                   engineText,    "a name looked up among the page's interactibles and nodes"},
    {"engine",    "UIScriptInterface.SetButtonChecked",                  engineText,    "a name looked up among the page's interactibles and nodes"},
    {"engine",    "UIScriptInterface.IsElementVisible",                  engineText,    "a name looked up among the page's interactibles and nodes"},
    {"engine",    "DrawingInteractible.Start",                           engineState,   "constant work: the drawing's canvas made ready (measured, ScriptPrices.cpp)"},
    {"engine",    "DrawingInteractible.IsFinish",                        engineCall,    "constant work"},
    // the script-coroutine state's own functions and classes (achievement
    // scripts; the badge functions above are there too)
    {"engine",    "WaitFrame",                                           engineCall,    "constant work (the thread yields)"},
    {"engine",    "WaitTime",                                            engineCall,    "constant work (the thread yields)"},
    {"engine",    "Terminate",                                           engineCall,    "constant work (the thread yields)"},
    {"engine",    "GetRunTime",                                          engineCall,    "constant work"},
    {"engine",    "GetElapsedTime",                                      engineCall,    "constant work"},
    {"engine",    "GetSourceFile",                                       engineText,    "its name's bytes copied"},
    {"engine",    "RunFile",                                             queued,        "its name copied into the queue the scheduler runs (the file charged as its own script)"},
    {"engine",    "TracePrint",                                          traceCost,     "its format and the strings it formats, a byte at a time, and a line written to the trace (a line of at most 900)"},
    {"engine",    "TraceBreak",                                          traceCost,     "its format and the strings it formats, a byte at a time, and lines written to the trace (a line of at most 1013); in a call into a script it does not wait for the button"},
    {"engine",    "class metatable.__call",                              engineCall,    "a value of a few numbers made by its class's constructor"},
    {"engine",    "class.__tostring",                                    engineCall,    "an 8-byte integer written as text"},
    {"engine",    "class.__eq",                                          engineCall,    "two 8-byte integers compared"},
    {"engine",    "class.__lt",                                          engineCall,    "two 8-byte integers compared"},
    {"engine",    "class.__le",                                          engineCall,    "two 8-byte integers compared"},
};
// clang-format on

constexpr std::size_t kRows = std::size(kBounds);

// The index of the rows by their keys, sorted when the library is
// compiled: a look-up is a binary search over integers and one comparison
// of names.
struct Keyed {
  // The 64-bit hash of library and name together, and the one field the array is sorted and
  // searched by. The library has to be part of it because names repeat between libraries: print
  // belongs to the base library and to engine, lines to io and to file. A key made from the name
  // alone would be equal for each such pair, and keysDistinct would refuse the table.
  std::uint64_t key;
  // The row's position in kBounds, which leads from the sorted array back to the price and the
  // texts. It counts in the table's written order, not in key order, so a row inserted in the
  // middle raises the number of each row after it. The numbers are worked out again at each
  // compile, so one kept from an earlier build may point at a different function.
  std::uint16_t row;
  // The length of the row's name without its terminating zero, measured once at compile time. It
  // lets pricedRow turn away a name of another length by comparing two integers, and it keeps the
  // byte comparison that follows from running past the end of the table's string.
  std::uint16_t nameSize;
};

// Builds the sorted index by insertion sort: each row of the table is hashed, then slid left past
// the larger keys already placed. It runs inside the initialiser of kIndex, so whatever it calls,
// the two hash functions included, must be usable in a constant expression. The sort is written
// out because std::sort is constexpr only from C++20 on. The work grows with the square of the
// table, at most 44,850 shifts for 300 rows, and compilers limit how many steps a constant
// evaluation may take.
constexpr std::array<Keyed, kRows> makeIndex() {
  // The braces set each entry to zero. Before C++20 a constexpr function may not define a variable
  // without initialising it, so dropping them would stop the build under C++17. The zeros do not
  // reach the result: pass i reads only entries below i, which earlier passes have filled, and the
  // last pass leaves each entry written.
  std::array<Keyed, kRows> index{};
  // Before pass i, the first i entries hold rows 0 to i - 1 in ascending key order, and the pass
  // extends that to row i. With keys 50, 20 and 30 for rows 0, 1 and 2, the array goes from 50 to
  // 20, 50 and then to 20, 30, 50, and the row fields end as 1, 2, 0.
  for (std::size_t i = 0; i < kRows; ++i) {
    // Making a string_view from the table's C string counts the characters up to the terminating
    // zero, here at compile time. The same view then supplies both the bytes that are hashed and
    // the length that is stored, so the two cannot disagree.
    const std::string_view name = kBounds[i].name;
    // The key is made in two steps, first from the library and then carried on over the name. A
    // caller of pricedRow has to arrive at the same number for the same pair, so a change to
    // either hash function must reach both sides at once. The explicit casts are needed because
    // braces refuse an implicit narrowing from size_t to 16 bits; the assertion on kRows further
    // down keeps the cast of i from losing anything.
    const Keyed made{rowKeyOn(rowKeyOfLibrary(kBounds[i].library), name), std::uint16_t(i),
                     std::uint16_t(name.size())};
    // The new entry starts at the first free slot, just past the sorted part. If its key is larger
    // than those before it, the loop below does not move it and it stays at i, as it also does for
    // row 0, which has nothing to its left.
    std::size_t at = i;
    // Shifts larger keys one slot to the right until the gap is where the new key belongs. The
    // test at > 0 has to come first, since index[at - 1] at zero would wrap round to a huge
    // subscript. The comparison is strict, so equal keys stop the shift and end up side by side in
    // table order, which keysDistinct counts on. For key 30 against 20, 50 the 50 moves to slot 2,
    // the 20 stays, and at ends as 1.
    for (; at > 0 && index[at - 1].key > made.key; --at) index[at] = index[at - 1];
    // Fills the gap the shifts left. The entry was copied into made beforehand, so nothing is lost
    // when the first shift overwrites slot i.
    index[at] = made;
  }
  // The array now holds one entry for each table row, rows without a price included. Those stay in
  // so that the duplicate check covers them too; pricedRow turns them away later by their null
  // price.
  return index;
}

// Being constexpr, the array is computed by the compiler and needs no initialisation at start-up,
// so a look-up made from another file's static initialiser already finds it complete. Keeping the
// order here rather than in kBounds leaves the table free to be grouped by library for its
// readers: a new row can go anywhere in it, and the index follows at the next compile.
constexpr std::array<Keyed, kRows> kIndex = makeIndex();

// Two rows of one key would be one function priced twice (or a collision
// of the hash): either way the table is refused where it is compiled.
constexpr bool keysDistinct() {
  // Comparing neighbours is enough because the array is sorted, so equal keys can only stand next
  // to each other. The loop starts at 1 since each step looks back one entry. For keys 20, 30, 30,
  // 50 the pass at i = 2 finds the pair and gives false.
  for (std::size_t i = 1; i < kRows; ++i)
    if (kIndex[i - 1].key == kIndex[i].key) return false;
  // Reached only when each key is strictly greater than the one before it, which is the condition
  // under which a binary search has one possible hit.
  return true;
}
// The look-up relies on this. std::lower_bound stops at the first of several equal keys, so a
// second row with the same key would never be reached: the same function listed twice would get
// the earlier price, and a different function whose hash collided would be reported as having
// none. Adding another engine print row fails here, whereas the base library's print beside
// engine's passes, since the library is hashed as well.
static_assert(keysDistinct(), "two rows of the table of bounds have one key");
// Guards the cast to std::uint16_t in makeIndex. At the limit of 65,535 rows the highest index is
// 65,534, which still fits. Without the check, row 65,536 would be stored as 0, and a look-up of
// it would read the first row of the table instead.
static_assert(kRows < 65536, "a row's index is 16 bits");

// Checks the length of each name in the table against kRowNameRoom while compiling, so code that
// sizes a buffer by that constant can rely on it for these names. Only the name column is
// measured; the library and the descriptive sentence may have any length.
constexpr bool namesFit() {
  // Goes over the table itself rather than the index, as the order does not matter here. The
  // comparison is >=, so a name exactly as long as the room is refused and at least one byte is
  // left over, enough for a terminating zero. The longest name at present,
  // InteractibleSpreadPage.GetLipSyncCurretnSignalIndex, has 51 characters, so kRowNameRoom has to
  // be 52 or more for this to hold.
  for (const FunctionBound& row : kBounds)
    if (std::string_view(row.name).size() >= kRowNameRoom) return false;
  // Each name has been measured by now, since the first one that is too long ends the loop with
  // false.
  return true;
}
// When a new binding trips this, either its name has to be shortened or kRowNameRoom raised.
// Engine methods are listed as Class.Method, so the class name and the dot count towards the
// length too.
static_assert(namesFit(), "a row's name is longer than kRowNameRoom");

}  // namespace

// The number of rows in the table, and the limit for the index that functionBound takes. It counts
// the rows under returned as well, which have no price of their own, so it is larger than the
// number of functions pricedRow can find.
std::size_t functionBoundCount() { return kRows; }

// Gives a row by its place in the written table, for callers that walk the whole of it from 0 to
// functionBoundCount() - 1. The index is not checked, so i must stay below that count. The price
// of a row may be null, as it is for the iterators under returned, and a caller has to test it
// before using it. The reference points into constant static storage and stays valid for the life
// of the program.
const FunctionBound& functionBound(std::size_t i) { return kBounds[i]; }

// Finds the row that prices a function, or null. The key must have been made from the same library
// and name with the same two hash steps as in makeIndex; it is not worked out again here, so a
// wrong key simply finds nothing or fails the comparisons below. Null covers both a function that
// is not in the table and one listed without a price, and the caller cannot tell the two apart.
// The pointer leads into the constant table, so nobody frees it.
const FunctionBound* pricedRow(std::uint64_t key, std::string_view library, std::string_view name) {
  // Finds the first entry whose key is not below the wanted one. With keys 20, 30 and 50, a search
  // for 30 stops at the 30, one for 35 at the 50, and one for 60 at the end. The table has fewer
  // than 512 rows, so this takes at most nine key comparisons. The lambda takes an entry on the
  // left and a plain integer on the right, the order in which std::lower_bound passes them.
  const auto at = std::lower_bound(kIndex.begin(), kIndex.end(), key,
                                   [](const Keyed& k, std::uint64_t wanted) { return k.key < wanted; });
  // lower_bound gives a place, not a match, so the key has to be compared again: the search for 35
  // above stopped at 50 and must count as a miss. The test against end() comes first because a key
  // above the largest one leaves no entry to read.
  if (at == kIndex.end() || at->key != key) return nullptr;
  // No range check is needed, because makeIndex filled the field from a loop that stays below
  // kRows and the assertion on kRows rules out a cut-off value.
  const FunctionBound& row = kBounds[at->row];
  // An equal hash does not prove an equal name, so the bytes are compared as well. The order of
  // the tests matters: the lengths must agree before memcmp reads name.size() bytes of the table's
  // string. An empty name stops at the length test, since no row has one, and so its data pointer
  // is never read. A row with a null price, such as gmatch's iterator, is a miss even when key and
  // name match, so a row that is returned has a price.
  if (!row.price || name.size() != at->nameSize || std::memcmp(name.data(), row.name, name.size()) != 0) return nullptr;
  // The last part of the identity, for names that occur in several libraries. If the key of
  // io.lines arrives together with the library file, the search finds the io row and the name
  // agrees, but the libraries differ and the answer is null rather than the price of the wrong
  // function.
  return library == row.library ? &row : nullptr;
}

}  // namespace scriptbox
