// Legacy streams: sound data in the stream file format ("SCHl" header,
// "SCDl" data and "SCEl" end chunks) arriving through a file-system Stream,
// from files, memory blocks or a Stream the caller feeds. Each stream keeps
// a queue of requests; their chunks become packets of one packet player,
// and every chunk goes back to the file-system Stream once its packet is
// played. Requests play back to back; a header that differs from the
// playing one restarts the sound once the earlier request has drained.
//
// A stream lives entirely in the caller's memory (SNDSTRM_memsize). Queue,
// create, destroy and prebuffer calls take the System lock themselves; the
// controls expect the caller to hold it.
#pragma once

#include <cstdint>

#include "engine/filesys/stream.h"
#include "engine/zod9/cmn/snd_voice.h"

using SNDREQUESTHANDLE = int32_t;

struct SNDSTRMSTATUS {
    int32_t numrequests;
    SNDREQUESTHANDLE headrequest;
    uint32_t msbuffered;
};

struct SNDREQUESTSTATUS {
    int32_t status;  // 0 queued, 1 waiting with data, 2 playing, 3 not found
    int32_t position;
    int32_t left;
    int32_t submitted;
};

int SNDSTRM_memsize(int maxrequests, int packets);
int SNDSTRM_memsizealigned(int maxrequests, int packets);
int SNDSTRM_create(SNDPLAYOPTS* options, int maxrequests, int packets, void* memory, int size,
                   qv::core::filesys::TapStruct* callersStream, int callersStreamFlag, int readBlockSize);
int SNDSTRM_createownstream(SNDPLAYOPTS* options, int maxrequests, int packets, void* memory, int size,
                            int readBlockSize);
int SNDSTRM_createwithstream(qv::core::filesys::TapStruct* stream, SNDPLAYOPTS* options, int maxrequests,
                             int packets, void* memory, int size);
int SNDSTRM_destroy(int stream);

SNDREQUESTHANDLE SNDSTRM_queuefile(int stream, int prebufferMs, const char* path, int offset);
SNDREQUESTHANDLE SNDSTRM_queuemem(int stream, int prebufferMs, const void* memory, int size, int offset);
SNDREQUESTHANDLE SNDSTRM_queuestream(int stream, int prebufferMs, uint32_t requestId);
int SNDSTRM_setprebuffer(SNDREQUESTHANDLE request, int ms);
int SNDSTRM_status(int stream, SNDSTRMSTATUS* status);
int SNDSTRM_requeststatus(SNDREQUESTHANDLE request, SNDREQUESTSTATUS* status);
int SNDSTRM_setgreedylevel(int stream, int bytes);
int SNDSTRM_setreadpriority(int stream, int high);
int SNDSTRM_setpriorities(int stream, int low, int high);

int SNDSTRM_setvol(int stream, int channel, float volume);
int SNDSTRM_autovol(int stream, int ms, int volume);
int SNDSTRM_setazimuth(int stream, int channel, float degrees);
int SNDSTRM_pitchmult(int stream, int pitchmult);
int SNDSTRM_timemult(int stream, int timemult);
int SNDSTRM_lowpass(int stream, int cutoff);
int SNDSTRM_highpass(int stream, int cutoff);
int SNDSTRM_drylevel(int stream, int level);
int SNDSTRM_fxlevel(int stream, int bus, int level);
int SNDSTRM_filteradd(int stream, const SNDFILTERDEF* definition);
int SNDSTRM_filterremove(int stream, int priority);
int SNDSTRM_getprogvol(int stream);

namespace Zod9 {
// The stream slot table's start-up and tear-down (system layer).
void SNDSTRMI_init(int slots);
void SNDSTRMI_shutdown();
// The parse function the streams give their file-system Stream requests.
qv::core::filesys::Stream::ParseReturnValue sndStreamChunkParser(const uint8_t* data, uint32_t available,
                                                                 uint32_t requestId, void* context,
                                                                 qv::core::filesys::Stream::FilterFunction filter,
                                                                 void* filterContext, uint32_t* chunkSize);
}  // namespace Zod9
