/*
 * Keeps the native models and the UI scripts in step. A model enters the manager's slot table when
 * constructed and leaves it when destroyed; in between, SetDirty marks it, and the next FrameStep
 * passes its identifier to the scripts through ModelDirty. FrameStep also brings up the adaptors,
 * each group once, as soon as its conditions hold. The framework, the adaptor source and the main
 * target are file-wide pointers that this code does not own.
 */
#include "host/framework/app/screen_framework.h"

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "host/framework/input_repeat.h"
#include "host/game/voro_object.h"
#include "host/game/match_signals.h"
#include "host/game/normal_field.h"
#include "host/game/network_field.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "platform/debug/debug_output.h"
#include "quibinterface/common/quib_interface_facade_concrete.h"

namespace Voro {
namespace {

CafeFramework* gFramework = nullptr;
ScreenAdaptorSource* gAdaptorSource = nullptr;
Vy::kivaux::runtime::IAnimationTarget* gMainTarget = nullptr;

constexpr int32_t kRepeatMenus = 1;
constexpr int32_t kRepeatField = 2;
constexpr uint32_t kLocalPointsToWin = 5;

}  // namespace

void SetScreenAdaptorSource(ScreenAdaptorSource* source) { gAdaptorSource = source; }
void SetMainAnimationTarget(Vy::kivaux::runtime::IAnimationTarget* target) { gMainTarget = target; }
Vy::kivaux::runtime::IAnimationTarget* GetMainAnimationTarget() { return gMainTarget; }

ModelAbstract::ModelAbstract(ModelManager* manager) : m_pManager(manager) {
  QV_ASSERT_MSG(manager != nullptr, "Model manager required");
  if (m_pManager != nullptr) m_Id = m_pManager->AddModel(this);
}

// Reaches back into the manager, so models have to be destroyed before DestroyModelManager deletes
// it.
ModelAbstract::~ModelAbstract() {
  if (m_pManager != nullptr) m_pManager->RemoveModel(m_Id);
}

uint32_t ModelManager::AddModel(ModelAbstract* model) {
  for (ModelAbstract*& slot : m_pModels)
    if (slot == nullptr) {
      slot = model;
      break;
    }
  // Only the low 32 bits of the address remain: 0x7f0012345678 becomes 0x12345678. A model that
  // found no free slot gets an identifier too, but Dispatch does not see it.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(model));
}

void ModelManager::RemoveModel(uint32_t id) {
  for (ModelAbstract*& slot : m_pModels)
    if (slot != nullptr && slot->GetId() == id) {
      slot = nullptr;
      return;
    }
  QV_ASSERT_MSG(false, "Tried to remove a model that didn't exist.");
}

void ModelManager::Dispatch() {
  for (ModelAbstract* model : m_pModels) {
    if (model == nullptr || !model->IsDirty()) continue;
    if (m_pFramework != nullptr) m_pFramework->ModelDirty(model);
    model->ClearDirty();
  }
}

CafeFramework::CafeFramework() {
  QV_ASSERT_MSG(gFramework == nullptr, "Attempt to create a singleton when another is active.");
  gFramework = this;
}

CafeFramework::~CafeFramework() {
  QV_ASSERT_MSG(gFramework == this, "Attempt to delete a singleton when it isn't the active singleton.");
  // Only the active framework clears the pointer, so destroying another one leaves GetInstance
  // intact.
  if (gFramework == this) gFramework = nullptr;
  DestroyModelManager();
}

CafeFramework* CafeFramework::GetInstance() { return gFramework; }

void CafeFramework::CreateModelManager() {
  if (m_pModelManager == nullptr) m_pModelManager = new ModelManager(this);
}

void CafeFramework::DestroyModelManager() {
  delete m_pModelManager;
  m_pModelManager = nullptr;
}

void CafeFramework::FrameStep() {
  if (!m_bAdaptorsRegistered) {
    // Set whether or not a source is installed, so the message appears once; a source must be set
    // before the first FrameStep, as a later one is not asked.
    m_bAdaptorsRegistered = true;
    if (gAdaptorSource != nullptr)
      gAdaptorSource->CreateAdaptors(*this);
    else
      platform::DebugOutput("screen framework: screen adaptors not started (no adaptor source installed)\n");
  }
  // The binding facade makes its adaptors once; without a target its events
  // could reach no script.
  QuibInterfaceFacadeConcrete* binding = QuibInterfaceFacadeConcrete::GetInstance();
  // Tried again on each frame until both the binding facade and the main target exist, because the
  // shell may name the target later.
  if (!m_bBindingAdaptorsRegistered && binding != nullptr && gMainTarget != nullptr) {
    m_bBindingAdaptorsRegistered = true;
    binding->RegisterAdaptors(gMainTarget);
  }
  if (m_pModelManager != nullptr) m_pModelManager->Dispatch();
}

void CafeFramework::ModelDirty(ModelAbstract* model) {
  char id[16];
  // The identifier is printed as a signed number, so scripts see a negative one when the top bit
  // is set: 0xF0000000 becomes -268435456. The longest has 11 characters and fits.
  snprintf(id, sizeof id, "%d", static_cast<int32_t>(model->GetId()));
  KivCallFunctionWithStrings("modelDirty", nullptr, 0, "_global.gGame.ModelDispatch", 1, id);
}

void CafeFramework::RegisterAdaptor(KivExtObject* adaptor) {
  for (KivExtObject*& slot : m_pAdaptors)
    if (slot == nullptr) {
      slot = adaptor;
      break;
    }
  KivAddGlobalExtensionObject(adaptor);
}

// Takes back the adaptors recorded in slots without deleting them. The registered flags stay set,
// so a later FrameStep does not create them again.
void CafeFramework::UnregisterAdaptors() {
  for (KivExtObject*& slot : m_pAdaptors)
    if (slot != nullptr) {
      KivRemoveGlobalExtensionObject(slot);
      slot = nullptr;
    }
  if (QuibInterfaceFacadeConcrete* binding = QuibInterfaceFacadeConcrete::GetInstance()) binding->UnregisterAdaptors();
}

FieldModel::FieldModel(const char* type, uint32_t controller, ModelManager* manager) : ModelAbstract(manager) {
  SetInputRepeatMode(kRepeatField);
  // The type is compared with case: "normal" and "NETWORK" match, "Normal" does not and leaves the
  // model without a field.
  if (type != nullptr && strcmp(type, "normal") == 0) {
    auto* field = new NormalField(Field::kTypeLocal, kLocalPointsToWin);
    field->AddLocalPlayer(controller, 0, 1);
    field->AddAiPlayer(0, 0);
    field->AddBall(Ball::SPEED_MEDIUM);
    m_pField = field;
  } else if (type != nullptr && strcmp(type, "NETWORK") == 0) {
    m_pField = new NetworkField(controller);
  } else {
    QV_ASSERT_MSG(false, "Unknown field type");
  }
  if (m_pField != nullptr) {
    // Players and ball are already added when the field is set up, and only a field that has been
    // set up becomes the screen's field.
    m_pField->SetupField();
    SetScreenField(m_pField);
  }
}

FieldModel::~FieldModel() {
  SetInputRepeatMode(kRepeatMenus);
  // Another model may have put its own field on the screen by now, so only this one's is
  // withdrawn, and before the delete, so that the screen pointer does not dangle.
  if (GetScreenField() == m_pField) SetScreenField(nullptr);
  delete m_pField;
}

MainMenuModel::MainMenuModel(ModelManager* manager) : ModelAbstract(manager) { SetInputRepeatMode(kRepeatMenus); }

StateMachineModel::StateMachineModel(StateMachine* machine, ModelManager* manager)
    : ModelAbstract(manager), m_pMachine(machine) {
  if (m_pMachine != nullptr) m_pMachine->AddListener(this);
}

StateMachineModel::~StateMachineModel() {
  // Without this the machine would go on notifying a destroyed listener; the machine must
  // therefore outlive the model.
  if (m_pMachine != nullptr) m_pMachine->RemoveListener(this);
}

const char* StateMachineModel::GetCurrentStateName() {
  State* state = m_pMachine != nullptr ? m_pMachine->GetCurrentState() : nullptr;
  // Without a machine or a current state the answer is an empty text, so callers need no null
  // check.
  return state != nullptr ? state->GetName() : "";
}

}  // namespace Voro
