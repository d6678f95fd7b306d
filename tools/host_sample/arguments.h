// The sample host's command line: one table of options, each checked as it
// is read (numbers in range, files readable, folders writable), so that a
// wrong argument stops the host before it loads the library, with a message
// that names the option and says why.
#pragma once

#include <cstdio>
#include <string>

#include "tools/host_sample/capture.h"
#include "tools/host_sample/sample_zarn.h"

enum class ParseResult { kRun, kHelp, kError };

// Fills `config` and `capture` from argv; on kError `error` says which
// argument is wrong and why.
ParseResult ParseHostArguments(int argc, char** argv, SampleConfig* config, HostCapture* capture, std::string* error);

// The usage text: every option with its argument and what it does.
void PrintHostUsage(FILE* out);
