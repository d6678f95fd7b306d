// locsample DIR: writes the sample localized string database that the
// library's localization loads at start-up ("eng_us.db" and its description
// "eng_us-meta.xml"), then loads it back to check it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/resource/system_allocator.h"
#include "engine/core/string/string.h"
#include "kodb/engine/database.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/localization/localization_interface.h"

namespace {

using namespace Vy::Kodb;

// A short name as the description gives it: first character lowest.
constexpr uint32_t Short(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

constexpr uint32_t kKey = Short("KEY_");
constexpr uint32_t kText = Short("TEXT");

struct Entry {
    const char* id;
    const char* text;
};

const Entry kEntries[] = {
    {"ONLINE", "Online"},
    {"LOGIN", "Log in"},
    {"LOGOUT", "Log out"},
    {"PLAY_NOW", "Play now"},
    {"FRIENDS", "Friends"},
    {"LEADERBOARDS", "Leaderboards"},
    {"BACK", "Back"},
    {"CONFIRM", "Confirm"},
    {"CANCEL", "Cancel"},
    {"CONNECTING", "Connecting..."},
};

const char kDescription[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<database name=\"loc\" shortname=\"locz\" version=\"6\">\n<tables>\n"
    "<table name=\"strings\" shortname=\"STRS\">\n<fields>\n"
    "<field name=\"id\" shortname=\"KEY_\" type=\"DBOFIELDTYPE_INTEGER\" key=\"True\" depth=\"32\"/>\n"
    "<field name=\"note\" shortname=\"NOTE\" type=\"DBOFIELDTYPE_INTEGER\" depth=\"8\"/>\n"
    "<field name=\"text\" shortname=\"TEXT\" type=\"DBOFIELDTYPE_STRING\" depth=\"256\"/>\n"
    "</fields>\n</table>\n</tables>\n</database>\n";

// The database file: one table of texts keyed by the hash of their
// identifier with the top bit set, and a translator's note column.
bool BuildImage(std::vector<char>& image) {
    KDbError error = KDB_ERROR_NONE;
    Database* db = Database::Create(Short("locz"), &error);
    if (db == nullptr) return false;
    const ColDef defs[] = {{KDB_COLTYPE_UINT, -1, kKey, 32},
                           {KDB_COLTYPE_UINT, -1, Short("NOTE"), 8},
                           {KDB_COLTYPE_STRING, -1, kText, 256},
                           {0, -1, 0xFFFFFFFFu, 0}};
    Table* table = nullptr;
    bool ok = db->CreateTable(int(Short("STRS")), defs, 16, &table) == KDB_ERROR_NONE;
    for (const Entry& entry : kEntries) {
        if (!ok) break;
        ColLiteral row[3] = {};
        row[0].mColRef = kKey;
        row[0].mData.mUintData = DBoHashString(entry.id) ^ 0x80000000u;
        row[1].mColRef = kText;
        row[1].mData.mStringData = const_cast<char*>(entry.text);
        row[2].mColRef = 0xFFFFFFFFu;
        ok = table->InsertRow(row, nullptr) == KDB_ERROR_NONE;
    }
    RtamIoCallback out(RtamIoCallback::OUTPUT);
    ok = ok && db->Save(&out) == KDB_ERROR_NONE;
    if (ok) image.assign(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
    if (out.GetBuffer() != nullptr) RtamIoCallback::FreeBuffer(out.GetBuffer(), out.GetBufferSize());
    db->Destroy();
    return ok;
}

bool WriteFile(const std::string& path, const char* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: locsample DIR\n");
        return 2;
    }
    static qv::SystemAllocatorGeneric system;
    static qv::core::BasicStringCoreAllocator<char> strings(&system);
    qv::core::String::SetDefaultAllocator(&strings);
    DBoManager_c::SetAllocator(&system);

    const std::string dir = argv[1];
    std::vector<char> image;
    bool ok = false;
    {
        // The engine writes databases only while a manager is alive.
        LocalizationInterface_c loc;
        ok = BuildImage(image);
        ok = ok && loc.InitLocalization(image.data(), unsigned(image.size()), kDescription,
                                        unsigned(sizeof kDescription - 1)) == 1;
        qv::core::String text;
        ok = ok && loc.GetString(&text, "LOGIN", LOCALIZATION_CASE_NONE) == 1 && std::string(text.c_str()) == "Log in";
        loc.ReleaseLocalization();
    }
    if (!ok) {
        std::fprintf(stderr, "locsample: could not build the string database\n");
        return 1;
    }
    if (!WriteFile(dir + "/eng_us.db", image.data(), image.size()) ||
        !WriteFile(dir + "/eng_us-meta.xml", kDescription, sizeof kDescription - 1)) {
        std::fprintf(stderr, "locsample: could not write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
