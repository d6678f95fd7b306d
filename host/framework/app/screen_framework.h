// The connection between the host's screens (UI movies) and its native
// objects: the framework registers the screen adaptors with the UI runtime
// and tells the scripts when a model changed; models are the native state a
// screen shows, each known to the model manager by its identifier.
//
// The screen adaptors belong to the screens module; it installs an adaptor
// source that creates them. Without one the framework registers none and
// says so once. The script binding facade publishes its adaptors through the
// framework too, once the shell has named the main movie's target.
#pragma once

#include <cstdint>

#include "host/framework/state_machine.h"

class KivExtObject;
namespace Vy::kivaux::runtime {
class IAnimationTarget;
}

namespace Voro {

class CafeFramework;
class Field;
class ModelManager;

class ModelAbstract {
 public:
  // Adds itself to `manager` (required).
  explicit ModelAbstract(ModelManager* manager);
  virtual ~ModelAbstract();
  ModelAbstract(const ModelAbstract&) = delete;
  ModelAbstract& operator=(const ModelAbstract&) = delete;

  void SetDirty() { m_bDirty = true; }
  bool IsDirty() const { return m_bDirty; }
  void ClearDirty() { m_bDirty = false; }
  // The model's address taken as a 32-bit number; scripts see it in decimal.
  uint32_t GetId() const { return m_Id; }

 private:
  ModelManager* m_pManager;
  bool m_bDirty = false;
  uint32_t m_Id = 0;
};

class ModelManager {
 public:
  static constexpr uint32_t kMaxModels = 32;

  explicit ModelManager(CafeFramework* framework) : m_pFramework(framework) {}
  // The model's identifier; a model beyond the 32 slots is not kept.
  uint32_t AddModel(ModelAbstract* model);
  void RemoveModel(uint32_t id);
  // Each dirty model in slot order is reported once, then clean again.
  void Dispatch();

 private:
  CafeFramework* m_pFramework;
  ModelAbstract* m_pModels[kMaxModels] = {};
};

// Creates the screens' adaptors and registers each with the framework.
class ScreenAdaptorSource {
 public:
  virtual void CreateAdaptors(CafeFramework& framework) = 0;
  virtual ~ScreenAdaptorSource() = default;
};
void SetScreenAdaptorSource(ScreenAdaptorSource* source);
// The main movie's animation target, on which the binding facade calls the
// scripts; the shell sets it when it made the target and clears it at stop.
void SetMainAnimationTarget(Vy::kivaux::runtime::IAnimationTarget* target);
// That target, or null while there is none.
Vy::kivaux::runtime::IAnimationTarget* GetMainAnimationTarget();

class CafeFramework {
 public:
  static constexpr uint32_t kMaxAdaptors = 32;

  CafeFramework();
  virtual ~CafeFramework();
  CafeFramework(const CafeFramework&) = delete;
  CafeFramework& operator=(const CafeFramework&) = delete;

  static CafeFramework* GetInstance();

  // The first time creates the adaptors; the first time with a main target
  // lets the binding facade create its own; every time dispatches dirty
  // models.
  virtual void FrameStep();
  // Calls "_global.gGame.ModelDispatch.modelDirty" with the identifier.
  virtual void ModelDirty(ModelAbstract* model);

  void CreateModelManager();
  ModelManager* GetModelManager() { return m_pModelManager; }
  // Into the first empty slot; the runtime gets it even when all are used.
  void RegisterAdaptor(KivExtObject* adaptor);
  void UnregisterAdaptors();
  void DestroyModelManager();
  bool AdaptorsRegistered() const { return m_bAdaptorsRegistered; }

 private:
  ModelManager* m_pModelManager = nullptr;
  bool m_bAdaptorsRegistered = false;
  bool m_bBindingAdaptorsRegistered = false;
  KivExtObject* m_pAdaptors[kMaxAdaptors] = {};
};

// The field screen's model: for "normal" a local game against the computer
// for the controller, started at once; the networked field is not in this
// build. It owns the field and shows it to the match signals.
class FieldModel : public ModelAbstract {
 public:
  FieldModel(const char* type, uint32_t controller, ModelManager* manager);
  ~FieldModel() override;
  Field* GetField() { return m_pField; }

 private:
  Field* m_pField = nullptr;
};

class MainMenuModel : public ModelAbstract {
 public:
  explicit MainMenuModel(ModelManager* manager);
};

class RevealModel : public ModelAbstract {
 public:
  explicit RevealModel(ModelManager* manager) : ModelAbstract(manager) {}
};

// Dirty at each change of screen state; answers the current screen's name.
class StateMachineModel : public ModelAbstract, public StateChangeListener {
 public:
  StateMachineModel(StateMachine* machine, ModelManager* manager);
  ~StateMachineModel() override;
  void OnStateChanged(State* newState) override { SetDirty(); }
  const char* GetCurrentStateName();

 private:
  StateMachine* m_pMachine;
};

}  // namespace Voro
