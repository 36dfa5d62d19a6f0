/*
 * Turns CAN frames and plain texts into lines and appends them to the pane of the message screen
 * picked by kind. A frame passes from TraceCanMsg through the decoder, which gets its program
 * values from context(), to FrameLine, which builds the line. The decoder lives as long as the
 * writer, so its previous statusword carries over between calls.
 */
#include "trace/tracewriter.h"

#include <cmath>

#include "app/vantor.h"
#include "link/textconv.h"
#include "app/form1.h"
#include "trace/form9.h"

QString TraceWriter::StampText(double stamp)
{
    if (!(stamp >= 0)) stamp = 0; // also NaN
    // Width 9 with three decimals, so 61.5 gives "00061.500"; a stamp of 100000 or more takes more
    // digits.
    return QString::asprintf("%09.3f", stamp);
}

QString TraceWriter::FrameLine(int kind, const QString& prefix, const CanMsg& m, double stamp, const QString& comment)
{
    static const char digits[] = "0123456789ABCDEF";
    QString line;
    line.reserve(prefix.size() + 48 + comment.size());
    line += prefix;
    if (kind != 0) {
        line += StampText(stamp);
        line += QLatin1String(",  ");
    }
    line += QLatin1String("Id=");
    // Eight digits for an extended identifier (or one too large to be a standard one).
    const int width = m.isExtended() || m.ID > 0xFFFF ? 8 : 4;
    for (int i = width - 1; i >= 0; --i) line += QLatin1Char(digits[(m.ID >> (4 * i)) & 15]);
    line += QLatin1String(", Rtr=");
    line += QLatin1Char(digits[m.MSGTYPE >> 4]);
    line += QLatin1Char(digits[m.MSGTYPE & 15]);
    line += QLatin1String(", Data=");
    for (int i = 0; i < m.dataLen(); ++i) {
        line += u' ';
        line += QLatin1Char(digits[m.DATA[i] >> 4]);
        line += QLatin1Char(digits[m.DATA[i] & 15]);
    }
    line += comment;
    line += QLatin1String("\r\n");
    return line;
}

TraceContext TraceWriter::context()
{
    TraceContext ctx;
    ctx.glbNodeId = app_.link.glbNodeId;
    ctx.glbUnitType = app_.st.glbUnitType;
    ctx.glbFactoryConfig = app_.st.glbFactoryConfig;
    // Kept as a function so that the window text is read only if the decoder asks for it. It
    // captures this, so the context must not outlive the writer.
    ctx.modeOfOperation = [this] { return static_cast<int>(vb::Val(vb::Left(app_.form1().Text6061->text(), 2))); };
    return ctx;
}

void TraceWriter::TraceCanMsg(int kind, const QString& prefix, const CanMsg& m, double stamp)
{
    Form9& f9 = app_.forms.as<Form9>(9);
    if (f9.isVisible()) {
        // Counted whenever the window is visible, even with the pane's trace switch off.
        if (m.ID == NodeCobId(0x700, app_.link.glbNodeId)) f9.CountNodeGuardFrame(m.isRemote());
        if (f9.traceOn(kind)) {
            const QString comment = decoder.CanMsgTraceComment(m, context());
            f9.RichTextBox1_MsgBd[kind]->append(FrameLine(kind, prefix, m, stamp, comment));
        }
    }
    app_.pump.DoEvents();
}

void TraceWriter::TraceText(int kind, const QString& text)
{
    Form9& f9 = app_.forms.as<Form9>(9);
    if (f9.isVisible() && f9.traceOn(kind)) f9.RichTextBox1_MsgBd[kind]->append(text + QStringLiteral("\r\n"));
}
