// Loading and saving whole databases, their delta databases and single
// tables. A database is read from its description ("<name>-meta.xml") and
// its database file ("<name>.db"), beside each other under the manager's
// path, or from two memory buffers.
#include <cstdio>
#include <cstring>

#include "kodb/engine/database.h"
#include "kodb/engine/io/ext_io_callback.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_table.h"

namespace Vy::Kodb {

// Wraps the source or target of a load or save, be it a file name or a memory buffer, in an
// IOCallback and hands it to one internal routine, so files and buffers go through the same steps.
// A load takes an entry from the pool, fills it from the XML description, creates the engine
// database and then binds the described tables to the engine's tables. A save writes the engine
// database of the entry it is given, and a delta save reuses that path with a temporary entry. The
// single-table calls look the table up in the current database and leave the work to DBoTable.
int DBoManager_c::LoadDatabase(const char* name, DBoDatabase** out, int mode) {
    DBO_ASSERT(name != nullptr, "name");
    if (name == nullptr) return -DBOERROR_SUCCESS;
    char dbName[DBO_NAME_LENGTH];
    char xmlName[DBO_NAME_LENGTH];
    BuildFileName(dbName, name, ".db");
    BuildFileName(xmlName, name, "-meta.xml");
    ExtIoCallback dbCallback;
    ExtIoCallback xmlCallback;
    dbCallback.SetFileName(dbName);
    xmlCallback.SetFileName(xmlName);
    return InternalLoadDatabase(&dbCallback, 0, &xmlCallback, 0, out, mode);
}

int DBoManager_c::LoadDatabase(const char* dbBuffer, unsigned dbSize, const char* xmlBuffer, unsigned xmlSize,
                               DBoDatabase** out, int mode) {
    // Without tables the database source is never read, so that mode expects a null buffer and a
    // size of 0; the XML description is needed in either case.
    DBO_ASSERT((mode & DBOLOADMODE_LOADNOTABLES) == 0 || (dbBuffer == nullptr && dbSize == 0),
               "LoadDatabase does not need the .DB file passed in if loading NO tables.");
    DBO_ASSERT(xmlBuffer != nullptr, "xmlBuffer");
    if (xmlBuffer == nullptr) return -DBOERROR_SUCCESS;
    // Gives the callback a valid pointer with a length of 0 when no database buffer is passed, so
    // InternalLoadDatabase still receives a non-null callback and does not turn the call away.
    static const char kEmpty[1] = {0};
    RtamIoCallback dbCallback(RtamIoCallback::INPUT, dbBuffer != nullptr ? dbBuffer : kEmpty,
                              dbBuffer != nullptr ? dbSize : 0);
    RtamIoCallback xmlCallback(RtamIoCallback::INPUT, xmlBuffer, xmlSize);
    return InternalLoadDatabase(&dbCallback, dbSize, &xmlCallback, xmlSize, out, mode);
}

// Both LoadDatabase overloads end here. The database size is ignored, and the XML size goes on to
// BuildDescription, with 0 coming from the file overload. The caller may pass a null out;
// otherwise it receives null when the pool is full, or a pointer to the entry, which stays in the
// pool's storage and is not the caller's to delete.
int DBoManager_c::InternalLoadDatabase(IOCallback* db, unsigned, IOCallback* xml, unsigned xmlSize,
                                       DBoDatabase** out, int mode) {
    DBO_ASSERT(db != nullptr, "pDBCallback is NULL.");
    DBO_ASSERT(xml != nullptr, "pXMLCallback is NULL.");
    DBO_ASSERT((mode & DBOLOADMODE_LOADALLTABLES) == 0 || (mode & DBOLOADMODE_LOADNOTABLES) == 0,
               "Can not load all and no tables at the same time.");
    DBO_ASSERT((mode & DBOLOADMODE_ENABLEDIFFLISTS) == 0 || (mode & DBOLOADMODE_DISABLEDIFFLISTS) == 0,
               "Can not enable and disable difflists at the same time.");
    DBO_ASSERT((mode & DBOLOADMODE_ENABLEDIFFLISTINDICES) == 0 || (mode & DBOLOADMODE_DISABLEDIFFLISTINDICES) == 0,
               "Can not enable and disable difflist indices at the same time.");
    if (db == nullptr || xml == nullptr) return -DBOERROR_SUCCESS;
    // Completes each pair of flags, so that later code can test the positive flag alone. A mode of
    // 0 becomes load all tables, enable difference lists and enable their indices; a mode with
    // only DBOLOADMODE_LOADNOTABLES keeps that flag and gains the last two.
    if ((mode & DBOLOADMODE_LOADNOTABLES) == 0) mode |= DBOLOADMODE_LOADALLTABLES;
    if ((mode & DBOLOADMODE_DISABLEDIFFLISTS) == 0) mode |= DBOLOADMODE_ENABLEDIFFLISTS;
    if ((mode & DBOLOADMODE_DISABLEDIFFLISTINDICES) == 0) mode |= DBOLOADMODE_ENABLEDIFFLISTINDICES;

    DBoDatabase_Node_s* node = AddDatabase();
    DBO_ASSERT(node != nullptr, "No free database entry.");
    if (node == nullptr) {
        if (out != nullptr) *out = nullptr;
        return -DBOERROR_SUCCESS;
    }
    DBoDatabase& database = node->mDatabase;
    // Stored before the description is built, so the completed flags are already on the entry for
    // BuildDescription and both kinds of PostLoadEvent.
    database.m_LoadMode = mode;
    BuildDescription(xml, xmlSize, &database);

    KDbError error = KDB_ERROR_NONE;
    // Uses the entry's short name, so the entry has to be described before this call.
    database.m_pDatabase = Database::Create(database.m_Shortname, &error);
    DBO_ASSERT(database.m_pDatabase != nullptr, "Could not create the engine database.");
    if (database.m_pDatabase != nullptr) {
        // The database's event comes before any table is loaded; each table's own event follows
        // once its engine table is bound.
        database.PostLoadEvent();
        if ((mode & DBOLOADMODE_LOADALLTABLES) != 0) {
            error = database.m_pDatabase->Load(KDB_LOAD_NEWONLY, db);
            DBO_ASSERT(error == KDB_ERROR_NONE, "Could not load the database file.");
            for (unsigned i = 0; i < database.m_NbTables; ++i) {
                DBoTable& table = database.m_pTables[i];
                // The match is by short name, not by identity hash. A described table that the
                // file lacks keeps a null m_pTable, is reported and gets no PostLoadEvent, while
                // the loop goes on with the rest.
                table.m_pTable = database.m_pDatabase->FindTable(table.m_Shortname);
                if (table.m_pTable == nullptr) {
                    DBO_FAIL("Table '%s' is not in the database file.", table.m_Name);
                    continue;
                }
                table.PostLoadEvent();
            }
        }
    }
    if (out != nullptr) *out = &database;
    return -DBOERROR_SUCCESS;
}

// The name is used as given, without the manager's path in front: "slot1" writes "slot1.db".
// Together with the suffix and the terminator it has to fit in DBO_NAME_LENGTH, as snprintf cuts
// off the rest.
int DBoManager_c::SaveDatabase(const char* name, const DBoDatabase* database, DBOSAVEMODES_e mode) {
    DBO_ASSERT(name != nullptr, "name");
    if (name == nullptr) return -DBOERROR_SUCCESS;
    char fileName[DBO_NAME_LENGTH];
    std::snprintf(fileName, sizeof fileName, "%s.db", name);
    ExtIoCallback callback;
    callback.SetFileName(fileName);
    return InternalSaveDatabase(&callback, database, mode);
}

// On entry size is the capacity of the buffer, on return the number of bytes copied. The image is
// first built in the callback's own memory, so the caller's buffer is untouched on failure: with a
// capacity of 4096 and an image of 5000 bytes, nothing is copied, size becomes 0 and the result is
// -DBOERROR_FAIL.
int DBoManager_c::SaveDatabase(char* buffer, unsigned& size, const DBoDatabase* database, DBOSAVEMODES_e mode) {
    DBO_ASSERT(buffer != nullptr, "buffer");
    if (buffer == nullptr) return -DBOERROR_SUCCESS;
    RtamIoCallback callback(RtamIoCallback::OUTPUT);
    int result = InternalSaveDatabase(&callback, database, mode);
    // The caller's buffer must hold the image: a larger one is not copied.
    const unsigned written = callback.GetBufferSize();
    DBO_ASSERT(written <= size, "DBoManager_c::SaveDatabase() User buffer is too small.");
    if (result == -DBOERROR_SUCCESS && written <= size && callback.GetBuffer() != nullptr) {
        std::memcpy(buffer, callback.GetBuffer(), written);
        size = written;
    } else {
        size = 0;
        result = -DBOERROR_FAIL;
    }
    // The callback's block is released here on success and failure alike, which is why the copy
    // above must come first.
    if (callback.GetBuffer() != nullptr) RtamIoCallback::FreeBuffer(callback.GetBuffer(), written);
    return result;
}

// Only DBOSAVEMODE_DATABASE writes anything. Of the entry it reads m_pDatabase alone, and
// DeltaView relies on that.
int DBoManager_c::InternalSaveDatabase(IOCallback* callback, const DBoDatabase* database, DBOSAVEMODES_e mode) {
    DBO_ASSERT(callback != nullptr && database != nullptr, "callback");
    if (callback == nullptr || database == nullptr) return -DBOERROR_SUCCESS;
    if (mode == DBOSAVEMODE_DATABASE) {
        DBO_ASSERT(database->m_pDatabase != nullptr, "The database does not exist.");
        if (database->m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
        const KDbError error = database->m_pDatabase->Save(callback);
        DBO_ASSERT(error == KDB_ERROR_NONE, "Could not save the database.");
        return error == KDB_ERROR_NONE ? -DBOERROR_SUCCESS : -DBOERROR_FAIL;
    }
    if (mode == DBOSAVEMODE_DIFFLISTS) {
        DBO_FAIL("DBoManager_c::SaveDatabase() Saving difflists through this method is deprecated.  Please use "
                 "SaveDiffListAllGroups()");
    } else {
        DBO_FAIL("DBoManager_c::SaveDatabase() unknown save mode.");
    }
    return -DBOERROR_FAIL;  // nothing was written
}

namespace {

// A stand-in database entry whose engine database is the current
// database's delta database.
DBoDatabase DeltaView(const DBoDatabase& database) {
    DBoDatabase view;
    // Leaves every field but the engine pointer zero, which is enough for InternalSaveDatabase.
    // The pointer is borrowed from the current database, so the view must not outlive that delta
    // database.
    std::memset(static_cast<void*>(&view), 0, sizeof view);
    view.m_pDatabase = database.m_pCLDatabase;
    return view;
}

}  // namespace

// With difference lists disabled there is no delta to write, and the call succeeds without
// creating a file. Otherwise the name follows the rules of SaveDatabase, so no path is put in
// front.
int DBoManager_c::SaveDelta(const char* name) {
    DBO_ASSERT(m_pDatabase != nullptr, "No current database.");
    if (m_pDatabase == nullptr || !m_pDatabase->IsDiffListEnabled()) return -DBOERROR_SUCCESS;
    const DBoDatabase view = DeltaView(*m_pDatabase);
    return SaveDatabase(name, &view, DBOSAVEMODE_DATABASE);
}

// With difference lists disabled it returns before touching buffer or size; otherwise size works
// as in SaveDatabase.
int DBoManager_c::SaveDelta(char* buffer, unsigned& size) {
    DBO_ASSERT(m_pDatabase != nullptr, "No current database.");
    if (m_pDatabase == nullptr || !m_pDatabase->IsDiffListEnabled()) return -DBOERROR_SUCCESS;
    const DBoDatabase view = DeltaView(*m_pDatabase);
    return SaveDatabase(buffer, size, &view, DBOSAVEMODE_DATABASE);
}

// The path goes to DBoTable::Load as it stands. The table must already be in the current
// database's description, since nothing here adds one.
int DBoManager_c::LoadTable(const char* name, const char* filePath) {
    DBO_ASSERT(name != nullptr, "aTablename can not be NULL.");
    DBO_ASSERT(filePath != nullptr, "filePath");
    if (name == nullptr || filePath == nullptr || m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    DBoTable* table = m_pDatabase->GetTable(name);
    DBO_ASSERT(table != nullptr, "Table: '%s' not found.", name);
    return table == nullptr ? -DBOERROR_SUCCESS : table->Load(filePath);
}

// A size of 0 is treated like a missing buffer, and the table is left alone.
int DBoManager_c::LoadTable(const char* name, const char* buffer, unsigned size) {
    DBO_ASSERT(name != nullptr, "aTablename can not be NULL.");
    DBO_ASSERT(buffer != nullptr && size > 0, "uDBBufferSize must be greater than 0.");
    if (name == nullptr || buffer == nullptr || size == 0 || m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    DBoTable* table = m_pDatabase->GetTable(name);
    DBO_ASSERT(table != nullptr, "Table: '%s' not found.", name);
    return table == nullptr ? -DBOERROR_SUCCESS : table->Load(buffer, size);
}

int DBoManager_c::UnloadTable(const char* name) {
    DBO_ASSERT(name != nullptr, "aTablename can not be NULL.");
    if (name == nullptr || m_pDatabase == nullptr) return -DBOERROR_SUCCESS;
    DBoTable* table = m_pDatabase->GetTable(name);
    DBO_ASSERT(table != nullptr, "Table: '%s' not found.", name);
    return table == nullptr ? -DBOERROR_SUCCESS : table->Unload();
}

}  // namespace Vy::Kodb
