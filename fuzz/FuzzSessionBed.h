#pragma once
// The session bed that the targets driving a whole session share: a settings store and a profile
// in the process's temporary folder, made once per process.

#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelTexts.h"
#include "testsupport/SessionTestSupport.h"

namespace fuzz {

inline sessiontest::SessionBed& sessionBed()
{
    // Never destroyed, as the application it needs (see setUp).
    static sessiontest::SessionBed* instance = [] {
        setUp();
        installModelTexts();
        return new sessiontest::SessionBed();
    }();
    return *instance;
}

} // namespace fuzz
