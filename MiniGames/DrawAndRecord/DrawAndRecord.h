#pragma once
// The drawing and recording game: the child turns a wheel to pick one of five
// line-art pictures, colours it with three crayons or rubs colour out with an
// eraser, records a voice note of up to 30 seconds, plays it back and saves
// the drawing with its note. The three latest drawings are thumbnails;
// tapping one brings that drawing and its note back. Buttons, wheel and
// thumbnail slots are nodes of the page's scene; the page script follows the
// game through spread events.
#include "GESound/GESoundTypes.h"
#include "MiniGames/DrawAndRecord/PictureMap.h"
#include "MiniGames/MiniGameBase.h"

#include <memory>
#include <string>
#include <vector>

class FlashGroupNode;
class GraffitiBoard;
class ImageData;
class SpriteNode;

// One of the five pictures: its decoded image (the line art, or a saved
// drawing brought back) and a copy of the line art as loaded.
class DrawAndRecordItem {
public:
  DrawAndRecordItem() = default;
  virtual ~DrawAndRecordItem();
  DrawAndRecordItem(const DrawAndRecordItem&) = delete;
  DrawAndRecordItem& operator=(const DrawAndRecordItem&) = delete;

  // Loads the picture; false when it does not load (the item stays empty).
  // A picture decoded ahead for exactly this path (the texture manager's
  // kept images) is taken instead of decoding the file again.
  bool Init(const std::string& picturePath, const std::string& id);
  void Init() {}
  // Loads the line art again into the decoded image (the copy stays).
  bool Reload();
  // The line art as an RGBA base picture; null unless it is 32-bit RGBA.
  const unsigned char* BasePixels() const;

  ImageData* mImage = nullptr;
  std::vector<unsigned char> mPixels;
  unsigned mWidth = 0, mHeight = 0;
  unsigned mBitsPerPixel = 0;
  std::string mId;
  std::string mPath;
};

// One thumbnail slot: a rectangle of the screen and the texture of the
// drawing shown there.
class ThumbnailItem {
public:
  ThumbnailItem(float x, float y, int width, int height, int fileNumber)
      : mX(x), mY(y), mWidth(width), mHeight(height), mFileNumber(fileNumber) {}
  ~ThumbnailItem();
  ThumbnailItem(const ThumbnailItem&) = delete;
  ThumbnailItem& operator=(const ThumbnailItem&) = delete;

  // Deletes the texture and empties the slot (the file number stays).
  void Clear();
  // Shows an RGBA picture (a new texture, or the old one refilled).
  void Upload(const unsigned char* rgba, int width, int height);
  void Render() const;
  bool Contains(int px, int py) const;

  float mX, mY;
  int mWidth, mHeight;
  unsigned mTexture = 0;
  int mTextureWidth = 0, mTextureHeight = 0;
  int mPictureIndex = -1;
  int mFileNumber;
};

class DrawAndRecord : public IMiniGameBase, public GESound::GESoundFXListener {
public:
  static constexpr int kPictures = 5;
  static constexpr int kThumbnails = 3;
  static constexpr unsigned kRecordSeconds = 30;

  // The five base pictures, picture 0 first: what the game decodes as it
  // starts.
  static std::vector<std::string> PicturePaths();

  // scene: the page's scene root (a FlashGroupNode).
  DrawAndRecord(const ParamMap& params, void* scene);
  ~DrawAndRecord() override;

  int enter() override;
  int exit() override;
  int update(float dt) override;
  bool isMiniGameOver() override { return mGameOver; }
  bool ProcessInputs(const InputMessage& msg) override;
  void Render() override;
  void Init() override;
  // The end of a played voice note.
  bool Notify(const GESound::GESoundFXInstance* instance, GESound::eSFXCallbackMsgType msg,
              GESound::GESoundFXNotifyInfo* info) override;

  // Where this page's drawings, notes and map live (ends in "-").
  std::string StoragePrefix() const;
  GraffitiBoard* Board() const { return mBoard; }
  int CurrentPicture() const { return mCurrent; }
  const ThumbnailItem* Thumbnail(int position) const { return mThumbnails[position]; }
  const std::string& VoiceNotePath() const { return mVoicePath; }
  bool IsRecording() const { return mRecording; }
  bool IsPlaying() const { return mPlaying; }
  bool HasNewRecording() const { return mNewRecording; }

private:
  enum Button { kCheck, kRedCrayon, kBlueCrayon, kPurpleCrayon, kEraser, kTape, kPlay, kStop, kClose, kButtons };

  int buttonAt(int x, int y) const;
  void play(int button, const char* label);
  void showPlay(bool visible);
  bool canSave() const;
  void sendOrHold(const std::string& name);
  void switchTo(int k);
  void touchDown(int button, const InputMessage& msg);
  void touchUp(int button, const InputMessage& msg);
  void toBoard(const InputMessage& msg);
  void tapThumbnails(int x, int y);
  void saveDrawing();
  void stopVoiceNote();
  void loadThumbnails();

  bool mGameOver = false;
  bool mPendingEvent = false;
  std::string mVoicePath;
  std::string mPendingName;
  FlashGroupNode* mRoot = nullptr;
  GraffitiBoard* mBoard = nullptr;
  SpriteNode* mWheel = nullptr;
  SpriteNode* mButtons[kButtons] = {};
  ThumbnailItem* mThumbnails[kThumbnails] = {};
  DrawAndRecordItem* mPictures[kPictures] = {};
  int mCurrent = -1;
  int mSoundInstance = -1;
  bool mRecording = false;
  bool mRecordRequested = false;
  bool mPlaying = false;
  bool mPlayRequested = false;
  bool mResetOnSwitch = false;
  bool mNewRecording = false;
  // The wheel angle of the previous frame, in degrees 0..360; unset until
  // the first frame reads it.
  bool mHaveOldAngle = false;
  float mOldAngle = 0.0f;
};
