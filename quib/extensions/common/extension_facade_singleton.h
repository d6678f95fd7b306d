// The singleton statics of the extensions' SDK facades. Each facade class
// keeps its instance in a static s_pInstance that its constructor sets and
// its destructor clears, and implements CreateFacade, DestroyFacade and
// GetInstance with the helpers below, which report misuse with the class's
// own names:
//
//     void CareerFacadeConcrete::CreateFacade() {
//         CreateExtensionFacade<CareerFacadeConcrete>(s_pInstance, "CareerFacadeConcrete", __FILE__, __LINE__);
//     }
//
// Creating twice reports "Can't create an instance when one exists." and
// goes on (the constructor then reports "Singleton being constructed when it
// already exists." and overwrites the pointer); destroying none reports
// "Can't destroy an instance that doesn't exist."; asking for none reports
// "Instance of <Facade> has not been created." and answers null. Facades
// come from the SDK's persistent heap and go back to it through their
// virtual destructor (Module's operator delete). Game's thread only.
#pragma once

#include "quib/core/base/base.h"
#include "quib/core/base/game_facade.h"

namespace Quib {

// Each answers whether the check passed; the expression names the class.
bool CheckExtensionFacadeAbsent(const void* instance, const char* className);
bool CheckExtensionFacadePresent(const void* instance, const char* className);
bool CheckExtensionFacadeCreated(const void* instance, const char* className, const char* facadeName);
// Constructor: "Singleton being constructed when it already exists."
// (expression "s_pInstance == NULL").
bool CheckSingletonConstruct(const void* instance);
// Destructor: "Singleton being destructed when it isn't the singleton
// instance." with the expression the facade writes.
bool CheckSingletonDestruct(const void* instance, const void* self, const char* expression = "s_pInstance == this");

template <class Facade>
void CreateExtensionFacade(Facade* instance, const char* className, const char* file, int line) {
    CheckExtensionFacadeAbsent(instance, className);
    // A failed allocation constructs nothing: the instance stays as it was.
    new (file, line, 0, GetPersistentMemoryStrategy()) Facade();
}

template <class Facade>
void DestroyExtensionFacade(Facade* instance, const char* className) {
    if (!CheckExtensionFacadePresent(instance, className)) return;
    delete instance;
}

template <class Facade>
Facade* GetExtensionFacade(Facade* instance, const char* className, const char* facadeName) {
    CheckExtensionFacadeCreated(instance, className, facadeName);
    return instance;
}

}  // namespace Quib
