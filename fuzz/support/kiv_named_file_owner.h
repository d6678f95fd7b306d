// Fuzz helper: keeps the movie files of one input by name. Files of imported
// movies are created on demand and stay without data.
#pragma once

#include <cstring>
#include <vector>

#include "kiv/movie/data/kiv_file.h"

namespace zqfuzz {

class NamedFileOwner final : public KivFileOwner {
  public:
    std::vector<KivFile*> files;
    void RemoveFile(KivFile* file) override {
        for (KivFile*& f : files) {
            if (f == file) f = nullptr;
        }
    }
    KivFilePtr FindOrCreate(const char* name) override {
        for (KivFile* f : files) {
            if (f != nullptr && std::strcmp(f->GetName().c_str(), name) == 0) return KivFilePtr(f);
        }
        KivFile* file = KivFile::Create(name, this);
        files.push_back(file);
        return KivFilePtr(file);
    }
};

}  // namespace zqfuzz
