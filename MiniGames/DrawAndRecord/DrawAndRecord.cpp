/*
 * Runs a minigame in which a player draws over a picture chosen with a wheel, records a voice note
 * and keeps the results as thumbnails. Touches mostly set flags, and update acts on them: it
 * starts recording or playback once no cue holds a wait, and turns the wheel's angle into the
 * current picture. Saving moves the drawing to the front thumbnail and writes its PNG, its note
 * and the picture map, which loadThumbnails reads back. Init must run before input or updates have
 * an effect, because both return while mBoard is null. The sound system reports the end of
 * playback through Notify.
 */
#include "MiniGames/DrawAndRecord/DrawAndRecord.h"

#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GEBase/Trace.h"
#include "GERender/Image.h"
#include "GERender/KWRenderTarget.h"
#include "GERender/TextureManager.h"
#include "GESound/GESound.h"
#include "GESound/GESoundSystem.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "MiniGames/MiniGameHost.h"
#include "MiniGames/Painting/GraffitiBoard.h"
#include "UserArchive/ArchivePicture.h"

#include "deviceplatform/Door.h"
#include "deviceplatform/SystemData.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr const char* kPictureFormat = "Data/Vro7/MiniGames/DrawAndRecording/M_P%d.png";
// The order must match the button constants: Init stores the child named by entry i in
// mButtons[i], and the touch code uses kCheck, kPlay and the rest as indices.
const char* const kButtonNames[] = {"Check", "RedCrayon", "BlueCrayon", "PurpleCrayon", "Eraser",
                                    "Tape",  "Play",      "Stop",       "Close"};

// Upload hands the pixels to GL as RGBA at four bytes each, so a shorter buffer would be read past
// its end. A picture of 1024 by 768 needs 3145728 bytes; the product is taken in 64 bits so that
// it does not wrap.
bool rgbaPicture(const ImageData* image) {
  return image != nullptr && image->IsLoaded() && image->BitsPerPixel() == 32 && image->PaletteKind() == 0 &&
         image->DataBytes() >= (std::uint64_t)image->Width() * image->Height() * 4;
}

}  // namespace

// ------------------------------------------------------------------ pictures

DrawAndRecordItem::~DrawAndRecordItem() { delete mImage; }

// A picture already decoded by the texture manager is taken over before the file is tried. When
// neither works the item keeps its earlier image and pixels, and mImage stays null in a new item.
bool DrawAndRecordItem::Init(const std::string& picturePath, const std::string& id) {
  mPath = picturePath;
  mId = id;
  std::unique_ptr<ImageData> image = gxGetTextureManager2()->TakeDecoded(picturePath);
  if (!image) {
    image = std::make_unique<ImageData>();
    if (!image->Load(picturePath.c_str())) {
      GE_TRACE("DrawAndRecord", "Picture %s does not load\n", picturePath.c_str());
      return false;
    }
  }
  delete mImage;
  mImage = image.release();
  // This copy keeps the original picture, because mImage is later overwritten by saveDrawing and
  // tapThumbnails. The sizes below describe the copy, not whatever mImage holds later.
  mPixels.assign(mImage->Pixels(), mImage->Pixels() + mImage->DataBytes());
  mWidth = mImage->Width();
  mHeight = mImage->Height();
  mBitsPerPixel = mImage->BitsPerPixel();
  return true;
}

// Rereads the original file into mImage, dropping a drawing that was put there; mPixels and the
// sizes are left as Init set them.
bool DrawAndRecordItem::Reload() {
  if (mImage == nullptr) mImage = new ImageData();
  return mImage->Load(mPath.c_str());
}

const unsigned char* DrawAndRecordItem::BasePixels() const {
  if (mBitsPerPixel != 32 || mPixels.size() < (std::size_t)mWidth * mHeight * 4) return nullptr;
  return mPixels.data();
}

// ---------------------------------------------------------------- thumbnails

ThumbnailItem::~ThumbnailItem() {
  if (mTexture) glDeleteTextures(1, &mTexture);
}

// The picture index of -1 makes tapThumbnails skip the slot. mFileNumber is kept on purpose:
// saveDrawing reuses it for the next drawing.
void ThumbnailItem::Clear() {
  if (mTexture) glDeleteTextures(1, &mTexture);
  mTexture = 0;
  mTextureWidth = mTextureHeight = 0;
  mPictureIndex = -1;
}

void ThumbnailItem::Upload(const unsigned char* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A texture of the same size is refilled in place; another size needs new storage, so the old
  // texture is deleted and a new one made.
  if (mTexture && width == mTextureWidth && height == mTextureHeight) {
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return;
  }
  if (mTexture) glDeleteTextures(1, &mTexture);
  glGenTextures(1, &mTexture);
  glBindTexture(GL_TEXTURE_2D, mTexture);
  // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, so without this
  // setting the texture would be incomplete and not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  mTextureWidth = width;
  mTextureHeight = height;
}

void ThumbnailItem::Render() const {
  if (!mTexture) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, mTexture);
  DrawTexturedQuad((int)mX, (int)mY, mWidth, mHeight);
}

// The edges do not count: with mX 10 and mWidth 50, pixels 11 to 59 hit. A slot without a size
// therefore contains nothing.
bool ThumbnailItem::Contains(int px, int py) const {
  return mX < (float)px && (float)px < mX + (float)mWidth && mY < (float)py && (float)py < mY + (float)mHeight;
}

// ---------------------------------------------------------------------- game

std::vector<std::string> DrawAndRecord::PicturePaths() {
  std::vector<std::string> paths;
  for (int i = 0; i < kPictures; ++i) {
    char path[64];
    // Indices start at 0 and file names at 1, so index 0 gives M_P1.png.
    std::snprintf(path, sizeof path, kPictureFormat, i + 1);
    paths.emplace_back(path);
  }
  return paths;
}

// The cast from void* is unchecked, so the scene must really be a FlashGroupNode, or null. The
// destructor does not delete it.
DrawAndRecord::DrawAndRecord(const ParamMap& params, void* scene)
    : IMiniGameBase(params), mRoot(static_cast<FlashGroupNode*>(scene)) {}

DrawAndRecord::~DrawAndRecord() {
  // A note still playing must not call back into a deleted game.
  stopVoiceNote();
  if (mRecording) MiniGameHost().StopAudioCapture();
  delete mBoard;
  for (DrawAndRecordItem* p : mPictures) delete p;
  for (ThumbnailItem* t : mThumbnails) delete t;
}

// The result ends in "-", so a file name is appended directly: with the page string "4", file
// number 2 is stored as "4-2.png" in the player's folder for this game package.
std::string DrawAndRecord::StoragePrefix() const {
  CSystemData* system = CSystemData::Instance();
  std::string folder = system->GetCurrentGamePackageID().raw() + "/";
  return system->GetLocalDataPath(system->GetCurrentPlayerID(), folder).raw() +
         MiniGameHost().GetSpreadPageString() + "-";
}

int DrawAndRecord::enter() {
  if (mRoot != nullptr) {
    Init();
    MiniGameHost().SendSpreadEvent("Game_Music", 0);
    MiniGameHost().SendSpreadEvent("Game_Intro1", 0);
  }
  return 0;
}

void DrawAndRecord::Init() {
  if (mRoot == nullptr) return;
  // A child that is missing or is no sprite leaves a null entry, which play, showPlay and buttonAt
  // all test for.
  for (int i = 0; i < kButtons; ++i) mButtons[i] = dynamic_cast<SpriteNode*>(mRoot->GetChild(kButtonNames[i], false));
  mWheel = dynamic_cast<SpriteNode*>(mRoot->GetChild("ScrollWheel", false));
  for (int i = 0; i < kThumbnails; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Thumbnail%d", i);
    auto* slot = dynamic_cast<FlashGroupNode*>(mRoot->GetChild(name, false));
    float x = 0, y = 0;
    int w = 0, h = 0;
    if (slot != nullptr) {
      x = slot->GetPosition().x;
      y = slot->GetPosition().y;
      auto* box = slot->GetChildCount() > 0 ? dynamic_cast<BoundingBoxNode*>(slot->GetChildAt(0)) : nullptr;
      if (box != nullptr) {
        w = (int)box->GetWidth();
        h = (int)box->GetHeight();
      }
    } else {
      GE_TRACE("DrawAndRecord", "No thumbnail slot %s\n", name);
    }
    delete mThumbnails[i];
    // An item is made even without a slot, at size 0, so saveDrawing can rotate the thumbnails
    // without testing for null. The board below is likewise made with an empty area.
    mThumbnails[i] = new ThumbnailItem(x, y, w, h, i);
  }
  auto* area = dynamic_cast<BoundingBoxNode*>(mRoot->GetChild("Bounding_Shape", false));
  delete mBoard;
  if (area != nullptr) {
    mBoard = new GraffitiBoard((int)area->GetPosition().x, (int)area->GetPosition().y, (int)area->GetWidth(),
                               (int)area->GetHeight());
  } else {
    GE_TRACE("DrawAndRecord", "No drawing area Bounding_Shape\n");
    mBoard = new GraffitiBoard(0, 0, 0, 0);
  }
  mBoard->SetPainter(kGraffitiCrayon);
  mBoard->SetColor(GraffitiColor{255, 0, 0, 255});

  const std::vector<std::string> paths = PicturePaths();
  for (int i = 0; i < kPictures; ++i) {
    delete mPictures[i];
    mPictures[i] = new DrawAndRecordItem();
    mPictures[i]->Init(paths[(std::size_t)i], std::to_string(i));
  }
  loadThumbnails();
  mBoard->Init(mPictures[0]->mImage);
  mBoard->SetBaseImage(mPictures[0]->BasePixels(), (int)mPictures[0]->mWidth, (int)mPictures[0]->mHeight);
  mCurrent = 0;
  mRecording = mRecordRequested = mPlaying = mPlayRequested = mResetOnSwitch = mNewRecording = false;
}

// The default map is filled in first, so ReadPictureMap has usable entries to start from. A
// drawing that does not load or is not 32-bit leaves its slot without a texture but with its file
// number, ready for a later save.
void DrawAndRecord::loadThumbnails() {
  PictureMap map = DefaultPictureMap();
  ReadPictureMap(StoragePrefix() + "PictureMap", kPictures, map);
  const std::string prefix = StoragePrefix();
  for (int i = 0; i < kThumbnails; ++i) {
    ThumbnailItem* t = mThumbnails[i];
    t->mFileNumber = map[(std::size_t)i].fileNumber;
    t->mPictureIndex = map[(std::size_t)i].pictureIndex;
    ImageData drawing;
    std::string file = prefix + std::to_string(t->mFileNumber) + ".png";
    if (drawing.Load(file.c_str()) && rgbaPicture(&drawing))
      t->Upload(drawing.Pixels(), (int)drawing.Width(), (int)drawing.Height());
  }
}

void DrawAndRecord::play(int button, const char* label) {
  SpriteNode* node = mButtons[button];
  if (node != nullptr && node->GetAnimationDatas() != nullptr)
    node->PlayAnimation(label, FLASH_PLAY_ONCE, FLASH_CHILD_PLAY_ON, 0);
}

void DrawAndRecord::showPlay(bool visible) {
  if (mButtons[kPlay] != nullptr) mButtons[kPlay]->SetVisible(visible, false);
}

// An id of -1 stands for no sound, so repeated calls are harmless.
void DrawAndRecord::stopVoiceNote() {
  if (mSoundInstance != -1 && GESound::sndIsInited()) GESound::sndStopSound(mSoundInstance, false);
  mSoundInstance = -1;
}

int DrawAndRecord::exit() {
  // Cleared before the sound is stopped, because Notify does nothing without a Play button: an end
  // reported from here on neither resumes the music nor sends OnPlayOver.
  mButtons[kPlay] = nullptr;
  stopVoiceNote();
  MiniGameHost().StopAudioCapture();
  MiniGameHost().PauseMusic();
  MiniGameHost().StopAllCues();
  mGameOver = true;
  MiniGameHost().SendSpreadEvent("Close_btn", 0);
  return 0;
}

int DrawAndRecord::update(float dt) {
  if (mBoard == nullptr) return 0;
  IMiniGameHost& host = MiniGameHost();
  mBoard->Update(dt);

  if (mWheel != nullptr) {
    const float angle = mWheel->GetSkew().x * kDegreesPerRadian;
    if (!mHaveOldAngle) {
      mOldAngle = angle;
      mHaveOldAngle = true;
    }
    // fmod keeps the sign, so a negative angle is moved up by a turn: -30 becomes 330, and 330 /
    // 72 = 4.58 gives sector 4 before the clamp.
    float a = std::fmod(angle, 360.0f);
    if (a < 0) a += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360; the second fmod turns that
    // into 0, the start of the first sector.
    int sector = (int)(std::fmod(a, 360.0f) / 72.0f);
    if (sector > kPictures - 1) sector = kPictures - 1;
    if (sector < 0) sector = 0;
    // The argument is 1 when the turn enters another sector and 0 within the same one. It is
    // worked out before switchTo changes mCurrent.
    if (a != mOldAngle) host.SendSpreadEvent("Game_Spinner", sector != mCurrent ? 1 : 0);
    mOldAngle = a;
    if (sector != mCurrent) switchTo(sector);
  }

  // The request stays pending while a cue holds a wait. A capture started here is first polled on
  // the next update, because the end test is the else branch.
  if (mRecordRequested && !host.AnyCueHoldsAWait()) {
    mRecording = true;
    mRecordRequested = false;
    host.PauseMusic();
    host.PauseAmbient();
    // Every recording goes to this one file; saveDrawing renames it to belong to a drawing.
    mVoicePath = StoragePrefix() + "record.wav";
    if (!host.StartAudioCapture(mVoicePath, kRecordSeconds)) {
      // Nothing is being recorded: back to idle without a new note.
      GE_TRACE("DrawAndRecord", "The microphone did not start\n");
      host.ResumeMusic();
      host.ResumeAmbient();
      play(kTape, "Normal");
      mRecording = false;
      host.SendSpreadEvent("OffRecord_btn", 0);
    }
  } else if (mRecording && !host.IsAudioCaptureRunning()) {
    // The tape button stops the capture but leaves mRecording set, so that ending is completed
    // here, as is one where the capture stops by itself. mNewRecording then lets canSave accept a
    // note without new strokes.
    host.ResumeMusic();
    host.ResumeAmbient();
    play(kTape, "Normal");
    mRecording = false;
    mNewRecording = true;
  }

  if (mPlayRequested && !host.AnyCueHoldsAWait()) {
    mPlayRequested = false;
    GESound::PlayParams params;
    params.volume = 255;
    params.priority = 128;
    // Passing this makes the sound system call Notify. Without sound or a path the id is -1, which
    // is treated as playback that is already over: OnPlayOver is sent and the Play button stays
    // visible.
    mSoundInstance = GESound::sndIsInited() && !mVoicePath.empty()
                         ? GESound::sndPlayByFileName(mVoicePath.c_str(), &params, this)
                         : -1;
    mPlaying = mSoundInstance != -1;
    if (!mPlaying) {
      host.SendSpreadEvent("OnPlayOver", 0);
    } else {
      host.PauseMusic();
      host.PauseAmbient();
    }
    showPlay(!mPlaying);
  }
  return 0;
}

// While mPendingEvent is set, only the latest name is kept, so turning the wheel past several
// pictures in one touch announces just the last one when touchUp sends it.
void DrawAndRecord::sendOrHold(const std::string& name) {
  if (mPendingEvent)
    mPendingName = name;
  else
    MiniGameHost().SendSpreadEvent(name.c_str(), 0);
}

void DrawAndRecord::switchTo(int k) {
  if (k < 0 || k >= kPictures || mPictures[k] == nullptr) return;
  mCurrent = k;
  mBoard->Clear();
  DrawAndRecordItem* picture = mPictures[k];
  // Normally the picture is reread, which drops any drawing left in mImage, and the voice path is
  // emptied. After Init or a thumbnail tap the flag is false for one switch, so the image and path
  // set there survive.
  if (mResetOnSwitch) {
    picture->Reload();
    mVoicePath.clear();
    mResetOnSwitch = false;
  }
  mBoard->Init(picture->mImage);
  // The base is the original picture even when mImage holds a saved drawing.
  mBoard->SetBaseImage(picture->BasePixels(), (int)picture->mWidth, (int)picture->mHeight);
  sendOrHold("Game_Image" + std::to_string(k + 1));
  mNewRecording = false;
  mResetOnSwitch = true;
}

int DrawAndRecord::buttonAt(int x, int y) const {
  if (mRoot == nullptr) return -1;
  FlashNode* picked = mRoot->PickNode(FlashNode::Vector{(float)x, (float)y});
  // The picked node may lie deep inside a button, so its parents are climbed until one is a button
  // or the root is reached. -1 sends the touch to the board.
  for (FlashNode* node = picked; node != nullptr && node != mRoot; node = node->GetParent())
    for (int i = 0; i < kButtons; ++i)
      if (mButtons[i] != nullptr && node == mButtons[i]) return i;
  return -1;
}

bool DrawAndRecord::canSave() const {
  return mBoard != nullptr && (mBoard->HasUnsavedStrokes() || mNewRecording) && !mRecording && !mRecordRequested;
}

bool DrawAndRecord::ProcessInputs(const InputMessage& msg) {
  if (mBoard == nullptr) return true;
  switch (msg.type) {
    case IMT_TouchDown: touchDown(buttonAt(msg.pos.x, msg.pos.y), msg); break;
    case IMT_TouchUp: touchUp(buttonAt(msg.pos.x, msg.pos.y), msg); break;
    case IMT_TouchDrag: toBoard(msg); break;
    default: break;
  }
  return true;
}

void DrawAndRecord::touchDown(int button, const InputMessage& msg) {
  IMiniGameHost& host = MiniGameHost();
  switch (button) {
    case kCheck:
      // Pressing only gives feedback; the saving is done on release, in touchUp, which tests
      // canSave again.
      if (!canSave()) return;
      stopVoiceNote();
      host.StopAllCues();
      play(kCheck, "Pressed");
      host.SendSpreadEvent("Saved_btn", 0);
      return;
    case kClose:
      play(kClose, "Pressed");
      return;
    case kTape:
      // mRecording is left set here, since update needs it to notice the end of the capture and
      // register the new note.
      if (mRecording) {
        host.StopAudioCapture();
        host.SendSpreadEvent("OffRecord_btn", 0);
        return;
      }
      if (mPlaying) stopVoiceNote();
      if (mPlaying || mPlayRequested) {
        mPlaying = mPlayRequested = false;
        showPlay(true);
      }
      host.StopAllCues();
      // The event and the label read the request before it is flipped, so the flip must come last.
      // A second press before recording starts cancels the request.
      host.SendSpreadEvent(mRecordRequested ? "OffRecord_btn" : "OnRecord_btn", 0);
      play(kTape, mRecordRequested ? "Normal" : "Pressed");
      mRecordRequested = !mRecordRequested;
      return;
    case kPlay:
      if (mPlayRequested) return;
      mPlayRequested = true;
      host.StopAudioCapture();
      // Recording and playback exclude each other, so both recording flags are dropped as playback
      // is requested.
      mRecording = mRecordRequested = false;
      play(kTape, "Normal");
      host.StopAllCues();
      host.SendSpreadEvent("Play_btn", 0);
      showPlay(false);
      return;
    case kStop:
      mPlaying = mPlayRequested = false;
      showPlay(true);
      stopVoiceNote();
      host.StopAllCues();
      host.ResumeMusic();
      host.ResumeAmbient();
      host.SendSpreadEvent("Play_btn", 0);
      return;
    default:
      // Presses outside the cases above, crayons and eraser included, start holding picture events
      // until the touch ends.
      mPendingName.clear();
      mPendingEvent = true;
      tapThumbnails(msg.pos.x, msg.pos.y);
      toBoard(msg);
      return;
  }
}

void DrawAndRecord::touchUp(int button, const InputMessage& msg) {
  IMiniGameHost& host = MiniGameHost();
  const GraffitiColor marker[3] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {255, 0, 255, 255}};
  switch (button) {
    case kCheck:
      // saveDrawing reads mNewRecording, so the flag is cleared only afterwards. With it and the
      // stroke flag cleared, another press saves nothing until something changes.
      if (!canSave()) return;
      saveDrawing();
      mNewRecording = false;
      play(kCheck, "Normal");
      mBoard->SetUnsavedStrokes(false);
      return;
    case kTape:
    case kPlay:
    case kStop:
      return;
    case kClose:
      play(kClose, "Normal");
      exit();
      return;
    case kRedCrayon:
    case kBlueCrayon:
    case kPurpleCrayon:
      mBoard->SetColor(marker[button == kRedCrayon ? 0 : button == kBlueCrayon ? 1 : 2]);
      mBoard->SetPainterType(kGraffitiCrayon);
      mBoard->SetPainterLineWidth(0);
      host.SendSpreadEvent("Game_Select_Marker", 0);
      return;
    case kEraser:
      // The eraser uses its own painter type and width; choosing a crayon sets colour, type and
      // width again, so nothing of the eraser remains.
      mBoard->SetColor(GraffitiColor{255, 255, 255, 0});
      mBoard->SetPainterType(kGraffitiEraser);
      mBoard->SetPainterLineWidth(2);
      host.SendSpreadEvent("Game_Select_Eraser", 0);
      return;
    default:
      if (mPendingEvent && !mPendingName.empty()) {
        host.SendSpreadEvent(mPendingName.c_str(), 0);
        mPendingEvent = false;
      }
      toBoard(msg);
      return;
  }
}

void DrawAndRecord::toBoard(const InputMessage& msg) {
  if (!mBoard->ProcessInput(msg) || msg.type != IMT_TouchDrag) return;
  MiniGameHost().SendSpreadEvent(mBoard->GetPainterType() == kGraffitiEraser ? "Game_Eraser" : "Game_Marker", 0);
}

// Opens a saved drawing by loading it into its picture and turning the wheel there; the board
// itself changes at the next update.
void DrawAndRecord::tapThumbnails(int x, int y) {
  for (ThumbnailItem* t : mThumbnails) {
    if (t == nullptr || !t->Contains(x, y)) continue;
    const int h = t->mPictureIndex;
    if (h < 0 || h >= kPictures) continue;
    const std::string file = StoragePrefix() + std::to_string(t->mFileNumber) + ".png";
    DrawAndRecordItem* picture = mPictures[h];
    if (picture->mImage == nullptr) picture->mImage = new ImageData();
    picture->mImage->Load(file.c_str());
    // No sector equals -1, so update calls switchTo even if the wheel already stood on this
    // picture. The cleared flag then keeps the loaded drawing and the voice path from being thrown
    // away.
    mCurrent = -1;
    mResetOnSwitch = false;
    // Aims at the middle of the sector, well away from rounding at its edges. For h = 2 this is 2
    // * 72 + 36 = 180 degrees, about 3.14 radians, and update gets back 180 / 72 = 2.5, sector 2.
    const float middle = ((float)h * 72.0f + 36.0f) / kDegreesPerRadian;
    if (mWheel != nullptr) mWheel->SetSkew(middle, middle);
    mVoicePath = file + ".wav";
    return;
  }
}

void DrawAndRecord::saveDrawing() {
  KWRenderTarget* canvas = mBoard->GetCanvas();
  // Leaves before anything is changed, so thumbnails and files stay as they were.
  if (canvas->Pixels() == nullptr) return;
  const int w = (int)canvas->width(), h = (int)canvas->height();
  const bool newNote = mNewRecording;

  // The decoded picture takes the canvas at the canvas's own size.
  if (mCurrent >= 0 && mCurrent < kPictures && mPictures[mCurrent] != nullptr) {
    DrawAndRecordItem* picture = mPictures[mCurrent];
    if (picture->mImage == nullptr) picture->mImage = new ImageData();
    if (picture->mImage->Create((unsigned)w, (unsigned)h, 32))
      picture->mImage->SetData(canvas->Pixels(), (int)canvas->byteSize());
  }

  // The oldest thumbnail makes room at the front.
  ThumbnailItem* oldest = mThumbnails[2];
  oldest->Clear();
  // Positions belong to the slots, not the items, so they are noted before the items rotate and
  // handed out again afterwards. Items with file numbers 0, 1, 2 end up as 2, 0, 1, and the new
  // drawing overwrites file 2.
  const float xs[3] = {mThumbnails[0]->mX, mThumbnails[1]->mX, mThumbnails[2]->mX};
  const float ys[3] = {mThumbnails[0]->mY, mThumbnails[1]->mY, mThumbnails[2]->mY};
  mThumbnails[2] = mThumbnails[1];
  mThumbnails[1] = mThumbnails[0];
  mThumbnails[0] = oldest;
  for (int i = 0; i < kThumbnails; ++i) {
    mThumbnails[i]->mX = xs[i];
    mThumbnails[i]->mY = ys[i];
  }
  ThumbnailItem* front = mThumbnails[0];
  front->mPictureIndex = mCurrent;
  front->Upload(canvas->Pixels(), w, h);

  const std::string prefix = StoragePrefix();
  const std::string file = prefix + std::to_string(front->mFileNumber) + ".png";
  ArchivePicture::SaveToPNG32(file.c_str(), canvas->Pixels(), w, h);
  // The note is named after its drawing, as in "2.png.wav", the same name tapThumbnails builds to
  // play it.
  const std::string note = file + ".wav";
  // Renamed and removed in the player's folder as the door holds it.
  // A note that cannot be moved or cleared is named, never lost unsaid.
  host::door::Why why;
  if (newNote) {
    if (!host::door::renameFile((prefix + "record.wav").c_str(), note.c_str(), &why))
      GE_TRACE("DrawAndRecord", "The voice note %srecord.wav is not kept as %s: %s\n", prefix.c_str(), note.c_str(),
               why.words());
  } else if (!host::door::removeFile(note.c_str(), &why) && why.kind() != host::door::Refusal::Missing) {
    // A new drawing must never play the voice of the drawing it replaces.
    GE_TRACE("DrawAndRecord", "The old voice note %s is not removed: %s\n", note.c_str(), why.words());
  }

  PictureMap map;
  // Written after the rotation, front slot first, so that loadThumbnails puts each drawing back in
  // the slot it has now.
  for (int i = 0; i < kThumbnails; ++i) map[(std::size_t)i] = {mThumbnails[i]->mFileNumber, mThumbnails[i]->mPictureIndex};
  WritePictureMap(prefix + "PictureMap", map);
}

void DrawAndRecord::Render() {
  for (ThumbnailItem* t : mThumbnails)
    if (t != nullptr) t->Render();
  // The board is drawn last and so covers a thumbnail where they overlap.
  if (mBoard != nullptr) mBoard->Render();
}

bool DrawAndRecord::Notify(const GESound::GESoundFXInstance* instance, GESound::eSFXCallbackMsgType msg,
                           GESound::GESoundFXNotifyInfo*) {
  if (msg == GESound::kSFXEnded && mButtons[kPlay] != nullptr) {
    // Forgetting the ended sound keeps a later stopVoiceNote from using its old id; a null
    // instance is taken to be this game's own sound.
    if (instance == nullptr || instance->id == mSoundInstance) mSoundInstance = -1;
    MiniGameHost().ResumeMusic();
    MiniGameHost().ResumeAmbient();
    mPlaying = false;
    showPlay(true);
    MiniGameHost().SendSpreadEvent("OnPlayOver", 0);
  }
  return true;
}
