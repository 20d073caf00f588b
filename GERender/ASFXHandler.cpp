/*
 * Holds the current table of sound functions, silent until Set() copies in another; a null
 * argument brings the silent ones back.
 */
#include "GERender/ASFXHandler.h"

namespace anim2d {

int sndGetSFXID_NULL(const char*) { return -1; }
int sndStopSound_NULL(int) { return 1; }
// Always finished, so a caller waiting for a sound to end is not held up.
bool sndIsCurrentSoundFinished_NULL(int) { return true; }
int sndPlay_NULL(int) { return -1; }

const SFXFeatures GSFXFeatures_NULL = {sndGetSFXID_NULL, sndStopSound_NULL, sndIsCurrentSoundFinished_NULL,
                                       sndPlay_NULL};
// Constant-initialised, so the defaults hold before any static initialiser runs.
SFXFeatures GCurrentSFXFeatures = {sndGetSFXID_NULL, sndStopSound_NULL, sndIsCurrentSoundFinished_NULL,
                                   sndPlay_NULL};

// The address stays the same across Set().
SFXFeatures* SFXFeatures::Get() { return &GCurrentSFXFeatures; }

void SFXFeatures::Set(const SFXFeatures* features) { GCurrentSFXFeatures = features ? *features : GSFXFeatures_NULL; }

}  // namespace anim2d
