#include "RflxTestTypes.h"

#include <gtest/gtest.h>

namespace rtest {

// The deepest class first: it is queued before its bases exist and waits for
// them when the registry starts.
RFLX_IMPLEMENT_CLASS(Puppy, Dog)
bool gPuppyQueuedBeforeInit = Puppy::_class() == rflx::queuedClassMark();

RFLX_IMPLEMENT_CLASS(Dog, Animal)
RFLX_IMPLEMENT_CLASS(Item, rflx::RflxObject)
// The same class a second time before start-up: ignored.
rflx::ErrorCode gSecondItemRegistration = rflx::_internal::autoRegister<Item, rflx::RflxObject>("Item", 0);
RFLX_IMPLEMENT_CLASS(Animal, rflx::RflxDynamicObject)
RFLX_IMPLEMENT_CLASS(Shape, rflx::RflxDynamicObject)
RFLX_IMPLEMENT_CLASS_EX(Sealed, rflx::RflxObject, "Sealed", rflx::cf_final)
RFLX_IMPLEMENT_CLASS(Fragile, rflx::RflxObject)
bool Fragile::sArmed = false;

rflx::ErrorCode gInitializeResult = -100;

namespace {
// The frame starts the registry before any reflected object exists.
struct RegistryEnvironment : ::testing::Environment {
  void SetUp() override { gInitializeResult = rflx::initialize(); }
};
[[maybe_unused]] ::testing::Environment* const gEnv =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);
}  // namespace

}  // namespace rtest
