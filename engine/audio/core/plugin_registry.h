// The registry of plug-in descriptors, looked up by four-character id, and
// read access to their parameter tables and tool-side records.
#pragma once

#include <cstdint>

#include "engine/audio/core/plugin_desc.h"

namespace qv::audio::core {

// Declares a lock-checked index of plug-in descriptors that owns its own memory block but not the
// descriptors. Register descriptors first; then fetch one by guid, take parameter handles from it
// and pass those to the parameter getters.
class System;

// Built by CreateInstance in memory from the System and ended by Release, which frees that memory;
// do not delete it.
class PlugInRegistry {
  public:
    static PlugInRegistry* CreateInstance(System* system);
    void Release();

    PlugInDescRunTime* GetPlugInHandle(uint32_t guid);
    // Returns the descriptor that is in the list for this guid, which may be an earlier one, or
    // null for a null argument.
    PlugInDescRunTime* RegisterPlugInRunTime(PlugInDescRunTime* desc);
    void RegisterStandardRunTimePlugIns();
    void RegisterAllPlugIns();
    // Reads the count without the lock check that the other queries make.
    int GetNumRegistered() const { return mCount; }

    int GetNumConstructorParameters(const PlugInDescRunTime* desc);
    const ParameterDescRunTime* GetConstructorParameter(const PlugInDescRunTime* desc, int index);
    int GetNumAttributes(const PlugInDescRunTime* desc);
    const ParameterDescRunTime* GetAttribute(const PlugInDescRunTime* desc, int index);
    int GetNumEvents(const PlugInDescRunTime* desc);
    int GetNumParameters(const PlugInDescRunTime* desc, int event);
    // The index counts within the one event, from 0.
    const ParameterDescRunTime* GetEventParameter(const PlugInDescRunTime* desc, int event, int index);
    int GetParameterDirection(const ParameterDescRunTime* parameterHandle);
    int GetParameterType(const ParameterDescRunTime* parameterHandle);
    double GetParameterMinExtremeValue(const ParameterDescRunTime* parameterHandle);
    double GetParameterMaxExtremeValue(const ParameterDescRunTime* parameterHandle);
    bool IsParameterPointer(const ParameterDescRunTime* parameterHandle);

    void EnumerateReset();
    // Call EnumerateReset first, then repeat until it returns false; guids arrive with the newest
    // registration first.
    bool EnumerateGuid(uint32_t* pGuid);
    const char* GetPlugInHelp(const PlugInDescRunTime* desc);
    const char* GetEventNameCppEnum(const PlugInDescRunTime* desc, int event);
    const char* GetEventNameCppStruct(const PlugInDescRunTime* desc, int event);
    const char* GetEventNameSaf(const PlugInDescRunTime* desc, int event);
    const char* GetEventHelp(const PlugInDescRunTime* desc, int event);
    const char* GetParameterNameSaf(const ParameterDescRunTime* parameterHandle);
    const char* GetParameterHelp(const ParameterDescRunTime* parameterHandle);
    const char* GetParameterUnits(const ParameterDescRunTime* parameterHandle);
    double GetParameterMinValue(const ParameterDescRunTime* parameterHandle);
    double GetParameterMaxValue(const ParameterDescRunTime* parameterHandle);
    double GetParameterDefaultValue(const ParameterDescRunTime* parameterHandle);
    const char* GetEnumName(const EnumDescToolSide* enumHandle);
    const char* GetEnumHelp(const EnumDescToolSide* enumHandle);
    const char* GetEnumMemberNameSaf(const EnumDescToolSide* enumHandle, int index);
    const char* GetEnumMemberHelp(const EnumDescToolSide* enumHandle, int index);

  private:
    bool CheckLock(const char* function);
    const EventDescToolSide* EventTool(const PlugInDescRunTime* desc, int event);

    // Newest descriptor, where searches and enumerations start.
    PlugInDescRunTime* mpHead = nullptr;
    // The descriptor registered first; insertion at the head leaves it unchanged.
    PlugInDescRunTime* mpTail = nullptr;
    int mListCount = 0;
    // Next descriptor EnumerateGuid will report, null when the walk is over.
    PlugInDescRunTime* mpCursor = nullptr;
    System* mpSystem = nullptr;
    // Also the next registryIndex to hand out, and as wide as that 8-bit field.
    uint8_t mCount = 0;
};

// Links a descriptor's tables with its tool-side records: the descriptor
// gets the plug-in record, the i-th parameter entry the i-th parameter
// record and the j-th event entry the j-th event record.
const PlugInDescToolSide* LinkToolSide(PlugInDescRunTime* desc, const PlugInDescToolSide* tool);

}  // namespace qv::audio::core
