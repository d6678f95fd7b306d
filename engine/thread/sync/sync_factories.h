// The plain factory functions of the blocking primitives.
#pragma once

#include "engine/thread/factory.h"
#include "engine/thread/sync/barrier.h"
#include "engine/thread/sync/condition.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/sync/read_write_mutex.h"
#include "engine/thread/sync/semaphore.h"

namespace Vy::Thread {

using MutexFactory = PlainFactory<Mutex>;
using SemaphoreFactory = PlainFactory<Semaphore>;
using ConditionFactory = PlainFactory<Condition>;
using ReadWriteMutexFactory = PlainFactory<ReadWriteMutex>;
using BarrierFactory = PlainFactory<Barrier>;
using CriticalSectionLockFactory = PlainFactory<CriticalSectionLock>;

}  // namespace Vy::Thread
