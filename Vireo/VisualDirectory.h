#pragma once
// The picture-dictionary popup: a scene of its own on the UI graph that pops
// up over the page, says a tapped dictionary word, plays the word's spoken
// description while its picture animates and its description text shows,
// and waits for the child to close it (or to hear it again).
//
// The popup's scene file comes from the book key
// "VisualDictionary.FlashScene". It holds the scene "VisualDirectory"
// (labels "Popup", "Popdown") with a group "VisualDirectory" whose children
// are "MediaText" (a story-text node), "Animation" (labels "Normal",
// "Press"), "MessageText" and the buttons "Close" ("Pressed", "Normal") and
// "Replay"; and one animation "VD/<word>" per dictionary word.
//
// A file or scene missing any of the scene's group, "MediaText" or "Close"
// leaves the popup unusable: it traces once and never opens, so a tap never
// locks the page under a popup that cannot be closed.
#include "FlashRender/FlashFile.h"
#include "IStage/ISSequencer.h"
#include "Vireo/GlobalSisi.h"

#include <string>

class FlashAnimatedElement;
class FlashGroupNode;
class FlashNode;
class FlashScene;
class ISMediaText;
class TextNode;
struct InputMessage;
struct Word;

namespace Vireo {

class VisualDirectory {
public:
  enum State : int {
    Closed = 0,
    PoppingUp = 1,
    SayingWord = 2,
    Describing = 3,
    PressAnimation = 4,
    Open = 5,
    Closing = 6,
  };

  VisualDirectory();
  ~VisualDirectory();
  VisualDirectory(const VisualDirectory&) = delete;
  VisualDirectory& operator=(const VisualDirectory&) = delete;

  void Init();
  // Opens the popup on the word (not owned; it must outlive the popup's
  // showing it). Ignored for a null word or an unusable popup.
  void Play(const Word* word);
  void Update(float dt);
  // Every message is taken while the popup is open; touches act only once
  // it has popped up and until it starts closing.
  bool InputMsgHandler(const InputMessage& message);
  bool IsPlaying() const { return m_state != Closed; }
  void Stop();
  void ExplainTheWord();

  void PlayPopSequence(const std::string& name);
  void PlayDescSequence(const std::string& name);
  void StopSequence();
  bool IsSequencePlaying() const;
  void StopAnimation();

  // The word's description cue: the book key "VisualDictionary.
  // VDDescSequenceFmt" (default "%s") formatted with the word. The format
  // comes from a content file, so it is checked first (one "%s" at most);
  // a refused format is traced and the word's own text is the name.
  std::string GetVDDescSequence(const std::string& word) const;
  // The name of a word's picture animation in the popup's file.
  static std::string PictureAnimationName(const std::string& word) { return "VD/" + word; }

  void Destroy();

  int GetState() const { return m_state; }
  bool IsUsable() const { return m_usable; }
  const Word* GetWord() const { return m_word; }
  const std::string& GetDescSequence() const { return m_descSequence; }
  int GetSeqInstance() const { return m_seqInstance; }
  FlashScene* GetRoot() const { return m_root; }
  ISMediaText* GetMediaText() const { return m_mediaText; }
  TextNode* GetMessageText() const { return m_messageText; }
  FlashAnimatedElement* GetAnimation() const { return m_animation; }
  const GlobalSisi& GetWordPlayer() const { return m_sisi; }

private:
  void PlaySequence(const std::string& name, int package);
  void RemoveRootFromGraph();
  // The named button under the touch, if that button is shown there.
  bool ButtonHit(const char* name, float x, float y) const;
  void PlayButton(const char* name, const char* label) const;

  FlashFile m_flashFile;
  FlashScene* m_root = nullptr;
  ISMediaText* m_mediaText = nullptr;
  TextNode* m_messageText = nullptr;
  FlashAnimatedElement* m_animation = nullptr;
  const Word* m_word = nullptr;
  std::string m_descSequence;
  int m_seqInstance = -1;
  int m_state = Closed;
  GlobalSisi m_sisi;
  bool m_pausedMusic = false;
  bool m_pausedAmbient = false;
  // Set by Init when the scene holds what the popup needs.
  bool m_usable = false;
  FlashGroupNode* m_group = nullptr;
};

}  // namespace Vireo
