#pragma once
// The title's script set-up, in one place: the classes and functions the
// book's scripts see (the sequencer, the page and its elements, the HUD,
// touch hints, the drawing popup, the engine, the picture functions) and the
// scene kinds its content names (the story-text layer). The book scene calls
// it as it enters, so whatever enters the scene (the title, a bench, a test)
// has the same set-up. Each class is registered once in a script state: a
// second call for a state already set up does nothing (a class registered
// again would no longer be the parent its subclasses name). A null state
// means the script manager's.
struct lua_State;

namespace bookscene {
void RegisterTitleScripts(lua_State* L);
}
