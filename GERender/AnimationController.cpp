/*
 * Plays one animation of a set: it moves the track's time, finds the key in force, copies it to
 * mOutput and reports what happened. AdvanceTime collects events in a queue while it works, and
 * dispatch delivers them at the end, running playback commands itself and passing sounds to the
 * handler or the sound hooks. The queue is static and shared by all controllers, so a callback
 * must not advance any controller, or it would overwrite the events still being delivered. The
 * controller only borrows its set, listener and sound handler.
 */
#include "GEBase/Math/BaseDataType.h"
#include "GEBase/Math/FloatHack.h"
#include "GEBase/Trace.h"
#include "GERender/ASFXHandler.h"
#include "GERender/AnimatedSpriteManager.h"
#include "GERender/RenderAlloc.h"

#include <cmath>

namespace anim2d {

namespace {

constexpr std::uint8_t kCommandStop = 241;
constexpr std::uint8_t kCommandJump = 242;
constexpr std::uint8_t kCommandFreeze = 243;
constexpr std::uint8_t kCommandRewind = 244;
constexpr std::uint8_t kFirstCommand = 241;

// Animation 255 lies beyond the 100 a set can hold, so a new controller has nothing to play until
// SetTrackDesc names an animation.
const AnimationTrack kInitialTrack = {1.0f, 0.0f, 0, 255, 0, 0, 0, 0, false, 0};

AnimOutput initialOutput() {
  AnimOutput out;
  out.time = 0.0f;
  out.value1 = -1;
  out.value2 = 0;
  out.value3 = 0;
  out.sound = 0;
  out.eventCode = 0;
  out.eventParam = 0;
  for (std::int16_t& v : out.value4to7) v = -1;
  return out;
}

bool isCommand(std::uint8_t code) { return code >= kFirstCommand && code <= kCommandRewind; }

}  // namespace

AnimationController::QueuedEvent AnimationController::eventTrackArray[kEventCapacity];
unsigned AnimationController::eventCount = 0;

AnimationController::AnimationController() : mTrack(kInitialTrack), mOutput(initialOutput()) {}

AnimationController* AnimationController::CreateAnimationController(AnimationSet* set) {
  AnimationController* controller = rhNew<AnimationController>();
  if (controller) controller->mSet = set;
  return controller;
}

bool AnimationController::GetTrackDesc(AnimationTrack* out) const {
  if (out) *out = mTrack;
  return true;
}

bool AnimationController::SetTrackDesc(const AnimationTrack* track) {
  if (!track) return true;
  if (track->playing != mTrack.playing) {
    // A frozen track still counts as playing, so passing playing as true again does not thaw it;
    // it has to be stopped first.
    if (track->playing) mState = 1;
    // The listener still sees the old track, because the new one is stored after the call.
    if (mListener) mListener->OnAnimationEvent(track->playing ? kEventPlay : kEventStop, &mTrack);
  }
  mTrack = *track;
  return true;
}

void AnimationController::ResetTime() {
  if (mTrack.playing) mTrack.time = 0.0f;
}

void AnimationController::Stop() {
  if (mTrack.playing) {
    // 255 stands for no last key, so the next play starts its walk over the keys afresh.
    mLastKey = 255;
    mKeyChanged = false;
    mTrack.time = 0.0f;
    mTrack.playing = false;
    mUpdated = false;
    if (mListener) mListener->OnAnimationEvent(kEventStop, &mTrack);
  }
  mState = 0;
}

const AnimationData* AnimationController::currentAnimation() const {
  return mSet ? mSet->animation(mTrack.animation) : nullptr;
}

bool AnimationController::jumpToKey(unsigned key) {
  const AnimationData* anim = currentAnimation();
  const KeyFrame* frame = anim ? anim->GetKeyFrame(key) : nullptr;
  if (!frame) return false;
  // Only the track moves here; mOutput and mLastKey are left to the next advance.
  mTrack.time = frame->time;
  mTrack.eventCode = frame->eventCode;
  mTrack.eventParam = frame->eventParam;
  mTrack.sound = frame->sound;
  return true;
}

bool AnimationController::GotoFrame(unsigned key) { return jumpToKey(key); }

const KeyFrame* AnimationController::GetKeyFrame(unsigned animation, unsigned key) const {
  const AnimationData* anim = mSet ? mSet->animation(animation) : nullptr;
  return anim ? anim->GetKeyFrame(key) : nullptr;
}

void AnimationController::queue(std::uint32_t type) {
  if (eventCount >= kEventCapacity) {
    // One advance passed more events than the queue holds: the rest is lost.
    GE_TRACE("AnimatedSpriteManager", "anim2d : event queue full, event %u dropped", (unsigned)type);
    return;
  }
  eventTrackArray[eventCount].type = type;
  // The copy keeps the event fields as they are now; the next takeEvent or takeSound overwrites
  // them in mTrack.
  eventTrackArray[eventCount].track = mTrack;
  ++eventCount;
}

void AnimationController::takeEvent(const KeyFrame& key) {
  mTrack.eventCode = key.eventCode;
  mTrack.eventParam = key.eventParam;
  mTrack.sound = 0;
  queue(kEventKey);
}

void AnimationController::takeSound(const KeyFrame& key) {
  mTrack.eventCode = 0;
  mTrack.eventParam = 0;
  mTrack.sound = key.sound;
  queue(kEventSound);
}

void AnimationController::AdvanceTime(float dt) {
  static bool prepared = false;
  if (!prepared) {
    for (QueuedEvent& e : eventTrackArray) e = {0, kInitialTrack};
    prepared = true;
  }
  if (mState == 2) return;
  mUpdated = false;
  // A step of almost no time still updates the key and its events but starts no sound.
  const bool tiny = FloatHack::LessThan(std::fabs(dt), ttyper<float>::Epsilon);
  if (!mTrack.playing) {
    mState = 0;
    return;
  }
  const AnimationData* anim = currentAnimation();
  if (!anim) return;
  const float length = anim->length;
  eventCount = 0;

  // The time line.
  switch (mTrack.playMode) {
    case 0:
      mTrack.time += dt * mTrack.speed;
      if (mTrack.time >= length) {
        mTrack.time = length;
        mTrack.playing = false;
        if (mListener) queue(kEventStop);
      } else if (mTrack.time < 0.0f) {
        mTrack.time = 0.0f;
        mTrack.playing = false;
        if (mListener) queue(kEventStop);
      }
      break;
    case 1:
      mTrack.time += dt * mTrack.speed;
      // Looping keeps the overshoot: with length 1.0, a step of 0.2 from 0.9 ends at 0.1.
      // Forgetting the last key lets the keys be reported again in the new round.
      if (mTrack.time >= length) {
        mLastKey = 255;
        mTrack.time -= length;
        if (mListener) queue(kEventLoopEnd);
      } else if (mTrack.time < 0.0f) {
        mLastKey = 255;
        mTrack.time += length;
        if (mListener) queue(kEventLoopStart);
      }
      break;
    case 2:
      if (mTrack.reverse)
        mTrack.time -= dt * mTrack.speed;
      else
        mTrack.time += dt * mTrack.speed;
      // Ping-pong drops the overshoot: the same step ends at 1.0, and the next one runs backwards.
      if (mTrack.time >= length) {
        mTrack.time = length;
        mTrack.reverse = 1;
        if (mListener) queue(kEventTurn);
      }
      if (mTrack.time <= 0.0f) {
        mTrack.time = 0.0f;
        mTrack.reverse = 0;
        if (mListener) queue(kEventTurn);
      }
      break;
    default:
      break;
  }

  // The key in force, and the keys passed since the last one.
  if (anim->m_uiKeyNum > 0 && anim->keys) {
    const unsigned k = anim->searchKey(mTrack.time);
    mLastSet = mSet;
    mUpdated = true;
    if (k == mLastKey) {
      mKeyChanged = false;
    } else {
      mKeyChanged = true;
      const KeyFrame& key = anim->keys[k];
      // Without a listener only the key in force counts; keys skipped by a long step yield no
      // events or sounds.
      if (!mListener) {
        if (key.eventCode) takeEvent(key);
        if (key.sound && !tiny) takeSound(key);
      }
      mOutput.copy(key);
      mOutput.sound = 0;
      mOutput.eventCode = 0;
      mOutput.eventParam = 0;
      if (mListener) {
        const int last = mLastKey == 255 ? -1 : (int)mLastKey;
        int from, to, step;
        if (mTrack.speed >= 0.0f) {
          from = last + 1;  // from key 0 after a reset
          // Going from key 1 to key 4 visits 2, 3 and 4. When the time runs backwards at a
          // positive speed, as in ping-pong, k lies before last and the range is empty, so no key
          // is reported.
          to = last <= (int)k ? (int)k : from - 1;
          step = 1;
        } else {
          // At a negative speed the walk goes down: from key 5 to key 3 it visits 4 and 3, and
          // after a reset it starts at the last key.
          from = last < 0 ? (int)anim->m_uiKeyNum - 1 : last - 1;
          to = (int)k;
          step = -1;
        }
        for (int i = from; step > 0 ? i <= to : i >= to; i += step) {
          const KeyFrame& passed = anim->keys[i];
          mLastKey = (std::uint8_t)i;
          if (passed.eventCode) {
            mOutput.copy(passed);
            takeEvent(passed);
            if (passed.eventCode > 240) break;
          }
          if (!tiny && passed.sound) {
            mOutput.copy(passed);
            takeSound(passed);
          }
        }
      }
      mLastKey = (std::uint8_t)k;
    }
  }

  // The state is set before dispatch, since a stop or freeze command there must have the last
  // word.
  mState = mTrack.playing ? 1 : 0;
  dispatch(tiny);
}

void AnimationController::dispatch(bool tiny) {
  const unsigned count = eventCount;
  for (unsigned i = 0; i < count; ++i) {
    const QueuedEvent& e = eventTrackArray[i];
    if (e.type == kEventKey && isCommand(e.track.eventCode)) {
      switch (e.track.eventCode) {
        case kCommandStop:
          Stop();
          break;
        case kCommandJump:
          jumpToKey(e.track.eventParam);  // a key out of range is refused and traced
          break;
        case kCommandFreeze:
          mState = 2;
          break;
        case kCommandRewind:
          ResetTime();
          break;
      }
      break;  // a command drops the rest of the events
    }
    if (e.type == kEventSound) {
      if (tiny) continue;
      if (mSoundHandler) {
        mSoundHandler->OnAnimationSound(&mCurrentSoundId, e.track.sound, &e.track);
      } else {
        SFXFeatures* hooks = SFXFeatures::Get();
        // A new sound starts only once the current one has finished; otherwise it is dropped.
        if (hooks->isCurrentSoundFinished(mCurrentSoundId)) mCurrentSoundId = hooks->play(e.track.sound);
      }
      continue;
    }
    if (mListener) mListener->OnAnimationEvent(e.type, &e.track);
  }
  eventCount = 0;
}

}  // namespace anim2d
