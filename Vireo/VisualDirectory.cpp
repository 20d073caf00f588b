/*
 * Runs the dictionary popup as a state machine. Play pauses the background sound, fills the scene
 * with the word and puts it on the UI graph; Update then polls for the end of each step, from the
 * pop-up animation through the spoken word, the description and the picture's "Press" animation to
 * Open. Replay goes back to the spoken word, and Close leads to Stop, which plays the closing
 * animation before Update takes the scene off the graph. Init looks up the nodes that the other
 * methods borrow, and Destroy frees the scene that holds them.
 */
#include "Vireo/VisualDirectory.h"

#include "DataBase/BookAppConfig.h"
#include "DataBase/StoryText.h"
#include "FlashRender/Core/SceneGraph/SceneGraph.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "FlashRender/FlashRenderManager.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "IStage/ISMediaText.h"
#include "IStage/ISSndApi.h"
#include "Vireo/WqEngine.h"

namespace Vireo {

namespace {

const char* const kTraceFile = "Vireo/VisualDirectory.cpp";
const char* const kSceneName = "VisualDirectory";
const char* const kGroupName = "VisualDirectory";
const char* const kMediaTextName = "MediaText";
const char* const kAnimationName = "Animation";
const char* const kMessageTextName = "MessageText";
const char* const kCloseButton = "Close";
const char* const kReplayButton = "Replay";
const char* const kPopSequence = "UI_1_A_Visual_Dictionary_Pop_Up_Spread_SFX";
const char* const kCloseSequence = "UI_HUD_Icon_RedX_RedX";

constexpr int kPopPackage = 0;
constexpr int kDescPackage = 5;
constexpr std::uint32_t kManagedFlag = 4;
constexpr int kIgnoreAnimation = 64;
constexpr int kIgnoreText = 256;
constexpr int kTouchDown = 4;
constexpr int kTouchUp = 5;

std::string bookKey(const std::string& key) {
  std::string path;
  BookAppConfig::BuildBookConfigPath(path, key, WqEngine::instance()->getBookName());
  return path;
}

// A missing node counts as finished, so a popup without a picture does not get stuck waiting for
// one.
bool playsNow(const FlashAnimatedElement* node) { return node && node->IsPlaying(); }

}  // namespace

VisualDirectory::VisualDirectory() { Init(); }

VisualDirectory::~VisualDirectory() { Destroy(); }

void VisualDirectory::Init() {
  std::string scenePath;
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom(bookKey("VisualDictionary.FlashScene").c_str(), nullptr, true),
                          scenePath);
  if (!scenePath.empty()) m_flashFile.Load(scenePath);
  m_root = m_flashFile.CreateScene(kSceneName);
  m_group = m_root ? dynamic_cast<FlashGroupNode*>(m_root->GetChild(kGroupName, false)) : nullptr;
  if (m_group) {
    m_mediaText = dynamic_cast<ISMediaText*>(m_group->GetChild(kMediaTextName, false));
    m_animation = dynamic_cast<FlashAnimatedElement*>(m_group->GetChild(kAnimationName, false));
    m_messageText = dynamic_cast<TextNode*>(m_group->GetChild(kMessageTextName, false));
  }
  // Adds to the flags the node already has, so that the scene's animation leaves the description
  // written by Play in place.
  if (m_messageText) m_messageText->SetAnimationIgnoreFlag(m_messageText->GetAnimationIgnoreFlag() | kIgnoreText);
  // m_mediaText can only be set when m_group was found, so testing it first guards the call
  // through m_group. The picture, the message text and "Replay" are optional and are checked where
  // they are used.
  m_usable = m_root && m_root->GetAnimationDatas() && m_mediaText && m_group->GetChild(kCloseButton, false);
  if (!m_usable)
    GE_TRACE(kTraceFile, "picture dictionary \"%s\" lacks its scene, \"%s\" or \"%s\"; the popup stays closed",
             scenePath.c_str(), kMediaTextName, kCloseButton);
}

void VisualDirectory::Play(const Word* word) {
  if (!word || !m_usable) return;
  WqEngine* engine = WqEngine::instance();
  // Only sound that is really running is paused and remembered, so Stop does not resume something
  // that was already paused. If the popup is opened again while showing, the sound is already
  // paused and the flag from the first opening stays set.
  if (engine->IsPlayingAmbient() && !engine->IsPausedAmbient()) {
    engine->PauseAmbient();
    m_pausedAmbient = true;
  }
  if (engine->IsPlayingMusic() && !engine->IsPausedMusic()) {
    engine->PauseMusic();
    m_pausedMusic = true;
  }

  m_word = word;
  if (m_animation) {
    if (AnimationDatas* picture = m_flashFile.GetAnimationDatas(PictureAnimationName(word->m_text))) {
      m_animation->SetAnimationIgnoreFlag(m_animation->GetAnimationIgnoreFlag() | kIgnoreAnimation);
      m_animation->SetAnimationDatas(picture);
    }
  }
  if (const char* description = engine->getVDDescription(word->m_text.c_str()))
    if (m_messageText) m_messageText->SetText(description);
  // Worked out now but played only when Update enters Describing.
  m_descSequence = GetVDDescSequence(word->m_text);

  // Opened again while showing: the root is moved, never added twice. The
  // word player and the popup's own cue let go of the old word before its
  // nodes are replaced.
  StopSequence();
  m_sisi.Stop();
  RemoveRootFromGraph();
  if (FlashRenderManager::isCreated() && FlashRenderManager::instance().GetSceneGraphCount() > 0)
    FlashRenderManager::instance().GetSceneGraph(0)->AddNode(m_root, true);
  m_mediaText->SetVDWord(word);
  m_root->PlayAnimation("Popup", FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
  PlayPopSequence(kPopSequence);

  // Touches have no effect in this state; they start to count once Update sees the pop-up
  // animation end and calls ExplainTheWord.
  m_state = PoppingUp;
  engine->enableIdleAnimation(false);
}

void VisualDirectory::Update(float) {
  switch (m_state) {
    case PoppingUp:
      if (!m_root->IsPlaying()) ExplainTheWord();
      break;
    case SayingWord:
      // Polled on each update: the word player counts as playing as long as it holds an instance
      // id.
      if (!m_sisi.IsPlaying()) {
        m_state = Describing;
        PlayDescSequence(m_descSequence);
      }
      break;
    case Describing:
      // An instance id of 0 or less also reads as finished, so a description that got no cue leads
      // straight on to the picture.
      if (!IsSequencePlaying()) {
        m_state = PressAnimation;
        if (m_animation) m_animation->PlayAnimation("Press", FLASH_PLAY_ONCE_2, FLASH_CHILD_PLAY_ON, 0);
      }
      break;
    case PressAnimation:
      if (!playsNow(m_animation)) m_state = Open;
      break;
    case Closing:
      // Until this animation ends the state is not Closed, so IsPlaying() stays true. Idle
      // animation, switched off by Play, comes back only after the root has left the graph.
      if (!m_root->IsPlaying()) {
        m_state = Closed;
        RemoveRootFromGraph();
        WqEngine::instance()->enableIdleAnimation(true);
      }
      break;
    default:
      break;
  }
}

bool VisualDirectory::InputMsgHandler(const InputMessage& message) {
  // Relies on the order of the enum: SayingWord (2) to Open (5) react, while PoppingUp (1) and
  // Closing (6) take the message without acting on it.
  if (m_state < SayingWord || m_state > Open) return true;
  if (message.type != kTouchDown && message.type != kTouchUp) return true;
  const float x = message.pos.x, y = message.pos.y;
  // Only the two buttons answer a touch. Picking through the whole popup
  // would reach the word in "MediaText", whose tap opens the dictionary
  // again on top of itself.
  if (message.type == kTouchDown) {
    // Close only changes its look on touch down and acts on release over the button, so sliding
    // off it before letting go does not close the popup. Replay acts at once.
    if (ButtonHit(kCloseButton, x, y))
      PlayButton(kCloseButton, "Pressed");
    else if (ButtonHit(kReplayButton, x, y))
      ExplainTheWord();
  } else if (ButtonHit(kCloseButton, x, y)) {
    PlayButton(kCloseButton, "Normal");
    Stop();
  }
  return true;
}

bool VisualDirectory::ButtonHit(const char* name, float x, float y) const {
  FlashNode* button = m_group ? m_group->GetChild(name, false) : nullptr;
  // A button hidden either by its own flag or by the animation must not answer a touch at its
  // place.
  if (!button || !button->IsVisible() || !button->IsAnimationVisible()) return false;
  return button->PickNode(FlashNode::Vector{x, y}) != nullptr;
}

void VisualDirectory::PlayButton(const char* name, const char* label) const {
  auto* button = m_group ? dynamic_cast<FlashAnimatedElement*>(m_group->GetChild(name, false)) : nullptr;
  if (button) button->PlayAnimation(label, FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
}

void VisualDirectory::Stop() {
  // A closed popup is not in the UI graph, so its root would never finish
  // "Popdown" and the popup would keep every touch from the page.
  if (!m_usable || m_state == Closed || m_state == Closing) return;
  // Everything audible from the popup is silenced before the closing sound starts. That sound goes
  // through the UI call and leaves m_seqInstance alone.
  StopSequence();
  StopAnimation();
  m_sisi.Stop();
  m_root->PlayAnimation("Popdown", FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
  ISSnd_PlaySequenceUI(kCloseSequence, 0, 0);
  m_state = Closing;
  WqEngine* engine = WqEngine::instance();
  // Clearing each flag after the resume keeps a later closing from resuming sound that the popup
  // did not pause.
  if (m_pausedAmbient) {
    engine->ResumeAmbient();
    m_pausedAmbient = false;
  }
  if (m_pausedMusic) {
    engine->ResumeMusic();
    m_pausedMusic = false;
  }
}

void VisualDirectory::ExplainTheWord() {
  // Reached both from the end of the pop-up and from Replay in any later state, so the cue in
  // m_seqInstance may be the pop-up sound or a description. Either one is cut off, and the picture
  // and word reset, before the word is said again.
  StopSequence();
  StopAnimation();
  m_sisi.Stop();
  m_state = SayingWord;
  if (ISActiveWord* word = m_mediaText ? m_mediaText->GetWordByIndex(0) : nullptr) m_sisi.Play(word);
}

void VisualDirectory::PlaySequence(const std::string& name, int package) {
  // Starts at 0, which StopSequence and IsSequencePlaying treat as no cue. The pop-up sound and
  // the description share m_seqInstance, so only the one started last can be stopped or polled.
  HSEQ_INSTID id = 0;
  ISSnd_PlaySequence(name.c_str(), 0, -1, package, kManagedFlag, nullptr, false, nullptr, &id);
  m_seqInstance = (int)id;
}

void VisualDirectory::PlayPopSequence(const std::string& name) { PlaySequence(name, kPopPackage); }
void VisualDirectory::PlayDescSequence(const std::string& name) { PlaySequence(name, kDescPackage); }

void VisualDirectory::StopSequence() {
  if (m_seqInstance > 0) ISSnd_StopSequenceByInstId((HSEQ_INSTID)m_seqInstance, false);
}

bool VisualDirectory::IsSequencePlaying() const {
  return m_seqInstance > 0 && ISSnd_HoldsAWaitByInstId((HSEQ_INSTID)m_seqInstance);
}

void VisualDirectory::StopAnimation() {
  // Shows the single frame "Normal" as the picture's rest pose, which also ends a running "Press".
  if (m_animation) m_animation->PlayAnimation("Normal", FLASH_SINGLE_FRAME, FLASH_CHILD_STOP_AT_END, 0);
}

std::string VisualDirectory::GetVDDescSequence(const std::string& word) const {
  std::string format = "%s";
  BookAppConfig::GetValue(
      gConfigFile.findPropertyNodeFrom(bookKey("VisualDictionary.VDDescSequenceFmt").c_str(), nullptr, true), format);
  std::string name;
  // With the format "%s_desc" the word "cat" gives "cat_desc"; with the default "%s" it gives
  // "cat".
  if (!BookAppConfig::FormatText(name, format.c_str(), word)) return word;
  return name;
}

void VisualDirectory::RemoveRootFromGraph() {
  if (m_root) m_root->RemoveFromParent();
}

void VisualDirectory::Destroy() {
  // The word player points at a word node below the root.
  m_sisi.Stop();
  StopSequence();
  RemoveRootFromGraph();
  // The scene goes before the file, because the picture node may still use animation data that
  // came from m_flashFile. The other node pointers lie inside the scene, so they are cleared and
  // not deleted.
  delete m_root;
  m_root = nullptr;
  m_flashFile.Free();
  m_group = nullptr;
  m_mediaText = nullptr;
  m_messageText = nullptr;
  m_animation = nullptr;
  m_usable = false;
  // With Closed, Update does not touch the null root, and with m_usable false both Play and Stop
  // return at once.
  m_state = Closed;
}

}  // namespace Vireo
