// zqbig: packs and unpacks archive ("big") files and Qpak streams.
//
//   zqbig pack [-f BIGF|BIG4|BIG3|C0FB|Viv4] [-z 1|9] [-v L231] [-a ALIGN] ARCHIVE DIR
//   zqbig list ARCHIVE
//   zqbig unpack ARCHIVE DIR
//   zqbig qpak [-1|-9] IN OUT
//   zqbig unqpak IN OUT
//
// Entry names are paths below DIR with '/' separators, in sorted order.
// Unpacking treats names as outside data: a name that is absolute or climbs
// out of DIR is refused rather than written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/bigfile/big.h"
#include "engine/codec/qpak_buffer.h"
#include "tools/bigpack/big_writer.h"

namespace fs = std::filesystem;
using qv::core::Big;

namespace {

// Returns 2 so that a caller can write "return Usage()". The exit status is 2 for a bad command
// line, 1 for work that failed and 0 for success.
int Usage() {
    std::fprintf(stderr,
                 "usage: zqbig pack [-f BIGF|BIG4|BIG3|C0FB|Viv4] [-z 1|9] [-v L231] [-a ALIGN] ARCHIVE DIR\n"
                 "       zqbig list ARCHIVE\n"
                 "       zqbig unpack ARCHIVE DIR\n"
                 "       zqbig qpak [-1|-9] IN OUT\n"
                 "       zqbig unqpak IN OUT\n");
    return 2;
}

// An empty file gives true and an empty vector. If the file cannot be opened, the caller's vector
// keeps its old contents.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error, so only ferror tells them
    // apart, and it must be asked before the stream is closed.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // An empty vector may have a null data pointer, so the write is skipped and a file of zero
    // length is left.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write. Buffered bytes may fail to
    // reach the disk only here, so its result counts too.
    return std::fclose(f) == 0 && ok;
}

// A relative path of plain components, or false.
bool SafeRelativeName(const std::string& name, fs::path* out) {
    // With backslashes turned into slashes, "a\..\b" splits into parts on every platform and the
    // ".." test below can see it.
    std::string clean = name;
    for (char& c : clean)
        if (c == '\\') c = '/';
    const fs::path path(clean);
    // The colon test also refuses "C:x" where the platform takes it for an ordinary file name.
    if (clean.empty() || path.is_absolute() || path.has_root_name() || clean.find(':') != std::string::npos)
        return false;
    // Whole parts are compared, so "a..b" passes while "a/../b" is refused.
    for (const auto& part : path)
        if (part == ".." || part == ".") return false;
    *out = path;
    return true;
}

int Pack(int argc, char** argv) {
    tools::BigWriteOptions options;
    int i = 0;
    // Each option takes a value, so the loop steps by two, and i + 1 < argc ensures that value
    // exists. For "-z 9 out.big dir" it stops at i = 2, leaving the two operands.
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (std::strcmp(argv[i], "-f") == 0) {
            if (!tools::ParseBigLayout(argv[i + 1], &options.layout)) return Usage();
        } else if (std::strcmp(argv[i], "-z") == 0) {
            options.qpakLevel = std::atoi(argv[i + 1]);
            // atoi gives 0 for text that is not a number, so that ends here as well.
            if (options.qpakLevel != 1 && options.qpakLevel != 9) return Usage();
        } else if (std::strcmp(argv[i], "-v") == 0) {
            options.version = argv[i + 1];
        } else if (std::strcmp(argv[i], "-a") == 0) {
            options.alignment = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        } else {
            return Usage();
        }
    }
    if (argc - i != 2) return Usage();
    const std::string archive = argv[i];
    const fs::path root = argv[i + 1];

    std::error_code ec;
    std::vector<fs::path> files;
    // Passing ec makes a failure to open or step through a directory end the loop instead of
    // throwing. The check after the loop then tells a failed walk from a finished one.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    if (ec) {
        std::fprintf(stderr, "zqbig: cannot walk %s\n", root.c_str());
        return 1;
    }
    // Directory order is unspecified, so sorting keeps the entry order stable. Paths compare part
    // by part: "a/b" comes before "a.txt", unlike in a plain string sort.
    std::sort(files.begin(), files.end());
    std::vector<tools::BigEntrySource> entries;
    for (const auto& file : files) {
        tools::BigEntrySource entry;
        // With DIR "data", the file "data/ui/x.tga" is stored as "ui/x.tga".
        entry.name = fs::relative(file, root).generic_string();
        if (!ReadWholeFile(file.string(), &entry.data)) {
            std::fprintf(stderr, "zqbig: cannot read %s\n", file.c_str());
            return 1;
        }
        entries.push_back(std::move(entry));
    }
    // The archive is built in memory first, so a failure in WriteBigImage leaves an existing file
    // at that path untouched.
    std::vector<uint8_t> image;
    std::string error;
    if (!tools::WriteBigImage(entries, options, &image, &error)) {
        std::fprintf(stderr, "zqbig: %s\n", error.c_str());
        return 1;
    }
    if (!WriteWholeFile(archive, image)) {
        std::fprintf(stderr, "zqbig: cannot write %s\n", archive.c_str());
        return 1;
    }
    return 0;
}

// The data pointer is borrowed from Big and not freed here. Callers keep the image and the Big
// alive while they use the entries.
struct Entry {
    std::string name;
    const uint8_t* data;
    uint32_t storedSize;
    uint32_t size;
};

// Every entry of the archive, or false when the table is refused.
bool ReadEntries(const std::vector<uint8_t>& image, Big& big, std::vector<Entry>* entries) {
    if (Big::GetHeaderType(image.data(), image.size()) == qv::core::BFTYPE_UNKNOWN) return false;
    if (!big.SetFile(image.data(), image.size())) return false;
    const qv::core::codec::QpakBuffer probe;
    for (uint32_t i = 0; i < big.GetCount(); ++i) {
        Entry e{};
        const int index = static_cast<int>(i);
        e.data = big.GetEntryData(index, &e.storedSize);
        // This layout is listed by hash instead of name: 0x1a2b becomes "hash_00001a2b". Its
        // unpacked size comes from the lookup by index, not from probing the data.
        if (big.GetType() == qv::core::BFTYPE_HASH16) {
            char name[32];
            std::snprintf(name, sizeof name, "hash_%08x", big.GetHashValueByIndex(index));
            e.name = name;
            big.FindFileByIndex(index, nullptr, &e.size, nullptr);
        } else {
            char name[1024];
            // One missing name refuses the whole archive. Entries already added stay in the
            // vector, so callers must not use it after false.
            if (big.GetEntryName(index, name, sizeof name) == nullptr) return false;
            e.name = name;
            // A probe result of 0 is taken as "not a Qpak stream". With 400 stored bytes, a probe
            // of 1000 gives size 1000, and a probe of 0 gives 400.
            const uint32_t unpacked = e.data != nullptr ? probe.GetDecompressedSize(e.data, e.storedSize) : 0;
            e.size = unpacked != 0 ? unpacked : e.storedSize;
        }
        entries->push_back(e);
    }
    return true;
}

int List(int argc, char** argv) {
    if (argc != 1) return Usage();
    // Declared before big and entries so that it is destroyed after them.
    std::vector<uint8_t> image;
    Big big;
    std::vector<Entry> entries;
    if (!ReadWholeFile(argv[0], &image) || !ReadEntries(image, big, &entries)) {
        std::fprintf(stderr, "zqbig: %s is not a readable archive\n", argv[0]);
        return 1;
    }
    std::printf("layout %d, %u entries, version %d\n", big.GetType(), big.GetCount(), big.GetVersion());
    // The columns are stored size, unpacked size and name.
    for (const Entry& e : entries) std::printf("%10u %10u  %s\n", e.storedSize, e.size, e.name.c_str());
    return 0;
}

int Unpack(int argc, char** argv) {
    if (argc != 2) return Usage();
    std::vector<uint8_t> image;
    Big big;
    std::vector<Entry> entries;
    if (!ReadWholeFile(argv[0], &image) || !ReadEntries(image, big, &entries)) {
        std::fprintf(stderr, "zqbig: %s is not a readable archive\n", argv[0]);
        return 1;
    }
    const fs::path root = argv[1];
    int status = 0;
    // A bad entry is reported and passed over, and status keeps the failure for the exit code. If
    // two entries share a name, the later one overwrites the earlier.
    for (const Entry& e : entries) {
        fs::path relative;
        if (!SafeRelativeName(e.name, &relative) || e.data == nullptr) {
            std::fprintf(stderr, "zqbig: skipping entry \"%s\"\n", e.name.c_str());
            status = 1;
            continue;
        }
        std::vector<uint8_t> bytes(e.data, e.data + e.storedSize);
        // Differing sizes alone would miss a stream that unpacks to exactly its stored size, say
        // 500 to 500. The second test catches that case.
        if (e.size != e.storedSize || qv::core::codec::QpakBuffer().GetDecompressedSize(e.data, e.storedSize) != 0) {
            std::vector<uint8_t> unpacked;
            if (!tools::QpakUnpack(e.data, e.storedSize, &unpacked)) {
                std::fprintf(stderr, "zqbig: entry \"%s\" is a damaged Qpak stream\n", e.name.c_str());
                status = 1;
                continue;
            }
            bytes.swap(unpacked);
        }
        const fs::path target = root / relative;
        std::error_code ec;
        // The error is not checked here because a missing directory makes the write below fail.
        // For a top-level entry this creates DIR itself.
        fs::create_directories(target.parent_path(), ec);
        if (!WriteWholeFile(target.string(), bytes)) {
            std::fprintf(stderr, "zqbig: cannot write %s\n", target.c_str());
            status = 1;
        }
    }
    return status;
}

// Serves both directions. A level is accepted only when packing, so a third argument to unqpak
// ends in the usage text.
int Qpak(int argc, char** argv, bool pack) {
    int level = 9;
    if (pack && argc == 3) {
        if (std::strcmp(argv[0], "-1") == 0) level = 1;
        else if (std::strcmp(argv[0], "-9") != 0) return Usage();
        ++argv;
        --argc;
    }
    if (argc != 2) return Usage();
    std::vector<uint8_t> in, out;
    if (!ReadWholeFile(argv[0], &in)) {
        std::fprintf(stderr, "zqbig: cannot read %s\n", argv[0]);
        return 1;
    }
    // The input is wholly in memory and OUT is not opened until this succeeds, so IN and OUT may
    // be the same path and a failure leaves OUT as it was.
    const bool ok = pack ? tools::QpakPack(in.data(), in.size(), level, &out) : tools::QpakUnpack(in.data(), in.size(), &out);
    if (!ok) {
        std::fprintf(stderr, "zqbig: %s\n", pack ? "cannot pack the input" : "the input is not a sound Qpak stream");
        return 1;
    }
    if (!WriteWholeFile(argv[1], out)) {
        std::fprintf(stderr, "zqbig: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    // Handlers count from their own first argument: "zqbig list a.big" reaches List with argc 1
    // and argv[0] "a.big".
    if (command == "pack") return Pack(argc - 2, argv + 2);
    if (command == "list") return List(argc - 2, argv + 2);
    if (command == "unpack") return Unpack(argc - 2, argv + 2);
    if (command == "qpak") return Qpak(argc - 2, argv + 2, true);
    if (command == "unqpak") return Qpak(argc - 2, argv + 2, false);
    return Usage();
}
