// Failure reporting of the audio core.
//
// Every violated precondition is reported through System::Assert of the
// System at hand (or of the instance) with its expression text and an info
// message; processing then carries on. A few low-level helpers report the
// way a plain C assertion would, through the engine's assert dispatch, since
// they run where no System may exist.
#pragma once

namespace qv::audio::core {

class System;

// Reports through `system` (null: the instance; none: the engine dispatch).
void ReportFailure(System* system, const char* expression, const char* info, const char* file, int line);
// The C-library style report: expression, file and line, no info text.
void ReportCLibFailure(const char* expression, const char* file, int line);

}  // namespace qv::audio::core

#define QVA_CHECK(system, cond, exprText, info)                                                   \
    do {                                                                                           \
        if (!(cond)) ::qv::audio::core::ReportFailure((system), (exprText), (info), __FILE__, __LINE__); \
    } while (0)
#define QVA_CHECK_EXPR(system, cond, info) QVA_CHECK(system, cond, #cond, info)
#define QVA_CLIB_CHECK(cond, exprText)                                                             \
    do {                                                                                           \
        if (!(cond)) ::qv::audio::core::ReportCLibFailure((exprText), __FILE__, __LINE__);          \
    } while (0)
