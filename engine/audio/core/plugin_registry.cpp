// Plug-in registry.
#include "engine/audio/core/plugin_registry.h"

#include <new>

#include "engine/audio/core/system.h"

namespace qv::audio::core {

// Keeps plug-in descriptors in a singly linked list threaded through their own registryLink
// fields, and answers questions about their parameter tables and tool-side records. Registration
// puts a descriptor at the head, lookup walks from there by guid, and enumeration walks the same
// links with one cursor. The parameter getters take handles that point into a descriptor's table,
// laid out as constructor parameters, then attributes, then the parameters of event 0, event 1 and
// so on. Names, help and units come back null until LinkToolSide has attached the tool-side
// records. Callers hold the System lock around the public calls that use CheckLock.
PlugInRegistry* PlugInRegistry::CreateInstance(System* system) {
    void* memory = system->Alloc(int(sizeof(PlugInRegistry)), "qv::audio::core::PlugInRegistry", 16);
    if (memory == nullptr) return nullptr;
    auto* registry = new (memory) PlugInRegistry();
    registry->mpSystem = system;
    return registry;
}

void PlugInRegistry::Release() {
    // The destructor ends the object's life, so the System pointer is copied out first; Free then
    // gets the block that Alloc returned in CreateInstance.
    System* system = mpSystem;
    this->~PlugInRegistry();
    system->Free(this);
}

// Tests the lock but does not take it. The result is true whether or not the lock is held and the
// callers ignore it, so the check reports and does not gate. The function string tells the reader
// of the report which entry point was called, as the file and line are those of this helper.
bool PlugInRegistry::CheckLock(const char* function) {
    if (!mpSystem->IsLocked()) ReportNotInsideLock(function, __FILE__, __LINE__, mpSystem);
    return true;
}

PlugInDescRunTime* PlugInRegistry::GetPlugInHandle(uint32_t guid) {
    CheckLock("qv::audio::core::PlugInRegistry::GetPlugInHandle");
    // Linear search; a guid that is not registered ends in null.
    for (PlugInDescRunTime* d = mpHead; d != nullptr; d = d->registryLink)
        if (d->guid == guid) return d;
    return nullptr;
}

PlugInDescRunTime* PlugInRegistry::RegisterPlugInRunTime(PlugInDescRunTime* desc) {
    CheckLock("qv::audio::core::PlugInRegistry::RegisterPlugInRunTime");
    QVA_CHECK(mpSystem, desc != nullptr, "pPlugInDescRunTime", "qv::audio::core::PlugInRegistry::RegisterPlugInRunTime() - descriptor may not be null");
    if (desc == nullptr) return nullptr;
    // A guid is registered once. A second descriptor with the same guid is left unlinked and the
    // caller gets the first one back, so use the returned pointer and not the argument.
    if (PlugInDescRunTime* existing = GetPlugInHandle(desc->guid)) return existing;
    // The link is stored in the descriptor itself, so the descriptor must outlive the registry and
    // can sit in one list at a time. After A, B and C are registered the list reads C, B, A.
    desc->registryLink = mpHead;
    mpHead = desc;
    if (mpTail == nullptr) mpTail = desc;
    ++mListCount;
    // Indices follow the order of registration from 0, the reverse of the list order: A gets 0, B
    // gets 1, C gets 2.
    desc->registryIndex = mCount;
    ++mCount;
    return desc;
}

void PlugInRegistry::RegisterStandardRunTimePlugIns() {
    CheckLock("qv::audio::core::PlugInRegistry::RegisterStandardRunTimePlugIns");
    // Without installed sets nothing is registered and no error is raised.
    const StandardSets* sets = GetStandardSets();
    if (sets == nullptr) return;
    for (int i = 0; i < sets->numStandardPlugIns; ++i) RegisterPlugInRunTime(sets->standardPlugIns[i]);
}

void PlugInRegistry::RegisterAllPlugIns() {
    CheckLock("qv::audio::core::PlugInRegistry::RegisterAllPlugIns");
    const StandardSets* sets = GetStandardSets();
    if (sets == nullptr) return;
    for (int i = 0; i < sets->numAllPlugIns; ++i) {
        // The tool-side table is optional, and so is each entry in it. Its function runs before
        // the descriptor at the same index is registered, and it runs even when that guid is
        // already in the list.
        if (sets->toolSideRegistrations != nullptr && sets->toolSideRegistrations[i] != nullptr)
            sets->toolSideRegistrations[i]();
        RegisterPlugInRunTime(sets->allPlugIns[i]);
    }
}

int PlugInRegistry::GetNumConstructorParameters(const PlugInDescRunTime* d) {
    CheckLock("qv::audio::core::PlugInRegistry::GetNumConstructorParameters");
    return d->numConstructorParameters;
}

const ParameterDescRunTime* PlugInRegistry::GetConstructorParameter(const PlugInDescRunTime* d, int index) {
    CheckLock("qv::audio::core::PlugInRegistry::GetConstructorParameter");
    // Constructor parameters open the table, so the index needs no offset. It is not
    // range-checked: keep it below GetNumConstructorParameters. The handle points into the
    // descriptor's own table and is not a copy.
    return &d->parameters[index];
}

int PlugInRegistry::GetNumAttributes(const PlugInDescRunTime* d) {
    CheckLock("qv::audio::core::PlugInRegistry::GetNumAttributes");
    return d->numAttributes;
}

const ParameterDescRunTime* PlugInRegistry::GetAttribute(const PlugInDescRunTime* d, int index) {
    CheckLock("qv::audio::core::PlugInRegistry::GetAttribute");
    // Attributes follow the constructor parameters: with 2 of those, attribute 0 is table entry 2.
    return &d->parameters[d->numConstructorParameters + index];
}

int PlugInRegistry::GetNumEvents(const PlugInDescRunTime* d) {
    CheckLock("qv::audio::core::PlugInRegistry::GetNumEvents");
    return d->numEvents;
}

int PlugInRegistry::GetNumParameters(const PlugInDescRunTime* d, int event) {
    CheckLock("qv::audio::core::PlugInRegistry::GetNumParameters");
    // The event must lie in 0 to numEvents - 1; unlike EventTool, this does not test it.
    return d->events[event].numParameters;
}

const ParameterDescRunTime* PlugInRegistry::GetEventParameter(const PlugInDescRunTime* d, int event, int index) {
    CheckLock("qv::audio::core::PlugInRegistry::GetEventParameter");
    // Skips constructor parameters, attributes and the parameters of all earlier events. With 2
    // constructor parameters, 3 attributes and an event 0 that has 1 parameter, parameter 0 of
    // event 1 is entry 2 + 3 + 1 = 6.
    int at = d->numConstructorParameters + d->numAttributes;
    for (int e = 0; e < event; ++e) at += d->events[e].numParameters;
    return &d->parameters[at + index];
}

// Generates a getter with the lock check and a null test. A null handle gives zero of the return
// type, which for direction and type equals PARAMETERDIRECTION_INPUT and PARAMETERTYPE_ENUM, so a
// caller cannot tell it from a real answer.
#define QVA_PARAM_GETTER(ret, name, expr)                                                      \
    ret PlugInRegistry::name(const ParameterDescRunTime* parameterHandle) {                    \
        CheckLock("qv::audio::core::PlugInRegistry::" #name);                                  \
        QVA_CHECK(mpSystem, parameterHandle != nullptr, "parameterHandle",                    \
                  "qv::audio::core::PlugInRegistry::" #name "() - null parameter handle");     \
        if (parameterHandle == nullptr) return static_cast<ret>(0);                                          \
        return expr;                                                                           \
    }

// Direction, type and extremes are read from the run-time entry; names, help, units, range and
// default need the tool-side record and fall back to null or 0.0.
QVA_PARAM_GETTER(int, GetParameterDirection, parameterHandle->direction)
QVA_PARAM_GETTER(int, GetParameterType, parameterHandle->type)
QVA_PARAM_GETTER(double, GetParameterMinExtremeValue, parameterHandle->minExtreme)
QVA_PARAM_GETTER(double, GetParameterMaxExtremeValue, parameterHandle->maxExtreme)
QVA_PARAM_GETTER(bool, IsParameterPointer,
                 parameterHandle->type == PARAMETERTYPE_POINTER || parameterHandle->type == PARAMETERTYPE_POINTERTOSTRING)
QVA_PARAM_GETTER(const char*, GetParameterNameSaf, parameterHandle->toolSide ? parameterHandle->toolSide->identifier : nullptr)
QVA_PARAM_GETTER(const char*, GetParameterHelp, parameterHandle->toolSide ? parameterHandle->toolSide->help : nullptr)
QVA_PARAM_GETTER(const char*, GetParameterUnits, parameterHandle->toolSide ? parameterHandle->toolSide->units : nullptr)
QVA_PARAM_GETTER(double, GetParameterMinValue, parameterHandle->toolSide ? parameterHandle->toolSide->minValue : 0.0)
QVA_PARAM_GETTER(double, GetParameterMaxValue, parameterHandle->toolSide ? parameterHandle->toolSide->maxValue : 0.0)
QVA_PARAM_GETTER(double, GetParameterDefaultValue, parameterHandle->toolSide ? parameterHandle->toolSide->defaultValue : 0.0)
#undef QVA_PARAM_GETTER

void PlugInRegistry::EnumerateReset() {
    CheckLock("qv::audio::core::PlugInRegistry::EnumerateReset");
    // The registry has a single cursor, so two interleaved enumerations would disturb each other.
    // A descriptor registered during an enumeration goes in at the head, behind the cursor, and is
    // not visited.
    mpCursor = mpHead;
}

bool PlugInRegistry::EnumerateGuid(uint32_t* pGuid) {
    CheckLock("qv::audio::core::PlugInRegistry::EnumerateGuid");
    // At the end of the list, or before the first EnumerateReset, *pGuid is left as it was.
    if (mpCursor == nullptr) return false;
    *pGuid = mpCursor->guid;
    mpCursor = mpCursor->registryLink;
    return true;
}

const char* PlugInRegistry::GetPlugInHelp(const PlugInDescRunTime* d) {
    CheckLock("qv::audio::core::PlugInRegistry::GetPlugInHelp");
    QVA_CHECK(mpSystem, d->pPlugInDescToolSide != nullptr, "pPlugInDescToolSide",
              "qv::audio::core::PlugInRegistry::GetPlugInHelp() - Tool side information not registered.");
    return d->pPlugInDescToolSide != nullptr ? d->pPlugInDescToolSide->help : nullptr;
}

// Shared by the event getters, which check the lock before they call it. An event out of range
// gives null instead of a read past the table.
const EventDescToolSide* PlugInRegistry::EventTool(const PlugInDescRunTime* d, int event) {
    if (event < 0 || event >= d->numEvents) return nullptr;
    return d->events[event].toolSide;
}

const char* PlugInRegistry::GetEventNameCppEnum(const PlugInDescRunTime* d, int event) {
    CheckLock("qv::audio::core::PlugInRegistry::GetEventNameCppEnum");
    const EventDescToolSide* t = EventTool(d, event);
    return t ? t->cppEnum : nullptr;
}

const char* PlugInRegistry::GetEventNameCppStruct(const PlugInDescRunTime* d, int event) {
    CheckLock("qv::audio::core::PlugInRegistry::GetEventNameCppStruct");
    const EventDescToolSide* t = EventTool(d, event);
    const char* pName = t ? t->cppStruct : nullptr;
    // An event without parameters has a null cppStruct, so asking for it trips this check; callers
    // look at GetNumParameters first.
    QVA_CHECK(mpSystem, pName != nullptr, "pName",
              "qv::audio::core::PlugInRegistry::GetEventNameCppStruct() - This function should only be called for events that have parameters.");
    return pName;
}

const char* PlugInRegistry::GetEventNameSaf(const PlugInDescRunTime* d, int event) {
    CheckLock("qv::audio::core::PlugInRegistry::GetEventNameSaf");
    const EventDescToolSide* t = EventTool(d, event);
    return t ? t->displayName : nullptr;
}

const char* PlugInRegistry::GetEventHelp(const PlugInDescRunTime* d, int event) {
    CheckLock("qv::audio::core::PlugInRegistry::GetEventHelp");
    const EventDescToolSide* t = EventTool(d, event);
    return t ? t->help : nullptr;
}

const char* PlugInRegistry::GetEnumName(const EnumDescToolSide* e) {
    CheckLock("qv::audio::core::PlugInRegistry::GetEnumName");
    QVA_CHECK(mpSystem, e != nullptr, "enumHandle", "qv::audio::core::PlugInRegistry::GetEnumName() - null enum handle");
    return e ? e->name : nullptr;
}

const char* PlugInRegistry::GetEnumHelp(const EnumDescToolSide* e) {
    CheckLock("qv::audio::core::PlugInRegistry::GetEnumHelp");
    QVA_CHECK(mpSystem, e != nullptr, "enumHandle", "qv::audio::core::PlugInRegistry::GetEnumHelp() - null enum handle");
    return e ? e->help : nullptr;
}

const char* PlugInRegistry::GetEnumMemberNameSaf(const EnumDescToolSide* e, int index) {
    CheckLock("qv::audio::core::PlugInRegistry::GetEnumMemberNameSaf");
    QVA_CHECK(mpSystem, e != nullptr, "enumHandle", "qv::audio::core::PlugInRegistry::GetEnumMemberNameSaf() - null enum handle");
    // An index outside 0 to count - 1 gives null without a report; only a null enum handle is
    // reported.
    return (e && index >= 0 && index < e->count) ? e->members[index].displayName : nullptr;
}

const char* PlugInRegistry::GetEnumMemberHelp(const EnumDescToolSide* e, int index) {
    CheckLock("qv::audio::core::PlugInRegistry::GetEnumMemberHelp");
    QVA_CHECK(mpSystem, e != nullptr, "enumHandle", "qv::audio::core::PlugInRegistry::GetEnumMemberHelp() - null enum handle");
    return (e && index >= 0 && index < e->count) ? e->members[index].help : nullptr;
}

const PlugInDescToolSide* LinkToolSide(PlugInDescRunTime* desc, const PlugInDescToolSide* tool) {
    desc->pPlugInDescToolSide = tool;
    // Counts the whole table, as GetEventParameter lays it out. With 2 constructor parameters, 3
    // attributes and events of 1 and 2 parameters, total is 8, and tool->parameters must hold at
    // least that many records in the same order.
    int total = desc->numConstructorParameters + desc->numAttributes;
    for (int e = 0; e < desc->numEvents; ++e) total += desc->events[e].numParameters;
    // A null table leaves the existing links of that kind untouched.
    if (tool->parameters != nullptr)
        for (int i = 0; i < total; ++i) desc->parameters[i].toolSide = &tool->parameters[i];
    if (tool->events != nullptr)
        for (int e = 0; e < desc->numEvents; ++e) desc->events[e].toolSide = &tool->events[e];
    return tool;
}

}  // namespace qv::audio::core
