/*
 * Each exchange sends one request and takes the first frame that arrives within the wait as the
 * answer, without looking further for a better match. For an upload that frame goes on to
 * SdoDecodeUploadReply, which checks sender, index and subindex before it reads a value. A
 * download traces its frame but does not examine it. Both hold user input back from the request
 * until the exchange is over.
 */
#include "link/link.h"

#include "link/format.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

// Single timed SDO exchanges (one request, the first frame within the wait) and the
// test-report line of the encoder test procedures.

int Link::SdoDecodeUploadReply(const CanMsg& frame, uint32_t expectedCobId, uint32_t index, int sub, bool isSigned,
                               double& value)
{
    const uint8_t cmd = frame.DATA[0];
    // The index travels low byte first: 41 60 in bytes 1 and 2 gives 6041 hex.
    const uint32_t gotIndex = frame.DATA[2] * 256u + frame.DATA[1];
    const int gotSub = frame.DATA[3];
    int code;
    value = 0;
    // These are the expedited replies with one, four and two data bytes; a three-byte one (0x47)
    // ends in code 2 below.
    if (cmd == 0x4F || cmd == 0x43 || cmd == 0x4B) {
        if (frame.ID == expectedCobId && gotIndex == (index & 0xFFFF) && gotSub == (sub & 0xFF)) {
            value = SdoReplyValue(frame, isSigned);
            code = 0;
        } else {
            code = 1;
        }
    } else if (cmd == 0x80) {
        code = 4;
    } else {
        code = 2;
    }
    if (code == 1 || code == 2) {
        countWrongIndex();
        sdoMismatchLine(index, sub, gotIndex, gotSub, "h");
    }
    return code;
}

uint32_t Link::SdoUploadExpedited(bool trace, int node, uint32_t index, int sub, int waitMs, bool isSigned,
                                  double& value)
{
    const UserInputHold hold(pump_); // the request and its reply are one group
    SdoSendReadRequest(node, index, sub, trace);
    CanMsg frame;
    const uint32_t status = CanReadWait(waitMs, frame);
    // Without a frame, value keeps what the caller had in it, as only the decoder sets it.
    if (status != 0) return status;
    // The decoder reads fixed positions, so a short frame gets zeros for the bytes it did not
    // bring.
    for (int i = frame.dataLen(); i < 8; ++i) frame.DATA[i] = 0;
    if (trace) TraceCanMsg(1, QStringLiteral("<< "), frame, TimeStampSeconds());
    SdoDecodeUploadReply(frame, NodeCobId(0x580, glbNodeId), index, sub, isSigned, value);
    return status;
}

void Link::SdoDownloadExpedited(bool trace, int node, uint32_t index, int sub, int waitMs, int64_t value, int size)
{
    const UserInputHold hold(pump_); // the request and its reply are one group
    SdoSendWriteRequest(node, index, sub, value, size, true);
    CanMsg frame;
    const uint32_t status = CanReadWait(waitMs, frame);
    if (status == 0 && trace) TraceCanMsg(1, QStringLiteral("<< "), frame, TimeStampSeconds());
}

QString Link::FormatPassFail(double number, double expected, double actual, const QString& label)
{
    QString s = vb::Format(number, QStringLiteral("### "));
    s += actual == expected ? QStringLiteral(" Pass: ") : QStringLiteral(" Fail: ");
    s += QStringLiteral("Expect =") + vb::CStr(expected) + QStringLiteral(", Actual =") + vb::CStr(actual);
    // Filling up to 50 characters lines the labels up; a longer text pushes its label to the
    // right.
    if (s.size() < 50) s += QString(50 - s.size(), QLatin1Char(' '));
    return s + label + QStringLiteral("\r\n");
}
