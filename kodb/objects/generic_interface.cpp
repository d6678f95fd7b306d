/*
 * Keeps one loaded database in m_pDatabase between Initialize and Release and writes it out on
 * request. The loading forms of Initialize clear the pointer before they load, so an open database
 * has to go through Release first or its handle is lost.
 */
#include "kodb/objects/generic_interface.h"

namespace Vy::Kodb {

GenericInterface_c::GenericInterface_c() { SetPath("./"); }

GenericInterface_c::~GenericInterface_c() {
    // Release() asserts on a null pointer, so an object that was already released skips it here.
    if (m_pDatabase != nullptr) Release();
}

int GenericInterface_c::Initialize(int mode) { return Initialize("generic_db", mode); }

int GenericInterface_c::Initialize(const char* name, int mode) {
    m_pDatabase = nullptr;
    [[maybe_unused]] const int result = LoadDatabase(name, &m_pDatabase, mode);
    DBO_ASSERT(result == -DBOERROR_SUCCESS, "GenericInterface_c::Initialize() could not load the database.");
    return -DBOERROR_SUCCESS;
}

int GenericInterface_c::Initialize(const char* dbBuffer, unsigned dbSize, const char* xmlBuffer, unsigned xmlSize,
                                   int mode) {
    m_pDatabase = nullptr;
    [[maybe_unused]] const int result = LoadDatabase(dbBuffer, dbSize, xmlBuffer, xmlSize, &m_pDatabase, mode);
    DBO_ASSERT(result == -DBOERROR_SUCCESS, "GenericInterface_c::Initialize() could not load the database.");
    return -DBOERROR_SUCCESS;
}

int GenericInterface_c::Initialize(const char*, unsigned, const char*, unsigned, const char*, unsigned) {
    DBO_FAIL("GenericInterface_c::Initialize() with changelist buffer specified is deprecated.");
    return -DBOERROR_SUCCESS;
}

int GenericInterface_c::Release() {
    DBO_ASSERT(m_pDatabase != nullptr, "Database has already been released.");
    if (m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    CloseDatabase(m_pDatabase);
    m_pDatabase = nullptr;
    return -DBOERROR_SUCCESS;
}

// Uses the same name that Initialize(mode) loads. A database that came from another name or from
// buffers is also written to "generic_db"; SaveAs() takes a different name.
int GenericInterface_c::Save() { return SaveAs("generic_db"); }

int GenericInterface_c::SaveAs(const char* name) {
    [[maybe_unused]] const int result = SaveDatabase(name, m_pDatabase, DBOSAVEMODE_DATABASE);
    DBO_ASSERT(result == -DBOERROR_SUCCESS, "GenericInterface_c::Save() could not save the database.");
    return -DBOERROR_SUCCESS;
}

}  // namespace Vy::Kodb
