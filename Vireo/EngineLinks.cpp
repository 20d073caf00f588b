/*
 * Connects lower-level code to the book engine by handing it small adapters that forward each call
 * to WqEngine::instance(). The adapters hold no state and are static objects, so the registered
 * pointers stay valid between registering and unregistering. The instance is not checked for null,
 * so the hooks should be installed only while an engine exists.
 */
#include "Vireo/EngineLinks.h"

#include "DataBase/BookContentLinks.h"
#include "DataBase/SlidingSisiBase.h"
#include "IStage/ISBookServices.h"
#include "Vireo/WqEngine.h"

namespace Vireo {

namespace {

// Each adapter asks the engine that exists when it is called.
class BookServices : public IStage::ISBookServices {
public:
  std::string GetBookName() const override { return WqEngine::instance()->getBookName(); }
  std::string GetLanguage() const override { return WqEngine::instance()->getLanguage(); }
  void SendSpreadEvent(const char* name, int value) override {
    WqEngine::instance()->SendSpreadEvent(name, value);
  }
};

class EngineLink : public IBookEngineLink {
public:
  std::string GetBookBasePath() const override { return WqEngine::instance()->getBookBasePath(); }
  SpreadResource* GetSpreadResource(int index) const override {
    return WqEngine::instance()->getSpreadResource(index);
  }
  // The result of turnToPage goes straight back to the caller that offered the page.
  bool OfferPage(const PageTurningPair& pair) override { return WqEngine::instance()->turnToPage(pair); }
};

BookServices gBookServices;
EngineLink gEngineLink;

void bookIdentity(std::string& bookName, std::string& language) {
  bookName = WqEngine::instance()->getBookName();
  language = WqEngine::instance()->getLanguage();
}

}  // namespace

void RegisterEngineLinks() {
  IStage::ISSetBookServices(&gBookServices);
  BookContentLinks::SetEngine(&gEngineLink);
  setSlidingBookIdentitySource(&bookIdentity);
  RegisterEngineServices();
}

// Clears each hook set by RegisterEngineLinks, so a hook added there needs its counterpart here.
void UnregisterEngineLinks() {
  IStage::ISSetBookServices(nullptr);
  BookContentLinks::SetEngine(nullptr);
  setSlidingBookIdentitySource(nullptr);
  UnregisterEngineServices();
}

}  // namespace Vireo
