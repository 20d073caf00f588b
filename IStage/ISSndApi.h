#pragma once
// The flat entry points through which the rest of the title reaches the cue
// sequencer, the text form of a cue request ("TYPE:PKG.name") used by scripts
// and scene files, and the hooks handed to the scene files' sound layers and
// to 2D sprite animation.
#include "IStage/ISSequencer.h"

#include <string>
#include <vector>

constexpr int kISSndFail = (int)0x80004005;

void ISSnd_InitSequencer();
void ISSnd_DestroySequencer();
int ISSnd_LoadSequencerPackage(int package);
int ISSnd_UnloadSequencerPackage(int package);
int ISSnd_RunSequencer(int ms);

int ISSnd_PlaySequence(const char* szName, HSEQID seqId, int nType, int nPackage, std::uint32_t flags,
                       void* userData, bool notify, const ISSndSeqCallback* delegates = nullptr,
                       HSEQ_INSTID* out = nullptr);
int ISSnd_PlaySequenceEx(const ISSndSeqPlayParam& param, const ISSndSeqCallback* delegates = nullptr,
                         HSEQ_INSTID* out = nullptr);
int ISSnd_PlaySequenceUI(const char* szName, HSEQID seqId, std::uint32_t flags);

// The sound files the cue plays (its package's folder joined), in order;
// none for a cue the package does not hold. Main thread, as every change
// of the packages is.
std::vector<std::string> ISSnd_SequenceFiles(const char* szName, int package);

// The caller tag that stands for every cue: asked of ISSnd_IsSequencePlaying
// or ISSnd_HoldsAWaitByTag, it matches any managed cue.
constexpr HSEQID kISSndAllCues = 0xFFFFFFFFu;

// Whether cues play, loops included (the music still on, cues kept to be
// stopped, a script's IsPlayingSequence, the progress of LLSequencer's cues).
bool ISSnd_IsSequencePlayingByInstId(HSEQ_INSTID id);
bool ISSnd_IsSequencePausedByInstId(HSEQ_INSTID id);
bool ISSnd_IsSequencePlaying(HSEQID seqId);
bool ISSnd_IsSequencePlayingByType(int type);

// The one rule of the waits on cues: a cue holds a wait while it plays,
// unless it was started to loop. A loop never ends by itself, so nothing
// waits for it; a cue that ends is waited for. ISSnd_HoldsAWait states it of
// one cue; the three after it ask it of the managed cues of a caller tag
// (kISSndAllCues: any), of a play type, or of one instance. A wait for cues
// to end asks one of them, or waits for the cue's own stop report (a loop
// sends none); only the waits on LLSequencer's cues ask whether they play,
// loops included, as that sequencer is designed.
bool ISSnd_HoldsAWait(const IStage::ISSequencer& s);
bool ISSnd_HoldsAWaitByTag(HSEQID seqId);
bool ISSnd_HoldsAWaitByType(int type);
bool ISSnd_HoldsAWaitByInstId(HSEQ_INSTID id);
bool ISSnd_IsPlaying(int handle);

int ISSnd_StopSequenceByInstId(HSEQ_INSTID id, bool notify);
int ISSnd_StopSequence(bool notify, HSEQID seqId, int package);
int ISSnd_StopAllSequencer();
int ISSnd_StopAllMusicSequencer();
int ISSnd_StopAllSpeechSequencer();
void ISSnd_PauseAll();
void ISSnd_ResumeAll();
int ISSnd_Pause(int handle);
int ISSnd_Resume(int handle);
int ISSnd_StopSFX();
int ISSnd_StopSpeech();

int ISSnd_SetSequenceManagedByInstId(HSEQ_INSTID id, bool managed);
void ISSnd_ClearSequenceCallback(HSEQ_INSTID id);
int ISSnd_BindSequenceStopEvent(const IStage::ISSequencer::StopEventDelegate& delegate);
int ISSnd_ClearSequenceStopEvent();
int ISSnd_GetSequenceStopEvent(IStage::ISSequencer::StopEventDelegate& delegate);

int ISSnd_GetSequenceSignalCount(const char* szName, int package);
std::string ISSnd_GetSequenceNodeFile(int& unused, const char* szName, int index, int package);
int ISSnd_GetMusicHandle();
int ISSnd_GetSpeechHandle();
int ISSnd_GetAmbientHandle();
const char* ISSnd_GetSourceFileName(int handle);
int ISSnd_GetLoopAudioFadeTime();
int ISSnd_SetLoopAudioFadeTime(int ms);

namespace IStage {

// The text form, played once (flags 4) or looping (flags 2 | 4); the
// instance id, or 0 on failure.
unsigned PlaySequence(const std::string& text);
unsigned LoopSequence(const std::string& text);
unsigned PlaySequenceC(const char* text);
unsigned LoopSequenceC(const char* text);
// -1 stops every managed cue, any other id that one cue, without callbacks.
void StopSequence(int id);
bool IsPlayingSequence(int id);

}  // namespace IStage
