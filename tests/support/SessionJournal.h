#pragma once
// The host session keeps its journal of platform calls only when asked for.

namespace sbtest {

// Starts keeping the session's journal, empty.
void startJournal();

}  // namespace sbtest
