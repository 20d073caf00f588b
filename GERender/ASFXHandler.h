#pragma once
// The sound hooks through which the 2D sprite animations reach the sound
// system. The defaults know no sounds; the stage services install theirs
// when their sequencer starts.
namespace anim2d {

struct SFXFeatures {
  int (*getSFXID)(const char* name);         // sound name -> sound id
  int (*stopSound)(int id);
  bool (*isCurrentSoundFinished)(int id);
  int (*play)(int soundId);                  // -> id of the started sound

  // The active table.
  static SFXFeatures* Get();
  // Copies the four hooks into the active table; null restores the defaults.
  static void Set(const SFXFeatures* features);
};

int sndGetSFXID_NULL(const char* name);      // -1
int sndStopSound_NULL(int id);               // 1
bool sndIsCurrentSoundFinished_NULL(int id); // true
int sndPlay_NULL(int soundId);               // -1

extern const SFXFeatures GSFXFeatures_NULL;
extern SFXFeatures GCurrentSFXFeatures;

}  // namespace anim2d
