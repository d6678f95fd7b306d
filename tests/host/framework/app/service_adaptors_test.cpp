// The host's two service adaptors as scripts call them.
#include <string>

#include "host/framework/app/service_adaptors.h"
#include "host/framework/localization.h"
#include "tests/kiv/script/value/value_fixture.h"
#include "tests/support/game_entry.h"
#include "tests/support/quiet_zarn.h"

namespace {

// Calls the adaptors' methods by name through the script value interface and compares the results
// as text. Call finds the method as a member of the adaptor, places the arguments where the fake
// interpreter offers them, and invokes the native function with their count. Values made on the
// way are held by the fixture until DropHeld.
class ServiceAdaptorsTest : public ValueTest {
 protected:
  std::string Call(KivExtObject* adaptor, const char* method, std::vector<KivValue*> params = {}) {
    KivValue* function = adaptor->GetMember(VyStringC(method));
    // A non-fatal check followed by a return, because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_NE(function, nullptr) << method;
    if (function == nullptr) return {};
    FakeInterpreter::params = params;
    KivValue* result = function->c_nativefunction()->Call(adaptor, static_cast<int32_t>(params.size()));
    char text[256] = {};
    result->toString(text, sizeof text);
    Hold(result);
    return text;
  }
};

TEST_F(ServiceAdaptorsTest, LocalizationAdaptorAnswersFromTheHostsLocalization) {
  auto* adaptor = new Voro::LocalizationAdaptor();
  // The test holds its own reference while it calls the adaptor; the Release at the end gives it
  // back.
  adaptor->AddRef();
  adaptor->RegisterMethods();
  EXPECT_STREQ(adaptor->GetExtObjectName(), "LocalizationAdaptor");
  // No database is loaded here: texts are marked.
  EXPECT_EQ(Call(adaptor, "GetLocalizedString", {Hold(KivString::Create("HELP"))}), "NOLOCB:HELP");
  EXPECT_EQ(Call(adaptor, "CaseString", {Hold(KivString::Create("Mixed"))}), "MIXED");
  adaptor->Release();
  DropHeld();
}

TEST_F(ServiceAdaptorsTest, GameAdaptorAnswersThePlatformAndNoTemperatureYet) {
  auto* adaptor = new Voro::GameAdaptor();
  adaptor->AddRef();
  adaptor->RegisterMethods();
  EXPECT_EQ(Call(adaptor, "GetPlatform"), "WIN");
  EXPECT_EQ(Call(adaptor, "GetLanguage"), "en");
  // No weather was requested, so the script sees the "unknown" number, here as text.
  EXPECT_EQ(Call(adaptor, "GetTemperature"), "-999");
  zqtest::QuietZarn zarn;
  zqtest::RegisterGame(&zarn);
  // Only the effect table's names reach the game, as the script gave them.
  Call(adaptor, "PlaySound", {Hold(KivString::Create("click"))});
  EXPECT_EQ(zarn.soundEffectCalls, 0) << "a name outside the table is ignored";
  Call(adaptor, "PlaySound", {Hold(KivString::Create("menu_focus"))});
  EXPECT_EQ(zarn.soundEffectCalls, 1);
  EXPECT_STREQ(zarn.lastSoundEffect, "menu_focus");
  // The game entry is a local of this test and must be unregistered before it goes out of scope.
  zqtest::RegisterGame(nullptr);
  adaptor->Release();
  DropHeld();
}

}  // namespace
