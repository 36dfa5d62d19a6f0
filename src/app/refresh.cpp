#include "app/refresh.h"

#include "app/vantor.h"
#include "app/vform.h"

const RefreshRow kRefreshTable[29] = {
    {1, RefreshMainWindow},
    {2, SampleGraphPoint},
    {4, RefreshHomingIoWindow},
    {5, RefreshSaveRestoreWindow},
    {6, RefreshDs301Window},
    {7, RefreshFactoryConfigWindow},
    {8, RefreshPdoWindow},
    {9, ServiceMessageScreen},
    {10, RefreshDsp402ControlWindow},
    {11, RefreshPosVelStatusWindow},
    {13, RefreshStepDirWindow},
    {14, RefreshFactorGroupWindow},
    {20, RefreshCspWindow},
    {21, RefreshHybridRegistersWindow},
    {23, RefreshHybridWindow},
    {24, RefreshMotorRegistersWindow},
    {26, RefreshLatticeRegistersWindow},
    {27, RefreshLatticeFactorBoundsWindow},
    {28, RefreshLatticeIndexerWindow},
    {29, RefreshNvm1Window},
    {30, RefreshNvm2Window},
    {31, RefreshNodeIdBaudWindow},
    {32, RefreshCanRegistersWindow},
    {33, RefreshMultiturnPmxWindow},
    {34, RefreshMultiturnRegistersWindow},
    {35, RefreshIicRegistersWindow},
    {36, RefreshManualEncoderInWindow},
    {37, RefreshPvlFlowWindow},
    {38, RunPvlCyclePowerTest},
};

int NextWindowCounter(int counter)
{
    counter = counter + 1;
    if (counter == 3) counter = 4;
    if (counter == 9) counter = 10;
    if (counter == 15) counter = 20;
    if (counter == 22) counter = 23;
    if (counter == 25) counter = 26;
    if (counter >= 39) counter = 1;
    return counter;
}

void Vantor::RefreshWindow(int n)
{
    if (onRefreshWindow) onRefreshWindow(n);
    for (const auto& row : kRefreshTable)
        if (row.number == n) {
            row.routine(*this);
            return;
        }
}
