#include "app/start.h"

StartOptions ParseStartOptions(const QStringList& args, const QString& envAdapter)
{
    StartOptions o;
    bool fromArgs = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            o.help = true;
        } else if (a == QStringLiteral("--adapter")) {
            if (i + 1 >= args.size()) {
                o.error = QStringLiteral("--adapter needs PLUGIN:INTERFACE");
                return o;
            }
            o.adapter = args[++i];
            fromArgs = true;
        } else if (a.startsWith(QStringLiteral("--adapter="))) {
            o.adapter = a.mid(10);
            fromArgs = true;
        } else if (a.startsWith(QStringLiteral("--"))) { // single-dash options belong to Qt
            o.error = QStringLiteral("unknown option ") + a;
            return o;
        }
    }
    if (!fromArgs) o.adapter = envAdapter.trimmed();
    if (o.adapter == QStringLiteral("sim")) o.adapter.clear();
    if (!o.adapter.isEmpty() && !o.adapter.contains(u':'))
        o.error = QStringLiteral("adapter must be given as PLUGIN:INTERFACE, for example socketcan:can0");
    return o;
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: vantor [--adapter PLUGIN:INTERFACE]\n"
        "\n"
        "Service and test tool for CANopen motor drives.\n"
        "\n"
        "  --adapter PLUGIN:INTERFACE  open the CAN bus through a Qt CAN plugin, for example\n"
        "                              socketcan:can0, virtualcan:can0 or peakcan:usb0\n"
        "  --help                      show this text\n"
        "\n"
        "Without --adapter the variable VANTOR_ADAPTER names the adapter the same way; without\n"
        "either, the program talks to its built-in simulated drive (node 41h).\n");
}
