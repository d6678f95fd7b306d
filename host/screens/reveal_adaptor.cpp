/*
 * Answers the overlay's script calls against the option tree under GetRevealRoot and passes
 * pending open requests on to the overlay. InitializeModel creates the model, has the menus built
 * and registers the per-frame handler; TerminateModel takes back the handler and the model but
 * leaves the tree alone. GetDetails and Select both resolve their first argument through ParsePath
 * and return a bare object when a parameter is bad or the path leads nowhere.
 */
#include "host/screens/reveal_adaptor.h"

#include "host/framework/app/screen_framework.h"
#include "host/framework/process_manager.h"
#include "host/framework/zarn_link.h"
#include "host/screens/reveal_options.h"
#include "host/screens/screen_host.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value.h"

namespace Voro {
namespace {

constexpr const char kOverlay[] = "_level2.instance1";
constexpr uint32_t kPathSize = 256;

}  // namespace

RevealAdaptor::RevealAdaptor() : ScreenAdaptor(kMethodCount) {}

RevealAdaptor::~RevealAdaptor() {
  VORO_ASSERT_MSG(m_pModel == nullptr || !Game::IsRunning(), "Model not terminated by screen.");
  // A model is left here only if TerminateModel did not run. The handler is a member of this
  // object, so it must leave the process manager before the object's storage goes.
  if (m_pModel != nullptr) {
    if (ProcessManager* processes = GetScreenProcessManager()) processes->RemoveHandler(&m_FrameHandler);
    delete m_pModel;
  }
}

void RevealAdaptor::RegisterMethods() {
  static const ScreenMethod kMethods[] = {
      {"InitializeModel", sMethod_InitializeModel},
      {"TerminateModel", sMethod_TerminateModel},
      {"GetDetails", sMethod_GetDetails},
      {"Select", sMethod_Select},
  };
  RegisterTable(kMethods);
}

void RevealAdaptor::ProcessRequests() {
  // The flag is cleared before the send, so a request made while the event runs is kept for the
  // next call. Several requests between two calls still send one event.
  if (sOpenRequest1 != 0) {
    sOpenRequest1 = 0;
    SendScreenEvent(kOverlay, "onToggleDisplay", 0);
  }
  if (sOpenRequest2 != 0) {
    sOpenRequest2 = 0;
    SendScreenEvent(kOverlay, "onToggleFocus", 0);
  }
}

BaseOption* RevealAdaptor::ParsePath(const char* path, BaseOption* node) {
  // Each round consumes a slash and one digit: "/3/1/" goes to child 3, then to its child 1, and
  // the closing "/" returns that node. "/3" ends after the digit and gives null.
  while (node != nullptr && path != nullptr) {
    VORO_ASSERT_MSG(node->CanExpand(), "Attempt to navigate into non-expandable option.");
    if (!node->CanExpand()) return nullptr;
    if (path[0] == '/' && path[1] == '\0') return node;
    if (path[0] == '\0' || path[1] == '\0') return nullptr;
    const int index = path[1] - '0';
    // A character below '0' would become a huge index after the cast. One above '9' is let through
    // as index 10 or more.
    if (index < 0) return nullptr;
    node = node->GetOption(static_cast<uint32_t>(index));
    path += 2;
  }
  return nullptr;
}

KivValue* RevealAdaptor::sMethod_InitializeModel(KivValue*, int32_t count) {
  RevealAdaptor* self = GetInstance();
  if (self == nullptr) return ScreenUndefined();
  VORO_ASSERT_MSG(self->m_pModel == nullptr, "Model already created.");
  if (self->m_pModel == nullptr) {
    self->m_pModel = new RevealModel(GetScreenModelManager());
    BuildRevealMenus();
    if (ProcessManager* processes = GetScreenProcessManager()) processes->AddHandler(&self->m_FrameHandler);
  }
  return ScreenInteger(static_cast<int32_t>(self->m_pModel->GetId()));
}

KivValue* RevealAdaptor::sMethod_TerminateModel(KivValue*, int32_t count) {
  RevealAdaptor* self = GetInstance();
  if (self != nullptr) {
    VORO_ASSERT_MSG(self->m_pModel != nullptr, "Model not created.");
    if (self->m_pModel != nullptr) {
      if (ProcessManager* processes = GetScreenProcessManager()) processes->RemoveHandler(&self->m_FrameHandler);
      delete self->m_pModel;
      self->m_pModel = nullptr;
    }
  }
  return ScreenString("");
}

KivValue* RevealAdaptor::sMethod_GetDetails(KivValue*, int32_t count) {
  KivValue* pParam = ScreenParam(count, 0, nullptr);
  KIV_ASSERT(pParam != NULL);
  KivObject* result = ScreenObject();
  if (pParam == nullptr || !pParam->isString()) {
    ScreenPrint("RevealAdaptor::GetDetails - Invalid Param\n");
    return result;
  }
  char path[kPathSize];
  pParam->toString(path, sizeof path);
  BaseOption* menu = ParsePath(path, &GetRevealRoot());
  if (menu == nullptr) return result;
  // Children after the twentieth are not listed; the bound also sizes the row array.
  constexpr uint32_t kMaxChildren = 20;
  KivValue* rows[kMaxChildren] = {};
  int32_t rowCount = 0;
  for (uint32_t i = 0; i < kMaxChildren; ++i) {
    BaseOption* child = menu->GetOption(i);
    if (child == nullptr) break;
    KivValue* row[4] = {ScreenString(child->GetName()), ScreenBoolean(child->CanExpand()),
                        ScreenBoolean(child->IsCheckable()), ScreenBoolean(child->GetValue())};
    rows[rowCount++] = ScreenArray(4, row);
  }
  ScreenSet(result, "values", ScreenArray(rowCount, rows));
  ScreenSet(result, "exclusive", ScreenBoolean(menu->IsExclusive()));
  return result;
}

KivValue* RevealAdaptor::sMethod_Select(KivValue*, int32_t count) {
  KivValue* pParam = ScreenParam(count, 0, nullptr);
  KIV_ASSERT(pParam != NULL);
  KivValue* indexParam = ScreenParam(count, 1, nullptr);
  KIV_ASSERT_AS(indexParam != nullptr, "pParam != NULL");
  int32_t index = 0;
  if (pParam == nullptr || !pParam->isString() || !ScreenNumber(indexParam, &index)) {
    ScreenPrint("RevealAdaptor::Select - Invalid Param\n");
    return ScreenObject();
  }
  char path[kPathSize];
  pParam->toString(path, sizeof path);
  ScreenPrint("RevealAdaptor::Select [%s][%d]\n", path, index);
  BaseOption* menu = ParsePath(path, &GetRevealRoot());
  if (menu == nullptr || index < 0) return ScreenObject();
  // The two casts rely on IsExclusive being true only for a RadioOption and IsCheckable only for a
  // ToggleOption.
  if (menu->IsExclusive()) static_cast<RadioOption*>(menu)->Select(index);
  BaseOption* child = menu->GetOption(static_cast<uint32_t>(index));
  if (child != nullptr && child->IsCheckable()) static_cast<ToggleOption*>(child)->Toggle();
  return ScreenObject();
}

}  // namespace Voro
