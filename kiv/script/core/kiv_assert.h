// Precondition reports of the UI runtime. A failed check is handed to the
// host's pfnAssertFailed (or, without one, to the engine's assertion
// dispatch) and execution continues: every caller is written to go on, and
// where going on would corrupt state the caller refuses the operation itself.
// Compiled out in the release configuration; the refusals are not.
#pragma once

void KivReportAssert(const char* expression, const char* file, int line);
// The outermost run of a script on the simulation thread (runs nest): a
// check that fails more than once at one place within it is reported the
// first time, and the run's end prints the count of each such report.
void KivReportRunBegin();
void KivReportRunEnd();

#if defined(ZQ_DEBUG)
#define KIV_ASSERT(expr)                                                                           \
    do {                                                                                           \
        if (!(expr)) ::KivReportAssert(#expr, __FILE__, __LINE__);                                 \
    } while (0)
// The note is carried in the expression text, as `expr && "note"`.
#define KIV_ASSERT_MSG(expr, note)                                                                 \
    do {                                                                                           \
        if (!(expr)) ::KivReportAssert(#expr " && \"" note "\"", __FILE__, __LINE__);              \
    } while (0)
// Reports `text` (the check as the runtime words it) instead of the code.
#define KIV_ASSERT_AS(expr, text)                                                                  \
    do {                                                                                           \
        if (!(expr)) ::KivReportAssert(text, __FILE__, __LINE__);                                  \
    } while (0)
#else
// Unevaluated, so values computed only for a check still count as used.
#define KIV_ASSERT(expr) ((void)sizeof(!(expr)))
#define KIV_ASSERT_AS(expr, text) ((void)sizeof(!(expr)))
#define KIV_ASSERT_MSG(expr, note) ((void)sizeof(!(expr)))
#endif
