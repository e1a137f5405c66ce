#pragma once

#include <ctime>

namespace kivora::bench {

/// CPU time used so far, in milliseconds: by the whole process (every thread, the render
/// thread and the GL driver's threads included) and by the GUI thread alone.
struct CpuTimes {
    double process = 0;
    double guiThread = 0;

    /// Readable from any thread once `rememberGuiThread()` ran on the GUI thread.
    static CpuTimes now();
    static void rememberGuiThread();

    CpuTimes operator-(const CpuTimes &earlier) const
    {
        return {process - earlier.process, guiThread - earlier.guiThread};
    }
};

} // namespace kivora::bench
