#pragma once
// The IIC registers window: the microcontroller's RIIC channel and port 2 and 7 registers in its
// memory space, every IIC bit decoded into text, six indicator labels, and five buttons that
// queue values for the two control registers.
#include <QLabel>
#include <QPushButton>

#include "app/indexgrid.h"
#include "app/vform.h"

class Form35 : public VForm {
    Q_OBJECT
public:
    explicit Form35(Vantor& app);

    IndexGrid* grid = nullptr;
    QLabel* Label35DataLine;
    QLabel* Label35BusBusy;
    QLabel* Label35MasterSlaveMode;
    QLabel* Label35TxOrRxMode;
    QLabel* Label35TimeoutDetect;
    QLabel* Label35ArbitrationLost;
    QLabel* Label35_b7;
    QLabel* Label35_b0;
    QPushButton* Cmd35IicRst;
    QPushButton* Cmd35StartReqest;
    QPushButton* Cmd35StopRequest;
    QPushButton* Cmd35ReStartRequest;
    QPushButton* Cmd35WrClk;

    void refresh() override { RefreshIicRegistersWindow(); }
    void RefreshIicRegistersWindow();

    void Cmd35IicRst_Click();
    void Cmd35StartReqest_Click();
    void Cmd35StopRequest_Click();
    void Cmd35ReStartRequest_Click();
    void Cmd35WrClk_Click();

    static constexpr int kRowIccr2 = 0, kRowIcmr3 = 3, kRowIccr1 = 4, kRowIcsr2 = 9;

private:
    void decode(const GridRow& row, double value);
};
