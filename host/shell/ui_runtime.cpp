// The UI runtime's start and stop in the shell. Every object is allocated
// by name from the shell allocator and released through it; a factory
// whose allocation failed stays null and is skipped at release.
#include "host/shell/ui_runtime.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/resource/resource_allocator.h"
#include "engine/filesys/queries.h"
#include "engine/font/font_globals.h"
#include "engine/font/rasterization_command.h"
#include "engine/font/render/raster_texture.h"
#include "engine/graphics/device.h"
#include "engine/thread/thread.h"
#include "host/framework/app/screen_framework.h"
#include "host/shell/shell.h"
#include "host/shell/shell_state.h"
#include "kiv/movie/data/kiv_file.h"
#include "kiv/movie/stage/kiv_stage.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/runtime/kiv_value_factory.h"
#include "kivaux/core/animation_policy.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/core.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_extern_value.h"
#include "kivaux/qv45/independent/qv_package_factory.h"
#include "kivaux/qv45/qv_device_render.h"
#include "kivaux/qv45/qv_font.h"
#include "kivaux/qv45/qv_geometry.h"
#include "kivaux/qv45/qv_render_manager.h"
#include "kivaux/qv45/qv_string.h"
#include "kivaux/qv45/qv_texture.h"
#include "quib/productupdate/deployment.h"

namespace voro {
namespace {

namespace kr = Vy::kivaux::runtime;

constexpr uint32_t kRenderVertexCount = 256;
constexpr size_t kPathSize = 256;

struct UiRuntime {
  kr::QvPackageFactoryCommon* packages = nullptr;
  kr::QvStateManager* states = nullptr;
  kr::QvgBatchVertexSubmitter* batches = nullptr;
  kr::QvRenderManager* renderManager = nullptr;
  kr::QvGeometryFactory* geometry = nullptr;
  kr::QvTextureFactory* textures = nullptr;
  kr::QvFontFactory* fonts = nullptr;
  kr::QvStringFactory* strings = nullptr;
  kr::ICore* core = nullptr;
  kr::AnimationTargetImpl* target = nullptr;
  kr::QvExternValue* platform = nullptr;
  kr::QvExternValue* language = nullptr;
};

UiRuntime gUi;
int32_t gOutstandingLoads = 0;

// The start an update is on trial at: every movie it loads, the main movie
// placed and one frame run since. The files are held until the trial ends.
struct UpdateTrial {
  static constexpr int32_t kMostFiles = 32;
  KivFilePtr files[kMostFiles];
  int32_t count = 0;
  bool mainPlaced = false;
  bool frameRun = false;
  void Clear() {
    for (int32_t i = 0; i < count; ++i) files[i].Reset();
    count = 0;
    mainPlaced = frameRun = false;
  }
};
UpdateTrial gTrial;
void (*gRuntimeLoadAnimation)(const char*, const KivFilePtr&) = nullptr;
void (*gRuntimeAnimationLoaded)(const char*, const char*) = nullptr;
MovieLoadTrace gLastLoad = {};

template <class T, class... Args>
T* NewNamed(qv::IResourceAllocator* allocator, const char* name, Args&&... args) {
  void* memory = allocator->Alloc(sizeof(T), name, 0, alignof(T) < 16 ? 16 : alignof(T), 0);
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void DeleteNamed(qv::IResourceAllocator* allocator, T*& object) {
  if (!object) return;
  std::destroy_at(object);
  allocator->Free(object);
  object = nullptr;
}

// The glyph cache's pages are raster textures of the graphics device.
qv::graphics::font::ITexture* CreateFontPage(uint32_t format, uint32_t width, uint32_t height) {
  return qv::graphics::font::CreateRasterTexture(format, width, height);
}

void LoadAnimationHook(const char* name, const KivFilePtr& file) {
  ++gOutstandingLoads;
  if (Quib::UpdateOnTrial() && gTrial.count < UpdateTrial::kMostFiles) gTrial.files[gTrial.count++] = file;
  char archive[kPathSize] = "";
  bool patch = false;
  if (gRuntimeLoadAnimation) {
    std::snprintf(archive, sizeof archive, "%s/%s.big", GetPatchDirectory(), name ? name : "");
    patch = qv::core::filesys::Exists(archive);
  }
  QV_TRACE(nullptr, "LOAD ANIM [%c][%s][%s]", patch ? 'Y' : 'N', name ? name : "", archive);
  gLastLoad.patch = patch;
  std::snprintf(gLastLoad.name, sizeof gLastLoad.name, "%s", name ? name : "");
  std::snprintf(gLastLoad.archive, sizeof gLastLoad.archive, "%s", archive);
  if (!gRuntimeLoadAnimation) return;
  if (patch) {
    // The archive path without ".big" names the patch's movie.
    archive[std::strlen(archive) - 4] = 0;
    gRuntimeLoadAnimation(archive, file);
  } else {
    gRuntimeLoadAnimation(name, file);
  }
}

// Whether a placed movie's file is the main movie's ("main", from the
// product's archive or an update's).
bool IsMainMovie(const char* fileName) {
  if (fileName == nullptr) return false;
  const char* name = fileName;
  for (const char* p = fileName; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
  return strcasecmp(name, "main") == 0 || strcasecmp(name, "main.big") == 0;
}

void AnimationLoadedHook(const char* fileName, const char* targetName) {
  --gOutstandingLoads;
  // The main movie is placed: an update's trial passes once it has run a
  // frame with every load done (CheckUpdateTrial).
  if (IsMainMovie(fileName) && Quib::UpdateOnTrial()) gTrial.mainPlaced = true;
  if (gRuntimeAnimationLoaded) gRuntimeAnimationLoaded(fileName, targetName);
}

void RegisterGameThread() {
  const Vy::Thread::ThreadId self = Vy::Thread::GetThreadId();
  qv::graphics::font::SetUpdateThread(self);
  if (gUi.core) gUi.core->SetSimulationThread();
  qv::graphics::font::SetRenderThread(self);
  if (gUi.core) gUi.core->SetRenderThread();
}

}  // namespace

bool StartUiRuntime(qv::IResourceAllocator* allocator, qv::graphics::Camera* camera) {
  gOutstandingLoads = 0;  // a load left waiting by an earlier run never completes
  gTrial.Clear();
  gUi.packages = NewNamed<kr::QvPackageFactoryCommon>(allocator, "Package Factory");
  gUi.states = NewNamed<kr::QvStateManager>(allocator, "State Manager", camera);
  gUi.batches = NewNamed<kr::QvgBatchVertexSubmitter>(allocator, "Batch Renderer");
  gUi.renderManager =
      NewNamed<kr::QvRenderManager>(allocator, "Render Manager", gUi.states, gUi.batches, kRenderVertexCount);
  gUi.geometry = NewNamed<kr::QvGeometryFactory>(allocator, "Geometry Factory", gUi.renderManager);
  gUi.textures = NewNamed<kr::QvTextureFactory>(allocator, "Texture Factory", allocator);
  gUi.fonts = NewNamed<kr::QvFontFactory>(allocator, "Font Factory", "fonts.txt", "font_extents.txt", 128u, 128u,
                                          &CreateFontPage, &qv::graphics::font::ReleaseRasterTexture);
  gUi.strings = NewNamed<kr::QvStringFactory>(allocator, "String Factory", gUi.renderManager);

  kr::Core::InitParms parms;
  parms.mSizes[3] = 64;    // object stack
  parms.mSizes[6] = 256;   // register array: four times the object stack
  parms.mSizes[7] = 2028;  // lookup array
  parms.mSizes[8] = 32;    // zombies
  parms.mFlags[1] = 0;
  parms.mFlags[2] = 1;
  parms.mbDebugPrint = GetKivTraces() ? 1 : 0;

  kr::AnimationPolicy policy;
  policy.mpPackageFactory = gUi.packages;
  policy.mpGeometryFactory = gUi.geometry;
  policy.mpTextureFactory = gUi.textures;
  policy.mpFontFactory = gUi.fonts;
  policy.mpStringFactory = gUi.strings;
  policy.mbRealTime = 0;
  policy.mSimulationStepMs = 16;
  policy.mRenderStepMs = 16;
  policy.mbReserved = 0;

  // The movie layer joins the runtime before the core starts it.
  KivStage::Install();
  gUi.core = kr::Core::Create(parms, &policy);
  if (!gUi.core) {
    ShellLog("UI runtime: the core could not be created");
    return false;
  }
  gUi.target = static_cast<kr::AnimationTargetImpl*>(gUi.core->CreateAnimationTarget(nullptr));
  Voro::SetMainAnimationTarget(gUi.target);

  gUi.platform = NewNamed<kr::QvExternValue>(allocator, "Extern Variable", KivValueFactory::CreateString("PC"),
                                             "gPlatform");
  gUi.language = NewNamed<kr::QvExternValue>(allocator, "Extern Variable",
                                             KivValueFactory::CreateString("English"), "gLanguage");
  if (gUi.platform) gUi.core->AddExternVariable(gUi.platform);
  if (gUi.language) gUi.core->AddExternVariable(gUi.language);
  ShellNote("UI runtime: package, state manager, batch renderer, render manager, geometry, texture, font and string "
           "factories, core, main target, \"gPlatform\" and \"gLanguage\"");
  return true;
}

void InstallMovieLoadHooks() {
  if (gKivFuncs.pfnLoadAnimation == LoadAnimationHook) return;
  gRuntimeLoadAnimation = gKivFuncs.pfnLoadAnimation;
  gRuntimeAnimationLoaded = gKivFuncs.pfnAnimationLoaded;
  gKivFuncs.pfnLoadAnimation = LoadAnimationHook;
  gKivFuncs.pfnAnimationLoaded = AnimationLoadedHook;
}

void LoadMainMovie() {
  if (gUi.target) gUi.target->LoadMainAnimation("main");
  RegisterGameThread();
}

void UnloadMainMovie() {
  gTrial.Clear();
  if (gUi.target) gUi.target->UnloadMainAnimation();
  qv::graphics::font::RasterizationCommand::ProcessCommands();
  qv::graphics::Device::BlockUntilIdle();
}

void ReleaseMainTarget() {
  Voro::SetMainAnimationTarget(nullptr);
  if (!gUi.target) return;
  // A package load calls back into the target from the file system's
  // thread until it has closed its file. One that outlasts the wait is cut
  // off before the target goes: it calls nothing later.
  const int32_t cut = kr::QvPackageFactoryCommon::EndLoads();
  if (cut > 0) ShellLog("UI runtime: %d movie load(s) still running after the wait, cut off", static_cast<int>(cut));
  kr::CoreDelete(gUi.target);
  gUi.target = nullptr;
}

void StopUiRuntime(qv::IResourceAllocator* allocator) {
  gTrial.Clear();  // the files go with the runtime
  ReleaseMainTarget();
  DeleteNamed(allocator, gUi.platform);
  DeleteNamed(allocator, gUi.language);
  if (gUi.core) {
    kr::Core::Destroy();
    KivStage::Uninstall();
  }
  gUi.core = nullptr;
  // Not the reverse of their creation: the geometry and render manager go
  // before the state manager and batch renderer they draw through.
  DeleteNamed(allocator, gUi.packages);
  DeleteNamed(allocator, gUi.geometry);
  DeleteNamed(allocator, gUi.renderManager);
  DeleteNamed(allocator, gUi.states);
  DeleteNamed(allocator, gUi.batches);
  DeleteNamed(allocator, gUi.textures);
  DeleteNamed(allocator, gUi.fonts);
  DeleteNamed(allocator, gUi.strings);
  if (gKivFuncs.pfnLoadAnimation == LoadAnimationHook) gKivFuncs.pfnLoadAnimation = gRuntimeLoadAnimation;
  if (gKivFuncs.pfnAnimationLoaded == AnimationLoadedHook) gKivFuncs.pfnAnimationLoaded = gRuntimeAnimationLoaded;
  gRuntimeLoadAnimation = nullptr;
  gRuntimeAnimationLoaded = nullptr;
}

kr::ICore* GetUiCore() { return gUi.core; }
kr::AnimationTargetImpl* GetMainTarget() { return gUi.target; }
kr::QvRenderManager* GetUiRenderManager() { return gUi.renderManager; }
int32_t GetOutstandingMovieLoads() { return gOutstandingLoads; }

void CheckUpdateTrial() {
  if (!Quib::UpdateOnTrial()) {
    if (gTrial.count > 0) gTrial.Clear();
    return;
  }
  // A load that ended without a movie (a file of the update that is junk,
  // or one that cannot be read) never places: the update is undone now and
  // the main movie starts again on the old files.
  for (int32_t i = 0; i < gTrial.count; ++i) {
    const KivFilePtr& file = gTrial.files[i];
    if (!file || !file->LoadFailed()) continue;
    ShellLog("product update: the movie %s did not load at the update's trial start", file->GetName().c_str());
    gTrial.Clear();
    UnloadMainMovie();
    if (Quib::UndoUpdateOnTrial())
      ShellNote("product update: the update is undone; the old product starts");
    else
      ShellLog("product update: the update could not be undone now; the next start undoes it");
    gOutstandingLoads = 0;
    LoadMainMovie();
    return;
  }
  if (!gTrial.mainPlaced) return;
  // Every movie the start asked for (imports too) has loaded (one the
  // movie already let go of loaded too).
  for (int32_t i = 0; i < gTrial.count; ++i) {
    const KivFilePtr& file = gTrial.files[i];
    if (!file) continue;
    const KivFile::FileState state = file->GetState();
    if (state == KivFile::Queued || state == KivFile::WaitingForData || state == KivFile::WaitingForImports) return;
  }
  // The frame the main movie was placed in has ended: one more, its first.
  if (!gTrial.frameRun) {
    gTrial.frameRun = true;
    return;
  }
  gTrial.Clear();
  if (Quib::ConfirmMainMovieLoaded())
    ShellNote("product update: the update's movies loaded and the main movie ran; the update stays");
}
const MovieLoadTrace& GetLastMovieLoad() { return gLastLoad; }

}  // namespace voro
