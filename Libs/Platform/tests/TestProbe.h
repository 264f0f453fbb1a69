#pragma once

#include <QString>

// The probe executable copied into the sandbox under a name no other test process uses, so
// that finding and killing by name never touches a probe of a test running in parallel.
QString copyProbeAs(const QString &strBaseName);

// A name unique to this test process and the given tag.
QString uniqueName(const QString &strTag);
