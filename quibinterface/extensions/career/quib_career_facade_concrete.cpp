/*
 * Creates, destroys and hands out the single career facade through its base's singleton functions,
 * tracing construction and destruction.
 */
#include "quibinterface/extensions/career/quib_career_facade_concrete.h"

#include "quib/core/base/debug_report.h"

// Expanded here, so the allocation carries this file and line.
void QuibCareerFacadeConcrete::CreateFacade() { CreateSingleton(__FILE__, __LINE__); }

void QuibCareerFacadeConcrete::DestroyFacade() { DestroySingleton(); }

QuibCareerFacadeConcrete* QuibCareerFacadeConcrete::GetInstance() { return GetSingleton(); }

QuibCareerFacadeConcrete::QuibCareerFacadeConcrete() {
    Quib::PrintText("QuibCareerFacadeConcrete::QuibCareerFacadeConcrete()");
}

QuibCareerFacadeConcrete::~QuibCareerFacadeConcrete() {
    Quib::PrintText("QuibCareerFacadeConcrete::~QuibCareerFacadeConcrete()");
}
