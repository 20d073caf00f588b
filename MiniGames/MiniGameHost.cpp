/*
 * Holds one process-wide host pointer; lookups fall back to a static silent host.
 */
#include "MiniGames/MiniGameHost.h"

namespace {

SilentMiniGameHost gSilentHost;
IMiniGameHost* gHost = nullptr;

}  // namespace

IMiniGameHost& MiniGameHost() { return gHost ? *gHost : gSilentHost; }

void SetMiniGameHost(IMiniGameHost* host) { gHost = host; }
