// The trace comment decoder fed any frames (any ID, MSGTYPE, LEN up to 255) in any context.
#include "fuzzing.h"

#include "trace/tracedecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    TraceContext ctx;
    ctx.glbNodeId = in.byte();
    ctx.glbUnitType = in.text(16);
    ctx.glbFactoryConfig = static_cast<int32_t>(in.u32());
    const int mode = static_cast<int8_t>(in.byte());
    ctx.modeOfOperation = [mode] { return mode; };
    TraceDecoder decoder;
    decoder.TracePrevStatusword = static_cast<int32_t>(in.u32());
    // A sequence of frames, so the statusword history is exercised too.
    while (!in.empty()) {
        const CanMsg m = in.frame();
        const QString comment = decoder.CanMsgTraceComment(m, ctx);
        const QString dataText = TraceDecoder::DataText(m);
        // Never more than 8 data bytes, whatever LEN says.
        FUZZ_CHECK(dataText.size() <= 8 * 3);
        TraceDecoder::SdoIndexText(m.ID, dataText);
        TraceDecoder::SdoSubIndexText(m.ID, dataText);
        TraceDecoder::SdoFrameKind(m.ID, dataText);
        TraceDecoder::AbortName(m.ID);
        decoder.StatuswordTraceText(static_cast<int32_t>(m.ID), ctx);
        (void)comment;
    }
    return 0;
}
