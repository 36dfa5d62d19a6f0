#include "sim/cia301/objects.h"

namespace sim {

namespace {
const ObjectRow kCommunication[] = {
    {0x1000, 0, 4, 0x00020192, Access::RO},     // device type: CiA 402 drive
    {0x1001, 0, 1, 0, Access::RO},              // error register
    {0x100C, 0, 2, 0},                          // guard time ms
    {0x100D, 0, 1, 0},                          // life time factor
    {0x1017, 0, 2, 0},                          // producer heartbeat time ms
    {0x1018, 0, 1, 4, Access::RO},              // identity: number of entries
    {0x1018, 1, 4, 0x000002AB, Access::RO},     // vendor id
    {0x1018, 2, 4, 0x00001234, Access::RO},     // product code
    {0x1018, 3, 4, 0x00070017, Access::RO},     // revision number
    {0x1018, 4, 4, 0x00C0FFEE, Access::RO},     // serial number
};

const TextRow kCommunicationTexts[] = {
    {0x1008, 0, "Vantor sim drive"},            // device name
    {0x1009, 0, "HW1.0"},                       // hardware version
    {0x100A, 0, "V7.23.4"},                     // software version
};
} // namespace

std::span<const ObjectRow> CommunicationObjects() { return kCommunication; }
std::span<const TextRow> CommunicationTexts() { return kCommunicationTexts; }

} // namespace sim
