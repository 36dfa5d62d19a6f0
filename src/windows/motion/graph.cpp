#include "windows/motion/graph.h"

#include "app/vantor.h"

void SampleGraphPoint(Vantor& app)
{
    // No visibility test: samples when 100 ms have passed since the last sample.
    const double now = app.clock.MonotonicMs();
    if (now - app.st.GraphLastSampleMs < 100) return;
    app.st.GraphLastSampleMs = now;
}
