#pragma once
// The decoded comment behind every traced frame: SDO requests and replies (with abort names),
// NMT, emergency, PDO, node guarding, heartbeat and boot-up. The comment is written as script
// comment lines ("'" first), so a traced frame line stays a runnable script line.
#include <cstdint>
#include <functional>
#include <QString>

#include "link/canmsg.h"

// What the decoder reads of the program besides the frame.
struct TraceContext {
    int glbNodeId = 0;
    QString glbUnitType;
    int32_t glbFactoryConfig = 0;
    // The mode of operation as the main window shows it; asked only when a statusword's bit texts
    // are needed.
    std::function<int()> modeOfOperation;
};

class TraceDecoder {
public:
    // The comment of one frame: empty, or blanks that line comments up in one column followed by
    // one or more comment lines joined by CR LF.
    QString CanMsgTraceComment(const CanMsg& frame, const TraceContext& ctx);

    // The data text of a frame: its data bytes (never more than 8) as two hex digits each,
    // separated by single blanks.
    static QString DataText(const CanMsg& frame);
    // Object index (4 hex digits) / sub-index (2 hex digits) of an SDO frame, cut out of the data
    // text; empty outside COB-IDs 580h..67Fh or when the data text is too short.
    static QString SdoIndexText(uint32_t cobId, const QString& dataText);
    static QString SdoSubIndexText(uint32_t cobId, const QString& dataText);
    // "WrReq", "RdReq", "WrResp", "RdResp", an abort name, "NotExist", or empty.
    static QString SdoFrameKind(uint32_t cobId, const QString& dataText);
    // Abort name of an SDO abort code, or nothing when the code has no name.
    static const char* AbortName(uint32_t code);

    // State change and changed status bits since the last decoded statusword.
    QString StatuswordTraceText(int32_t statusword, const TraceContext& ctx);

    int32_t TracePrevStatusword = 0;
};
