// State blocks: snapshots of faders, instances and channel settings that can
// be put back later.
#include "GEBase/Log.h"
#include "GEBase/Trace.h"
#include "GESound/GESoundSystem.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace GESound {

namespace {
// The range test comes first, so a type outside 0 to 3 can neither shift too far nor hit the
// listener and fader bits above the type bits. With mask 0x25, types 0 and 2 are included and 0x20
// asks for the faders.
bool included(unsigned flags, int type) { return type >= 0 && type < 4 && (flags & (1u << type)); }
}  // namespace

// The records in a block own their copies of name and request and declare no destructor, so this
// has to run before the block goes back to the pool.
void GESoundSystem::freeBlockCopies(SystemStateBlock* block) {
  for (GESoundFXInstance& r : block->instances) r.heapFreeSfxFileName();
}

void* GESoundSystem::allocStateBlock() {
  void* memory = stateBlockPool.Malloc();
  if (!memory) return nullptr;
  std::memset(memory, 0, sizeof(SystemStateBlock));
  SystemStateBlock* block = new (memory) SystemStateBlock();
  block->flags = 0;
  block->userSize = 0;
  for (SystemStateBlock*& slot : liveBlocks)
    if (!slot) {
      slot = block;
      break;
    }
  return block;
}

// Clearing the slot in liveBlocks keeps the system's destructor from freeing the same block again.
// Null is accepted and does nothing.
HSndErr GESoundSystem::freeStateBlock(void* memory) {
  if (!memory) return kSndOk;
  SystemStateBlock* block = static_cast<SystemStateBlock*>(memory);
  for (SystemStateBlock*& slot : liveBlocks)
    if (slot == block) slot = nullptr;
  freeBlockCopies(block);
  block->~SystemStateBlock();
  stateBlockPool.Free(block);
  return kSndOk;
}

// A block can be captured into more than once: records of types outside the mask stay from the
// earlier capture unless a live sound needs their slot. kSndPartOk means that at least one channel
// could not give its state, while the rest of the snapshot stands.
HSndErr GESoundSystem::capture(void* memory, unsigned mask, StateCaptureProc proc) {
  if (!memory) return kSndBadParams;
  SystemStateBlock* block = static_cast<SystemStateBlock*>(memory);
  if (proc) block->userSize = proc(block->userArea, sizeof(block->userArea));
  block->flags = mask;
  for (int t = 0; t < kTypeCount; ++t)
    if ((mask & kStateFaders) && included(mask, t)) block->faders[t] = faders[t];

  for (int i = 0; i < kInstanceCount; ++i) {
    GESoundFXInstance& held = block->instances[i];
    // A slot of an included type is replaced by what plays now (or emptied).
    if (held.id != -1 && included(mask, held.soundType)) {
      held.heapFreeSfxFileName();
      held.clear();
    }
    const GESoundFXInstance& live = instances[i];
    if (live.id == -1 || !included(mask, live.soundType)) continue;
    held.heapFreeSfxFileName();
    held = live;
    // After the assignment both records point at the live sound's strings. The pointers are
    // cleared first because heapCopySfxFileName frees whatever the record holds, which would here
    // be the live sound's own copies.
    held.fileName = nullptr;
    held.params = nullptr;
    held.heapCopySfxFileName(live.fileName, live.params);
    if (!(mask & kStateKeepListeners)) held.listener = nullptr;
  }

  // Old channel states are wiped only when the mask names all four types or none. With a mask such
  // as 0x01, states of other types from an earlier capture survive, except at positions written
  // again below.
  const bool all = (mask & 0x0F) == 0x0F, none = (mask & 0x0F) == 0;
  if (all || none)
    for (ChannelState& c : block->channels) c = ChannelState();
  if (none) return kSndOk;
  bool failed = false;
  for (int i = 0; i < kChannelCount; ++i) {
    GESoundChannel* c = channels[i];
    if (!c || !c->inUse || !included(mask, faderIndex(c->params.soundType))) continue;
    if (c->getState(block->channels[i]) != kSndOk) failed = true;
  }
  return failed ? kSndPartOk : kSndOk;
}

HSndErr GESoundSystem::apply(void* memory, StatePlayProc play, StateApplyProc proc) {
  if (!memory) return kSndBadParams;
  return applyStateBlock(static_cast<SystemStateBlock*>(memory), play, proc);
}

// Works in a fixed order: user data, faders, stopping sounds the snapshot lacks, then each saved
// sound. A failed stop returns at once, before any saved sound is restored.
HSndErr GESoundSystem::applyStateBlock(SystemStateBlock* block, StatePlayProc playProc, StateApplyProc proc) {
  if (proc) proc(block->userArea, block->userSize);
  LogManager& log = LogManager::instance();
  log.writeLog(kSoundLog, "GESoundSystem::applyStateBlock Begin:\n");
  const unsigned flags = block->flags;
  for (int t = 0; t < kTypeCount; ++t)
    if ((flags & kStateFaders) && included(flags, t)) faders[t] = block->faders[t];

  // Sounds of the included types that the snapshot does not hold stop.
  SFXInstID liveIds[kInstanceCount];
  // Stopping a sound notifies its listener, which may start another sound in a slot not yet
  // visited. Comparing with the ids noted here leaves such a newcomer alone: if slot 5 held id 12
  // and now holds 30, it is skipped.
  for (int i = 0; i < kInstanceCount; ++i) liveIds[i] = instances[i].id;
  for (int i = 0; i < kInstanceCount; ++i) {
    GESoundFXInstance& r = instances[i];
    if (r.id == -1 || r.id != liveIds[i] || !included(flags, r.soundType)) continue;
    bool kept = false;
    for (const GESoundFXInstance& b : block->instances) kept = kept || b.id == r.id;
    if (kept) continue;
    HSndErr result = stopSFXInstance(&r, true);
    if (result < 0) {
      GE_TRACE("GESoundSystem", "Restore stopSFXInstance failed!");
      return result;
    }
  }

  HSndErr last = kSndOk;
  for (const GESoundFXInstance& saved : block->instances) {
    if (saved.id == -1) continue;
    GESoundFXInstance* live = findSFXInstance(saved.id, -1);
    if (live && isValid(saved.id, -1)) {
      // Still playing: only its channels' settings go back.
      for (int k = 0; k < (int)saved.channelNum && k < GESoundFXInstance::kMaxChannels; ++k) {
        GESoundChannel* c = findChannelByUsedID(saved.channelIDs[k]);
        if (!c) continue;
        last = c->setState(block->channels[c->index]);
        if (last < 0) GE_TRACE("GESoundSystem", "Channel setState failed!");
      }
      continue;
    }
    // The sound has to be started again and will get new channels, so its saved settings are
    // collected by used id, in the order of its channel list.
    ChannelState gathered[GESoundFXInstance::kMaxChannels];
    int found = 0;
    for (int k = 0; k < (int)saved.channelNum && k < GESoundFXInstance::kMaxChannels; ++k)
      for (const ChannelState& cs : block->channels)
        if (cs.index != -1 && cs.usedID == saved.channelIDs[k]) {
          gathered[found++] = cs;
          break;
        }
    // A sound is restarted only with a full set of settings. If it had channels 41 and 42 but only
    // 41 was captured, found is 1 against 2 and the sound is passed over.
    if (found != (int)saved.channelNum) {
      GE_TRACE("GESoundSystem", "oldInstChannelNum != instItem.instance.channelNum");
      continue;
    }
    // Only playProc receives the saved file name and request; the built-in play goes by effect id.
    // If neither yields an id, the loop ends and the remaining saved sounds are not restored.
    SFXInstID id = -1;
    if (playProc) {
      id = playProc(saved.sfxId, (eSoundType)saved.soundType, saved.fileName, saved.params, saved.listener, saved.is3D,
                    saved.posX, saved.posY, saved.maxDist, saved.minDist, saved.id, saved.userData);
    } else if (play(saved.sfxId, &id, saved.soundType, saved.listener, saved.is3D, saved.posX, saved.posY,
                    saved.maxDist, saved.minDist, saved.id, saved.userData) < 0) {
      id = -1;
    }
    if (id == -1) {
      last = kSndFail;
      break;
    }
    last = kSndOk;
    GESoundFXInstance* again = findSFXInstance(id, -1);
    if (!again) continue;
    if ((int)again->channelNum != found) GE_TRACE("GESoundSystem", "oldInstChannelNum != newInstItem->instance.channelNum");
    // Used ids change with every start, so old and new channels are paired by position in the
    // list. The smaller count keeps both lists in range when the effect now has a different number
    // of channels.
    for (int k = 0; k < std::min(found, (int)again->channelNum); ++k) {
      GESoundChannel* c = findChannelByUsedID(again->channelIDs[k]);
      if (!c) {
        GE_TRACE("GESoundSystem", "Channel not found!");
        continue;
      }
      last = c->setState(gathered[k]);
      if (last < 0) GE_TRACE("GESoundSystem", "Channel setState failed!");
    }
  }
  log.writeLog(kSoundLog, "GESoundSystem::applyStateBlock End\n");
  return last;
}

}  // namespace GESound
