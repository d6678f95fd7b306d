// The plug-in base: creation from a descriptor, attributes and events, each
// value checked against the descriptor's parameter table.
#include "engine/audio/core/plugin.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/voice.h"

namespace qv::audio::core {
namespace {

// Builds plug-ins in memory given by the caller and carries attribute and event calls to them,
// comparing values with the descriptor's parameter table. That table is one array: constructor
// parameters first, then attributes, then the parameters of each event in turn, and every index
// here is worked out from that order. CreateInstance passes the common fields to the PlugIn
// constructor through sConstruction. SetAttribute does not touch the plug-in's value; it fills a
// command record, and SetAttributeHandler applies it when the record is executed. Reads and events
// act at once.
struct Construction {
    System* system;
    Voice* voice;
    PlugInDescRunTime* desc;
    uint8_t inputChannels;
    uint8_t outputChannels;
};
// Set only while CreateInstance runs, which happens inside the System lock.
const Construction* sConstruction = nullptr;

// The record must stay the first member: SetAttributeHandler casts the CommandRecord pointer it
// receives back to this type.
struct AttributeCommand {
    CommandRecord record;
    PlugIn* plugIn;
    int32_t attribute;
    float value;
};
// With a size that is a multiple of 8, a record placed straight after this one stays on an 8-byte
// boundary.
static_assert(sizeof(AttributeCommand) % 8 == 0);

// Both ends belong to the range. A NaN fails, since each comparison with it is false.
bool InRange(double v, const ParameterDescRunTime* p) { return v >= p->minExtreme && v <= p->maxExtreme; }

// Reads one value of the block as a double for the range check.
double ReadValue(const uint8_t* at, int type) {
    // The values are copied out with memcpy, so they may lie at any address in the block, even a
    // double that is not 8-byte aligned.
    switch (type) {
        case PARAMETERTYPE_FLOAT64: { double d; std::memcpy(&d, at, 8); return d; }
        case PARAMETERTYPE_UINT32: { uint32_t u; std::memcpy(&u, at, 4); return double(u); }
        // Enum values come here too: they travel as 4-byte floats.
        default: { float f; std::memcpy(&f, at, 4); return double(f); }
    }
}

// Call this for enum parameters only; it reads the 4 bytes as a float whatever the table says.
bool ValueIntegral(const uint8_t* at) {
    float f;
    std::memcpy(&f, at, 4);
    return IsIntegral(f);
}

}  // namespace

// 3.0 passes, 2.5 fails because trunc gives 2. The isfinite test is needed for infinity, which
// equals its own trunc.
bool IsIntegral(float value) { return std::isfinite(value) && value == std::trunc(value); }

// Takes its fields from sConstruction rather than from arguments, so a derived constructor need
// not pass them on. Outside CreateInstance the pointer is null and the members keep their initial
// values.
PlugIn::PlugIn() {
    if (sConstruction == nullptr) return;
    mpSystem = sConstruction->system;
    mpVoice = sConstruction->voice;
    mpPlugInDescRunTime = sConstruction->desc;
    mInputChannels = sConstruction->inputChannels;
    mOutputChannels = sConstruction->outputChannels;
}

// The base has nothing to release and only checks that the System lock is held.
void PlugIn::ReleaseEvent() {
    if (!mpSystem->IsLocked()) ReportNotInsideLock("qv::audio::core::PlugIn::ReleaseEvent", __FILE__, __LINE__, mpSystem);
}

void PlugIn::EventEvent(int, void*) {}

int PlugIn::GetTimerCost() { return 0; }

void PlugIn::SetDecaySamples(float samples) {
    // The voice is given the change, not the new value: going from 100 to 250 samples adds 150.
    // This must come before the store, which overwrites the old figure.
    if (mpVoice != nullptr) mpVoice->AddDecaySamples(samples - GetDecaySamples());
    // Relaxed order makes the value itself atomic but publishes no other data with it.
    mDecaySamples.store(samples, std::memory_order_relaxed);
}

// Constructs in the caller's memory and returns null when the descriptor's create function fails.
// The memory is not freed here in either case. Must run inside the System lock, because
// sConstruction is shared by all calls.
PlugIn* PlugIn::CreateInstance(void* memory, Voice* voice, PlugInDescRunTime* desc, const PlugInConfig* config,
                               uint8_t inputChannels) {
    System* system = System::GetInstance();
    const Construction construction{system, voice, desc, inputChannels, config->numOutputChannels};
    sConstruction = &construction;
    PlugIn* plugIn = new (memory) PlugIn();

    // Walks the packed constructor block beside the table, whose first entries describe it. A null
    // block is not checked and goes to the create function as it is.
    if (config->pConstructorParams != nullptr) {
        QVA_CHECK(system, desc->numConstructorParameters != 0, "numConstructorParameters",
                  "qv::audio::core::PlugIn::CreateInstance() - This plugin does not use Constructor Parameters.");
        const auto* at = static_cast<const uint8_t*>(config->pConstructorParams);
        for (int i = 0; i < desc->numConstructorParameters; ++i) {
            const ParameterDescRunTime* p = &desc->parameters[i];
            QVA_CHECK(system, p->direction == PARAMETERDIRECTION_INPUT,
                      "(pPlugInRegistry->GetParameterDirection(pParamHandle) == PARAMETERDIRECTION_INPUT)",
                      "qv::audio::core::PlugIn::CreateInstance() - This PlugIn has incorrectly specified a constructor parameter as an output.");
            const int type = p->type;
            if (type == PARAMETERTYPE_ENUM)
                QVA_CHECK(system, ValueIntegral(at), "IsIntegral(param)",
                          "qv::audio::core::PlugIn::CreateInstance() - Specified parameter is of type enum, yet supplied value is not integral.");
            // Strings and pointers have no numeric range and are left out.
            if (type == PARAMETERTYPE_ENUM || type == PARAMETERTYPE_FLOAT32 || type == PARAMETERTYPE_FLOAT64 ||
                type == PARAMETERTYPE_UINT32)
                QVA_CHECK(system, InRange(ReadValue(at, type), p),
                          "((param >=pPlugInRegistry->GetParameterMinExtremeValue(pParamHandle)) && (param <= pPlugInRegistry->GetParameterMaxExtremeValue(pParamHandle)))",
                          "qv::audio::core::PlugIn::CreateInstance() - Specified value lies outside of the extreme range for that parameter.");
            if (type < 0 || type > 5) {
                ReportFailure(system, "((paramType == PARAMETERTYPE_POINTERTOSTRING) || (paramType == PARAMETERTYPE_POINTER))",
                              "qv::audio::core::PlugIn::CreateInstance() - Invalid parameter type.", __FILE__, __LINE__);
                // The size of an unknown type is not known, so the values behind it cannot be
                // located and the walk ends.
                break;
            }
            at += ParameterBlockSize(type);
        }
    }

    // sConstruction is still set during this call, so a PlugIn constructor that runs inside it
    // picks up the same fields.
    const bool created = desc->createFunction(plugIn, config->pConstructorParams);
    // The pointer refers to a local variable and must not outlive this function.
    sConstruction = nullptr;
    if (created) return plugIn;
    // Failure undoes the construction in order: the release event first, while the object still
    // exists, then the destructor.
    plugIn->ReleaseEvent();
    plugIn->~PlugIn();
    return nullptr;
}

// Attributes follow the constructor parameters: with 2 of those, attribute 1 is entry 3. The index
// is not checked here, so callers do that first.
const ParameterDescRunTime* PlugIn::AttributeEntry(int attribute) const {
    return &mpPlugInDescRunTime->parameters[mpPlugInDescRunTime->numConstructorParameters + attribute];
}

// Queues the new value. Until the record has been executed, GetAttribute still returns the
// previous one. Needs the System lock.
void PlugIn::SetAttribute(int attribute, float value) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::PlugIn::SetAttribute");
    QVA_CHECK(mpSystem, mpAttribute != nullptr, "mpAttribute", "qv::audio::core::PlugIn::SetAttribute() - This plugin has no attributes.");
    const bool valid = attribute >= 0 && attribute < mpPlugInDescRunTime->numAttributes;
    QVA_CHECK(mpSystem, valid, "(attribute >= 0) && (attribute < pPlugInRegistry->GetNumAttributes(mpPlugInDescRunTime))",
              "qv::audio::core::PlugIn::SetAttribute() - Invalid attribute.");
    // An index outside the table would write outside the slots: refused.
    if (!valid || mpAttribute == nullptr) return;
    auto* command = static_cast<AttributeCommand*>(mpSystem->GetCommandSlot(sizeof(AttributeCommand)));
    // Without a slot the change is dropped, though the value is still compared with the table
    // below.
    if (command != nullptr) {
        command->record.execute = &SetAttributeHandler;
        command->plugIn = this;
        command->attribute = attribute;
        command->value = value;
    }
    const ParameterDescRunTime* p = AttributeEntry(attribute);
    QVA_CHECK(mpSystem, InRange(value, p),
              "((value >=pPlugInRegistry->GetParameterMinExtremeValue(pParamHandle)) && (value <=pPlugInRegistry->GetParameterMaxExtremeValue(pParamHandle)))",
              "qv::audio::core::PlugIn::SetAttribute() - Specified value lies outside of the extreme range for that Parameter.");
    QVA_CHECK(mpSystem, p->direction == PARAMETERDIRECTION_INPUT,
              "(pPlugInRegistry->GetParameterDirection(pParamHandle) == PARAMETERDIRECTION_INPUT)",
              "qv::audio::core::PlugIn::SetAttribute() - Specified attribute is not an input parameter.");
    if (p->type == PARAMETERTYPE_ENUM)
        QVA_CHECK(mpSystem, IsIntegral(value), "IsIntegral(value)",
                  "qv::audio::core::PlugIn::SetAttribute() - Specified attribute is of type enum, yet supplied value is not integral.");
}

// Applies a queued value, also inside the System lock. The plug-in is reached through the raw
// pointer in the record, so it must still exist at this point.
uint32_t PlugIn::SetAttributeHandler(CommandRecord* record) {
    auto* command = reinterpret_cast<AttributeCommand*>(record);
    PlugIn* plugIn = command->plugIn;
    if (!plugIn->mpSystem->IsLocked())
        ReportNotInsideLock("qv::audio::core::PlugIn::SetAttributeHandler", __FILE__, __LINE__, plugIn->mpSystem);
    plugIn->SetAttributeFloatNow(command->attribute, command->value);
    // Tells the caller how many bytes this record took up.
    return sizeof(AttributeCommand);
}

// For every type but FLOAT64, which has the overload taking a double. The value is read first and
// then compared with the table, so the checks here judge what the plug-in returned.
void PlugIn::GetAttribute(int attribute, float* pValue) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::PlugIn::GetAttribute");
    QVA_CHECK(mpSystem, mpAttribute != nullptr, "mpAttribute", "qv::audio::core::PlugIn::GetAttribute() - This plugin has no attributes.");
    const bool valid = attribute >= 0 && attribute < mpPlugInDescRunTime->numAttributes;
    QVA_CHECK(mpSystem, valid, "(attribute >= 0) && (attribute < pPlugInRegistry->GetNumAttributes(mpPlugInDescRunTime))",
              "qv::audio::core::PlugIn::GetAttribute() - Invalid attribute.");
    // An invalid index, or a plug-in without attributes, leaves *pValue as the caller had it.
    if (!valid || mpAttribute == nullptr) return;
    *pValue = AttributeFloat(attribute);
    const ParameterDescRunTime* p = AttributeEntry(attribute);
    QVA_CHECK(mpSystem, p->type != PARAMETERTYPE_FLOAT64, "pPlugInRegistry->GetParameterType(pParamHandle) != PARAMETERTYPE_FLOAT64",
              "qv::audio::core::PlugIn::GetAttribute() - Specified attribute is not a float. Provide a pointer to a double.");
    QVA_CHECK(mpSystem, InRange(*pValue, p),
              "((*pValue >=pPlugInRegistry->GetParameterMinExtremeValue(pParamHandle)) && (*pValue <=pPlugInRegistry->GetParameterMaxExtremeValue(pParamHandle)))",
              "qv::audio::core::PlugIn::GetAttribute() - VIRorarEvev is returning a value that lies outside of the extreme range for the parameter.");
    if (p->type == PARAMETERTYPE_ENUM)
        QVA_CHECK(mpSystem, IsIntegral(*pValue), "IsIntegral(*pValue)",
                  "qv::audio::core::PlugIn::GetAttribute() - VIRorarEvev is returning a value that is not integral, yet attribute type is enum.");
}

// The counterpart for FLOAT64 attributes. It needs no integral check, as enums are read through
// the float overload.
void PlugIn::GetAttribute(int attribute, double* pValue) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::PlugIn::GetAttribute");
    QVA_CHECK(mpSystem, mpAttribute != nullptr, "mpAttribute", "qv::audio::core::PlugIn::GetAttribute() - This plugin has no attributes.");
    const bool valid = attribute >= 0 && attribute < mpPlugInDescRunTime->numAttributes;
    QVA_CHECK(mpSystem, valid, "(attribute >= 0) && (attribute < pPlugInRegistry->GetNumAttributes(mpPlugInDescRunTime))",
              "qv::audio::core::PlugIn::GetAttribute() - Invalid attribute.");
    if (!valid || mpAttribute == nullptr) return;
    *pValue = AttributeDouble(attribute);
    const ParameterDescRunTime* p = AttributeEntry(attribute);
    QVA_CHECK(mpSystem, p->type == PARAMETERTYPE_FLOAT64, "(pPlugInRegistry->GetParameterType(pParamHandle) == PARAMETERTYPE_FLOAT64)",
              "qv::audio::core::PlugIn::GetAttribute() - Specified attribute is not a double. Provide a pointer to a float.");
    QVA_CHECK(mpSystem, InRange(*pValue, p),
              "((*pValue >=pPlugInRegistry->GetParameterMinExtremeValue(pParamHandle)) && (*pValue <=pPlugInRegistry->GetParameterMaxExtremeValue(pParamHandle)))",
              "qv::audio::core::PlugIn::GetAttribute() - VIRorarEvev is returning a value that lies outside of the extreme range for the parameter.");
}

// Checks the inputs in the block, hands the block to EventEvent, then checks the outputs that were
// written into it. The block holds the values in table order, inputs and outputs mixed.
void PlugIn::Event(int event, void* params) {
    const PlugInDescRunTime* desc = mpPlugInDescRunTime;
    QVA_CHECK(mpSystem, desc->numEvents != 0, "pPlugInRegistry->GetNumEvents(mpPlugInDescRunTime)",
              "qv::audio::core::PlugIn::Event() - This PlugIn does not use events.");
    const bool valid = event >= 0 && event < desc->numEvents;
    QVA_CHECK(mpSystem, valid, "(event >= 0) && (event < pPlugInRegistry->GetNumEvents(mpPlugInDescRunTime))",
              "qv::audio::core::PlugIn::Event() - Invalid event.");
    if (!valid) return;
    // Skips the constructor parameters, the attributes and the parameters of earlier events. With
    // 1 and 2 of the former and 3 parameters in event 0, event 1 starts at entry 1 + 2 + 3 = 6.
    int first = desc->numConstructorParameters + desc->numAttributes;
    for (int e = 0; e < event; ++e) first += desc->events[e].numParameters;
    const int count = desc->events[event].numParameters;

    int outputs = 0;
    const auto* at = static_cast<const uint8_t*>(params);
    // A null block skips the checks, but EventEvent is still called with it.
    for (int i = 0; i < count && at != nullptr; ++i) {
        const ParameterDescRunTime* p = &desc->parameters[first + i];
        const int type = p->type;
        if (p->direction != PARAMETERDIRECTION_INPUT) {
            // Outputs hold nothing meaningful before the call; they are only counted, to know
            // whether a second walk is needed.
            ++outputs;
            if (type < 0 || type > 5) {
                ReportFailure(mpSystem, "0", "qv::audio::core::PlugIn::Event() - Invalid parameter type.", __FILE__, __LINE__);
                continue;
            }
            at += ParameterBlockSize(type);
            continue;
        }
        if (type == PARAMETERTYPE_ENUM)
            QVA_CHECK(mpSystem, ValueIntegral(at), "IsIntegral(param)",
                      "qv::audio::core::PlugIn::Event() - Specified Parameter is of type enum, yet supplied value is not integral.");
        if (type < 0 || type > 5) {
            ReportFailure(mpSystem, "((paramType == PARAMETERTYPE_POINTERTOSTRING) || (paramType == PARAMETERTYPE_POINTER))",
                          "qv::audio::core::PlugIn::Event() - Invalid parameter rype.", __FILE__, __LINE__);
            break;
        }
        if (type != PARAMETERTYPE_POINTER && type != PARAMETERTYPE_POINTERTOSTRING)
            QVA_CHECK(mpSystem, InRange(ReadValue(at, type), p),
                      "((param >=pPlugInRegistry->GetParameterMinExtremeValue(pParamHandle)) && (param <= pPlugInRegistry->GetParameterMaxExtremeValue(pParamHandle)))",
                      "qv::audio::core::PlugIn::Event() - Specified value lies outside of the extreme range for that parameter.");
        at += ParameterBlockSize(type);
    }

    EventEvent(event, params);

    if (outputs == 0 || params == nullptr) return;
    // Starts again at the front of the block, now that EventEvent has filled in the outputs.
    at = static_cast<const uint8_t*>(params);
    for (int i = 0; i < count; ++i) {
        const ParameterDescRunTime* p = &desc->parameters[first + i];
        const int type = p->type;
        // Ends without a report, because the first walk has already reported this type.
        if (type < 0 || type > 5) break;
        if (p->direction == PARAMETERDIRECTION_OUTPUT) {
            if (type == PARAMETERTYPE_ENUM)
                QVA_CHECK(mpSystem, ValueIntegral(at), "IsIntegral(param)",
                          "qv::audio::core::PlugIn::Event() - VIRorarEvev is returning a value that is not integral, yet parameter type is enum.");
            if (type != PARAMETERTYPE_POINTER && type != PARAMETERTYPE_POINTERTOSTRING)
                QVA_CHECK(mpSystem, InRange(ReadValue(at, type), p),
                          "((param >=pPlugInRegistry->GetParameterMinExtremeValue(pParamHandle)) && (param <= pPlugInRegistry->GetParameterMaxExtremeValue(pParamHandle)))",
                          "qv::audio::core::PlugIn::Event() - VIRorarEvev is returning a value that lies outside of the extreme range for the parameter.");
        }
        // Inputs are stepped over as well, or the address would no longer match the table entry.
        at += ParameterBlockSize(type);
    }
}

}  // namespace qv::audio::core
