// The package factory the host makes at start-up: one base directory shared
// by every instance, and an asynchronous load of a whole archive (open, read,
// close on the file system's device thread) that ends in the caller's
// completion callback with a QvPackage, or with null and -1. A factory that
// goes away while loads still run waits a bounded time; loads that outlast
// it are abandoned: they call nobody back when they end, and the shared pool
// of file operations goes at the first later wait that finds none running.
// A host that stops may instead cut its loads off (EndLoads): each caller
// hears of a failure at once and never from the load again. A load decides
// under one lock, which a cut-off takes too, whether it calls back, and
// calls back with no lock held: the callback may take any lock of the
// runtime (releasing a movie file takes the file-list lock), and a load
// that fails at once reports on the thread that starts it, whatever that
// thread holds.
#pragma once

#include <cstdint>

#include "kivaux/core/asset_interfaces.h"
#include "kivaux/qv45/independent/qv_package_path.h"

namespace Vy::kivaux::runtime {

class QvPackageFactoryCommon final : public IAssetPackageFactory {
  public:
    QvPackageFactoryCommon();
    explicit QvPackageFactoryCommon(bool createIdGenerator);
    ~QvPackageFactoryCommon() override;
    QvPackageFactoryCommon(const QvPackageFactoryCommon&) = delete;
    QvPackageFactoryCommon& operator=(const QvPackageFactoryCommon&) = delete;

    void CreatePackage(const char* name, IAssetPackageLoadedCallback* callback) override;
    // How long a factory that goes away waits for the loads in flight.
    static constexpr uint32_t kLoadsWaitMs = 2000;
    // Blocks until every package load of every factory has called its
    // completion callback and closed its file (true: afterwards no callback
    // reaches the objects those loads were started for), or until `maxMs`
    // passed (false, reported: a load that never ends must not hang its
    // caller).
    static bool WaitForLoads(uint32_t maxMs = kLoadsWaitMs);
    // Waits as WaitForLoads does, without a report, then cuts off every load
    // still running: its caller is called back with null and -1 at once, on
    // this thread, and never again, so what the caller holds may go. A
    // callback already under way on another thread is waited for (one on
    // this thread is not: it is this call's own caller). Answers how many
    // were cut off (the caller says so).
    static int32_t EndLoads(uint32_t maxMs = kLoadsWaitMs);
    void AddSearchPath(const char* path) override;
    void ClearSearchPath() override;

    // A new allocation of the package path (freed by the caller with
    // CoreFree), or null when the name does not fit.
    char* GetFullyQualifiedPath(const char* name) const;
    const char* GetBaseDir() const { return mszBaseDir; }

  private:
    // Whether no load runs (then the pools owed go).
    static bool LoadsEnded();
    static bool WaitQuietly(uint32_t maxMs);
    char* mszBaseDir;
};

}  // namespace Vy::kivaux::runtime
