// The plainest user of the object layer: a manager that loads one database
// as its current database, saves it and releases it.
#pragma once

#include "kodb/objects/dbo_manager.h"

namespace Vy::Kodb {

class GenericInterface_c : public DBoManager_c {
  public:
    GenericInterface_c();
    ~GenericInterface_c() override;

    int Initialize(int mode);
    int Initialize(const char* name, int mode);
    int Initialize(const char* dbBuffer, unsigned dbSize, const char* xmlBuffer, unsigned xmlSize, int mode);
    // No longer served: change lists are difference lists now.
    int Initialize(const char* dbBuffer, unsigned dbSize, const char* xmlBuffer, unsigned xmlSize,
                   const char* changeListBuffer, unsigned changeListSize);
    int Release();
    int Save();
    int SaveAs(const char* name);
};

}  // namespace Vy::Kodb
