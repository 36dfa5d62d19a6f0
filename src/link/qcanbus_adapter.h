#pragma once
// The adapter calls over a Qt CAN bus plugin (socketcan, virtualcan, peakcan, ...).
#include <deque>
#include <memory>
#include <QString>

#include "link/adapter.h"

class QCanBusDevice;

class QCanBusAdapter : public CanAdapter {
public:
    // "PLUGIN:INTERFACE", for example "socketcan:can0".
    explicit QCanBusAdapter(const QString& pluginAndInterface);
    ~QCanBusAdapter() override;

    uint32_t CAN_Init(uint16_t bitTimingCode, int msgType) override;
    uint32_t CAN_Close() override;
    uint32_t CAN_Status() override;
    uint32_t CAN_Write(const CanMsg& msg) override;
    uint32_t CAN_Read(CanMsg& msg) override;
    uint32_t CAN_VersionInfo(char* buffer255) override;
    // An unknown plugin, with the plugins there are; or a name without PLUGIN:INTERFACE.
    QString unavailableReason() const override;
    // "Cannot open CAN adapter PLUGIN:INTERFACE: " and the plugin's own error text, after a
    // failed open.
    QString openFailure() const override;
    // 0 while a received frame waits to be read; otherwise -1 (frames announce themselves).
    int msUntilInput() override;
    // Received frames that wait to be read, at most kReceiveQueueFrames; and the frames lost
    // since the open because that queue was full (each loss also sets QOVERRUN in the status).
    size_t framesQueued() const { return received_.size(); }
    long long framesLost() const { return lost_; }
    static constexpr size_t kReceiveQueueFrames = 4096;
    // Whether every network connection of the open device sends at once (no Nagle delay);
    // false when the device has none or is closed.
    bool lowDelay() const;

    QString plugin() const { return plugin_; }
    QString interfaceName() const { return interface_; }
    QString lastError() const { return lastError_; }
    // Splits "PLUGIN:INTERFACE"; false when either part is missing.
    static bool splitName(const QString& text, QString& plugin, QString& iface);

private:
    // Plugins that talk over a network connection (virtualcan) get it switched to low delay, so
    // that each small frame goes out at once instead of waiting for the peer's acknowledgement.
    void setLowDelay();
    // A virtualcan bus on the local host that no one serves yet is served by this program, with
    // its connections at low delay as well (the plugin's own server would not set them so).
    void hostVirtualBus();
    // Whether the bus this program serves turned the open device's connection away (it was full).
    bool refusedByOwnBus() const;
    uint16_t servedPort_ = 0;   // the port of the bus this program serves for the device; 0: none
    uint16_t ownLocalPort_ = 0; // the device's own port on that bus, once its connection came about
    static constexpr int kVirtualCanDefaultPort = 35468; // the plugin's standard port
    // Takes what the plugin received into the receive queue; what does not fit is lost.
    void takeReceived();

    QString plugin_;
    QString interface_;
    QString lastError_;
    std::unique_ptr<QCanBusDevice> device_;
    uint32_t sticky_ = 0; // error bits seen since the last status read
    // As a controller's receive buffer: a flood that the program cannot read as fast as it comes
    // loses frames here, instead of growing without bound in the plugin's queue.
    std::deque<CanMsg> received_;
    long long lost_ = 0;
};
