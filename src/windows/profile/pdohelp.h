#pragma once
// Help topics of the PDO window.
#include "app/help.h"

namespace pdohelp {
extern const HelpTopic kConfigure;      // configuring PDOs, mapping
extern const HelpTopic kRxTypes;        // RxPDO transmission types
extern const HelpTopic kTxTypes;        // TxPDO transmission types
extern const HelpTopic kCommunication;  // configuring PDO communication
extern const HelpTopic kCiaReception;   // CiA 301 reception types
extern const HelpTopic kCiaTransmission; // CiA 301 transmission types
} // namespace pdohelp
