// What a host gives the auxiliary core: the game services object, extern
// variables, commands, custom controls and their factories, the saved-input
// handler and the render-flag factory.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kivaux/core/kivaux_object.h"

// Declares the abstract classes through which the core calls its host. The neighbouring types they
// mention stay forward declarations, because they appear here just as pointers and references.
// Every class derives from IObject and reports its own fixed name. A host has to supply the pure
// virtuals, while AssertReport and GetShader have default bodies and may be left alone.
class KivValue;

namespace Vy::Allocator {
class ICoreAllocator;
}

namespace Vy::kivaux::runtime {

class BaseRenderParams;
class IGeometry;

class IGame : public IObject {
  public:
    const char* GetTypeName() const override { return "IGame"; }
    // The empty body drops the report for a host that does not override it.
    virtual void AssertReport(const char* message, const char* file, int line) {}
    // The caller owns the argument list and ends it with va_end. An implementation that walks it
    // twice needs va_copy, since one pass leaves the list indeterminate.
    virtual void DebugPrint(const char* format, va_list args) = 0;
    virtual float GetStageWidth() = 0;
    virtual float GetStageHeight() = 0;
    // CoreAlloc and CoreFree look up allocator 0 at each call, so index 0 has to keep naming the
    // same allocator while blocks are in use.
    virtual Vy::Allocator::ICoreAllocator* GetAllocator(int index) = 0;
    virtual int32_t GetShader(const char* name) { return 0; }
};

class IExternValue : public IObject {
  public:
    const char* GetTypeName() const override { return "IExternValue"; }
    virtual KivValue* GetValue() = 0;
    virtual void SetValue(KivValue* value) = 0;
    virtual const char* GetName() const = 0;
};

class IFsCommand : public IObject {
  public:
    const char* GetTypeName() const override { return "IFsCommand"; }
    virtual void Execute(const char* argument) = 0;
    virtual const char* GetName() const = 0;
};

class ICustomControl : public IObject {
  public:
    const char* GetTypeName() const override { return "ICustomControl"; }
    virtual void Render(const BaseRenderParams& params, IGeometry* geometry) = 0;
};

class ICustomControlFactory : public IObject {
  public:
    const char* GetTypeName() const override { return "ICustomControlFactory"; }
    virtual ICustomControl* CreateCustomControl(KivValue* value, ICustomControl* previous) = 0;
    // Render thread: release what was queued for it.
    virtual void ProcessQueues() = 0;
    virtual void OnValueDestroyed(KivValue* value) = 0;
};

class SavedInputHandler : public IObject {
  public:
    const char* GetTypeName() const override { return "SavedInputHandler"; }
    virtual void AddSavedInput(const void* record, int32_t size) = 0;
    virtual bool IsPlayingBack() = 0;
    virtual bool IsRecording() = 0;
    virtual const void* GetPlaybackData() = 0;
    virtual int32_t GetPlaybackSize() = 0;
};

class RenderFlagFactory : public IObject {
  public:
    const char* GetTypeName() const override { return "RenderFlagFactory"; }
    virtual void Push(const char* properties) = 0;
    virtual void Pop(const char* properties) = 0;
};

}  // namespace Vy::kivaux::runtime
