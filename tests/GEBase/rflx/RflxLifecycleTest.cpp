// Start-up with a class whose base never registers, and shutdown with live
// instances: process-wide registry states that the static initialisers set
// up once, so each run is in a new process of its own.
#include "GEBase/Rflx/Rflx.h"
#include "GEBase/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Never registered: no registration unit runs for it.
class Missing : public rflx::RttiBind<Missing, rflx::RflxObject> {
  RFLX_CLASS(Missing)
};
class Stray : public rflx::RttiBind<Stray, Missing> {
  RFLX_CLASS(Stray)
};
class Kept : public rflx::RttiBind<Kept, rflx::RflxObject> {
  RFLX_CLASS(Kept)
};
class Late : public rflx::RttiBind<Late, rflx::RflxObject> {
  RFLX_CLASS(Late)
};

RFLX_IMPLEMENT_CLASS(Stray, Missing)
RFLX_IMPLEMENT_CLASS(Kept, rflx::RflxObject)

void startupStopsWaitingForABaseThatNeverComes() {
  ASSERT_EQ(Stray::_class(), rflx::queuedClassMark());
  setTraceLevel(1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(rflx::initialize(), -1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\"Stray\""), std::string::npos) << out;
  EXPECT_EQ(Stray::_class(), nullptr);
  EXPECT_EQ(rflx::findClass("Stray"), nullptr);
  // Everything else is in and usable.
  ASSERT_NE(rflx::findClass("Kept"), nullptr);
  Kept kept;
  EXPECT_EQ(rflx::getClassInstanceCount(Kept::_class()), 1u);
  EXPECT_EQ(rflx::initialize(), 0);

  // A class registered after start-up, with a live instance across shutdown.
  rflx::ClassInfo info = {};
  info.className = "Late";
  info.baseClassName = "RflxObject";
  info.create = &Late::_createInstance;
  info.destroy = &Late::_destroyInstance;
  ASSERT_EQ(rflx::registerClass(&info, &Late::_class()), 0);
  rflx::RflxObject* late = nullptr;
  ASSERT_EQ(rflx::createObject("Late", &late), 0);
  EXPECT_EQ(rflx::unregisterClass("Late"), 4);
  EXPECT_EQ(rflx::unregisterClass("Kept"), 8);

  EXPECT_EQ(rflx::unInitialize(), 0);
  EXPECT_EQ(rflx::findClass("Late"), nullptr);
  EXPECT_EQ(rflx::findClass("RflxObject"), nullptr);
  // The detached record lives until its last instance goes.
  EXPECT_EQ(rflx::getClassInstanceCount(late->rflxClass()), 1u);
  EXPECT_EQ(rflx::destroyObject(late), 0);

  // Registrations after shutdown take effect at once.
  rflx::ClassInfo again = {};
  again.className = "Again";
  static rflx::_Class* slot = nullptr;
  EXPECT_EQ(rflx::registerClass(&again, &slot), 0);
  EXPECT_EQ(rflx::findClass("Again"), slot);
}

TEST(RflxLifecycle, StartupStopsWaitingForABaseThatNeverComes) {
  // The child starts the binary again and runs this test alone, with the
  // registrations its static initialisers queued (its failures print there).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        startupStopsWaitingForABaseThatNeverComes();
        std::_Exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
