/*
 * Turns script calls into calls on the career service and its answers into script values. A member
 * finds the service through the adaptor singleton, reads its parameters by position and forwards
 * them. Tables are written by the service into one of the adaptor's two collections, which the
 * next call of that kind begins again. Without a service the members do nothing and answer
 * undefined, 0 or an empty string.
 */
#include "quibinterface/extensions/career/career_adaptor.h"

#include "quibinterface/trell_api_helper/value_makers.h"

namespace {

// Null covers both no adaptor and an adaptor with no service set, so callers need one test. Unlike
// ActiveService it files no report.
ICareer* Career() {
    CareerAdaptor* self = CareerAdaptor::GetInstance();
    return self != nullptr ? self->m_pService : nullptr;
}

KivValue* Undefined() { return KivExtObject::GetUndefinedValue(); }

// Begins the adaptor's object array, lets `fill` write it, returns it.
template <class Fill>
KivValue* Objects(Fill fill) {
    // Both tests come before BeginCollection, so a missing service gives undefined, while a
    // service that adds nothing still gives a collection.
    CareerAdaptor* self = CareerAdaptor::GetInstance();
    if (self == nullptr || self->m_pService == nullptr) return Undefined();
    self->m_Objects.BeginCollection();
    fill(self->m_pService, &self->m_Objects);
    return self->m_Objects.EndCollection();
}

KivValue* InitializeAdaptor(KivValue*, int32_t count) {
    // The optional read fits here because Initialize takes a null persona as none.
    if (ICareer* career = Career()) career->Initialize(GetParamOptionalString(count, 0));
    return Undefined();
}

KivValue* GetViews(KivValue*, int32_t) {
    return Objects([](ICareer* career, CSetDataCollectionVector* out) { career->GetViews(out); });
}

KivValue* LoadSpreadsheet(KivValue*, int32_t count) {
    if (ICareer* career = Career()) career->LoadSpreadsheet(GetParamString(count, 0));
    return Undefined();
}

KivValue* GetMetaData(KivValue*, int32_t) {
    return Objects([](ICareer* career, CSetDataCollectionVector* out) { career->GetMetaData(out); });
}

KivValue* GetRowCount(KivValue*, int32_t) {
    ICareer* career = Career();
    return MakeIntValue(career != nullptr ? career->GetRowCount() : 0);
}

KivValue* GetCell(KivValue*, int32_t count) {
    ICareer* career = Career();
    // Parameter 0 is the row and parameter 1 the column.
    return MakeStringValue(career != nullptr ? career->GetCell(GetParamInt(count, 0), GetParamInt(count, 1)) : "");
}

KivValue* LoadStatbook(KivValue*, int32_t count) {
    if (ICareer* career = Career()) career->LoadStatbook(GetParamString(count, 0));
    return Undefined();
}

KivValue* GetStats(KivValue*, int32_t) {
    return Objects([](ICareer* career, CSetDataCollectionVector* out) { career->GetStats(out); });
}

KivValue* GetAdminParam(KivValue*, int32_t count) {
    ICareer* career = Career();
    // Null stands for no service or no such row. Both become undefined, so a script can tell a
    // missing row from one whose label is empty.
    const char* label = career != nullptr ? career->GetAdminParam(GetParamString(count, 0)) : nullptr;
    return label != nullptr ? MakeStringValue(label) : Undefined();
}

KivValue* InitializeComparison(KivValue*, int32_t count) {
    if (ICareer* career = Career()) career->InitializeComparison(GetParamString(count, 0), GetParamInt(count, 1));
    return Undefined();
}

KivValue* AddComparison(KivValue*, int32_t count) {
    if (ICareer* career = Career()) career->AddComparison(GetParamOptionalString(count, 0), GetParamInt(count, 1));
    return Undefined();
}

KivValue* ExecuteComparison(KivValue*, int32_t) {
    if (ICareer* career = Career()) career->ExecuteComparison();
    return Undefined();
}

KivValue* GetComparisonStats(KivValue*, int32_t count) {
    // Read before Objects because its callback receives no parameter count; the lambda copies the
    // three values. A call with (1, 0, 2) asks for slot 1, type 0, category 2.
    const int32_t slot = GetParamInt(count, 0), type = GetParamInt(count, 1), category = GetParamInt(count, 2);
    return Objects([=](ICareer* career, CSetDataCollectionVector* out) {
        career->GetComparisonStats(slot, type, category, out);
    });
}

KivValue* GetComparisonTypes(KivValue*, int32_t) {
    return Objects([](ICareer* career, CSetDataCollectionVector* out) { career->GetComparisonTypes(out); });
}

KivValue* GetComparisonCategories(KivValue*, int32_t count) {
    CareerAdaptor* self = CareerAdaptor::GetInstance();
    if (self == nullptr || self->m_pService == nullptr) return Undefined();
    // Same check, begin, fill, end sequence as Objects, written out because it fills the string
    // collection instead.
    self->m_Strings.BeginCollection();
    self->m_pService->GetComparisonCategories(GetParamInt(count, 0), &self->m_Strings);
    return self->m_Strings.EndCollection();
}

KivValue* GetComparisonRowCount(KivValue*, int32_t count) {
    ICareer* career = Career();
    return MakeIntValue(career != nullptr ? career->GetComparisonRowCount(GetParamInt(count, 0), GetParamInt(count, 1))
                                          : 0);
}

// The strings are the names scripts call. TerminateAdaptor comes from the shared base and, unlike
// the members above, reports a missing service.
constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", CareerAdaptor::TerminateAdaptor},
    {"GetViews", GetViews},
    {"LoadSpreadsheet", LoadSpreadsheet},
    {"GetMetaData", GetMetaData},
    {"GetRowCount", GetRowCount},
    {"GetCell", GetCell},
    {"LoadStatbook", LoadStatbook},
    {"GetStats", GetStats},
    {"GetAdminParam", GetAdminParam},
    {"InitializeComparison", InitializeComparison},
    {"AddComparison", AddComparison},
    {"ExecuteComparison", ExecuteComparison},
    {"GetComparisonStats", GetComparisonStats},
    {"GetComparisonTypes", GetComparisonTypes},
    {"GetComparisonCategories", GetComparisonCategories},
    {"GetComparisonRowCount", GetComparisonRowCount},
};
// The constructor hands kMemberCount to the base, so adding or removing a row without changing
// that constant stops the build here.
static_assert(sizeof kMethods / sizeof kMethods[0] == CareerAdaptor::kMemberCount);

}  // namespace

void CareerAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }
